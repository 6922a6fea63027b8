// Measure items and their titles: content of parents, formula rows, templates of parents left
// without children, titles that take their parent's type and trade summary, codes, rate locks,
// titles' locks after deletes and moves, and corrected rates.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/measure_items/ZorMeasureItemTriggers.h"

using namespace normtest;

namespace {

// Options for building a MeasureWorld; the defaults give a complete model. The binding test fills
// it by position, so a field added or moved here shifts those values.
struct Shape {
    bool optionTable = true;
    bool templetOption = true;  // the option table has the measure gross-rate template
    bool formulaTable = true;
    int estimateType = 1;
    int billStyle = 1;
};

// Differs from the 3 that the tests give a parent beforehand and from the fallback 100, so a
// result of 55 can only have come from the option table.
constexpr int kOptionTemplet = 55;

// A small business database for one test case. Tests fill it first and attach the triggers
// afterwards, so the starting records go in exactly as written; whatever is inserted, changed or
// removed after attach runs through the rules.
class MeasureWorld {
  public:
    // Builds the tables according to the shape. The option row names trade summary 8, and only
    // summaries 7 and 8 exist, so the tests can use 77 or 9 as an id that names no record.
    explicit MeasureWorld(Shape shape = Shape()) {
        if (shape.optionTable) {
            // The trade summary field is present in every option table, while the template field
            // is added only on request. That lets a test have options without a template, which is
            // a different case from having no option table.
            std::vector<VelFieldDef> more = {intField(pfnTradeSummaryID)};
            if (shape.templetOption) more.push_back(intField(pfnCSXMGrossRateTempletID));
            addOptions(db, shape.estimateType, shape.billStyle, more,
                       {{pfnCSXMGrossRateTempletID,
                         shape.templetOption ? QVariant(kOptionTemplet) : QVariant()},
                        {pfnTradeSummaryID, 8}});
        }
        // The codes TS7 and TS8 only tell the two records apart; the tests compare ids. Title
        // parents hold 7 and the option names 8, which shows where a title's value was taken from.
        summaries = db.addTable(VelTableDef(ptnTradeSummary, {textField(pfnCode)}));
        add(summaries, 7, {{pfnCode, "TS7"}});
        add(summaries, 8, {{pfnCode, "TS8"}});
        // PID links the table to itself, which makes the titles a tree. BQRateLocked has three
        // states here: true, false, and null for a title whose contents are mixed or that has no
        // state yet.
        titles = db.addTable(
            VelTableDef(ptnCSXMMeasureItemTitle,
                        {textField(pfnCode), intField(pfnPID, ptnCSXMMeasureItemTitle),
                         boolField(pfnBQRateLocked), intField(pfnMeasureItemTitleTypeID),
                         intField(pfnTradeSummaryID, ptnTradeSummary)}));
        // An item has two independent links: PID names the measure item above it,
        // MeasureItemTitleID the title it belongs to. Locks roll up along the second, while
        // clearing of content and the template reset follow the first.
        items = db.addTable(VelTableDef(
            ptnCSXMMeasureItem,
            {textField(pfnCode), intField(pfnPID, ptnCSXMMeasureItem),
             intField(pfnMeasureItemTitleID, ptnCSXMMeasureItemTitle), intField(pfnEstiStyle),
             boolField(pfnBQRateLocked), floatField(pfnRate), floatField(pfnLockedBQRate),
             textField(pfnRateDetail), boolField(pfnRateCorrected), floatField(pfnOriginalRate),
             boolField(pfnIsForceCode), intField(pfnGrossRateTempletID),
             intField(pfnOverHighFilterType)}));
        normItems = db.addTable(VelTableDef(
            ptnCSXMNormItem, {textField(pfnCode), intField(pfnMeasureItemID, ptnCSXMMeasureItem)}));
        // Without the table, `formulas` keeps its default-constructed value, so a test that turns
        // the table off has to check its own flag before using that member.
        if (shape.formulaTable) {
            formulas = db.addTable(VelTableDef(ptnCSXMFormulaEstiItem,
                                               {intField(pfnMeasureItemID, ptnCSXMMeasureItem)}));
        }
    }

    // A title or item is filled completely before it is inserted, so that its insert rules see
    // it whole.
    VelRecord title(int id, const QVariant& pid, Values more = {}) {
        // The id is chosen by the caller, so a record can be named by links written before it
        // exists and be recognised in the rendered text.
        VelRecord record = titles.newRecord();
        record.setId(id);
        record.setValue(pfnCode, QStringLiteral("T%1").arg(id));
        // An invalid pid leaves the link null. That is not the same as a link to an id nobody has,
        // such as 99, which the insert rule treats as a root.
        if (pid.isValid()) record.setValue(pfnPID, pid);
        for (const auto& value : more) {
            // Invalid values are skipped and the field stays null, so a case table can pass
            // QVariant() for "holds nothing" without a separate code path.
            if (value.second.isValid()) record.setValue(value.first, value.second);
        }
        // When the triggers are attached, the insert rules have run by the time this returns.
        // Callers read what those rules wrote through the returned record.
        EXPECT_TRUE(titles.append(record));
        return record;
    }
    // Works like title(), except that the estimate style is required, because the insert rule
    // decides by it whether the item gets a formula row.
    VelRecord item(int id, const QVariant& pid, int style, Values more = {}) {
        VelRecord record = items.newRecord();
        record.setId(id);
        record.setValue(pfnCode, QStringLiteral("M%1").arg(id));
        if (pid.isValid()) record.setValue(pfnPID, pid);
        record.setValue(pfnEstiStyle, style);
        for (const auto& value : more) {
            if (value.second.isValid()) record.setValue(value.first, value.second);
        }
        EXPECT_TRUE(items.append(record));
        return record;
    }

