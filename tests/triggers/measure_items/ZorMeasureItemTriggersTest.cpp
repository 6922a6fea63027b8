// Measure items and their titles: content of parents, formula rows, templates of parents left
// without children, titles that take their parent's type and trade summary, codes, rate locks
// and corrected rates.
#include <gtest/gtest.h>

#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/measure_items/ZorMeasureItemTriggers.h"

using namespace normtest;

namespace {

struct Shape {
    bool optionTable = true;
    bool templetOption = true;  // the option table has the measure gross-rate template
    bool formulaTable = true;
    int estimateType = 1;
    int billStyle = 1;
};

constexpr int kOptionTemplet = 55;

class MeasureWorld {
  public:
    explicit MeasureWorld(Shape shape = Shape()) {
        if (shape.optionTable) {
            std::vector<VelFieldDef> more = {intField(pfnTradeSummaryID)};
            if (shape.templetOption) more.push_back(intField(pfnCSXMGrossRateTempletID));
            addOptions(db, shape.estimateType, shape.billStyle, more,
                       {{pfnCSXMGrossRateTempletID,
                         shape.templetOption ? QVariant(kOptionTemplet) : QVariant()},
                        {pfnTradeSummaryID, 8}});
        }
        summaries = db.addTable(VelTableDef(ptnTradeSummary, {textField(pfnCode)}));
        add(summaries, 7, {{pfnCode, "TS7"}});
        add(summaries, 8, {{pfnCode, "TS8"}});
        titles = db.addTable(
            VelTableDef(ptnCSXMMeasureItemTitle,
                        {textField(pfnCode), intField(pfnPID, ptnCSXMMeasureItemTitle),
                         boolField(pfnBQRateLocked), intField(pfnMeasureItemTitleTypeID),
                         intField(pfnTradeSummaryID, ptnTradeSummary)}));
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
        if (shape.formulaTable) {
            formulas = db.addTable(VelTableDef(ptnCSXMFormulaEstiItem,
                                               {intField(pfnMeasureItemID, ptnCSXMMeasureItem)}));
        }
    }

    // A title or item is filled completely before it is inserted, so that its insert rules see
    // it whole.
    VelRecord title(int id, const QVariant& pid, Values more = {}) {
        VelRecord record = titles.newRecord();
        record.setId(id);
        record.setValue(pfnCode, QStringLiteral("T%1").arg(id));
        if (pid.isValid()) record.setValue(pfnPID, pid);
        for (const auto& value : more) {
            if (value.second.isValid()) record.setValue(value.first, value.second);
        }
        EXPECT_TRUE(titles.append(record));
        return record;
    }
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

    VelModel model = VelModel::create();
    VelDatabase db = model.addDatabase(pdnBusinessDB);
    VelTable summaries, titles, items, normItems, formulas;
};

class MeasureItemTriggersTest : public ::testing::Test {
  protected:
    ZorMeasureItemTriggers trigger;
    Journal journal;
};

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
    "after-delete CSXM:MeasureItemTitle ZorAfterMeasureTitleBQRateLockedDeleteEvent";

TEST_F(MeasureItemTriggersTest, FourteenBindingsWhateverTheSettings) {
    const std::pair<int, int> settings[] = {{1, 1}, {1, 2}, {2, 2}, {3, 4}};
    for (const auto& s : settings) {
        MeasureWorld w(Shape{true, true, true, s.first, s.second});
        trigger.attach(w.model);
        EXPECT_EQ(bindings(w.model), kBindings) << s.first << "/" << s.second;
        trigger.detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0);
    }
}

TEST_F(MeasureItemTriggersTest, ANewMeasureItemTakesItsParentsContentAndGetsItsFormulaRow) {
    struct Case {
        const char* name;
        int style;
        bool formulaTable;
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
        w.item(1, QVariant(), 1);
        add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 1}});
        if (c.formulaTable) add(w.formulas, 1, {{pfnMeasureItemID, 1}});
        add(w.normItems, 2, {{pfnCode, "N2"}, {pfnMeasureItemID, 9}});
        trigger.attach(w.model);

        // A top item has no parent to clear; a child makes its parent lose its content.
        w.item(9, QVariant(), c.style);
        w.item(2, 9, c.style);
        trigger.detach(w.model);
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
        journal.calls.clear();
    }
}

