// Norm items follow their bill item or measure item: the branch below a moved norm item moves
// with it inside one update, defaults come from the new item, and hand-made norm items keep
// their additional-cost section in step with their section.
#include <gtest/gtest.h>

#include "framework/ZorCommandMode.h"
#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/norm_items/ZorNormItemTrigger.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorWorkScopeDefValueSetting.h"

using namespace normtest;

namespace {

// Checks which handlers the norm item trigger binds under given settings and what those handlers
// do to records. A Shape picks the settings and the optional fields, NormWorld builds a model from
// it with two bill items and two measure items, and the tests add norm items, attach the trigger,
// edit a field and compare the rendered rows with the journal of routine calls. The order matters:
// rows added before attach reach no handler, so a prepared branch goes in first, while the insert
// test attaches first.
struct Shape {
    int estimateType = 1;
    int billStyle = 1;
    bool normItemPID = true;         // norm items form trees
    bool estiSolutionStatus = true;  // bill items carry the status field
    bool addiCost = true;            // norm items have the additional-cost fields
};

// The norm item tables start empty; each test adds the rows it needs, before or after attaching
// the trigger.
class NormWorld {
  public:
    explicit NormWorld(Shape shape = Shape()) {
        // The settings have to be stored before a test attaches the trigger, because the set of
        // bindings depends on them at that moment.
        addOptions(db, shape.estimateType, shape.billStyle);
        std::vector<VelFieldDef> bill = {textField(pfnCode), intField(pfnSectionID),
                                         intField(pfnTradeID)};
        if (shape.estiSolutionStatus) bill.push_back(intField(pfnEstiSolutionStatus));
        bills = db.addTable(VelTableDef(ptnFBFXBQItem, bill));
        // Measure items have no status field whatever the shape says; the flag concerns bill items
        // alone.
        measures =
            db.addTable(VelTableDef(ptnCSXMMeasureItem, {textField(pfnCode), intField(pfnSectionID),
                                                         intField(pfnTradeID)}));
        fbfx = db.addTable(normTable(ptnFBFXNormItem, pfnBQItemID, ptnFBFXBQItem, shape));
        csxm = db.addTable(normTable(ptnCSXMNormItem, pfnMeasureItemID, ptnCSXMMeasureItem, shape));
        // Each of the four items has its own section and trade, so a value found on a norm item
        // tells which item it came from: 21 and 22 can only be bill item 2, 41 and 42 only measure
        // item 2.
        add(bills, 1, {{pfnCode, "B1"}, {pfnSectionID, 11}, {pfnTradeID, 12}});
        add(bills, 2, {{pfnCode, "B2"}, {pfnSectionID, 21}, {pfnTradeID, 22}});
        add(measures, 1, {{pfnCode, "M1"}, {pfnSectionID, 31}, {pfnTradeID, 32}});
        add(measures, 2, {{pfnCode, "M2"}, {pfnSectionID, 41}, {pfnTradeID, 42}});
    }

    // Both norm item tables share this layout and differ only in name, in the field that links to
    // the owning item and in the table that link refers to.
    static VelTableDef normTable(const QString& name, const QString& link, const QString& itemTable,
                                 const Shape& shape) {
        std::vector<VelFieldDef> fields = {textField(pfnCode),        intField(link, itemTable),
                                           intField(pfnSectionID),    intField(pfnTradeID),
                                           intField(pfnDBID),         intField(pfnNormItemType),
                                           textField(pfnDescription), textField(pfnUnit)};
        // The parent link refers to the table being defined, so a branch stays within one norm
        // item table.
        if (shape.normItemPID) fields.push_back(intField(pfnPID, name));
        if (shape.addiCost) {
            fields.push_back(intField(pfnAddiCostSectionID));
            fields.push_back(intField(pfnAddiCostTradeID));
        }
        return VelTableDef(name, fields);
    }