    // The order of these members matters: they are initialised as declared, the database is built
    // from the model, and the constructor then adds the tables to that database.
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable summaries, titles, items, normItems, formulas;
};

// GoogleTest creates a fresh fixture for each test, but the cases inside one test share this
// trigger and journal. Loops that build a new world per case therefore detach at the end of the
// pass, and clear the journal where they compare it.
class MeasureItemTriggersTest : public ::testing::Test {
  protected:
    ZorMeasureItemTriggers trigger;
    Journal journal;
};

// The complete listing of the bindings, one per line: the moment, the table or table and field,
// and the handler. It is compared as one string, so the order counts too, and the last line has no
// line break. The insert handler serves three tables and the title link handlers serve two fields,
// an item's title and a title's parent.
const char* const kBindings =
    "after-insert CSXM:MeasureItem ZorMeasureItemAfterInsertRecordEvent\n"
    "after-insert CSXM:MeasureItemTitle ZorMeasureItemAfterInsertRecordEvent\n"
    "after-insert CSXM:NormItem ZorMeasureItemAfterInsertRecordEvent\n"
    "after-delete CSXM:MeasureItem ZorAfterDelMeasureRecordEvent\n"
    "before-update CSXM:MeasureItem.PID ZorBeforeUpdateFieldEvent\n"
    "after-update CSXM:MeasureItem.EstiStyle ZorAfterEstiStylBeFieldUpdateEvent\n"
    "before-update CSXM:MeasureItem.EstiStyle ZorBeforeEstiStyleUpdateEvent\n"
    "after-update CSXM:MeasureItem.Code ZorMeasureItemAfterCodeChangeEvent\n"
    "after-update CSXM:MeasureItem.BQRateLocked ZorMeasureItemAfterBQRateLockedChangeEvent\n"
    "before-update CSXM:MeasureItem.BQRateLocked ZorMeasureItemBeforeBQRateLockedChangeEvent\n"
    "after-update CSXM:MeasureItem.RateDetail ZorMeasureItemAfterRateDetailChangeEvent\n"
    "after-update CSXM:MeasureItem.OverHighFilterType "
    "ZorMeasureItemOverHighFilterTypeChangeEvent\n"
    "after-update CSXM:MeasureItemTitle.BQRateLocked ZorAfterMeasureItemTitleUpdateEvent\n"
    "after-delete CSXM:MeasureItemTitle ZorAfterMeasureTitleBQRateLockedDeleteEvent\n"
    "before-update CSXM:MeasureItem.MeasureItemTitleID ZorMeasureItemBeforeTitleLinkChangeEvent\n"
    "after-update CSXM:MeasureItem.MeasureItemTitleID ZorMeasureItemAfterTitleLinkChangeEvent\n"
    "before-update CSXM:MeasureItemTitle.PID ZorMeasureItemBeforeTitleLinkChangeEvent\n"
    "after-update CSXM:MeasureItemTitle.PID ZorMeasureItemAfterTitleLinkChangeEvent";

// The pairs are estimate type and bill style as stored in the options. The same text is required
// for each pair, and a binding count of zero after detach shows that nothing stays registered on
// the model.
TEST_F(MeasureItemTriggersTest, EighteenBindingsWhateverTheSettings) {
    const std::pair<int, int> settings[] = {{1, 1}, {1, 2}, {2, 2}, {3, 4}};
    for (const auto& s : settings) {
        MeasureWorld w(Shape{true, true, true, s.first, s.second});
        trigger.attach(w.model);
        EXPECT_EQ(bindings(w.model), kBindings) << s.first << "/" << s.second;
        trigger.detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0);
    }
}

// Each case inserts a top item 9 and then its child 2, both with the case's style, and looks at
// what is left of item 9's content. Item 1 is a bystander whose norm item and formula row must
// survive.
TEST_F(MeasureItemTriggersTest, ANewMeasureItemTakesItsParentsContentAndGetsItsFormulaRow) {
    struct Case {
        const char* name;
        int style;
        bool formulaTable;
        // The ids show the history of the rows. In the first case row 1 was added by hand, row 2
        // went to item 9 and was removed when its child arrived, and row 3 went to that child, so
        // the result reads 1 and 3.
        const char* rows;
    } cases[] = {
        {"priced by formula", 1, true, "1{MeasureItemID=1} 3{MeasureItemID=2}"},
        {"priced by norm items", 2, true, "1{MeasureItemID=1}"},
        // A model without the formula table has nowhere to keep the row; the insert goes on.
        {"priced by formula, without the formula table", 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.formulaTable = c.formulaTable;
        MeasureWorld w(shape);
        // Inserted before attach, so no rule gives it a formula row; the test adds that row itself
        // below.
        w.item(1, QVariant(), 1);
        add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 1}});
        if (c.formulaTable) add(w.formulas, 1, {{pfnMeasureItemID, 1}});
        // Names item 9 before that item exists. It has to be content of the parent by the time the
        // child is inserted, because its disappearance proves that the parent was cleared.
        add(w.normItems, 2, {{pfnCode, "N2"}, {pfnMeasureItemID, 9}});
        trigger.attach(w.model);

        // A top item has no parent to clear; a child makes its parent lose its content.
        w.item(9, QVariant(), c.style);
        // Item 9 is now the parent of another item. Its norm item 2 goes and, when priced by
        // formula, so does the formula row it received a moment ago.
        w.item(2, 9, c.style);
        trigger.detach(w.model);
        // Both inserts make the same two calls, first the clearing of the parent and then the lock
        // follow-up with the flag true. The dash is how the journal shows the null parent of item
        // 9, so the clearing is called for a top item as well and has to cope with that.
        EXPECT_EQ(
            journal.of(QStringLiteral("ZorShare")),
            "ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(-)\n"
            "ZorShareBQItemUtils::afterBQRateLockedChange(CSXM:MeasureItem#9.BQRateLocked,"
            "true,MeasureItemID)\n"
            "ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(CSXM:MeasureItem#9)\n"
            "ZorShareBQItemUtils::afterBQRateLockedChange(CSXM:MeasureItem#2.BQRateLocked,"
            "true,MeasureItemID)");
        EXPECT_EQ(render(w.normItems, {pfnMeasureItemID}), "1{MeasureItemID=1}");
        // Item 9 got a row of its own when priced by formula, and lost it to its child.
        if (c.formulaTable) {
            EXPECT_EQ(render(w.formulas, {pfnMeasureItemID}), c.rows);
        }
        // The journal belongs to the fixture and outlives this world; without clearing, the next
        // case would find these four calls in front of its own.
        journal.calls.clear();
    }
}