TEST_F(MeasureItemTriggersTest, ANewTitleTakesItsParentsTypeAndTradeSummaryOrTheOption) {
    // Title 1 is a root; title 2 below it holds type 5 and trade summary 7; title 3 below it
    // holds neither. The option names trade summary 8.
    struct Case {
        const char* name;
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
        w.db.findTable(ptnOption)[0].setAsInteger(pfnTradeSummaryID, c.optionSummary);
        w.title(1, QVariant(), {{pfnMeasureItemTitleTypeID, 4}, {pfnTradeSummaryID, 7}});
        w.title(2, 1, {{pfnMeasureItemTitleTypeID, 5}, {pfnTradeSummaryID, 7}});
        w.title(3, 1);
        trigger.attach(w.model);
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
        const VelRecord title = w.title(10, c.pid, {{pfnTradeSummaryID, 9}});
        EXPECT_EQ(cell(title.findField(pfnTradeSummaryID)), "9");
        trigger.detach(w.model);
    }
}

TEST_F(MeasureItemTriggersTest, ANewTitleLocksFromItsItemsOrElseFromItsChildTitles) {
    MeasureWorld w;
    w.title(1, QVariant());
    // Records that already name title 10 and 11 before they exist.
    w.item(5, QVariant(), 2, {{pfnMeasureItemTitleID, 10}, {pfnBQRateLocked, true}});
    w.item(6, QVariant(), 2, {{pfnMeasureItemTitleID, 10}, {pfnBQRateLocked, true}});
    w.title(12, 11, {{pfnBQRateLocked, false}});
    trigger.attach(w.model);
    journal.calls.clear();

    w.title(10, 1);
    w.title(11, 1);
    w.title(13, QVariant());  // no parent: left alone
    EXPECT_EQ(journal.of(QStringLiteral("ZorShareBQItemUtils::sys")),
              "ZorShareBQItemUtils::sysTitleItemBQRateLocked(CSXM:MeasureItem#5,"
              "MeasureItemTitleID)\n"
              "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([CSXM:MeasureItemTitle#12],"
              "CSXM:MeasureItemTitle#11)");
    EXPECT_EQ(render(w.titles, {pfnBQRateLocked}),
              "1{BQRateLocked=null} 12{BQRateLocked=false} 10{BQRateLocked=true} "
              "11{BQRateLocked=false} 13{BQRateLocked=null}");
}

// A parent of estimate style `style` with one child; the child goes.
struct TempletCase {
    const char* name;
    int style;
    bool templetOption;
    bool sibling;  // another child stays
    const char* expected;
};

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
        Changes changes(w.model);
        w.items.remove(child);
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

TEST_F(MeasureItemTriggersTest, DeletingInAProjectWithoutOptionsDoesNothingAtAll) {
    Shape shape;
    shape.optionTable = false;
    MeasureWorld w(shape);
    w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    w.item(1, QVariant(), 4, {{pfnGrossRateTempletID, 3}});
    VelRecord child = w.item(2, 1, 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, true}});
    trigger.attach(w.model);
    journal.calls.clear();
    Changes changes(w.model);
    w.items.remove(child);
    EXPECT_EQ(changes.text(), "delete MeasureItem#2");
    EXPECT_EQ(journal.text(), QString());
}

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
        w.item(4, QVariant(), 2);
        add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 4}});
        trigger.attach(w.model);
        journal.calls.clear();

        ASSERT_TRUE(moving.setAsInteger(pfnPID, 4));
        EXPECT_EQ(render(w.items, {pfnGrossRateTempletID}).section(' ', 0, 0),
                  QStringLiteral("1{%1}").arg(c.expected));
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
    MeasureWorld w;
    w.item(1, QVariant(), 2, {{pfnGrossRateTempletID, 3}});
    VelRecord moving = w.item(2, 1, 2);
    trigger.attach(w.model);
    ASSERT_TRUE(moving.setIsNull(pfnPID));
    EXPECT_EQ(render(w.items, {pfnPID, pfnGrossRateTempletID}),
              "1{PID=null,GrossRateTempletID=55} 2{PID=null,GrossRateTempletID=null}");
}

TEST_F(MeasureItemTriggersTest, AChangeOfEstimateStyleClearsTheOldContentThenAdaptsTheModel) {
    MeasureWorld w;
    VelRecord item = w.item(1, QVariant(), 2);
    add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 1}});
    trigger.attach(w.model);
    journal.calls.clear();

    ASSERT_TRUE(item.setAsInteger(pfnEstiStyle, 1));
    EXPECT_EQ(journal.text(),
              "ZorShareMeasureItemUtils::clearMeasureItemEstiContent(CSXM:MeasureItem#1,true)\n"
              "ZorShareMeasureItemUtils::modifyModelByEstiStyle(CSXM:MeasureItem#1)");
    EXPECT_EQ(w.normItems.recordCount(), 0);
    EXPECT_EQ(render(w.formulas, {pfnMeasureItemID}), "1{MeasureItemID=1}");

    ASSERT_TRUE(item.setAsInteger(pfnEstiStyle, 3));
    EXPECT_EQ(w.formulas.recordCount(), 0);
}

