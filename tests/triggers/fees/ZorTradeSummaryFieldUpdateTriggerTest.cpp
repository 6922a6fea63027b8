// Trade summaries of titles go down their trees; in projects of estimate type 2 the options that
// steer trade summaries rebuild the summary table.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorTradeSummaryFieldUpdateTrigger.h"
#include "zorshare/ZorShareSummaryUtils.h"

using namespace feestest;

namespace {

// The text a rebuild leaves in the call recorder. The tests compare it with the recorded calls, so
// it has to match that entry letter for letter.
const QString kRebuild = QStringLiteral("ZorShareSummaryUtils::reBuildSummaryTable()");
// The four tables that the title rules are bound to. tradeModel creates them together, because the
// expected binding list names them whatever the estimate type.
const QStringList kTitleTables = {ptnOtherItemTitle, ptnFBFXBQItemTitle, ptnFBFXNormItemTitle,
                                  ptnCSXMMeasureItemTitle};

// Builds the smallest model the trigger can attach to: the title tables, one Option row and one
// OptionEx row. The automatic codes and the codes in force start out equal, and multi-trade
// costing starts off, so a rebuild seen in a test comes from the change made there.
VelModel tradeModel(int estiType, bool withCodesInForce = true) {
    std::vector<VelTableDef> tables;
    for (const QString& name : kTitleTables)
        tables.push_back(
            VelTableDef{name, {text(pfnCode), integer(pfnPID, name), integer(pfnTradeSummaryID)}});
    tables.push_back(VelTableDef{ptnOption, {integer(pfnEstiType), flag(pfnMultiTradeCalcCost)}});
    VelTableDef optionEx{ptnOptionEx, {text(pfnAutoTradeSummaryIsReferedCodes)}};
    // Leaving the field out is not the same as leaving it null: the table then has no such column,
    // and show() reports "absent" instead of "null".
    if (withCodesInForce) optionEx.fields.push_back(text(pfnTradeSummaryIsReferedCodes));
    tables.push_back(optionEx);
    VelModel model = makeModel(tables);
    add(model, ptnOption, 1, {{pfnEstiType, estiType}, {pfnMultiTradeCalcCost, false}});
    // The second value is an empty QVariant when the column was left out above.
    add(model, ptnOptionEx, 1,
        {{pfnAutoTradeSummaryIsReferedCodes, "TJ,AZ"},
         {pfnTradeSummaryIsReferedCodes, withCodesInForce ? QVariant("TJ,AZ") : QVariant()}});
    return model;
}

// Title 1 at the top (trade summary 3), title 2 below it (7), titles 3 and 4 below title 2
// (7 and none), title 5 below title 4, and title 6 below the top title without a trade summary.
VelModel titleTree(const QString& table) {
    // Estimate type 1 keeps the option rules unbound, so tests on this tree see the title rules
    // alone. The rows go in before a trigger is attached; otherwise title 4 would inherit 7 from
    // title 2 on insert and the gap in the tree would be lost.
    VelModel model = tradeModel(1);
    add(model, table, 1, {{pfnTradeSummaryID, 3}});
    add(model, table, 2, {{pfnPID, 1}, {pfnTradeSummaryID, 7}});
    add(model, table, 3, {{pfnPID, 2}, {pfnTradeSummaryID, 7}});
    add(model, table, 4, {{pfnPID, 2}});
    add(model, table, 5, {{pfnPID, 4}});
    add(model, table, 6, {{pfnPID, 1}});
    return model;
}

// Ends with a line break so that it can be put directly in front of kTitleBindings. The option
// rules are expected first in the table.
const char* const kOptionBindings =
    "after-update BusinessDB OptionEx.AutoTradeSummaryIsReferedCodes "
    "ZorAfterAutoTradeSummaryIsReferedCodesChangeEvent\n"
    "after-update BusinessDB Option.MultiTradeCalcCost ZorAfterMultiTradeCalcCostChangeEvent\n";
// The part expected for all three estimate types: per title table, one rule after insert and one
// after a change of the trade summary. The last line has no line break, as it closes the binding
// table.
const char* const kTitleBindings =
    "after-insert BusinessDB OtherItemTitle ZorAfterInsertTitleEvent\n"
    "after-update BusinessDB OtherItemTitle.TradeSummaryID ZorAfterTitleTradeSummaryUpdateEvent\n"
    "after-insert BusinessDB FBFX:BQItemTitle ZorAfterInsertTitleEvent\n"
    "after-update BusinessDB FBFX:BQItemTitle.TradeSummaryID "
    "ZorAfterTitleTradeSummaryUpdateEvent\n"
    "after-insert BusinessDB FBFX:NormItemTitle ZorAfterInsertTitleEvent\n"
    "after-update BusinessDB FBFX:NormItemTitle.TradeSummaryID "
    "ZorAfterTitleTradeSummaryUpdateEvent\n"
    "after-insert BusinessDB CSXM:MeasureItemTitle ZorAfterInsertTitleEvent\n"
    "after-update BusinessDB CSXM:MeasureItemTitle.TradeSummaryID "
    "ZorAfterTitleTradeSummaryUpdateEvent";

// Types 1 and 3 stand for projects where the option rules must stay unbound. With type 2 the
// expected table is the two option lines followed by the eight title lines.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, OnlyEstimateTypeTwoBindsTheOptionRules) {
    for (int estiType : {1, 2, 3}) {
        ZorTradeSummaryFieldUpdateTrigger trigger;
        const VelModel model = tradeModel(estiType);
        trigger.attach(model);
        EXPECT_EQ(bindingTable(model),
                  (estiType == 2 ? QString(kOptionBindings) : QString()) + kTitleBindings)
            << estiType;
        // Detach does not read the estimate type: a project changed since attach keeps nothing.
        find(model, ptnOption, 1).setAsInteger(pfnEstiType, estiType == 2 ? 1 : 2);
        trigger.detach(model);
        EXPECT_EQ(model.bindingCount(), 0) << estiType;
    }
}