// The rule has three outcomes by position: below a parent that is itself below another title the
// values are copied, below a root nothing is, and at the top, when a parent link is set but finds
// no title, the option supplies the trade summary. The type is never taken from the option.
TEST_F(MeasureItemTriggersTest, ANewTitleTakesItsParentsTypeAndTradeSummaryOrTheOption) {
    // Title 1 is a root; title 2 below it holds type 5 and trade summary 7; title 3 below it
    // holds neither. The option names trade summary 8.
    struct Case {
        const char* name;
        // An invalid ownType leaves the new title's type null. The value 3 differs from the
        // parent's 5, so keeping and copying cannot be confused.
        QVariant pid, ownType;
        int optionSummary;
        const char* expected;
    } cases[] = {
        {"below a parent that holds both", 2, QVariant(), 8, "TypeID=5,TradeSummaryID=7"},
        {"its own type is kept", 2, 3, 8, "TypeID=3,TradeSummaryID=7"},
        {"below a root: nothing of the root's, and no option for a title that is no root", 1,
         QVariant(), 8, "TypeID=null,TradeSummaryID=null"},
        {"below a parent without them", 3, QVariant(), 8, "TypeID=null,TradeSummaryID=null"},
        {"a root by a parent link naming nothing takes the option", 99, QVariant(), 8,
         "TypeID=null,TradeSummaryID=8"},
        {"an option naming no trade summary gives nothing", 99, QVariant(), 77,
         "TypeID=null,TradeSummaryID=null"},
        {"without a parent link the title is left alone", QVariant(), QVariant(), 8,
         "TypeID=null,TradeSummaryID=null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureWorld w;
        // Replaces the 8 written by the constructor. With 77 the option does hold a number, but no
        // trade summary has that id, and the title must stay null instead of receiving a dead
        // link.
        w.db.findTable(ptnOption)[0].setAsInteger(pfnTradeSummaryID, c.optionSummary);
        // The root holds values on purpose: if the rule copied from roots, the case below title 1
        // would show 4 and 7 instead of two nulls.
        w.title(1, QVariant(), {{pfnMeasureItemTitleTypeID, 4}, {pfnTradeSummaryID, 7}});
        w.title(2, 1, {{pfnMeasureItemTitleTypeID, 5}, {pfnTradeSummaryID, 7}});
        w.title(3, 1);
        trigger.attach(w.model);
        // The only insert here that runs with the rules attached; titles 1 to 3 keep exactly the
        // values given above.
        VelRecord title = w.title(10, c.pid, {{pfnMeasureItemTitleTypeID, c.ownType}});
        EXPECT_EQ(QStringLiteral("TypeID=%1,TradeSummaryID=%2")
                      .arg(cell(title.findField(pfnMeasureItemTitleTypeID)),
                           cell(title.findField(pfnTradeSummaryID))),
                  c.expected);
        trigger.detach(w.model);
    }
}

// A title inserted with a trade summary of its own lost it to its parent's, or at the top to the
// option's.
TEST_F(MeasureItemTriggersTest, ATitleInsertedWithItsOwnTradeSummaryKeepsIt) {
    // Title 1 is a root, title 2 below it holds trade summary 7; the option names 8.
    struct Case {
        // The two cases cover both sources a trade summary can come from: the parent, which holds
        // 7, and the option, which names 8.
        const char* name;
        QVariant pid;
    } cases[] = {
        {"below a parent that holds another", 2},
        {"a root by a parent link naming nothing, where the option names another", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureWorld w;
        w.title(1, QVariant(), {{pfnTradeSummaryID, 7}});
        w.title(2, 1, {{pfnTradeSummaryID, 7}});
        trigger.attach(w.model);
        // The id 9 is neither the parent's 7 nor the option's 8, so any overwriting shows. No
        // trade summary has this id, and the rule keeps it all the same: a value already present
        // is not checked against the table.
        const VelRecord title = w.title(10, c.pid, {{pfnTradeSummaryID, 9}});
        EXPECT_EQ(cell(title.findField(pfnTradeSummaryID)), "9");
        trigger.detach(w.model);
    }
}

// Two sources are tried in order. Title 10 has items, so its lock is worked out from them; title
// 11 has none and falls back to its child title 12.
TEST_F(MeasureItemTriggersTest, ANewTitleLocksFromItsItemsOrElseFromItsChildTitles) {
    MeasureWorld w;
    w.title(1, QVariant());
    // Records that already name title 10 and 11 before they exist.
    w.item(5, QVariant(), 2, {{pfnMeasureItemTitleID, 10}, {pfnBQRateLocked, true}});
    // A second item with the same title. The journal below must still show one call, made with
    // item 5, because one item is enough to find the title and recompute it.
    w.item(6, QVariant(), 2, {{pfnMeasureItemTitleID, 10}, {pfnBQRateLocked, true}});
    // An unlocked child title and no items, which is what sends title 11 down the second path.
    w.title(12, 11, {{pfnBQRateLocked, false}});
    trigger.attach(w.model);
    journal.calls.clear();

    w.title(10, 1);
    w.title(11, 1);
    w.title(13, QVariant());  // no parent: left alone
    // The shorter prefix catches both helpers, the one that starts from an item and the one that
    // takes a list of titles. Title 13 appears in neither call.
    EXPECT_EQ(journal.of(QStringLiteral("ZorShareBQItemUtils::sys")),
              "ZorShareBQItemUtils::sysTitleItemBQRateLocked(CSXM:MeasureItem#5,"
              "MeasureItemTitleID)\n"
              "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([CSXM:MeasureItemTitle#12],"
              "CSXM:MeasureItemTitle#11)");
    // Records are rendered in the order they were inserted, so 12 comes before 10. Title 1 ends as
    // null because its children 10 and 11 disagree, true against false.
    EXPECT_EQ(render(w.titles, {pfnBQRateLocked}),
              "1{BQRateLocked=null} 12{BQRateLocked=false} 10{BQRateLocked=true} "
              "11{BQRateLocked=false} 13{BQRateLocked=null}");
}

// A parent of estimate style `style` with one child; the child goes.
struct TempletCase {
    // Shared by the delete test and the move test, which handle style 4 differently; a case
    // therefore has to be read together with the test that uses it.
    const char* name;
    int style;
    // Passed on to the shape: false leaves the template field out of the option table, while the
    // table itself stays.
    bool templetOption;
    bool sibling;  // another child stays
    const char* expected;
};

// The parent starts with template 3. Styles 2 and 4 take 55 from the option and get 100 when the
// option has no such field; style 1 gets 100 even though the option is there. While another child
// remains, the 3 must not be touched.
TEST_F(MeasureItemTriggersTest, DeletingTheLastChildResetsTheParentsTemplet) {
    const TempletCase cases[] = {
        {"style 4 takes the option", 4, true, false, "GrossRateTempletID=55"},
        {"style 2 takes the option", 2, true, false, "GrossRateTempletID=55"},
        {"style 4 without the option", 4, false, false, "GrossRateTempletID=100"},
        {"style 1 falls back", 1, true, false, "GrossRateTempletID=100"},
        {"a child left keeps it", 4, true, true, "GrossRateTempletID=3"},
    };
    for (const TempletCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.templetOption = c.templetOption;
        MeasureWorld w(shape);
        w.item(1, QVariant(), c.style, {{pfnGrossRateTempletID, 3}});
        VelRecord child = w.item(2, 1, 2);
        if (c.sibling) w.item(3, 1, 2);
        trigger.attach(w.model);
        // Created after the world is filled, so it records only the removal and what the rules
        // write because of it.
        Changes changes(w.model);
        w.items.remove(child);
        // Record 1 is the first in the table, so the first space-separated part of the text is the
        // parent, whether or not a sibling follows it.
        EXPECT_EQ(render(w.items, {pfnGrossRateTempletID}).section(' ', 0, 0),
                  QStringLiteral("1{%1}").arg(c.expected));
        if (!c.sibling) {
            // Emptied first, so that the template is written even when it is the one held.
            EXPECT_TRUE(changes.text().contains(
                QStringLiteral("write MeasureItem#1.GrossRateTempletID=null\n"
                               "write MeasureItem#1.GrossRateTempletID=")));
        }
        trigger.detach(w.model);
    }
}

// The option table is a precondition of the whole delete rule, lock roll-up included, and not only
// of the template lookup.
TEST_F(MeasureItemTriggersTest, DeletingInAProjectWithoutOptionsDoesNothingAtAll) {
    Shape shape;
    shape.optionTable = false;
    MeasureWorld w(shape);
    // Unlocked, while its only item below is locked. The two disagree on purpose: a recomputation
    // of the title would have something to do and would show in the journal.
    w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    w.item(1, QVariant(), 4, {{pfnGrossRateTempletID, 3}});
    VelRecord child = w.item(2, 1, 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, true}});
    trigger.attach(w.model);
    journal.calls.clear();
    Changes changes(w.model);
    w.items.remove(child);
    // Comparing the complete text also proves that the parent kept its template 3, since a reset
    // would have added two writes.
    EXPECT_EQ(changes.text(), "delete MeasureItem#2");
    EXPECT_EQ(journal.text(), QString());
}

