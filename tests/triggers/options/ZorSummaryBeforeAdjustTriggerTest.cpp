// A summary total's before-adjustment amount is its base-amount expression evaluated over the
// before-adjustment amounts of the rows.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/options/ZorSummaryBeforeAdjustTrigger.h"

using namespace feestest;

namespace {

// One field list serves the plain summary, the nested detail and the bill detail table, so the
// handler finds the same columns in all three. The base amount is an expression field and holds
// texts such as "F1+F2".
std::vector<VelFieldDef> summaryFields() {
    return {text(pfnCostCode),
            number(pfnAmount),
            number(pfnBeforeAdjustAmount),
            flag(pfnNeedShowBeforeAdjust),
            number(pfnBaseAmount, vfkExpression),
            integer(pfnGrossRateTypeID)};
}

VelModel summaryModel() {
    return makeModel(
        {VelTableDef{ptnSummary, summaryFields()}, VelTableDef{ptnOption, {flag(pfnIsAdjustCost)}},
         VelTableDef{ptnTradeSummary, {text(pfnCode), nested(pfnSummaryDetail, summaryFields())}},
         VelTableDef{ptnBQTradeSummary_SummaryDetail, summaryFields()}});
}

// The parts of a summary that a case may vary. The defaults describe a working total: both rows
// shown, the option on, amounts 100 and 50, and a total that starts at 0.
struct Rows {
    bool adjustCost = true;
    QVariant f2Amount = 50.0;
    bool f2Shown = true;
    QVariant totalAmount = 0.0;
    QString totalBase = QStringLiteral("F1+F2");
    QString totalCode = QStringLiteral("F3");
    bool typeOneRowFirst = false;
};

// Rows F1 (100) and F2, and the total F3 of gross-rate type 3; optionally a row of type 1
// before them all.
VelModel summaryWith(const Rows& rows) {
    VelModel model = summaryModel();
    add(model, ptnOption, 1, {{pfnIsAdjustCost, rows.adjustCost}});
    VelTable summary = model.findTable(pdnBusinessDB, ptnSummary);
    // This row is added ahead of the others, so it comes first in table order despite its id 4.
    // Its expression "F1" would give 100, which makes it visible if it were taken for the total.
    if (rows.typeOneRowFirst)
        add(summary, 4,
            {{pfnGrossRateTypeID, 1}, {pfnBeforeAdjustAmount, 0.0}, {pfnBaseAmount, "F1"}});
    add(summary, 1,
        {{pfnCostCode, "F1"}, {pfnBeforeAdjustAmount, 100.0}, {pfnNeedShowBeforeAdjust, true}});
    add(summary, 2,
        {{pfnCostCode, "F2"},
         {pfnBeforeAdjustAmount, rows.f2Amount},
         {pfnNeedShowBeforeAdjust, rows.f2Shown}});
    // The total is recognised by its gross-rate type and not by its code or position. Its starting
    // amount matters: a null one excludes it from the calculation.
    add(summary, 3,
        {{pfnCostCode, rows.totalCode},
         {pfnGrossRateTypeID, 3},
         {pfnNeedShowBeforeAdjust, true},
         {pfnBeforeAdjustAmount, rows.totalAmount},
         {pfnBaseAmount, rows.totalBase}});
    return model;
}

TEST(ZorSummaryBeforeAdjustTriggerTest, BindsBothAmountsOfTheThreeTablesAndDetachRemovesThem) {
    ZorSummaryBeforeAdjustTrigger trigger;
    // The summary tables are still empty here; the bindings depend on the tables and fields, not
    // on rows.
    const VelModel model = summaryModel();
    trigger.attach(model);
    EXPECT_EQ(
        bindingTable(model),
        "after-update BusinessDB Summary.BeforeAdjustAmount ZorAfterAmountUpdateEvent\n"
        "after-update BusinessDB Summary.Amount ZorAfterAmountUpdateEvent\n"
        "after-update BusinessDB TradeSummary.SummaryDetail.BeforeAdjustAmount "
        "ZorAfterAmountUpdateEvent\n"
        "after-update BusinessDB TradeSummary.SummaryDetail.Amount ZorAfterAmountUpdateEvent\n"
        "after-update BusinessDB BQTradeSummary.SummaryDetail.BeforeAdjustAmount "
        "ZorAfterAmountUpdateEvent\n"
        "after-update BusinessDB BQTradeSummary.SummaryDetail.Amount "
        "ZorAfterAmountUpdateEvent");
    trigger.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

// Row F1's before-adjustment amount becomes 120; what the total holds afterwards.
TEST(ZorSummaryBeforeAdjustTriggerTest, TheTotalFollowsItsRows) {
    struct Case {
        const char* name;
        Rows rows;
        const char* total;
    };
    // Starts from the default rows and applies one change, so each case states just what differs
    // from the working total.
    auto rows = [](auto change) {
        Rows r;
        change(r);
        return r;
    };
    // F1 is 120 when the expression is evaluated, so "F1+F2" becomes 120+50 = 170. With the option
    // off, or with F2 not shown, a code remains in the expression and the result is 0. A starting
    // total of 170.000001 is only 0.000001 away from 170, inside the tolerance, and keeps its
    // digits.
    const Case cases[] = {
        {"the sum of two shown rows", Rows(), "170"},
        {"the option off: codes stay and do not evaluate",
         rows([](Rows& r) { r.adjustCost = false; }), "0"},
        {"a row not shown keeps its code", rows([](Rows& r) { r.f2Shown = false; }), "0"},
        {"a row not shown, its code not used", rows([](Rows& r) {
             r.f2Shown = false;
             // F2 is still not shown, but the expression does not use it: 120*2 gives 240. A
             // hidden row matters only where its code appears.
             r.totalBase = QStringLiteral("F1*2");
         }),
         "240"},
        {"a blank expression gives 0", rows([](Rows& r) {
             r.totalBase = QStringLiteral(" ");
             // The total starts at 5 so that the expected 0 has to be written and cannot be the
             // starting value.
             r.totalAmount = 5.0;
         }),
         "0"},
        {"a change within 1e-5 is not written", rows([](Rows& r) { r.totalAmount = 170.000001; }),
         "170.000001"},
        {"a rejected expression leaves the total", rows([](Rows& r) {
             // A malformed expression differs from one with an unresolved code: the latter yields
             // 0, while this one is rejected and the old 7 stays.
             r.totalBase = QStringLiteral("F1+*F2");
             r.totalAmount = 7.0;
         }),
         "7"},
        {"a total without before-adjustment amount stays so",
         rows([](Rows& r) { r.totalAmount = QVariant(); }), "null"},
        // A row without a before-adjustment amount counts as 0, not as an empty text that
        // leaves "120+" unreadable and the total stale.
        {"a row without amount counts as 0", rows([](Rows& r) { r.f2Amount = QVariant(); }), "120"},
        // The total names its own code: it settles in one computation over its old amount.
        {"a total that names itself", rows([](Rows& r) {
             r.totalBase = QStringLiteral("F1+F3");
             // The total's own code stands for its old amount: 120+1 = 121. Computing again over
             // the new amount would give 241.
             r.totalAmount = 1.0;
         }),
         "121"},
    };
    for (const Case& c : cases) {
        ZorSummaryBeforeAdjustTrigger trigger;
        const VelModel model = summaryWith(c.rows);
        trigger.attach(model);
        find(model, ptnSummary, 1).setAsFloat(pfnBeforeAdjustAmount, 120);
        EXPECT_EQ(show(find(model, ptnSummary, 3), pfnBeforeAdjustAmount), c.total) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorSummaryBeforeAdjustTriggerTest, ARowOfTypeThreeIsTheTotalBeforeOneOfTypeOne) {
    Rows rows;
    rows.typeOneRowFirst = true;
    ZorSummaryBeforeAdjustTrigger trigger;
    const VelModel model = summaryWith(rows);
    trigger.attach(model);
    // The amount written here triggers the recalculation but does not enter it. The total is
    // 100+50 = 150 from the before-adjustment amounts, and the 1 appears nowhere. Row 4 keeps 0
    // because the type 3 row is taken as the total although it comes later.
    find(model, ptnSummary, 2).setAsFloat(pfnAmount, 1);  // an amount change recomputes as well
    EXPECT_EQ(render(model, ptnSummary, {pfnBeforeAdjustAmount}),
              "4{BeforeAdjustAmount=0} 1{BeforeAdjustAmount=100} 2{BeforeAdjustAmount=50} "
              "3{BeforeAdjustAmount=150}");
    trigger.detach(model);
}

// The total's own write raises the handler once more; that call writes nothing, also for a
// total that names its own code. A rejected expression writes nothing at all.
TEST(ZorSummaryBeforeAdjustTriggerTest, TheTotalSettlesWithOneWrite) {
    const QString edit = QStringLiteral(
        "write Summary[1].BeforeAdjustAmount: 100 -> 120\n"
        "call ZorAfterAmountUpdateEvent on Summary.BeforeAdjustAmount");
    const QString again =
        QStringLiteral("\ncall ZorAfterAmountUpdateEvent on Summary.BeforeAdjustAmount");
    struct Case {
        QString base;
        QString log;
    };
    const Case cases[] = {
        {QStringLiteral("F1+F2"),
         edit + QStringLiteral("\nwrite Summary[3].BeforeAdjustAmount: 0 -> 170") + again},
        {QStringLiteral("F1+F3"),
         edit + QStringLiteral("\nwrite Summary[3].BeforeAdjustAmount: 0 -> 120") + again},
        {QStringLiteral("F1+"), edit},
    };
    for (const Case& c : cases) {
        Rows rows;
        rows.totalBase = c.base;
        ZorSummaryBeforeAdjustTrigger trigger;
        const VelModel model = summaryWith(rows);
        trigger.attach(model);
        // Created after the rows and the bindings are in place, so the log opens with the edit and
        // not with the setup writes.
        EventLog log(model);
        find(model, ptnSummary, 1).setAsFloat(pfnBeforeAdjustAmount, 120);
        EXPECT_EQ(log.lines.join(QLatin1Char('\n')), c.log);
        trigger.detach(model);
    }
}

// The total is looked up within the detail table that changed. This one has no row of type 3, so
// the type 1 row serves as the total, and its "A*3" follows row A from 10 to 20 and gives 60.
TEST(ZorSummaryBeforeAdjustTriggerTest, NestedDetailTablesHaveTotalsOfTheirOwn) {
    ZorSummaryBeforeAdjustTrigger trigger;
    const VelModel model = summaryModel();
    // The option must be on here too; with it off the code A would stay in the expression and the
    // total would be 0.
    add(model, ptnOption, 1, {{pfnIsAdjustCost, true}});
    VelRecord trade = add(model, ptnTradeSummary, 1, {{pfnCode, "TJ"}});
    // The detail table hangs from this trade summary record, so its rows are reached through the
    // record and not by a table name in the model.
    VelTable details = trade.asTable(pfnSummaryDetail);
    add(details, 1,
        {{pfnCostCode, "A"}, {pfnBeforeAdjustAmount, 10.0}, {pfnNeedShowBeforeAdjust, true}});
    add(details, 2,
        {{pfnGrossRateTypeID, 1}, {pfnBeforeAdjustAmount, 0.0}, {pfnBaseAmount, "A*3"}});
    trigger.attach(model);
    details.findByID(1).setAsFloat(pfnBeforeAdjustAmount, 20);
    EXPECT_EQ(render(details, {pfnBeforeAdjustAmount}),
              "1{BeforeAdjustAmount=20} 2{BeforeAdjustAmount=60}");
    trigger.detach(model);
}

TEST(ZorSummaryBeforeAdjustTriggerTest, StandsStillInCommandMode) {
    ZorSummaryBeforeAdjustTrigger trigger;
    VelModel model = summaryWith(Rows());
    trigger.attach(model);
    // Without command mode the edit below would bring the total to 120+50 = 170. The bindings are
    // still attached, and the total keeps its starting 0.
    model.setCommandMode(1);
    find(model, ptnSummary, 1).setAsFloat(pfnBeforeAdjustAmount, 120);
    EXPECT_EQ(show(find(model, ptnSummary, 3), pfnBeforeAdjustAmount), "0");
    trigger.detach(model);
}

}  // namespace
