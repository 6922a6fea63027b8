// While the host runs a command, none of the market-rate, evaluation-material or
// owner-supplied rules changes anything.
#include <gtest/gtest.h>

#include <functional>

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

// Every rule has something to do here: resources 1 and 2 grouped under material 7 (rows 1 and
// 2), resource 1 partly owner-supplied and used by norm item 100, with a supply rate and a norm
// item standing for it.
VelModel busyProject() {
    const VelModel model = makeModel();
    setOptions(model, {{kNeedClearSupplyRate, true}});
    // The partly supplied state, the supply rate and the old price source "x" give the supply
    // type, rate and price source edits something to work on.
    add(model, ptnResource, 1,
        {{pfnCode, "A"},
         {pfn_SupplyRate, 3},
         {pfnIsTotalOSMSupply, false},
         {pfnSupplyTypeID, 1},
         {pfnOSMKindID, 4},
         {pfnPriceSource, "x"}});
    add(model, ptnResource, 2, {{pfnCode, "B"}});
    add(model, ptnMaterialForEvaluation, 7, {{pfnCode, "A+B"}, {pfnRelationshipType, 1}});
    add(model, ptnEvaluationDetailResource, 1, {{pfnMaterialForEvaluationID, 7}, {pfnResID, 1}});
    add(model, ptnEvaluationDetailResource, 2, {{pfnMaterialForEvaluationID, 7}, {pfnResID, 2}});
    add(model, ptnFBFXNormItem, 100, {{pfnResID, 1}});
    add(model, ptnFBFXLMMDetail, 10, {{pfnResID, 1}, {pfnNormItemID, 100}, {pfnQuantity, 1}});
    // No resource 9 is added, so this row is stale from the start, and resource 1 has no row of
    // its own yet.
    add(model, ptnOSMRes, 1, {{pfnResID, 9}});
    return model;
}

// Each case makes the same edit in three equal projects: quiet has the rule and command mode, busy
// has the rule alone, plain has neither. Quiet must end up like plain. Busy must not, which proves
// that the edit does wake the rule and that the first comparison means something.
TEST(ResourceMaterialsCommandModeTest, NoRuleActsWhileTheHostRunsACommand) {
    ZorMFEDetailResourceTrigger mfeDetail;
    ZorUpdateDetailResourceRateTrigger rates;
    ZorOSMResourceTriggers osm;
    ZorInnerMarketPriceFieldUpdateTrigger marketPrice;
    ZorSupplyTypeTrigger supplyType;
    ZorResourceDescriptionTrigger description;
    ZorResourcePriceSourceTrigger priceSource;
    using Edit = std::function<void(const VelModel&)>;
    auto setResource = [](const QString& field, const QVariant& value) -> Edit {
        // Captures by value, because field and value are references that may be gone by the time
        // the edit runs.
        return [=](const VelModel& m) { find(m, ptnResource, 1).setValue(field, value); };
    };
    struct Case {
        const char* name;
        ZorBaseTrigger* trigger;
        Edit edit;
    } cases[] = {
        {"detail row deleted", &mfeDetail,
         [](const VelModel& m) {
             // Leaves material 7, coded "A+B", with the row of resource 1 alone.
             table(m, ptnEvaluationDetailResource).remove(find(m, ptnEvaluationDetailResource, 2));
         }},
        {"rate", &rates, setResource(pfn_MarketRate, 5)},
        {"owner-supplied row", &osm, setResource(pfnSupplyTypeID, 2)},
        {"market price", &marketPrice, setResource(pfn_MarketRate, 5)},
        {"inserted delta resource", &marketPrice,
         [](const VelModel& m) {
             // A new resource reaches the after-insert binding of the trigger, which the
             // market-rate case does not exercise.
             add(m, ptnResource, 3, {{pfnCode, "RGFBC"}});
         }},
        {"supply type", &supplyType, setResource(pfnSupplyTypeID, 3)},
        {"description", &description, setResource(pfnDescription, "d")},
        {"price source", &priceSource, setResource(pfnPriceSource, "y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelModel quiet = busyProject();
        const VelModel busy = busyProject();
        // One trigger object serves both models at once, so the command mode has to be judged by
        // the model being edited, not by the trigger.
        c.trigger->attach(quiet);
        c.trigger->attach(busy);
        quiet.setCommandMode(1);
        c.edit(quiet);
        c.edit(busy);
        // Both models are released before the next case, since the market price trigger is
        // attached again there.
        c.trigger->detach(busy);
        c.trigger->detach(quiet);
        const VelModel plain = busyProject();
        c.edit(plain);
        // In command mode the edit is all that happens; in ordinary editing the rule acts.
        EXPECT_EQ(renderModel(quiet), renderModel(plain));
        // With the price source, for instance, plain holds "y" and an empty history, while busy
        // also holds the old "x" in LastPriceSource.
        EXPECT_NE(renderModel(busy), renderModel(plain));
    }
}

}  // namespace