// Unlike a delete, a move gives the option's template to style 2 but not to style 4, which falls
// back to 100. Both parents are involved: the old one may be reset, the new one loses its content.
TEST_F(MeasureItemTriggersTest, MovingAnItemClearsTheNewParentAndResetsAnOldParentLeftEmpty) {
    const TempletCase cases[] = {
        {"style 2 takes the option", 2, true, false, "GrossRateTempletID=55"},
        {"style 4 falls back when moving", 4, true, false, "GrossRateTempletID=100"},
        {"style 2 without the option", 2, false, false, "GrossRateTempletID=100"},
        {"a child left keeps it", 2, true, true, "GrossRateTempletID=3"},
    };
    for (const TempletCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.templetOption = c.templetOption;
        MeasureWorld w(shape);
        w.item(1, QVariant(), c.style, {{pfnGrossRateTempletID, 3}});
        VelRecord moving = w.item(2, 1, 2);
        if (c.sibling) w.item(3, 1, 2);
        // The parent to be. It has a norm item of its own, which has to go once another item is
        // placed below it.
        w.item(4, QVariant(), 2);
        add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 4}});
        trigger.attach(w.model);
        journal.calls.clear();

        // The rule runs before the field is written, so at that moment the moving item still names
        // its old parent.
        ASSERT_TRUE(moving.setAsInteger(pfnPID, 4));
        EXPECT_EQ(render(w.items, {pfnGrossRateTempletID}).section(' ', 0, 0),
                  QStringLiteral("1{%1}").arg(c.expected));
        // A single call, and it names item 4. The old parent is never cleared, whether or not a
        // child remains there.
        EXPECT_EQ(
            journal.of(QStringLiteral("ZorShareMeasureItemUtils")),
            "ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(CSXM:MeasureItem#4)");
        EXPECT_EQ(w.normItems.recordCount(), 0);
        trigger.detach(w.model);
    }
}