// Three conditions must hold before a new title inherits: its own trade summary is empty, its
// parent exists, and that parent has a parent itself. Below title 2 the result is 7; below title 1
// it stays null although title 1 holds 3, because title 1 is at the top.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, ANewTitleInheritsFromATitleThatIsNotAtTheTop) {
    struct Case {
        const char* name;
        QVariant parent;
        QVariant own;
        const char* expected;
    };
    const Case cases[] = {
        {"below a second-level title", 2, QVariant(), "7"},
        {"below a top-level title", 1, QVariant(), "null"},
        {"with a trade summary of its own", 2, 9, "9"},
        {"below a title without trade summary", 4, QVariant(), "null"},
        {"without a parent", QVariant(), QVariant(), "null"},
        {"below a parent that does not exist", 99, QVariant(), "null"},
    };
    for (const QString& table : kTitleTables) {
        // Tree and trigger are built anew for each pair of table and case, so a title with id 10
        // can be inserted each time.
        for (const Case& c : cases) {
            ZorTradeSummaryFieldUpdateTrigger trigger;
            const VelModel model = titleTree(table);
            trigger.attach(model);
            // The trigger is already attached here, so this insert fires the rule; a null own
            // value leaves room for inheritance, while 9 blocks it.
            const VelRecord title =
                add(model, table, 10, {{pfnPID, c.parent}, {pfnTradeSummaryID, c.own}});
            EXPECT_EQ(show(title, pfnTradeSummaryID), c.expected)
                << table.toStdString() << ": " << c.name;
            trigger.detach(model);
        }
    }
}

