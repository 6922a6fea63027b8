// Couplings of norm items go when a norm item's library identity changes.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/norm_items/ZorNormItemCoupleTrigger.h"

using namespace normtest;

namespace {

// Both norm item tables hold ids 1 to 3, and each has a coupling table of its own. Because the ids
// overlap, a rule that looked into the wrong coupling table would find matching rows there and
// delete them, which the tests would notice.
class CoupleWorld {
  public:
    // The norm item table's full name as the model spells it.
    explicit CoupleWorld(const QString& fbfxName = ptnFBFXNormItem) {
        fbfx = db.addTable(normTable(fbfxName));
        csxm = db.addTable(normTable(ptnCSXMNormItem));
        bqCouples = db.addTable(coupleTable(ptnBQNormItemCouple));
        measureCouples = db.addTable(coupleTable(ptnMeasureNormItemCouple));
        for (VelTable table : {fbfx, csxm}) {
            // Library item ids become 101 to 103, while DBID stays null, so the numbers the tests
            // write later are real changes to either field.
            for (int id = 1; id <= 3; ++id) add(table, id, {{pfnDBItemID, 100 + id}});
        }
    }
    static VelTableDef normTable(const QString& name) {
        return VelTableDef(name, {intField(pfnDBItemID), intField(pfnDBID)});
    }
    // The two columns are plain integers without a declared link to a norm item table.
    static VelTableDef coupleTable(const QString& name) {
        return VelTableDef(name, {intField(pfnMasterNormItemID), intField(pfnAttachingNormItemID)});
    }
    void couple(VelTable table, int id, int master, int attached) {
        add(table, id, {{pfnMasterNormItemID, master}, {pfnAttachingNormItemID, attached}});
    }

    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable fbfx, csxm, bqCouples, measureCouples;
};

// One trigger object is attached to and detached from four models in turn, so nothing from an
// earlier model may be left in it.
TEST(ZorNormItemCoupleTriggerTest, BindsBothIdentityFieldsOfBothTables) {
    ZorNormItemCoupleTrigger trigger;
    // No gates: the estimate type and bill estimate style change nothing.
    const std::pair<int, int> settings[] = {{1, 1}, {1, 2}, {2, 2}, {3, 4}};
    for (const auto& setting : settings) {
        CoupleWorld w;
        addOptions(w.db, setting.first, setting.second);
        trigger.attach(w.model);
        EXPECT_EQ(bindings(w.model),
                  "after-update FBFX:NormItem.DBItemID ZorAfterNormItemIdentityChangeEvent\n"
                  "after-update FBFX:NormItem.DBID ZorAfterNormItemIdentityChangeEvent\n"
                  "after-update CSXM:NormItem.DBItemID ZorAfterNormItemIdentityChangeEvent\n"
                  "after-update CSXM:NormItem.DBID ZorAfterNormItemIdentityChangeEvent");
        trigger.detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0);
    }
}

// The order of deletion is part of the rule: first the couplings where the norm item is master, in
// table order (1 and 3), then those where it is attached (2). Coupling 2 therefore goes last
// although it stands between the others.
TEST(ZorNormItemCoupleTriggerTest, AnIdentityChangeRemovesMasterCouplingsFirstThenAttachedOnes) {
    struct Case {
        const char* name;
        QString fbfxName;
        bool measure;  // the edited norm item is a measure norm item
        const char* field;
        const char* expected;
    } cases[] = {
        {"sub-item norm item, library item", ptnFBFXNormItem, false, "DBItemID",
         "delete BQNormItemCouple#1\ndelete BQNormItemCouple#3\ndelete BQNormItemCouple#2"},
        {"sub-item norm item, library", ptnFBFXNormItem, false, "DBID",
         "delete BQNormItemCouple#1\ndelete BQNormItemCouple#3\ndelete BQNormItemCouple#2"},
        {"measure norm item", ptnFBFXNormItem, true, "DBItemID",
         "delete MeasureNormItemCouple#1\ndelete MeasureNormItemCouple#3\n"
         "delete MeasureNormItemCouple#2"},
        // The platform reads table names without regard to letter case.
        {"a sub-item table spelt in other letters", "fbfx:normitem", false, "DBItemID",
         "delete BQNormItemCouple#1\ndelete BQNormItemCouple#3\ndelete BQNormItemCouple#2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoupleWorld w(c.fbfxName);
        // Norm item 1 is master of couplings 1 and 3 and attached in 2; 4 does not involve it.
        for (VelTable couples : {w.bqCouples, w.measureCouples}) {
            // The same four couplings go into both tables, so the table on the side that was not
            // edited can be checked for being left alone.
            w.couple(couples, 1, 1, 2);
            w.couple(couples, 2, 3, 1);
            w.couple(couples, 3, 1, 3);
            w.couple(couples, 4, 2, 3);
        }
        ZorNormItemCoupleTrigger trigger;
        trigger.attach(w.model);
        // Attached after the couplings are in place, so that the edit is the first line recorded.
        Changes changes(w.model);
        VelRecord edited = (c.measure ? w.csxm : w.fbfx).findByID(1);
        // 555 differs from the stored 101 and from the null DBID, so the write changes the value
        // whichever field the case names.
        ASSERT_TRUE(edited.setAsInteger(c.field, 555));
        changes.lines.removeFirst();  // the edit itself
        EXPECT_EQ(changes.text(), c.expected);
        // The other coupling table has rows naming the same id 1, yet all four must remain.
        EXPECT_EQ((c.measure ? w.bqCouples : w.measureCouples).recordCount(), 4);
        trigger.detach(w.model);
    }
}

// Coupling 1 names norm item 1 on both sides, so it qualifies as a master coupling and as an
// attached one. It must be deleted in the first step and not again in the second, where only
// coupling 2 is left.
TEST(ZorNormItemCoupleTriggerTest, ACouplingOfANormItemWithItselfIsRemovedOnce) {
    CoupleWorld w;
    w.couple(w.bqCouples, 1, 1, 1);
    w.couple(w.bqCouples, 2, 2, 1);
    ZorNormItemCoupleTrigger trigger;
    trigger.attach(w.model);
    Changes changes(w.model);
    ASSERT_TRUE(w.fbfx.findByID(1).setAsInteger(pfnDBID, 9));
    EXPECT_EQ(changes.text(),
              "write NormItem#1.DBID=9\ndelete BQNormItemCouple#1\ndelete BQNormItemCouple#2");
    EXPECT_EQ(w.bqCouples.recordCount(), 0);
}

// Norm item 1 takes no part in the coupling of 2 with 3, so its change removes nothing. Norm item
// 2 is the master there, and only command mode keeps its coupling in place.
TEST(ZorNormItemCoupleTriggerTest, WithoutCouplingsOrInCommandModeNothingIsRemoved) {
    CoupleWorld w;
    w.couple(w.bqCouples, 1, 2, 3);
    ZorNormItemCoupleTrigger trigger;
    trigger.attach(w.model);
    ASSERT_TRUE(w.fbfx.findByID(1).setAsInteger(pfnDBID, 9));
    EXPECT_EQ(w.bqCouples.recordCount(), 1);
    w.model.setCommandMode(1);
    ASSERT_TRUE(w.fbfx.findByID(2).setAsInteger(pfnDBID, 9));
    EXPECT_EQ(w.bqCouples.recordCount(), 1);
}

}  // namespace