// The only child moving away leaves its parent empty: the child still counts itself among the
// parent's children while its link is about to change, so it must not count.
TEST_F(MeasureItemTriggersTest, TheOnlyChildMovingAwayResetsItsOldParent) {
    // The parent has style 2 and the default shape offers the option, so a correct count of zero
    // remaining children gives 55. Were the moving item counted, the parent would keep 3.
    MeasureWorld w;
    w.item(1, QVariant(), 2, {{pfnGrossRateTempletID, 3}});
    VelRecord moving = w.item(2, 1, 2);
    trigger.attach(w.model);
    // Moving to the top writes null instead of another id, so the old parent is handled even
    // though there is no new one.
    ASSERT_TRUE(moving.setIsNull(pfnPID));
    EXPECT_EQ(render(w.items, {pfnPID, pfnGrossRateTempletID}),
              "1{PID=null,GrossRateTempletID=55} 2{PID=null,GrossRateTempletID=null}");
}

// Two rules share this field. The one before the write removes what the item holds, the one after
// it sets up what the new style needs. In the other order the clearing could remove the row just
// created.
TEST_F(MeasureItemTriggersTest, AChangeOfEstimateStyleClearsTheOldContentThenAdaptsTheModel) {
    MeasureWorld w;
    VelRecord item = w.item(1, QVariant(), 2);
    add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 1}});
    trigger.attach(w.model);
    journal.calls.clear();

    // From norm items to formula: norm item 1 is removed and a formula row is created for the
    // item.
    ASSERT_TRUE(item.setAsInteger(pfnEstiStyle, 1));
    EXPECT_EQ(journal.text(),
              "ZorShareMeasureItemUtils::clearMeasureItemEstiContent(CSXM:MeasureItem#1,true)\n"
              "ZorShareMeasureItemUtils::modifyModelByEstiStyle(CSXM:MeasureItem#1)");
    EXPECT_EQ(w.normItems.recordCount(), 0);
    EXPECT_EQ(render(w.formulas, {pfnMeasureItemID}), "1{MeasureItemID=1}");

    // Style 3 needs no formula row, so the one created by the previous change must be removed and
    // not replaced.
    ASSERT_TRUE(item.setAsInteger(pfnEstiStyle, 3));
    EXPECT_EQ(w.formulas.recordCount(), 0);
}

TEST_F(MeasureItemTriggersTest, EveryCodeWriteClearsTheForcedCodeMark) {
    MeasureWorld w;
    VelRecord item = w.item(1, QVariant(), 2, {{pfnIsForceCode, true}});
    trigger.attach(w.model);
    ASSERT_TRUE(item.setAsString(pfnCode, QStringLiteral("011701001")));
    EXPECT_EQ(cell(item.findField(pfnIsForceCode)), "false");
    // Set again by hand so that the second code write has something to clear. Without this the
    // test would pass even if the rule worked only on the first write.
    item.setAsBoolean(pfnIsForceCode, true);
    ASSERT_TRUE(item.setAsString(pfnCode, QStringLiteral("011701002")));
    EXPECT_EQ(cell(item.findField(pfnIsForceCode)), "false");
}

// The cases run on one item in sequence, so the lock goes from false to true, false and true
// again, and each write is a real change. The rates differ, which shows that the kept rate is the
// current one and that it is kept when unlocking as well.
TEST_F(MeasureItemTriggersTest, ALockChangeKeepsTheRateFirstAndPassesThePlatformsFlag) {
    MeasureWorld w;
    w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    VelRecord item = w.item(
        2, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, false}, {pfnRate, 12.5}});
    trigger.attach(w.model);
    struct Case {
        // The flag is handed to the field write as its third argument and must reach the follow-up
        // unchanged. Across the cases it takes both values and does not simply follow the lock.
        bool locked, flag;
        double rate;
    } cases[] = {{true, true, 12.5}, {false, false, 8}, {true, false, 9.25}};
    for (const Case& c : cases) {
        // Written before the change recorder exists, so that the first recorded line is the kept
        // rate and not this one.
        item.setAsFloat(pfnRate, c.rate);
        journal.calls.clear();
        Changes changes(w.model);
        ASSERT_TRUE(item.setAsBoolean(pfnBQRateLocked, c.locked, c.flag));
        // Only the first two writes are compared because later ones belong to the roll-up to the
        // title. Their order is the point: LockedBQRate is written by the rule before the update,
        // so the rate is stored by the time the lock is visible.
        EXPECT_EQ(changes.lines.mid(0, 2).join('\n'),
                  QStringLiteral("write MeasureItem#2.LockedBQRate=%1\n"
                                 "write MeasureItem#2.BQRateLocked=%2")
                      .arg(c.rate)
                      .arg(c.locked ? "true" : "false"));
        EXPECT_EQ(journal.of(QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange")),
                  QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange("
                                 "CSXM:MeasureItem#2.BQRateLocked,%1,MeasureItemID)")
                      .arg(c.flag ? "true" : "false"));
        // The item is the only one of title 1, so the title has to show the same lock after every
        // change.
        EXPECT_EQ(cell(w.titles.findByID(1).findField(pfnBQRateLocked)),
                  c.locked ? "true" : "false");
    }
}

