// A resource that becomes owner-supplied gets its row in OSMRes.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorOSMResourceTriggers.h"
#include "triggers/resources/ZorSyncMark.h"

using namespace materialstest;

namespace {

// Each case starts from a fresh model in which resource 1 has supply type 1 and OSMRes row 5
// belongs to resource 9. The trigger's new row takes id 6, so it renders exactly like the row that
// the second case puts there beforehand; a duplicate would show up as a further row.
TEST(OSMResourceTriggersTest, SupplyType2GivesTheResourceOneOwnerSuppliedRow) {
    struct Case {
        const char* name;
        bool bidNode;
        bool rowPresent;
        bool marked;
        int supplyType;
        const char* expected;
    } cases[] = {
        {"supply type 2 adds a row", false, false, false, 2, "5{ResID=9} 6{ResID=1}"},
        {"a resource with a row gets no second", false, true, false, 2, "5{ResID=9} 6{ResID=1}"},
        {"another supply type adds none", false, false, false, 3, "5{ResID=9}"},
        {"a resource under the sync mark is left alone", false, false, true, 2, "5{ResID=9}"},
        {"a bid structure does not stop it", true, false, false, 2, "5{ResID=9} 6{ResID=1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VelModel model = makeModel(Without(), c.bidNode);
        VelRecord resource = add(model, ptnResource, 1, {{pfnSupplyTypeID, 1}});
        add(model, ptnOSMRes, 5, {{pfnResID, 9}});
        if (c.rowPresent) add(model, ptnOSMRes, 6, {{pfnResID, 1}});
        ZorOSMResourceTriggers trigger;
        trigger.attach(model);
        {
            // The mark lasts for this block only: the guard is gone before the change back to 1
            // below. An unmarked case hands over an empty record, so resource 1 stays unmarked.
            const ZorSyncMarkGuard mark(c.marked ? resource : VelRecord());
            resource.setAsInteger(pfnSupplyTypeID, c.supplyType);
        }
        EXPECT_EQ(render(model, ptnOSMRes, {pfnResID}), c.expected);
        resource.setAsInteger(pfnSupplyTypeID, 1);  // a change away from 2 removes nothing here
        EXPECT_EQ(render(model, ptnOSMRes, {pfnResID}), c.expected);
        trigger.detach(model);
    }
}

TEST(OSMResourceTriggersTest, WithoutTheOwnerSuppliedTableNothingHappens) {
    const VelModel model = makeModel(Without{{ptnOSMRes}, {}, {}});
    VelRecord resource = add(model, ptnResource, 1, {{pfnSupplyTypeID, 1}});
    ZorOSMResourceTriggers trigger;
    trigger.attach(model);
    const QString before = renderModel(model);
    // With the table missing, the edit itself must still succeed.
    EXPECT_TRUE(resource.setAsInteger(pfnSupplyTypeID, 2));
    // Replacing the one supply type in the earlier rendering gives the whole expected model, so
    // any other change made by the trigger would show as a difference.
    EXPECT_EQ(renderModel(model), QString(before).replace("SupplyTypeID=1", "SupplyTypeID=2"));
    trigger.detach(model);
}

}  // namespace