    // Members are initialised in the order they are declared, and db is built from model, so model
    // has to stay first. The table handles start empty and are filled in the constructor body.
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable bills, measures, fbfx, csxm;
};

// The order is part of the expectation, as the text is compared whole. Of the two item links only
// BQItemID is bound here; MeasureItemID comes with bill style 2.
const char* const kEstimateTypeOneRows =
    "after-insert FBFX:NormItem ZorBQAfterNormItemInsertEvent\n"
    "after-delete FBFX:NormItem ZorBQNormItemAfterDeleteResRecord\n"
    "after-insert CSXM:NormItem ZorMeasureAfterNormItemInsertEvent\n"
    "after-delete CSXM:NormItem ZorMeasureNormItemAfterDeleteResRecord\n"
    "after-update FBFX:NormItem.BQItemID ZorAfterBQMeasureItemIDChangeEvent\n"
    "after-update FBFX:NormItem.Description ZorBQNormItemAfterFieldUpdate\n"
    "after-update CSXM:NormItem.Description ZorMeasureNormItemAfterFieldUpdate\n"
    "after-update FBFX:NormItem.Unit ZorBQNormItemAfterFieldUpdate\n"
    "after-update CSXM:NormItem.Unit ZorMeasureNormItemAfterFieldUpdate\n";
// These rows put the ZorBQ handlers on the CSXM table. With estimate type 1 as well they stand
// beside the ZorMeasure handlers, so one field such as Description then has two.
const char* const kBillStyleTwoRows =
    "after-insert CSXM:NormItem ZorBQAfterNormItemInsertEvent\n"
    "after-delete CSXM:NormItem ZorBQNormItemAfterDeleteResRecord\n"
    "after-update CSXM:NormItem.MeasureItemID ZorAfterBQMeasureItemIDChangeEvent\n"
    "after-update CSXM:NormItem.Description ZorBQNormItemAfterFieldUpdate\n"
    "after-update CSXM:NormItem.Unit ZorBQNormItemAfterFieldUpdate\n";
// Bound under all the settings tried. It comes last in the expected text and therefore has no line
// break at its end, unlike the two groups above.
const char* const kAlwaysRow = "after-update FBFX:NormItem.SectionID ZorAfterSectionIDChangeEvent";

// The four cases open the first gate alone, both gates, the second gate alone and neither.
TEST(ZorNormItemTriggerTest, EstimateTypeAndBillStyleGateTheirRowsIndependently) {
    struct Case {
        int estimateType, billStyle;
        QString expected;
    } cases[] = {
        {1, 1, QString(kEstimateTypeOneRows) + kAlwaysRow},
        {1, 2, QString(kEstimateTypeOneRows) + kBillStyleTwoRows + kAlwaysRow},
        {2, 2, QString(kBillStyleTwoRows) + kAlwaysRow},
        {3, 4, QString(kAlwaysRow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "estimate type " << c.estimateType << ", bill style " << c.billStyle);
        // Only the two settings are given; the remaining members of Shape keep their defaults, so
        // the optional fields are all present.
        NormWorld world(Shape{c.estimateType, c.billStyle});
        ZorNormItemTrigger trigger;
        trigger.attach(world.model);
        EXPECT_EQ(bindings(world.model), c.expected);
        trigger.detach(world.model);
        EXPECT_EQ(world.model.bindingCount(), 0);
    }
}

// Attaches with both gates open and detaches with both closed. A detach that worked out its rows
// from the current settings would find only the section row and leave the others bound, so it has
// to go by what attach really added.
TEST(ZorNormItemTriggerTest, DetachRemovesEveryBindingAfterTheSettingsChanged) {
    NormWorld world(Shape{1, 2});
    ZorNormItemTrigger trigger;
    trigger.attach(world.model);
    VelTable options = world.db.findTable(ptnOption);
    options[0].setAsInteger(pfnEstiType, 3);
    options[0].setAsInteger(QStringLiteral("BQEstiStyle"), 1);
    trigger.detach(world.model);
    EXPECT_EQ(bindings(world.model), QString());
}

// GoogleTest makes a new fixture for each test, so trigger and journal start fresh there, but the
// cases looped over inside one test share them.
class NormItemTriggerTest : public ::testing::Test {
  protected:
    void attach(NormWorld& world) { trigger.attach(world.model); }

    ZorNormItemTrigger trigger;
    Journal journal;
};

// Bill item 1 holds norm items 1 > 2 > 3 (a three-level branch) and 4 beside them.
void addBranch(NormWorld& w) {
    // Norm item 1 holds a section and norm item 3 a trade of their own, which the defaults must
    // leave alone. The other scope fields are null and open to defaults.
    add(w.fbfx, 1, {{pfnCode, "N1"}, {pfnBQItemID, 1}, {pfnSectionID, 11}});
    add(w.fbfx, 2, {{pfnCode, "N2"}, {pfnBQItemID, 1}, {pfnPID, 1}});
    add(w.fbfx, 3, {{pfnCode, "N3"}, {pfnBQItemID, 1}, {pfnPID, 2}, {pfnTradeID, 99}});
    add(w.fbfx, 4, {{pfnCode, "N4"}, {pfnBQItemID, 1}});
}

TEST_F(NormItemTriggerTest, AMovedNormItemTakesItsBranchAndTheNewItemsDefaults) {
    NormWorld w;
    addBranch(w);
    attach(w);
    journal.calls.clear();

    // The edit touches norm item 1 alone. Norm items 2 and 3 follow down the parent links, while 4
    // shares the old bill item but has no parent link and stays.
    ASSERT_TRUE(w.fbfx.findByID(1).setAsInteger(pfnBQItemID, 2));

    // Section and trade are filled separately, each only where it is null. Norm item 1 keeps
    // section 11 and takes trade 22; norm item 3 takes section 21 and keeps trade 99.
    EXPECT_EQ(render(w.fbfx, {pfnBQItemID, pfnSectionID, pfnTradeID}),
              "1{BQItemID=2,SectionID=11,TradeID=22} 2{BQItemID=2,SectionID=21,TradeID=22} "
              "3{BQItemID=2,SectionID=21,TradeID=99} 4{BQItemID=1,SectionID=null,TradeID=null}");
    // Each level gets its defaults after its own branch has moved.
    EXPECT_EQ(journal.text(),
              "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#3)\n"
              "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#2)\n"
              "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#1)");
    // The update that carries the branch is closed again by the time the edit returns.
    EXPECT_FALSE(w.model.inUpdate());
}

// Norm item 2 names bill item 2 already, so its link raises no event when norm item 1 moves
// there: the branch goes on below it, and it alone gets no defaults (its link did not change).
TEST_F(NormItemTriggerTest, AMovedBranchDoesNotStopAtANormItemThatNamesTheItemAlready) {
    NormWorld w;
    add(w.fbfx, 1, {{pfnCode, "N1"}, {pfnBQItemID, 1}});
    // This norm item sits between 1 and 3. If the move went on only from links that changed, it
    // would end here and leave 3 and 4 on bill item 1.
    add(w.fbfx, 2, {{pfnCode, "N2"}, {pfnBQItemID, 2}, {pfnPID, 1}});
    add(w.fbfx, 3, {{pfnCode, "N3"}, {pfnBQItemID, 1}, {pfnPID, 2}});
    add(w.fbfx, 4, {{pfnCode, "N4"}, {pfnBQItemID, 1}, {pfnPID, 3}});
    attach(w);
    journal.calls.clear();

    ASSERT_TRUE(w.fbfx.findByID(1).setAsInteger(pfnBQItemID, 2));

    EXPECT_EQ(render(w.fbfx, {pfnBQItemID, pfnSectionID}),
              "1{BQItemID=2,SectionID=21} 2{BQItemID=2,SectionID=null} "
              "3{BQItemID=2,SectionID=21} 4{BQItemID=2,SectionID=21}");
    EXPECT_EQ(journal.text(),
              "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#4)\n"
              "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#3)\n"
              "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#1)");
}

// Without a parent field there is no branch to look for, so norm item 2 stays on bill item 1, yet
// the moved norm item still takes section 21.
TEST_F(NormItemTriggerTest, ATableWithoutParentLinksStillGivesTheDefaults) {
    NormWorld w(Shape{1, 1, /*normItemPID=*/false});
    add(w.fbfx, 1, {{pfnCode, "N1"}, {pfnBQItemID, 1}});
    add(w.fbfx, 2, {{pfnCode, "N2"}, {pfnBQItemID, 1}});
    attach(w);

    ASSERT_TRUE(w.fbfx.findByID(1).setAsInteger(pfnBQItemID, 2));
    EXPECT_EQ(render(w.fbfx, {pfnBQItemID, pfnSectionID}),
              "1{BQItemID=2,SectionID=21} 2{BQItemID=1,SectionID=null}");
}

// Estimate type 2 keeps the type 1 rows out, so the move rests on the MeasureItemID row of bill
// style 2.
TEST_F(NormItemTriggerTest, MeasureNormItemsFollowTheirMeasureItemInBillStyleTwo) {
    NormWorld w(Shape{2, 2});
    add(w.csxm, 1, {{pfnCode, "C1"}, {pfnMeasureItemID, 1}});
    add(w.csxm, 2, {{pfnCode, "C2"}, {pfnMeasureItemID, 1}, {pfnPID, 1}});
    attach(w);

    ASSERT_TRUE(w.csxm.findByID(1).setAsInteger(pfnMeasureItemID, 2));
    EXPECT_EQ(render(w.csxm, {pfnMeasureItemID, pfnSectionID}),
              "1{MeasureItemID=2,SectionID=41} 2{MeasureItemID=2,SectionID=41}");
}

TEST_F(NormItemTriggerTest, AFailingRoutineCancelsTheUpdateAndLeavesTheBranchAsItWas) {
    NormWorld w;
    addBranch(w);
    attach(w);
    const QString before = renderModel(w.model);
    // Defaults run from the deepest level up, so the first call, and with it the failure, is the
    // one for norm item 3. The links of 2 and 3 have been written by then, and cancelling the
    // update has something to take back.
    ZorShareJournal::failOn(QStringLiteral("ZorWorkScopeDefValueSetting::execute"));

    // The transaction has to be open before the edit, since cancelling the inner update does not
    // restore the link of norm item 1 itself.
    w.model.beginTransaction();
    EXPECT_THROW(w.fbfx.findByID(1).setAsInteger(pfnBQItemID, 2), TeskException);
    EXPECT_FALSE(w.model.inUpdate());
    // The update held the branch; the moved norm item's own link was stored before it began.
    EXPECT_EQ(render(w.fbfx, {pfnBQItemID}),
              "1{BQItemID=2} 2{BQItemID=1} 3{BQItemID=1} 4{BQItemID=1}");
    // The host's edit transaction takes back the rest.
    w.model.rollbackTransaction();
    EXPECT_EQ(renderModel(w.model), before);
}

// Defaults on insert need a link, an existing bill item behind it and the status field in the bill
// item table. The first case has all three and each of the others lacks one. An empty call list
// shows that the routine was not even called, which null fields alone would not prove.
TEST_F(NormItemTriggerTest, InsertGivesDefaultsOnlyBelowABillItemWithAStatusField) {
    struct Case {
        const char* name;
        bool statusField;
        QVariant billItem;
        const char* expectedCalls;
        const char* expected;
    } cases[] = {
        {"below a bill item with the status field", true, 2,
         "ZorWorkScopeDefValueSetting::execute(FBFX:NormItem#5)", "5{SectionID=21,TradeID=22}"},
        {"below a bill item without it", false, 2, "", "5{SectionID=null,TradeID=null}"},
        {"with no bill item linked", true, QVariant(), "", "5{SectionID=null,TradeID=null}"},
        {"linked to a bill item that does not exist", true, 9, "",
         "5{SectionID=null,TradeID=null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.estiSolutionStatus = c.statusField;
        NormWorld w(shape);
        // Attached before the row is added, because the insert itself is the event under test.
        attach(w);
        journal.calls.clear();
        add(w.fbfx, 5, {{pfnCode, "N5"}, {pfnBQItemID, c.billItem}});
        EXPECT_EQ(journal.text(), c.expectedCalls);
        EXPECT_EQ(render(w.fbfx, {pfnSectionID, pfnTradeID}), c.expected);
        // The trigger belongs to the fixture and outlives the world of this case, so it lets go of
        // the model before that model is destroyed.
        trigger.detach(w.model);
    }
}

// The first case meets every condition: no library id, a kind other than 100 or 200, a code, and a
// table with the additional-cost fields. Each later case breaks exactly one of them.
TEST_F(NormItemTriggerTest, OnlyHandMadeNormItemsTakeTheirSectionAsAdditionalCostSection) {
    struct Case {
        const char* name;
        QVariant dbid, kind, code;
        bool addiCost;
        const char* expected;
    } cases[] = {
        {"a hand-made norm item", QVariant(), 0, "X1", true,
         "1{AddiCostSectionID=7,AddiCostTradeID=8}"},
        {"one from the library", 501, 0, "X1", true,
         "1{AddiCostSectionID=null,AddiCostTradeID=null}"},
        {"of kind 100", QVariant(), 100, "X1", true,
         "1{AddiCostSectionID=null,AddiCostTradeID=null}"},
        {"of kind 200", QVariant(), 200, "X1", true,
         "1{AddiCostSectionID=null,AddiCostTradeID=null}"},
        {"without a code", QVariant(), 0, QVariant(), true,
         "1{AddiCostSectionID=null,AddiCostTradeID=null}"},
        {"in a table without the fields", QVariant(), 0, "X1", false,
         "1{AddiCostSectionID=-,AddiCostTradeID=-}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.addiCost = c.addiCost;
        NormWorld w(shape);
        // The trade is already 8 before the trigger is attached and is not edited afterwards. That
        // it still arrives in AddiCostTradeID shows that a section change carries both fields.
        add(w.fbfx, 1,
            {{pfnCode, c.code}, {pfnDBID, c.dbid}, {pfnNormItemType, c.kind}, {pfnTradeID, 8}});
        attach(w);
        ASSERT_TRUE(w.fbfx.findByID(1).setAsInteger(pfnSectionID, 7));
        // A dash is printed for a field the table does not have, null for one that is there but
        // holds nothing.
        EXPECT_EQ(render(w.fbfx, {pfnAddiCostSectionID, pfnAddiCostTradeID}), c.expected);
        trigger.detach(w.model);
    }
}

TEST_F(NormItemTriggerTest, EveryRuleStandsStillInCommandMode) {
    NormWorld w(Shape{1, 2});
    addBranch(w);
    add(w.csxm, 1, {{pfnCode, "C1"}, {pfnMeasureItemID, 1}});
    add(w.csxm, 2, {{pfnCode, "C2"}, {pfnMeasureItemID, 1}, {pfnPID, 1}});
    attach(w);
    // Command mode starts after attaching, so the bindings are in place and the edits below still
    // have to pass without any follow-up.
    w.model.setCommandMode(1);
    journal.calls.clear();
    Changes changes(w.model);

    w.fbfx.findByID(1).setAsInteger(pfnBQItemID, 2);
    w.csxm.findByID(1).setAsInteger(pfnMeasureItemID, 2);
    w.fbfx.findByID(4).setAsInteger(pfnSectionID, 5);
    add(w.fbfx, 9, {{pfnCode, "N9"}, {pfnBQItemID, 2}});
    add(w.csxm, 9, {{pfnCode, "C9"}, {pfnMeasureItemID, 2}});

    // Five edits give five changes, with no branch move or default among them. Both tables print
    // as NormItem, so the order tells the two inserts apart: FBFX first, then CSXM.
    EXPECT_EQ(changes.text(),
              "write NormItem#1.BQItemID=2\n"
              "write NormItem#1.MeasureItemID=2\n"
              "write NormItem#4.SectionID=5\n"
              "insert NormItem#9\n"
              "insert NormItem#9");
    EXPECT_EQ(journal.text(), QString());
    EXPECT_FALSE(w.model.inUpdate());
}

// One trigger keeps the bindings of several models apart: detaching the first must leave the
// second with its full set, and a move there must still carry its branch.
TEST(ZorNormItemTriggerTest, OneTriggerServesTwoModelsAndDetachingOneLeavesTheOther) {
    NormWorld first;
    NormWorld second;
    addBranch(first);
    addBranch(second);
    ZorNormItemTrigger trigger;
    trigger.attach(first.model);
    trigger.attach(second.model);
    trigger.detach(first.model);
    EXPECT_EQ(first.model.bindingCount(), 0);
    EXPECT_EQ(bindings(second.model), QString(kEstimateTypeOneRows) + kAlwaysRow);
    ASSERT_TRUE(second.fbfx.findByID(1).setAsInteger(pfnBQItemID, 2));
    EXPECT_EQ(render(second.fbfx, {pfnBQItemID}),
              "1{BQItemID=2} 2{BQItemID=2} 3{BQItemID=2} 4{BQItemID=1}");
    trigger.detach(second.model);
}

}  // namespace