TEST_F(MeasureItemTriggersTest, TheCorrectedMarkStaysOnlyWhileTheDetailGivesTheOriginalRate) {
    MeasureWorld w;
    trigger.attach(w.model);
    struct Case {
        const char* name;
        QVariant corrected;
        // The text "Unknown+1" goes with an item that is not corrected, where the rule has no
        // reason to work the expression out.
        const char* detail;
        double originalRate;
        const char* expected;
    } cases[] = {
        {"equal", true, "10.123+2.5", 12.62, "true"},
        {"equal only in single precision", true, "12.5", 12.5000001, "true"},
        {"a difference single precision still shows", true, "12.5", 12.500002, "false"},
        {"a cent apart", true, "10+2.5", 12.51, "false"},
        {"an item not corrected is not evaluated", false, "Unknown+1", 0, "false"},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item per case, because a case that clears the mark would leave the next one
        // nothing to test. The mark and the original rate are there before the detail is written.
        VelRecord item =
            w.item(id++, QVariant(), 2,
                   {{pfnRateCorrected, c.corrected}, {pfnOriginalRate, c.originalRate}});
        ASSERT_TRUE(item.setAsString(pfnRateDetail, c.detail));
        EXPECT_EQ(cell(item.findField(pfnRateCorrected)), c.expected);
    }
}

// The opposite direction to the roll-up: a definite lock on a title is pushed down to its items.
// Null states no lock to push, so writing it calls no helper.
TEST_F(MeasureItemTriggersTest, ATitleLockGoesDownWithTheFlagAndANullLockAsksNothing) {
    MeasureWorld w;
    VelRecord title = w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    w.item(2, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, false}});
    trigger.attach(w.model);
    journal.calls.clear();
    ASSERT_TRUE(title.setAsBoolean(pfnBQRateLocked, true, false));
    // Only the start of the first call is checked, for the title and the flag false; further calls
    // may follow as the lock reaches the item. An empty journal gives an empty string here, which
    // fails the check without reading past the end.
    EXPECT_TRUE(journal.calls.value(0).startsWith(
        "ZorShareBQItemUtils::afterTitleBQRateLockedChange(CSXM:MeasureItemTitle#1.BQRateLocked,"
        "false)"));
    EXPECT_EQ(cell(w.items.findByID(2).findField(pfnBQRateLocked)), "true");
    journal.calls.clear();
    ASSERT_TRUE(title.setIsNull(pfnBQRateLocked));
    EXPECT_EQ(journal.text(), QString());
}

