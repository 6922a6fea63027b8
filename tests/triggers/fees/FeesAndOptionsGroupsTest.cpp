// The eight fee and option triggers as groups of the registry: their places in the loaded
// plug-in's order, and bindings that do not depend on the estimate type unless a rule says so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "framework/ZorEntryPoints.h"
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

struct AttachNotes : VelObserver {
    void onNote(const QString& topic, const QString& text) override {
        if (topic == QLatin1String("attach")) classes << text;
    }
    QStringList classes;
};

// Groups 1, 2, 3 to 7, 14, 17, 19, 21, 22 and 23, in registry order; triggers of the groups in
// between are not this test's.
TEST(FeesAndOptionsGroupsTest, TheLoadedPluginAttachesTheGroupsInTheirPlaces) {
    const QStringList known = {"ZorBQRateLockedTrigger",
                               "ZorBQItemForceCodeTrigger",
                               "ZorBQOverHighTrigger",
                               "ZorRateCorrectedTrigger",
                               "ZorBidTrigger",
                               "ZorDayWorkTrigger",
                               "ZorDynCostTrigger",
                               "ZorExtraExpenseTriggers",
                               "ZorFormboardIndexTrigger",
                               "ZorGrossRateTrigger",
                               "ZorOptionTrigger",
                               "ZorQuantityIsZeroTrigger",
                               "ZorQuantityExprTriger",
                               "ZorQuantityDetailTrigger",
                               "ZorSetGUIDBeforeInsertTrigger",
                               "ZorSummaryBeforeAdjustTrigger",
                               "ZorTradeSummaryFieldUpdateTrigger",
                               "ZorBaseAmountRemarkTrigger"};
    void* plugin = dlopen(ZOR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto attach = reinterpret_cast<ZorAttachTriggersFn>(dlsym(plugin, "attachTriggers"));
    auto detach = reinterpret_cast<ZorDetachTriggersFn>(dlsym(plugin, "detachTriggers"));
    ASSERT_TRUE(attach && detach);
    VelModel model = VelModel::create();
    model.addDatabase(pdnBusinessDB);
    AttachNotes notes;
    model.setObserver(&notes);
    attach(model);
    detach(model);
    model.setObserver(nullptr);
    QStringList seen;
    for (const QString& name : notes.classes)
        if (known.contains(name)) seen << name;
    EXPECT_EQ(seen, known);
    EXPECT_EQ(dlclose(plugin), 0);
}

// A project with every table these triggers bind, with title tables that take part in the
// gross-rate rules or not.
VelModel everyTable(int estiType, bool titlesQualify) {
    std::vector<VelTableDef> tables;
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
    for (const QString& name : {ptnFBFXBQItemTitle, ptnFBFXNormItemTitle})
        tables.push_back(item(name, titlesQualify));
    tables.push_back(VelTableDef{ptnOption, {integer(pfnEstiType)}});
    VelModel model = makeModel(tables);
    add(model, ptnOption, 1, {{pfnEstiType, estiType}});
    return model;
}

TEST(FeesAndOptionsGroupsTest, OnlyTheGatedRulesDependOnTheProject) {
    struct Trigger {
        std::unique_ptr<ZorBaseTrigger> trigger;
        bool byEstimateType;
        bool byTitles;
    };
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
                const VelModel model = everyTable(estiType, titles);
                t.trigger->attach(model);
                seen << bindingTable(model);
                t.trigger->detach(model);
                EXPECT_EQ(model.bindingCount(), 0);
            }
        }
        // seen: (1, titles), (1, none), (2, titles), (2, none), (3, titles), (3, none).
        const QString name = pax::demangle(typeid(*t.trigger).name());
        EXPECT_EQ(seen[0] != seen[2], t.byEstimateType) << name.toStdString();
        EXPECT_EQ(seen[0] != seen[1], t.byTitles) << name.toStdString();
        EXPECT_FALSE(seen[0].isEmpty()) << name.toStdString();
    }
}

}  // namespace