// A change at a title below the top overwrites what lies under it, filled or empty. Setting title
// 2 to 8 turns title 3 from 7 to 8, title 4 from null to 8, and title 5 to 8 by way of title 4.
// Title 6 hangs under title 1 and stays null.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, ATitlesTradeSummaryGoesDownLevelByLevel) {
    struct Case {
        const char* name;
        int title;
        const char* expected;
    };
    const Case cases[] = {
        {"a top-level title keeps its change", 1,
         "1{TradeSummaryID=8} 2{TradeSummaryID=7} 3{TradeSummaryID=7} 4{TradeSummaryID=null} "
         "5{TradeSummaryID=null} 6{TradeSummaryID=null}"},
        {"a second-level title passes it to every title below", 2,
         "1{TradeSummaryID=3} 2{TradeSummaryID=8} 3{TradeSummaryID=8} 4{TradeSummaryID=8} "
         "5{TradeSummaryID=8} 6{TradeSummaryID=null}"},
        {"a title without titles below", 5,
         "1{TradeSummaryID=3} 2{TradeSummaryID=7} 3{TradeSummaryID=7} 4{TradeSummaryID=null} "
         "5{TradeSummaryID=8} 6{TradeSummaryID=null}"},
    };
    for (const Case& c : cases) {
        ZorTradeSummaryFieldUpdateTrigger trigger;
        const VelModel model = titleTree(ptnFBFXBQItemTitle);
        trigger.attach(model);
        // The model has no trade summary table, so 8 is just a number here: passing it down does
        // not depend on a matching record.
        find(model, ptnFBFXBQItemTitle, c.title).setAsInteger(pfnTradeSummaryID, 8);
        EXPECT_EQ(render(model, ptnFBFXBQItemTitle, {pfnTradeSummaryID}), c.expected) << c.name;
        trigger.detach(model);
    }
}

// A title below that holds the new value already raises no event of its own: the push-down goes
// on below it. Each title that changes is written once and runs the rule once; one that holds the
// value is neither written nor run.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, APushDownDoesNotStopAtATitleThatHoldsTheValue) {
    struct Title {
        int id;
        QVariant parent;
        QVariant tradeSummary;
    };
    struct Case {
        const char* name;
        std::vector<Title> titles;
        QVariant value;  // set on title 2
        const char* expected;
        std::vector<int> written;  // in order, each from 5 to the value
    };
    const Case cases[] = {
        {"a middle title holds it, a sibling does not",
         {{1, QVariant(), 1}, {2, 1, 5}, {3, 2, 7}, {4, 3, 5}, {5, 2, 5}},
         7,
         "1{TradeSummaryID=1} 2{TradeSummaryID=7} 3{TradeSummaryID=7} 4{TradeSummaryID=7} "
         "5{TradeSummaryID=7}",
         {2, 4, 5}},
        {"two levels in a row hold it",
         {{1, QVariant(), 1}, {2, 1, 5}, {3, 2, 7}, {4, 3, 7}, {5, 4, 5}, {6, 5, 7}, {7, 6, 5}},
         7,
         "1{TradeSummaryID=1} 2{TradeSummaryID=7} 3{TradeSummaryID=7} 4{TradeSummaryID=7} "
         "5{TradeSummaryID=7} 6{TradeSummaryID=7} 7{TradeSummaryID=7}",
         {2, 5, 7}},
        {"a loop of parent links through the title set ends there",
         {{2, 3, 5}, {3, 2, 7}, {4, 3, 5}},
         7,
         "2{TradeSummaryID=7} 3{TradeSummaryID=7} 4{TradeSummaryID=7}",
         {2, 4}},
        {"a middle title without one when the value is cleared",
         {{1, QVariant(), 1}, {2, 1, 5}, {3, 2, QVariant()}, {4, 3, 5}},
         QVariant(),
         "1{TradeSummaryID=1} 2{TradeSummaryID=null} 3{TradeSummaryID=null} "
         "4{TradeSummaryID=null}",
         {2, 4}},
    };
    for (const Case& c : cases) {
        ZorTradeSummaryFieldUpdateTrigger trigger;
        const VelModel model = tradeModel(1);
        for (const Title& t : c.titles)
            add(model, ptnFBFXBQItemTitle, t.id,
                {{pfnPID, t.parent}, {pfnTradeSummaryID, t.tradeSummary}});
        trigger.attach(model);
        EventLog log(model);
        find(model, ptnFBFXBQItemTitle, 2).setValue(pfnTradeSummaryID, c.value);
        EXPECT_EQ(render(model, ptnFBFXBQItemTitle, {pfnTradeSummaryID}), c.expected) << c.name;
        EXPECT_EQ(log.lines,
                  passedDown(ptnFBFXBQItemTitle, pfnTradeSummaryID,
                             QStringLiteral("ZorAfterTitleTradeSummaryUpdateEvent"), c.written,
                             QStringLiteral("5"), c.value.isValid() ? c.value.toString() : "null"))
            << c.name;
        trigger.detach(model);
    }
}