TEST_F(MeasureItemTriggersTest, DeletingATitleRecomputesItsParentOnlyWhenItMayHaveChanged) {
    struct Case {
        const char* name;
        // For the parent an invalid value means a null lock, the mixed state. Such a parent says
        // nothing about what its children show, so equality with the deleted title cannot be used
        // to skip the work.
        QVariant parent, deleted;
        // The sibling is unlocked in each case that has one. Under the locked parent this is
        // deliberately inconsistent: a recomputation would change the parent, so the empty journal
        // proves that it was skipped.
        bool sibling;
        const char* expectedCalls;
    } cases[] = {
        {"a locked title under an unlocked parent", false, true, true,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([CSXM:MeasureItemTitle#3],"
         "CSXM:MeasureItemTitle#1)"},
        {"equal locks under a parent that holds one", true, true, true, ""},
        {"equal locks under a mixed parent", QVariant(), false, true,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([CSXM:MeasureItemTitle#3],"
         "CSXM:MeasureItemTitle#1)"},
        {"no child title left", false, true, false, ""},
    };
    // The list handed to the helper holds title 3 alone, so the deleted title no longer counts.
    // With no sibling left nothing is called, although the locks of parent and deleted title
    // differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureWorld w;
        w.title(1, QVariant(), {{pfnBQRateLocked, c.parent}});
        VelRecord deleted = w.title(2, 1, {{pfnBQRateLocked, c.deleted}});
        if (c.sibling) w.title(3, 1, {{pfnBQRateLocked, false}});
        trigger.attach(w.model);
        journal.calls.clear();
        w.titles.remove(deleted);
        EXPECT_EQ(journal.of(QStringLiteral("ZorShareBQItemUtils::sysonly")), c.expectedCalls);
        trigger.detach(w.model);
    }
}

// A parent was once recomputed from its child titles alone when one was deleted: over an
// unlocked measure item of its own and a locked child title it became locked and pushed that
// down, locking the item and its rate though nobody had touched it.
TEST_F(MeasureItemTriggersTest, DeletingATitleNoLongerLocksAMeasureItemOfItsParent) {
    // Title 1 is mixed: its own item 10 is unlocked, child title 2 is locked and child title 3 is
    // unlocked. The items have rates 7, 8 and 9, so a lock set by a rule would leave a
    // recognisable LockedBQRate behind.
    MeasureWorld w;
    w.title(1, QVariant());
    w.title(2, 1, {{pfnBQRateLocked, true}});
    w.title(3, 1, {{pfnBQRateLocked, false}});
    w.item(10, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, false}, {pfnRate, 7}});
    w.item(11, QVariant(), 2, {{pfnMeasureItemTitleID, 2}, {pfnBQRateLocked, true}, {pfnRate, 8}});
    w.item(12, QVariant(), 2, {{pfnMeasureItemTitleID, 3}, {pfnBQRateLocked, false}, {pfnRate, 9}});
    trigger.attach(w.model);
    // Item 12 goes first so that title 3 is empty when it is deleted. What remains below title 1
    // is unlocked item 10 and locked title 2, which still makes it mixed.
    ASSERT_TRUE(w.items.remove(w.items.findByID(12)));
    ASSERT_TRUE(w.titles.remove(w.titles.findByID(3)));
    // LockedBQRate is null for both items, which shows that no lock change ran on them. Item 11
    // was inserted locked before the rules were attached and so never had its rate kept.
    EXPECT_EQ(render(w.titles, {pfnBQRateLocked}) + QStringLiteral(" | ") +
                  render(w.items, {pfnBQRateLocked, pfnLockedBQRate}),
              "1{BQRateLocked=null} 2{BQRateLocked=true} | "
              "10{BQRateLocked=false,LockedBQRate=null} 11{BQRateLocked=true,LockedBQRate=null}");
}

// A measure item given another title through its MeasureItemTitleID, or a title given another
// parent through its PID, once left both titles as they were: the title reached kept a state
// that no longer summarised its children, and the roll-up's shortcut, which trusts a title's own
// state, built on it from then on.
TEST_F(MeasureItemTriggersTest, AMoveToAnotherTitleRollsUpTheTitleLeftAndTheTitleReached) {
    // Title 1 (mixed) over title 2 (mixed: item 10 locked, 11 unlocked) and title 3 (locked:
    // item 12); title 4 (mixed: item 13 unlocked) over title 5 (locked: item 14); title 6
    // (unlocked: item 16). Every title as the rules leave it.
    const char* const before =
        "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=true} 4{BQRateLocked=null} "
        "5{BQRateLocked=true} 6{BQRateLocked=false} | 10{BQRateLocked=true} "
        "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
        "14{BQRateLocked=true} 16{BQRateLocked=false}";
    // Taking the first case through: item 10 leaves title 2, where only unlocked item 11 stays, so
    // 2 becomes false; title 6 now has locked 10 beside unlocked 16 and becomes null; title 1 has
    // 2 unlocked and 3 locked and stays null. No item may change its lock in any of these moves.
    struct Case {
        const char* name;
        bool title;  // a title moves, else a measure item
        int id;
        // The field written by the move. For an item it can be the title link or PID, and only the
        // title link may affect locks.
        const QString& link;
        QVariant to;
        // Given to the write as its third argument and expected back as the last argument of the
        // follow-up.
        bool flag;
        const char* expected;  // the titles, the items, then the follow-ups of moves
    } cases[] = {
        {"a locked item under an unlocked title", false, 10, pfnMeasureItemTitleID, 6, true,
         "1{BQRateLocked=null} 2{BQRateLocked=false} 3{BQRateLocked=true} 4{BQRateLocked=null} "
         "5{BQRateLocked=true} 6{BQRateLocked=null} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
         "14{BQRateLocked=true} 16{BQRateLocked=false} | "
         "afterParentChange(CSXM:MeasureItem#10,CSXM:MeasureItemTitle#2,true)"},
        // Title 2 left with only locked items must not lock title 1 while title 3 does not show
        // the item yet: that would push the lock down onto it.
        {"an unlocked item between two titles below one above both", false, 11,
         pfnMeasureItemTitleID, 3, false,
         "1{BQRateLocked=null} 2{BQRateLocked=true} 3{BQRateLocked=null} 4{BQRateLocked=null} "
         "5{BQRateLocked=true} 6{BQRateLocked=false} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
         "14{BQRateLocked=true} 16{BQRateLocked=false} | "
         "afterParentChange(CSXM:MeasureItem#11,CSXM:MeasureItemTitle#2,false)"},
        {"an unlocked item into a child title of the title it leaves", false, 13,
         pfnMeasureItemTitleID, 5, true,
         "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=true} 4{BQRateLocked=null} "
         "5{BQRateLocked=null} 6{BQRateLocked=false} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
         "14{BQRateLocked=true} 16{BQRateLocked=false} | "
         "afterParentChange(CSXM:MeasureItem#13,CSXM:MeasureItemTitle#4,true)"},
        {"an item given no title", false, 10, pfnMeasureItemTitleID, QVariant(), true,
         "1{BQRateLocked=null} 2{BQRateLocked=false} 3{BQRateLocked=true} 4{BQRateLocked=null} "
         "5{BQRateLocked=true} 6{BQRateLocked=false} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
         "14{BQRateLocked=true} 16{BQRateLocked=false} | "
         "afterParentChange(CSXM:MeasureItem#10,CSXM:MeasureItemTitle#2,true)"},
        {"a locked title under an unlocked one", true, 5, pfnPID, 6, true,
         "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=true} 4{BQRateLocked=false} "
         "5{BQRateLocked=true} 6{BQRateLocked=null} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
         "14{BQRateLocked=true} 16{BQRateLocked=false} | "
         "afterParentChange(CSXM:MeasureItemTitle#5,CSXM:MeasureItemTitle#4,true)"},
        {"a mixed title leaves a parent whose other child is locked", true, 2, pfnPID, 4, true,
         "1{BQRateLocked=true} 2{BQRateLocked=null} 3{BQRateLocked=true} 4{BQRateLocked=null} "
         "5{BQRateLocked=true} 6{BQRateLocked=false} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=true} 13{BQRateLocked=false} "
         "14{BQRateLocked=true} 16{BQRateLocked=false} | "
         "afterParentChange(CSXM:MeasureItemTitle#2,CSXM:MeasureItemTitle#1,true)"},
        // An item's PID names the measure item above it: its title stays, and so do the locks.
        {"an item below another item of the same title", false, 11, pfnPID, 10, true, before},
    };
    // Of the title moves, title 5 leaves title 4 with unlocked item 13 alone, so 4 becomes false
    // and title 6 becomes null. When title 2 leaves title 1, only locked title 3 remains and 1
    // becomes true, while title 4 was mixed already and stays so.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureWorld w;
        // An invalid lock leaves the field null, which is how the mixed titles are entered.
        auto title = [&](int id, const QVariant& pid, const QVariant& lock) {
            w.title(id, pid, {{pfnBQRateLocked, lock}});
        };
        // All items are top items at first, so the title link is the one thing that ties them to
        // the tree.
        auto item = [&](int id, int title, bool locked) {
            w.item(id, QVariant(), 2, {{pfnMeasureItemTitleID, title}, {pfnBQRateLocked, locked}});
        };
        // The locks are entered by hand, before attach, and have to be the ones the rules
        // themselves would give, since the roll-up relies on the state a title already shows.
        title(1, QVariant(), QVariant());
        title(2, 1, QVariant());
        title(3, 1, true);
        title(4, QVariant(), QVariant());
        title(5, 4, true);
        title(6, QVariant(), false);
        item(10, 2, true);
        item(11, 2, false);
        item(12, 3, true);
        item(13, 4, false);
        item(14, 5, true);
        item(16, 6, false);
        // Produces the same layout as the texts in the case table, titles first and then items, so
        // that one string comparison covers every lock in the world.
        const auto locks = [&] {
            return render(w.titles, {pfnBQRateLocked}) + QStringLiteral(" | ") +
                   render(w.items, {pfnBQRateLocked});
        };
        // Checks the starting point before anything moves. A mistake in the setup is reported here
        // and not as a wrong move, and the last case uses the same text as its result.
        ASSERT_EQ(locks(), before);
        trigger.attach(w.model);
        journal.calls.clear();

        VelRecord moving = (c.title ? w.titles : w.items).findByID(c.id);
        // An invalid target takes the title away altogether. The rule before the write and the
        // rule after it both run within this call.
        ASSERT_TRUE(moving.setValue(c.link, c.to, c.flag));
        QString got = locks();
        // Only the follow-up calls are kept, without their class prefix. The second argument is
        // the title that was left, not the one reached, because the new one can be read from the
        // record.
        const QString moves = journal.of(QStringLiteral("ZorShareBQItemUtils::afterParentChange"))
                                  .remove(QStringLiteral("ZorShareBQItemUtils::"));
        // The separator is added only when a follow-up was made, so the move along PID gives
        // exactly the starting text.
        if (!moves.isEmpty()) got += QStringLiteral(" | ") + moves;
        EXPECT_EQ(got, c.expected);
        trigger.detach(w.model);
    }
}

