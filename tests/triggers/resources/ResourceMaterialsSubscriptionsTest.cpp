// The bindings of the market-rate, evaluation-material and owner-supplied triggers, as the
// model lists them after attach, with their gates open and shut; detach leaves none.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorInnerMarketPriceFieldUpdateTrigger.h"
#include "triggers/resources/ZorMFEDetailResourceTrigger.h"
#include "triggers/resources/ZorOSMResourceTriggers.h"
#include "triggers/resources/ZorResourceDescriptionTrigger.h"
#include "triggers/resources/ZorResourcePriceSourceTrigger.h"
#include "triggers/resources/ZorSupplyTypeTrigger.h"
#include "triggers/resources/ZorUpdateDetailResourceRateTrigger.h"

using namespace materialstest;

namespace {

// Attaches one trigger at a time to a fresh project, compares the model's whole binding list with
// an expected text, and checks that detach empties it. The comparison is exact, so the order of
// bindings, the handler class and the description count as much as the event and the field. The
// delete constants are single lines that the cases join in the order general, regional, owner's,
// while kRates is the complete list of its trigger. A second test shuts a gate between attach and
// detach.
const char* const kGeneralDelete =
    "BusinessDB after-delete EvaluationDetailResource ZorAfterMFEDetailResourceDeleteEvent";
const char* const kRegionalDelete =
    "BusinessDB after-delete EvaluationDetailResource_JiangSu ZorAfterOSMDetailResourceDeleteEvent";
const char* const kOwnersDelete =
    "BusinessDB after-delete PartyAEvalMaterialDetailRes ZorAfterPAEMDetailResourceDeleteEvent";
// Four bindings on three fields: TaxRatio appears twice, first with the handler it shares with the
// two rates, then with one of its own. The two carry different descriptions.
const char* const kRates =
    "BusinessDB after-update Resource._MarketRate ZorAfterRateUpdateEvent "
    "[sAfterRateUpdateTrigger]\n"
    "BusinessDB after-update Resource._BudgetRate ZorAfterRateUpdateEvent "
    "[sAfterRateUpdateTrigger]\n"
    "BusinessDB after-update Resource.TaxRatio ZorAfterRateUpdateEvent [sAfterRateUpdateTrigger]\n"
    "BusinessDB after-update Resource.TaxRatio ZorAfterTaxRatioUpdateEvent "
    "[sAfterRatioUpdateTrigger]";

TEST(ResourceMaterialsSubscriptionsTest, EachTriggerBindsInOrderWithItsGatesAndDetachRemovesAll) {
    ZorMFEDetailResourceTrigger mfeDetail;
    ZorUpdateDetailResourceRateTrigger rates;
    ZorOSMResourceTriggers osm;
    ZorInnerMarketPriceFieldUpdateTrigger marketPrice;
    ZorSupplyTypeTrigger supplyType;
    ZorResourceDescriptionTrigger description;
    ZorResourcePriceSourceTrigger priceSource;
    // Held as QString so that adding '\n' appends a character; on a const char* it would move the
    // pointer instead.
    const QString general = kGeneralDelete, regional = kRegionalDelete, owners = kOwnersDelete;
    struct Case {
        const char* name;
        ZorBaseTrigger* trigger;
        Without without;
        // An invalid value leaves the option table without a record, which is how the default
        // estimate type is tested; 1 and 2 are written explicitly.
        QVariant estiType;
        QString expected;
    } cases[] = {
        {"evaluation deletes, every table", &mfeDetail, Without(), QVariant(),
         general + '\n' + regional + '\n' + owners},
        {"evaluation deletes without the regional table", &mfeDetail,
         Without{{ptnEvaluationDetailResource_JiangSu}, {}, {}}, QVariant(),
         general + '\n' + owners},
        {"evaluation deletes without the owner's table", &mfeDetail,
         Without{{ptnPartyAEvalMaterialDetailRes}, {}, {}}, QVariant(), general + '\n' + regional},
        {"evaluation deletes without either", &mfeDetail,
         Without{{ptnEvaluationDetailResource_JiangSu, ptnPartyAEvalMaterialDetailRes}, {}, {}},
         QVariant(), general},
        {"rates, estimate type 1 by default", &rates, Without(), QVariant(), kRates},
        {"rates, estimate type 1", &rates, Without(), 1, kRates},
        {"rates, estimate type 2", &rates, Without(), 2, QString()},
        {"owner-supplied rows", &osm, Without(), QVariant(),
         "BusinessDB after-update Resource.SupplyTypeID ZorAfterSupplyTypeUpdateEvent"},
        {"market price", &marketPrice, Without(), QVariant(),
         "BusinessDB after-update Resource._MarketRate ZorInnerMarketPriceAfterFieldUpdateEvent\n"
         "BusinessDB after-insert Resource ZorInnerMarketPriceAfterResourceInsertEvent"},
        {"supply type", &supplyType, Without(), QVariant(),
         "BusinessDB after-update Resource.SupplyTypeID ZorAfterSupplyTypeChangeEvent"},
        {"description", &description, Without(), QVariant(),
         "BusinessDB after-update Resource.Description ZorAfterDescriptionFieldUpdateEvent"},
        {"price source", &priceSource, Without(), QVariant(),
         "BusinessDB before-update Resource.PriceSource ZorBeforePriceSourceFieldUpdateEvent"},
    };
    // The trigger objects outlive the cases: the evaluation one passes through four models and the
    // rates one through three, so each must be fit to attach again after its detach.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VelModel model = makeModel(c.without);
        // Written before attach, because the gate decides there what is bound: with estimate type
        // 2 the list is already empty right after attach.
        if (c.estiType.isValid()) setOptions(model, {{pfnEstiType, c.estiType}});
        c.trigger->attach(model);
        EXPECT_EQ(bindingTable(model), c.expected);
        c.trigger->detach(model);
        EXPECT_EQ(model.bindingCount(), 0);
    }
}

// A binding made while the gate was open is removed even when the gate has shut since.
TEST(ResourceMaterialsSubscriptionsTest, DetachRemovesBindingsWhoseGateHasShutSince) {
    ZorUpdateDetailResourceRateTrigger rates;
    const VelModel model = makeModel();
    rates.attach(model);
    // The four rate bindings exist by now, since attach ran with no option record. A detach that
    // asked the gate again would find it shut and leave all four behind.
    setOptions(model, {{pfnEstiType, 2}});
    rates.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

}  // namespace
