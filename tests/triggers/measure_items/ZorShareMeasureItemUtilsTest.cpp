// The estimate content of measure items: what the library clears and adds.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "zorshare/ZorShareMeasureItemUtils.h"

using namespace normtest;

namespace {

// Two measure items, one of style 1 and one of style 2, each with one norm item and one formula
// row that share its id. What a routine removes for item 1 can thus be told from the rows of item
// 2, which must survive.
class ContentWorld {
  public:
    explicit ContentWorld(bool formulaTable = true) {
        items = db.addTable(VelTableDef(ptnCSXMMeasureItem, {intField(pfnEstiStyle)}));
        normItems = db.addTable(
            VelTableDef(ptnCSXMNormItem, {intField(pfnMeasureItemID, ptnCSXMMeasureItem)}));
        // Without this table the formulas member stays empty, which models a project that lacks
        // formula rows.
        if (formulaTable) {
            formulas = db.addTable(VelTableDef(ptnCSXMFormulaEstiItem,
                                               {intField(pfnMeasureItemID, ptnCSXMMeasureItem)}));
        }
        add(items, 1, {{pfnEstiStyle, 1}});
        add(items, 2, {{pfnEstiStyle, 2}});
        add(normItems, 1, {{pfnMeasureItemID, 1}});
        add(normItems, 2, {{pfnMeasureItemID, 2}});
        if (formulaTable) {
            add(formulas, 1, {{pfnMeasureItemID, 1}});
            add(formulas, 2, {{pfnMeasureItemID, 2}});
        }
    }
    // Norm items first, then formula rows, as in "2{MeasureItemID=2} | 2{MeasureItemID=2}". A "-"
    // after the bar means there is no formula table, while a table without rows renders as
    // nothing.
    QString content() const {
        return render(normItems, {pfnMeasureItemID}) + " | " +
               (formulas.isEmpty() ? QStringLiteral("-") : render(formulas, {pfnMeasureItemID}));
    }
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable items, normItems, formulas;
};

// Counts the delete events that reach a binding.
class DeleteCounter : public VelAfterDeleteRecordImpl {
  public:
    int count = 0;

  protected:
    void doAfterDeleteRecord(const VelRecord&) override { ++count; }
};

// Measure item 1 owns one norm item and one formula row, hence two delete events where events are
// raised. The content left is the same in every case, so pausing events changes only who is told,
// not what is removed.
TEST(ZorShareMeasureItemUtilsTest, ClearingRemovesTheItemsFormulaRowsAndNormItemsOnly) {
    struct Case {
        const char* name;
        bool parentRoutine;
        bool raiseEvents;
        int deleteEvents;
    } cases[] = {
        {"a parent's content", true, true, 2},
        {"before a style change, with events", false, true, 2},
        {"before a style change, events paused", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentWorld w;
        DeleteCounter counter;
        // One counter serves both tables, so its count is the sum of norm item and formula row
        // deletions.
        w.model.bindAfterDelete(pdnBusinessDB, ptnCSXMNormItem, VelAfterDeleteRecordEvent(&counter),
                                QString());
        w.model.bindAfterDelete(pdnBusinessDB, ptnCSXMFormulaEstiItem,
                                VelAfterDeleteRecordEvent(&counter), QString());
        const VelRecord item = w.items.findByID(1);
        // The parent routine takes no event switch, so raiseEvents plays no part in its case.
        if (c.parentRoutine) {
            ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(item);
        } else {
            ZorShareMeasureItemUtils::clearMeasureItemEstiContent(item, c.raiseEvents);
        }
        EXPECT_EQ(w.content(), "2{MeasureItemID=2} | 2{MeasureItemID=2}");
        EXPECT_EQ(counter.count, c.deleteEvents);
        // A pause must end with the routine. If it stayed on, later edits of the model would raise
        // no events.
        EXPECT_FALSE(w.model.eventsPaused());
    }
}

// Item 3 has style 1 and no row, so the first call adds one and the second finds it. Item 4 has
// style 2 and gets none, and item 1 keeps its single row. That makes three rows in all, the new
// one with id 3.
TEST(ZorShareMeasureItemUtilsTest, AFormulaItemGetsOneFormulaRowWhenItHasNone) {
    ContentWorld w;
    VelRecord formulaItem = add(w.items, 3, {{pfnEstiStyle, 1}});
    VelRecord normPriced = add(w.items, 4, {{pfnEstiStyle, 2}});
    ZorShareMeasureItemUtils::modifyModelByEstiStyle(formulaItem);
    ZorShareMeasureItemUtils::modifyModelByEstiStyle(formulaItem);
    ZorShareMeasureItemUtils::modifyModelByEstiStyle(normPriced);
    ZorShareMeasureItemUtils::modifyModelByEstiStyle(w.items.findByID(1));  // already has one
    EXPECT_EQ(render(w.formulas, {pfnMeasureItemID}),
              "1{MeasureItemID=1} 2{MeasureItemID=2} 3{MeasureItemID=3}");
}

// Runs without the formula table. Of the four calls only the last removes anything, namely norm
// item 1. The empty record and the norm item passed as a measure item change nothing, and there is
// no table to add a formula row to.
TEST(ZorShareMeasureItemUtilsTest,
     PartialModelsEmptyRecordsAndOtherTablesAreToleratedAndJournaled) {
    ContentWorld w(false);
    // Records calls only while it lives, so it has to exist before the first routine is called.
    Journal journal;
    const VelRecord item = w.items.findByID(1);
    EXPECT_NO_THROW(ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(VelRecord()));
    EXPECT_NO_THROW(ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(
        w.normItems.findByID(2)));  // not a measure item
    EXPECT_NO_THROW(ZorShareMeasureItemUtils::modifyModelByEstiStyle(item));
    EXPECT_NO_THROW(ZorShareMeasureItemUtils::clearMeasureItemEstiContent(item, true));
    EXPECT_EQ(w.content(), "2{MeasureItemID=2} | -");
    // Calls are journaled even when they do nothing. An empty record is written as "-", others as
    // table and id.
    EXPECT_EQ(journal.text(),
              "ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(-)\n"
              "ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(CSXM:NormItem#2)\n"
              "ZorShareMeasureItemUtils::modifyModelByEstiStyle(CSXM:MeasureItem#1)\n"
              "ZorShareMeasureItemUtils::clearMeasureItemEstiContent(CSXM:MeasureItem#1,true)");
}

}  // namespace