// Once moved, the title reached counts the item: an item inserted there that shows the state the
// title held before the move does not settle it back.
TEST_F(MeasureItemTriggersTest, AnItemInsertedUnderATitleReachedByALockedItemLeavesItMixed) {
    // Title 1 is locked over items 10 and 11, title 2 unlocked over item 12. Two items in title 1
    // let it stay locked when one of them leaves.
    MeasureWorld w;
    w.title(1, QVariant(), {{pfnBQRateLocked, true}});
    w.title(2, QVariant(), {{pfnBQRateLocked, false}});
    w.item(10, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, true}});
    w.item(11, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, true}});
    w.item(12, QVariant(), 2, {{pfnMeasureItemTitleID, 2}, {pfnBQRateLocked, false}});
    trigger.attach(w.model);
    // Title 2 now holds locked 11 beside unlocked 12 and has to become null at once.
    ASSERT_TRUE(w.items.findByID(11).setAsInteger(pfnMeasureItemTitleID, 2));
    // Unlocked, as title 2 was before the move. If the title still showed false, the insert would
    // look like nothing new; with null it has to remain mixed because of item 11.
    w.item(13, QVariant(), 2, {{pfnMeasureItemTitleID, 2}, {pfnBQRateLocked, false}});
    EXPECT_EQ(render(w.titles, {pfnBQRateLocked}), "1{BQRateLocked=true} 2{BQRateLocked=null}");
}

// With command mode on, the bindings are still attached but must not act. The test performs an
// operation for nearly every rule and requires that the model records these operations and nothing
// else.
TEST_F(MeasureItemTriggersTest, EveryRuleStandsStillInCommandMode) {
    MeasureWorld w;
    w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    w.item(1, QVariant(), 4, {{pfnGrossRateTempletID, 3}});
    // Filled so that the rules would have work to do: a forced code mark to clear, a rate of 4 to
    // keep on locking, and a corrected mark that detail 9 would remove because the original rate
    // is 1.
    VelRecord child = w.item(2, 1, 2,
                             {{pfnMeasureItemTitleID, 1},
                              {pfnIsForceCode, true},
                              {pfnRate, 4},
                              {pfnRateCorrected, true},
                              {pfnOriginalRate, 1}});
    VelRecord other = w.item(3, QVariant(), 2);
    // Content of item 3, which would be cleared when item 4 is inserted below it.
    add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 3}});
    trigger.attach(w.model);
    // Set after attach, so the test covers rules that are bound and stand still, not rules that
    // were never bound.
    w.model.setCommandMode(2);
    journal.calls.clear();
    Changes changes(w.model);

    w.item(4, 3, 1);                            // insert: no parent content cleared, no formula row
    w.title(5, 1, {{pfnBQRateLocked, true}});   // title insert
    child.setAsString(pfnCode, "X");            // code
    child.setAsBoolean(pfnBQRateLocked, true);  // lock, before and after
    child.setAsString(pfnRateDetail, "9");      // rate detail
    child.setAsInteger(pfnEstiStyle, 1);        // style, before and after
    w.titles.findByID(1).setAsBoolean(pfnBQRateLocked, true);  // title lock
    other.setAsInteger(pfnPID, 1);                             // parent, before
    other.setAsInteger(pfnMeasureItemTitleID, 5);              // title link, before and after
    w.titles.findByID(5).setAsInteger(pfnPID, 0);              // title's parent
    w.items.remove(child);                                     // delete
    w.titles.remove(w.titles.findByID(5));                     // title delete

    // Twelve operations and twelve lines, in the same order. A single write made by a rule, such
    // as LockedBQRate before the lock, would add a line and fail the comparison.
    EXPECT_EQ(changes.text(),
              "insert MeasureItem#4\n"
              "insert MeasureItemTitle#5\n"
              "write MeasureItem#2.Code=X\n"
              "write MeasureItem#2.BQRateLocked=true\n"
              "write MeasureItem#2.RateDetail=9\n"
              "write MeasureItem#2.EstiStyle=1\n"
              "write MeasureItemTitle#1.BQRateLocked=true\n"
              "write MeasureItem#3.PID=1\n"
              "write MeasureItem#3.MeasureItemTitleID=5\n"
              "write MeasureItemTitle#5.PID=0\n"
              "delete MeasureItem#2\n"
              "delete MeasureItemTitle#5");
    // The rules must also return before they call a shared helper, even one that would have
    // changed nothing.
    EXPECT_EQ(journal.text(), QString());
}

}  // namespace
