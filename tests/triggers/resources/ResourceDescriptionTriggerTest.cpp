// A resource's description reaches the norm items that stand for it.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorResourceDescriptionTrigger.h"

using namespace materialstest;

namespace {

// Items 10, 12 and 20 stand for resource 1 and take its new text whatever they held before; 11 and
// 21 belong to resource 2 and keep theirs. The two norm item tables are handled apart: when one
// lacks its ResID index or its descriptions, the other is still updated.
TEST(ResourceDescriptionTriggerTest, TheDescriptionReachesTheNormItemsOfTheResourceOnly) {
    struct Case {
        const char* name;
        Without without;
        const char* fbfx;
        const char* csxm;
    } cases[] = {
        {"both tables", Without(), "10{Description=石灰} 11{Description=b} 12{Description=石灰}",
         "20{Description=石灰} 21{Description=d}"},
        {"without the measure norm items", Without{{ptnCSXMNormItem}, {}, {}},
         "10{Description=石灰} 11{Description=b} 12{Description=石灰}", nullptr},
        {"a table without its ResID index is left alone", Without{{}, {}, {"FBFX:NormItem.ResID"}},
         "10{Description=a} 11{Description=b} 12{Description=c}",
         "20{Description=石灰} 21{Description=d}"},
        {"a table without descriptions is left alone",
         Without{{}, {"CSXM:NormItem.Description"}, {}},
         "10{Description=石灰} 11{Description=b} 12{Description=石灰}",
         "20{Description=absent} 21{Description=absent}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VelModel model = makeModel(c.without);
        VelRecord resource = add(model, ptnResource, 1, {{pfnDescription, "a"}});
        add(model, ptnResource, 2);
        add(model, ptnFBFXNormItem, 10, {{pfnResID, 1}, {pfnDescription, "a"}});
        add(model, ptnFBFXNormItem, 11, {{pfnResID, 2}, {pfnDescription, "b"}});
        add(model, ptnFBFXNormItem, 12, {{pfnResID, 1}, {pfnDescription, "c"}});
        // A null csxm means that the model has no such table, so it is neither filled here nor
        // rendered below.
        if (c.csxm) {
            // Item 20 starts without a description, so the copy also has to fill an empty field.
            add(model, ptnCSXMNormItem, 20, {{pfnResID, 1}});
            add(model, ptnCSXMNormItem, 21, {{pfnResID, 2}, {pfnDescription, "d"}});
        }
        ZorResourceDescriptionTrigger trigger;
        trigger.attach(model);
        // The new text is not ASCII, so a copy that lost characters on the way would show.
        resource.setAsString(pfnDescription, QStringLiteral("石灰"));
        EXPECT_EQ(render(model, ptnFBFXNormItem, {pfnDescription}), c.fbfx);
        if (c.csxm) {
            EXPECT_EQ(render(model, ptnCSXMNormItem, {pfnDescription}), c.csxm);
        }
        trigger.detach(model);
    }
}

}  // namespace
