// The eight fee and option triggers: bindings that do not depend on the estimate type or the
// title tables unless a rule says so.
#include <gtest/gtest.h>

#include <memory>

#include "pax/PaxUtils.h"
#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorDayWorkTrigger.h"
#include "triggers/fees/ZorDynCostTrigger.h"
#include "triggers/fees/ZorExtraExpenseTriggers.h"
#include "triggers/fees/ZorFormboardIndexTrigger.h"
#include "triggers/fees/ZorGrossRateTrigger.h"
#include "triggers/fees/ZorTradeSummaryFieldUpdateTrigger.h"
#include "triggers/options/ZorOptionTrigger.h"
#include "triggers/options/ZorSummaryBeforeAdjustTrigger.h"

using namespace feestest;

namespace {

// A project with every table these triggers bind, with title tables that take part in the
// gross-rate rules or not.
VelModel everyTable(int estiType, bool titlesQualify) {
    std::vector<VelTableDef> tables;
    // Each item table links its parent field to itself by passing its own name. The mirror flag
    // decides whether the second gross-rate field, pfn_GrossRateTempletID, is declared as well.
    auto item = [](const QString& name, bool mirror) {
        VelTableDef def{name,
                        {text(pfnSummaryCode), integer(pfnPID, name), integer(pfnTradeSummaryID),
                         integer(pfnGrossRateTempletID)}};
        if (mirror) def.fields.push_back(integer(pfn_GrossRateTempletID));
        return def;
    };
    for (const QString& name : {ptnFBFXBQItem, ptnFBFXNormItem, ptnCSXMMeasureItem, ptnCSXMNormItem,
                                ptnCSXMMeasureItemTitle, ptnOtherItemTitle})
        tables.push_back(item(name, true));
    // Only these two title tables follow titlesQualify; the six above always have the extra field.
    // Two models that differ in this flag therefore differ in one field on two tables, and a
    // change in bindings can come from nothing else.
    for (const QString& name : {ptnFBFXBQItemTitle, ptnFBFXNormItemTitle})
        tables.push_back(item(name, titlesQualify));
    tables.push_back(VelTableDef{ptnOption, {integer(pfnEstiType)}});
    VelModel model = makeModel(tables);
    add(model, ptnOption, 1, {{pfnEstiType, estiType}});
    return model;
}

TEST(FeesAndOptionsGroupsTest, OnlyTheGatedRulesDependOnTheProject) {
    // The two flags say whether the bindings are expected to change with the estimate type and
    // with the title tables.
    struct Trigger {
        std::unique_ptr<ZorBaseTrigger> trigger;
        bool byEstimateType;
        bool byTitles;
    };
    // All eight triggers are alive together, but each is attached alone, so the bindings listed
    // belong to one trigger.
    Trigger triggers[] = {
        {std::make_unique<ZorDayWorkTrigger>(), false, false},
        {std::make_unique<ZorDynCostTrigger>(), true, false},
        {std::make_unique<ZorExtraExpenseTriggers>(), false, false},
        {std::make_unique<ZorFormboardIndexTrigger>(), false, false},
        {std::make_unique<ZorGrossRateTrigger>(), false, true},
        {std::make_unique<ZorOptionTrigger>(), false, false},
        {std::make_unique<ZorSummaryBeforeAdjustTrigger>(), false, false},
        {std::make_unique<ZorTradeSummaryFieldUpdateTrigger>(), true, false},
    };
    for (Trigger& t : triggers) {
        QStringList seen;
        for (int estiType : {1, 2, 3}) {
            for (bool titles : {true, false}) {
                // A new model for each combination keeps bindings from carrying over. Its being
                // const does not prevent attach from adding bindings, which are read back through
                // the same variable.
                const VelModel model = everyTable(estiType, titles);
                t.trigger->attach(model);
                seen << bindingTable(model);
                t.trigger->detach(model);
                EXPECT_EQ(model.bindingCount(), 0);
            }
        }
        // seen: (1, titles), (1, none), (2, titles), (2, none), (3, titles), (3, none).
        const QString name = pax::demangle(typeid(*t.trigger).name());
        // Each comparison changes one condition: entries 0 and 2 are types 1 and 2 with qualifying
        // titles, entries 0 and 1 are type 1 with and without them. For ZorGrossRateTrigger the
        // first pair must be equal and the second must differ.
        EXPECT_EQ(seen[0] != seen[2], t.byEstimateType) << name.toStdString();
        EXPECT_EQ(seen[0] != seen[1], t.byTitles) << name.toStdString();
        // A trigger that bound nothing would give equal texts throughout and pass as independent
        // of the project, so an empty list is ruled out.
        EXPECT_FALSE(seen[0].isEmpty()) << name.toStdString();
    }
}

}  // namespace
