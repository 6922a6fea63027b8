// The kind of a norm item follows whether its content still matches its library entry.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/norm_items/ZorNormItemTypeTrigger.h"

using namespace normtest;

namespace {

// Checks the trigger that rewrites the kind of a norm item when one of its two hash codes changes.
// TypeWorld builds both norm item tables with nothing but the two hashes and the kind; the tests
// attach the trigger, write one hash and read the kind back from the same record. The handlers are
// delayed, so outside an update the kind is settled when the setter returns, and inside one it
// waits for the end.
class TypeWorld {
  public:
    TypeWorld() {
        for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
            tables.push_back(db.addTable(
                VelTableDef(name, {textField(pfnNormItemHashCode), textField(pfnHashCodeInNormDB),
                                   intField(pfnNormItemType)})));
        }
    }
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    // Filled in the order of the constructor's loop, so index 0 is the FBFX table and index 1 the
    // CSXM table.
    std::vector<VelTable> tables;
};

TEST(ZorNormItemTypeTriggerTest, BindsBothHashCodesOfBothTablesDelayed) {
    ZorNormItemTypeTrigger trigger;
    // No gates: the estimate type and bill estimate style change nothing.
    const std::pair<int, int> settings[] = {{1, 1}, {1, 2}, {2, 2}, {3, 4}};
    // One trigger serves all four worlds in turn, so each round has to detach it completely before
    // its model goes.
    for (const auto& setting : settings) {
        TypeWorld w;
        addOptions(w.db, setting.first, setting.second);
        trigger.attach(w.model);
        EXPECT_EQ(bindings(w.model),
                  "after-update delayed FBFX:NormItem.HashCodeInNormDB "
                  "ZorAfterNormItemHashCodeChangeEvent\n"
                  "after-update delayed FBFX:NormItem.NormItemHashCode "
                  "ZorAfterNormItemHashCodeChangeEvent\n"
                  "after-update delayed CSXM:NormItem.HashCodeInNormDB "
                  "ZorAfterNormItemHashCodeChangeEvent\n"
                  "after-update delayed CSXM:NormItem.NormItemHashCode "
                  "ZorAfterNormItemHashCodeChangeEvent");
        trigger.detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0);
    }
}

// Kinds 0 and 3 have changed counterparts 2 and 5. With library hash AB12, a kind 3 item whose
// content hash becomes CD34 differs and turns to 5, and a kind 5 item whose content hash becomes
// AB12 matches and returns to 3. Kinds 1 and 100 belong to neither pair and stay.
TEST(ZorNormItemTypeTriggerTest, KindsMoveBetweenLibraryAndChangedCounterparts) {
    struct Case {
        const char* name;
        // A null value stands for an item with no library hash; there is nothing to compare with,
        // so its kind is kept.
        QVariant libraryHash;
        int kind;
        const char* newContentHash;
        int expected;
    } cases[] = {
        {"a changed item matching again", "AB12", 2, "AB12", 0},
        {"a changed kind 5 matching again", "AB12", 5, "AB12", 3},
        {"letter case does not count", "AB12", 2, "ab12", 0},
        {"a library item changed", "AB12", 0, "CD34", 2},
        {"a library kind 3 changed", "AB12", 3, "CD34", 5},
        {"without a library hash a kind 0 stays", QVariant(), 0, "CD34", 0},
        {"without a library hash a kind 3 stays", QVariant(), 3, "CD34", 3},
        {"other kinds are never written, differing", "AB12", 1, "CD34", 1},
        {"other kinds are never written, matching", "AB12", 100, "AB12", 100},
        {"a changed item still differing stays changed", "AB12", 2, "EF56", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeWorld w;
        ZorNormItemTypeTrigger trigger;
        trigger.attach(w.model);
        for (VelTable table : w.tables) {
            // The content hash starts as 0000, which equals none of the new hashes, so the write
            // below is a real change in each case, also where the kind is expected to stay.
            VelRecord item = add(table, 1,
                                 {{pfnNormItemHashCode, "0000"},
                                  {pfnHashCodeInNormDB, c.libraryHash},
                                  {pfnNormItemType, c.kind}});
            ASSERT_TRUE(item.setAsString(pfnNormItemHashCode, c.newContentHash));
            EXPECT_EQ(item.asInteger(pfnNormItemType), c.expected)
                << table.fullName().toStdString();
        }
    }
}

TEST(ZorNormItemTypeTriggerTest, ALibraryHashChangeCountsTooAndInsideAnUpdateTheKindWaits) {
    TypeWorld w;
    // The record starts settled: equal hashes and kind 0. Only the library hash is edited from
    // here on, the side the table of cases above leaves alone.
    VelRecord item =
        add(w.tables[0], 1,
            {{pfnNormItemHashCode, "AB12"}, {pfnHashCodeInNormDB, "AB12"}, {pfnNormItemType, 0}});
    ZorNormItemTypeTrigger trigger;
    trigger.attach(w.model);
    w.model.beginUpdate();
    ASSERT_TRUE(item.setAsString(pfnHashCodeInNormDB, "XX99"));
    // The hashes AB12 and XX99 differ already, but the delayed handler has not run while the
    // update is open.
    EXPECT_EQ(item.asInteger(pfnNormItemType), 0);
    w.model.endUpdate();
    EXPECT_EQ(item.asInteger(pfnNormItemType), 2);

    // Writing AB12 back makes the hashes equal, which would normally take kind 2 back to 0. In
    // command mode the hash is stored and the kind stays 2.
    w.model.setCommandMode(1);
    ASSERT_TRUE(item.setAsString(pfnHashCodeInNormDB, "AB12"));
    EXPECT_EQ(item.asInteger(pfnNormItemType), 2);
}

}  // namespace
