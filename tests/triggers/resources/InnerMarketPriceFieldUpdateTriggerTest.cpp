// A resource's market rate and its supply rate; system delta resources on insert.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorInnerMarketPriceFieldUpdateTrigger.h"

using namespace materialstest;

namespace {

// Checks what a new market rate does to a resource's supply rate, and how an inserted resource
// gets its delta mark from its code. Each test builds a model, attaches the trigger, edits or
// inserts a resource and compares the rendered cells with a text. Rows that must start in a given
// state are added before the trigger is attached, so their insert is not handled. Option values
// are read at the moment of the change, so they can be set before or after attaching.
const QVariant kNull;

QString supply(const VelModel& model) {
    return render(model, ptnResource, {pfn_SupplyRate, pfnNotClearSupplyRate});
}

// The cases show an order of precedence. A bid structure keeps the supply rate and leaves the
// one-shot flag alone; next a true one-shot flag keeps it and is used up; then a true need-clear
// option clears it; last, tax method 2 clears it even where need-clear is false or its field is
// absent. With no option record nothing is cleared.
TEST(InnerMarketPriceFieldUpdateTriggerTest, AMarketRateClearsTheSupplyRateAsTheOptionsSay) {
    const Without noOptionField = Without{{}, {"Option." + kNeedClearSupplyRate}, {}};
    const Without noTaxField = Without{{}, {"Option.TaxMethod"}, {}};
    struct Case {
        const char* name;
        Without without;
        bool bidNode;
        bool optionRecord;
        QVariant notClear, needClear, taxMethod;
        const char* expected;
    } cases[] = {
        {"no option table keeps it", Without{{ptnOption}, {}, {}}, false, false, kNull, kNull,
         kNull, "1{_SupplyRate=8,NotClearSupplyRate=null}"},
        {"an option table without record keeps it", Without(), false, false, kNull, kNull, kNull,
         "1{_SupplyRate=8,NotClearSupplyRate=null}"},
        {"need-clear true clears whatever the tax method", Without(), false, true, kNull, true, 1,
         "1{_SupplyRate=null,NotClearSupplyRate=null}"},
        {"need-clear false and tax method 1 keep it", Without(), false, true, kNull, false, 1,
         "1{_SupplyRate=8,NotClearSupplyRate=null}"},
        {"need-clear false and tax method 2 clear it", Without(), false, true, kNull, false, 2,
         "1{_SupplyRate=null,NotClearSupplyRate=null}"},
        {"without need-clear, tax method 2 clears it", noOptionField, false, true, kNull, kNull, 2,
         "1{_SupplyRate=null,NotClearSupplyRate=null}"},
        {"need-clear false without a tax method keeps it", noTaxField, false, true, kNull, false,
         kNull, "1{_SupplyRate=8,NotClearSupplyRate=null}"},
        {"a bid structure never clears it", Without(), true, true, true, true, 2,
         "1{_SupplyRate=8,NotClearSupplyRate=true}"},
        {"the one-shot flag spares it and turns false", Without(), false, true, true, true, 2,
         "1{_SupplyRate=8,NotClearSupplyRate=false}"},
        {"a flag that is false spares nothing", Without(), false, true, false, true, kNull,
         "1{_SupplyRate=null,NotClearSupplyRate=false}"},
        {"a resource without a supply rate is left alone",
         Without{{}, {"Resource._SupplyRate"}, {}}, false, true, kNull, true, 2,
         "1{_SupplyRate=absent,NotClearSupplyRate=null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VelModel model = makeModel(c.without, c.bidNode);
        if (c.optionRecord)
            setOptions(model, {{kNeedClearSupplyRate, c.needClear}, {pfnTaxMethod, c.taxMethod}});
        // Added before the trigger is attached, so the only event it handles is the rate change
        // below.
        VelRecord resource =
            add(model, ptnResource, 1, {{pfn_SupplyRate, 8}, {pfnNotClearSupplyRate, c.notClear}});
        ZorInnerMarketPriceFieldUpdateTrigger trigger;
        trigger.attach(model);
        resource.setAsFloat(pfn_MarketRate, 5);
        EXPECT_EQ(supply(model), c.expected);
        trigger.detach(model);
    }
}

TEST(InnerMarketPriceFieldUpdateTriggerTest, TheOneShotFlagSparesTheSupplyRateExactlyOnce) {
    const VelModel model = makeModel();
    setOptions(model, {{kNeedClearSupplyRate, true}});
    VelRecord resource =
        add(model, ptnResource, 1, {{pfn_SupplyRate, 8}, {pfnNotClearSupplyRate, true}});
    ZorInnerMarketPriceFieldUpdateTrigger trigger;
    trigger.attach(model);
    resource.setAsFloat(pfn_MarketRate, 5);
    // The state is saved as text now, because the second change overwrites the same cells.
    const QString afterFirst = supply(model);
    // The first change turned the flag to false, so this one finds no protection and clears the 8.
    resource.setAsFloat(pfn_MarketRate, 6);
    EXPECT_EQ(
        afterFirst + " | " + supply(model),
        "1{_SupplyRate=8,NotClearSupplyRate=false} | 1{_SupplyRate=null,NotClearSupplyRate=false}");
    trigger.detach(model);
}

// The whole code must match, in either letter case: "JxFbC" counts, while "RGFBC1" does not
// because of its last character. The mark is written both ways, so a row inserted with true and an
// unlisted, empty or null code ends as false.
TEST(InnerMarketPriceFieldUpdateTriggerTest, AnInsertedResourceIsADeltaResourceByItsCode) {
    struct Case {
        QVariant code;
        QVariant before;
        const char* expected;
    } cases[] = {
        {"rgfbc", kNull, "true"}, {"CLFBC", false, "true"},  {"JxFbC", kNull, "true"},
        {"sbfbc", kNull, "true"}, {"ZCFBC", kNull, "true"},  {"glfbc", kNull, "true"},
        {"QTFBC", kNull, "true"}, {"RGFBC1", true, "false"}, {"", true, "false"},
        {kNull, kNull, "false"},
    };
    const VelModel model = makeModel();
    ZorInnerMarketPriceFieldUpdateTrigger trigger;
    trigger.attach(model);
    int id = 0;
    for (const Case& c : cases) {
        const VelRecord r =
            add(model, ptnResource, ++id, {{pfnCode, c.code}, {pfnIsSysDeltaRes, c.before}});
        EXPECT_EQ(cell(r, pfnIsSysDeltaRes), c.expected) << c.code.toString().toStdString();
    }
    trigger.detach(model);
}

// The rule needs both fields. With either one absent the insert must pass without error, and the
// field that is present keeps its value: the code stays RGFBC, or the mark stays null.
TEST(InnerMarketPriceFieldUpdateTriggerTest, AResourceTableWithoutCodeOrFlagIsLeftAlone) {
    for (const char* missing : {"Resource.Code", "Resource.IsSysDeltaRes"}) {
        const VelModel model = makeModel(Without{{}, {missing}, {}});
        ZorInnerMarketPriceFieldUpdateTrigger trigger;
        trigger.attach(model);
        add(model, ptnResource, 1, {{pfnCode, "RGFBC"}});
        EXPECT_EQ(render(model, ptnResource, {pfnCode, pfnIsSysDeltaRes}),
                  QString::fromLatin1(missing) == "Resource.Code"
                      ? "1{Code=absent,IsSysDeltaRes=null}"
                      : "1{Code=RGFBC,IsSysDeltaRes=absent}");
        trigger.detach(model);
    }
}

}  // namespace

namespace {

// The rule keeps the positions of the option fields per table structure, and reads their values
// on every change. Two projects, one whose option table lacks the need-clear option (so that the
// tax method lies at another position), are edited in turn; then one's option is edited.
TEST(InnerMarketPriceFieldUpdateTriggerTest, OptionsAreReadFreshByEachProjectsPositions) {
    const VelModel full = makeModel();
    // Here tax method is the only one of the two options, so a position remembered from the full
    // table would miss it.
    const VelModel partial = makeModel(Without{{}, {"Option." + kNeedClearSupplyRate}, {}});
    setOptions(full, {{kNeedClearSupplyRate, false}, {pfnTaxMethod, 1}});
    setOptions(partial, {{pfnTaxMethod, 1}});
    ZorInnerMarketPriceFieldUpdateTrigger trigger;
    QStringList states;
    // The list holds copies of both models. A copy refers to the same data as the original, so
    // rows added and triggers attached here take effect for the later edits through full and
    // partial.
    for (const VelModel& model : {full, partial}) {
        add(model, ptnResource, 1, {{pfn_SupplyRate, 8}});
        trigger.attach(model);
    }
    auto change = [&](const VelModel& model, double rate) {
        find(model, ptnResource, 1).setAsFloat(pfn_MarketRate, rate);
        states << supply(model);
    };
    // Going from full to partial and back makes the one trigger switch structures twice; positions
    // kept from the other project would show up in the second or third state.
    change(full, 5);
    change(partial, 5);
    change(full, 6);
    // The option changes while the trigger stays attached. A value remembered from the earlier
    // changes would still be false and keep the 8, but the last state must show the supply rate
    // cleared.
    setOptions(full, {{kNeedClearSupplyRate, true}});
    change(full, 7);
    EXPECT_EQ(states.join(" | "),
              "1{_SupplyRate=8,NotClearSupplyRate=null} | 1{_SupplyRate=8,"
              "NotClearSupplyRate=null} | 1{_SupplyRate=8,NotClearSupplyRate=null} | "
              "1{_SupplyRate=null,NotClearSupplyRate=null}");
    for (const VelModel& model : {full, partial}) trigger.detach(model);
}

}  // namespace