TEST_F(MeasureItemTriggersTest, EveryCodeWriteClearsTheForcedCodeMark) {
    MeasureWorld w;
    VelRecord item = w.item(1, QVariant(), 2, {{pfnIsForceCode, true}});
    trigger.attach(w.model);
    ASSERT_TRUE(item.setAsString(pfnCode, QStringLiteral("011701001")));
    EXPECT_EQ(cell(item.findField(pfnIsForceCode)), "false");
    item.setAsBoolean(pfnIsForceCode, true);
    ASSERT_TRUE(item.setAsString(pfnCode, QStringLiteral("011701002")));
    EXPECT_EQ(cell(item.findField(pfnIsForceCode)), "false");
}

TEST_F(MeasureItemTriggersTest, ALockChangeKeepsTheRateFirstAndPassesThePlatformsFlag) {
    MeasureWorld w;
    w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    VelRecord item = w.item(
        2, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, false}, {pfnRate, 12.5}});
    trigger.attach(w.model);
    struct Case {
        bool locked, flag;
        double rate;
    } cases[] = {{true, true, 12.5}, {false, false, 8}, {true, false, 9.25}};
    for (const Case& c : cases) {
        item.setAsFloat(pfnRate, c.rate);
        journal.calls.clear();
        Changes changes(w.model);
        ASSERT_TRUE(item.setAsBoolean(pfnBQRateLocked, c.locked, c.flag));
        EXPECT_EQ(changes.lines.mid(0, 2).join('\n'),
                  QStringLiteral("write MeasureItem#2.LockedBQRate=%1\n"
                                 "write MeasureItem#2.BQRateLocked=%2")
                      .arg(c.rate)
                      .arg(c.locked ? "true" : "false"));
        EXPECT_EQ(journal.of(QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange")),
                  QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange("
                                 "CSXM:MeasureItem#2.BQRateLocked,%1,MeasureItemID)")
                      .arg(c.flag ? "true" : "false"));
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
        VelRecord item =
            w.item(id++, QVariant(), 2,
                   {{pfnRateCorrected, c.corrected}, {pfnOriginalRate, c.originalRate}});
        ASSERT_TRUE(item.setAsString(pfnRateDetail, c.detail));
        EXPECT_EQ(cell(item.findField(pfnRateCorrected)), c.expected);
    }
}

TEST_F(MeasureItemTriggersTest, ATitleLockGoesDownWithTheFlagAndANullLockAsksNothing) {
    MeasureWorld w;
    VelRecord title = w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    w.item(2, QVariant(), 2, {{pfnMeasureItemTitleID, 1}, {pfnBQRateLocked, false}});
    trigger.attach(w.model);
    journal.calls.clear();
    ASSERT_TRUE(title.setAsBoolean(pfnBQRateLocked, true, false));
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
        QVariant parent, deleted;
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

TEST_F(MeasureItemTriggersTest, EveryRuleStandsStillInCommandMode) {
    MeasureWorld w;
    w.title(1, QVariant(), {{pfnBQRateLocked, false}});
    w.item(1, QVariant(), 4, {{pfnGrossRateTempletID, 3}});
    VelRecord child = w.item(2, 1, 2,
                             {{pfnMeasureItemTitleID, 1},
                              {pfnIsForceCode, true},
                              {pfnRate, 4},
                              {pfnRateCorrected, true},
                              {pfnOriginalRate, 1}});
    VelRecord other = w.item(3, QVariant(), 2);
    add(w.normItems, 1, {{pfnCode, "N1"}, {pfnMeasureItemID, 3}});
    trigger.attach(w.model);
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
    w.items.remove(child);                                     // delete
    w.titles.remove(w.titles.findByID(5));                     // title delete

    EXPECT_EQ(changes.text(),
              "insert MeasureItem#4\n"
              "insert MeasureItemTitle#5\n"
              "write MeasureItem#2.Code=X\n"
              "write MeasureItem#2.BQRateLocked=true\n"
              "write MeasureItem#2.RateDetail=9\n"
              "write MeasureItem#2.EstiStyle=1\n"
              "write MeasureItemTitle#1.BQRateLocked=true\n"
              "write MeasureItem#3.PID=1\n"
              "delete MeasureItem#2\n"
              "delete MeasureItemTitle#5");
    EXPECT_EQ(journal.text(), QString());
}

}  // namespace