// A change of the automatic codes is copied to the codes in force and followed by one rebuild,
// provided the two differ beyond letter case. "tj,az" against "TJ,AZ" counts as equal, so the old
// spelling stays and nothing is rebuilt.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, TheOptionsRebuildTheSummaryWhenTheyChangeTheCodes) {
    struct Case {
        const char* name;
        bool withCodesInForce;
        QString field;
        QVariant value;
        // What show() gives for the codes in force after the change; "absent" belongs to the case
        // whose table lacks the column.
        const char* inForce;
        int rebuilds;
    };
    const Case cases[] = {
        {"new referred codes", true, pfnAutoTradeSummaryIsReferedCodes, "TJ", "TJ", 1},
        {"the same codes in other letter case", true, pfnAutoTradeSummaryIsReferedCodes, "tj,az",
         "TJ,AZ", 0},
        {"no codes in force to follow", false, pfnAutoTradeSummaryIsReferedCodes, "TJ", "absent",
         0},
    };
    for (const Case& c : cases) {
        ZorTradeSummaryFieldUpdateTrigger trigger;
        const VelModel model = tradeModel(2, c.withCodesInForce);
        trigger.attach(model);
        // Set up after attach, directly before the write under test, so that the count covers the
        // update.
        Routines routines;
        find(model, ptnOptionEx, 1).setValue(c.field, c.value);
        EXPECT_EQ(show(find(model, ptnOptionEx, 1), pfnTradeSummaryIsReferedCodes), c.inForce)
            << c.name;
        EXPECT_EQ(routines.calls.count(kRebuild), c.rebuilds) << c.name;
        trigger.detach(model);
    }
}

// The rule reacts to the new value, not just to the change: true rebuilds, false does not.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, SwitchingMultiTradeCostsOnRebuildsAndOffDoesNot) {
    ZorTradeSummaryFieldUpdateTrigger trigger;
    const VelModel model = tradeModel(2);
    trigger.attach(model);
    Routines routines;
    VelRecord options = find(model, ptnOption, 1);
    options.setAsBoolean(pfnMultiTradeCalcCost, true);
    EXPECT_EQ(routines.joined(), kRebuild);
    options.setAsBoolean(pfnMultiTradeCalcCost, false);
    // The recorded calls are not cleared in between, so finding the same single entry again shows
    // that switching off added none.
    EXPECT_EQ(routines.joined(), kRebuild);
    trigger.detach(model);
}

// The bindings are attached before the mode is switched, so they are in place while the four
// changes below are made; what is tested is that they have no effect.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, StandsStillInCommandMode) {
    ZorTradeSummaryFieldUpdateTrigger trigger;
    VelModel model = tradeModel(2);
    add(model, ptnFBFXBQItemTitle, 1);
    add(model, ptnFBFXBQItemTitle, 2, {{pfnPID, 1}, {pfnTradeSummaryID, 7}});
    add(model, ptnFBFXBQItemTitle, 3, {{pfnPID, 2}});
    trigger.attach(model);
    model.setCommandMode(1);
    Routines routines;
    // Outside command mode this title would inherit 7 from title 2, which is not at the top.
    add(model, ptnFBFXBQItemTitle, 4, {{pfnPID, 2}});
    // Title 3 would otherwise receive 8 as well; it must stay null while title 2 keeps the value
    // written directly.
    find(model, ptnFBFXBQItemTitle, 2).setAsInteger(pfnTradeSummaryID, 8);
    find(model, ptnOption, 1).setAsBoolean(pfnMultiTradeCalcCost, true);
    find(model, ptnOptionEx, 1).setAsString(pfnAutoTradeSummaryIsReferedCodes, "TJ");
    EXPECT_EQ(render(model, ptnFBFXBQItemTitle, {pfnTradeSummaryID}),
              "1{TradeSummaryID=null} 2{TradeSummaryID=8} 3{TradeSummaryID=null} "
              "4{TradeSummaryID=null}");
    EXPECT_EQ(show(find(model, ptnOptionEx, 1), pfnTradeSummaryIsReferedCodes), "TJ,AZ");
    EXPECT_EQ(routines.calls, QStringList());
    trigger.detach(model);
}

// The stand-in rebuild: one row per referred trade summary, in trade-summary order; rows of
// trade summaries no longer referred to go; rows without a trade summary stay.
TEST(ZorTradeSummaryFieldUpdateTriggerTest, TheRebuildKeepsOneRowPerReferredTradeSummary) {
    // An empty code list refers to all three trade summaries. In "sz, tj" neither letter case nor
    // the blank after the comma matters, and the rows still come out as TJ before SZ, since the
    // order follows the trade summary ids and not the list.
    struct Case {
        const char* codes;
        const char* rows;
    };
    const Case cases[] = {
        {"",
         "1{TradeSummaryID=null,CostCode=HJ,Description=合计} "
         "2{TradeSummaryID=1,CostCode=TJ,Description=土建} "
         "4{TradeSummaryID=2,CostCode=AZ,Description=安装} "
         "5{TradeSummaryID=3,CostCode=SZ,Description=市政}"},
        {"sz, tj",
         "1{TradeSummaryID=null,CostCode=HJ,Description=合计} "
         "2{TradeSummaryID=1,CostCode=TJ,Description=土建} "
         "4{TradeSummaryID=3,CostCode=SZ,Description=市政}"},
    };
    for (const Case& c : cases) {
        // No trigger is attached; the rebuild is called directly, with just the three tables it
        // works on.
        const VelModel model = makeModel(
            {VelTableDef{ptnOptionEx, {text(pfnTradeSummaryIsReferedCodes)}},
             VelTableDef{ptnTradeSummary, {text(pfnCode), text(pfnDescription)}},
             VelTableDef{ptnSummary,
                         {integer(pfnTradeSummaryID), text(pfnCostCode), text(pfnDescription)},
                         {VelIndexDef{pfnTradeSummaryID, pfnTradeSummaryID}}}});
        add(model, ptnOptionEx, 1, {{pfnTradeSummaryIsReferedCodes, c.codes}});
        add(model, ptnTradeSummary, 1, {{pfnCode, "TJ"}, {pfnDescription, "土建"}});
        add(model, ptnTradeSummary, 2, {{pfnCode, "AZ"}, {pfnDescription, "安装"}});
        add(model, ptnTradeSummary, 3, {{pfnCode, "SZ"}, {pfnDescription, "市政"}});
        add(model, ptnSummary, 1, {{pfnCostCode, "HJ"}, {pfnDescription, "合计"}});
        // Trade summary 1 is referred to in both cases, so this row is kept under id 2, with its
        // stale cost code replaced by TJ and its description filled in.
        add(model, ptnSummary, 2, {{pfnTradeSummaryID, 1}, {pfnCostCode, "old"}});
        // Trade summary 9 does not exist, so the row goes. Its id 3 is not given out again: the
        // next new row gets 4.
        add(model, ptnSummary, 3, {{pfnTradeSummaryID, 9}, {pfnCostCode, "gone"}});
        ZorShareSummaryUtils::reBuildSummaryTable(model);
        EXPECT_EQ(render(model, ptnSummary, {pfnTradeSummaryID, pfnCostCode, pfnDescription}),
                  c.rows)
            << c.codes;
    }
}

}  // namespace
