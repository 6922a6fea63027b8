// The registrars of every trigger, in group order: this file is the one list of the plug-in's
// triggers and their order of attach and detach. Each group is named after what it holds.
//
// Static objects of one translation unit are constructed in the order they are defined, and
// destroyed in reverse; keeping every registrar here makes the registry's order independent of
// the linker's order of static initialisation across files. Each registrar holds its group's
// triggers as members, constructed in member order; its enrolment, the last member, registers
// them in the group's order and, at unload, unregisters them before they are destroyed.
#include "framework/ZorTriggerRegistry.h"
#include "triggers/bid/ZorBidTrigger.h"
#include "triggers/bill_items/ZorBQItemForceCodeTrigger.h"
#include "triggers/bill_items/ZorBQOverHighTrigger.h"
#include "triggers/bill_items/ZorBQRateLockedTrigger.h"
#include "triggers/bill_items/ZorRateCorrectedTrigger.h"
#include "triggers/bill_items/ZorSetGUIDBeforeInsertTrigger.h"
#include "triggers/fees/ZorDayWorkTrigger.h"
#include "triggers/fees/ZorDynCostTrigger.h"
#include "triggers/fees/ZorExtraExpenseTriggers.h"
#include "triggers/fees/ZorFormboardIndexTrigger.h"
#include "triggers/fees/ZorGrossRateTrigger.h"
#include "triggers/fees/ZorTradeSummaryFieldUpdateTrigger.h"
#include "triggers/measure_items/ZorAutoSummaryContentTrigger.h"
#include "triggers/measure_items/ZorAutoTempletContentTrigger.h"
#include "triggers/measure_items/ZorMeasureItemTriggers.h"
#include "triggers/measure_items/ZorOverHighTrigger.h"
#include "triggers/norm_items/ZorNormItemCoupleTrigger.h"
#include "triggers/norm_items/ZorNormItemSubLettingTrigger.h"
#include "triggers/norm_items/ZorNormItemTrigger.h"
#include "triggers/norm_items/ZorNormItemTypeTrigger.h"
#include "triggers/options/ZorOptionTrigger.h"
#include "triggers/options/ZorSummaryBeforeAdjustTrigger.h"
#include "triggers/quantities/ZorQuantityDetailTrigger.h"
#include "triggers/quantities/ZorQuantityExprTriger.h"
#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"
#include "triggers/resources/ZorInnerMarketPriceFieldUpdateTrigger.h"
#include "triggers/resources/ZorLMMDetailTrigger.h"
#include "triggers/resources/ZorMFEDetailResourceTrigger.h"
#include "triggers/resources/ZorMFEResourceIsReferedTrigger.h"
#include "triggers/resources/ZorOSMResourceTriggers.h"
#include "triggers/resources/ZorProvisionalTrigger.h"
#include "triggers/resources/ZorResourceDescriptionTrigger.h"
#include "triggers/resources/ZorResourceForProvisionalTrigger.h"
#include "triggers/resources/ZorResourceIsReferedTrigger.h"
#include "triggers/resources/ZorResourcePriceSourceTrigger.h"
#include "triggers/resources/ZorSupplyTypeTrigger.h"
#include "triggers/resources/ZorUpdateDetailResourceRateTrigger.h"
#include "zorshare/ZorBaseAmountRemarkTrigger.h"

namespace {

// The bill item rules: the over-height filter trigger is constructed after the corrected-rate
// trigger but registered before it.
struct BillItemRegistrar {
    // Members are destroyed from the bottom up, so at unload enrolment goes first, then
    // bqOverHigh, rateCorrected, bqItemForceCode and bqRateLocked. A trigger declared below
    // enrolment would have its pointer registered before it was constructed and would be destroyed
    // while still registered.
    ZorBQRateLockedTrigger bqRateLocked;
    ZorBQItemForceCodeTrigger bqItemForceCode;
    ZorRateCorrectedTrigger rateCorrected;
    ZorBQOverHighTrigger bqOverHigh;
    // The list, not the member order, sets the registration order here: rateCorrected is
    // constructed third but registered fourth, and bqOverHigh the other way round. Rearranging the
    // list to match the members would change the order in the registry.
    ZorEnrolment enrolment{zorTriggerRegistry(),
                           {&bqRateLocked, &bqItemForceCode, &bqOverHigh, &rateCorrected}};
} billItems;

struct BidStructureRegistrar {
    ZorBidTrigger bid;
    // The enrolment receives the address of a sibling member, which stays valid because the group
    // is a static object that keeps its place until unload. The call runs during static
    // initialisation, so zorTriggerRegistry() must return a usable registry that early.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&bid}};
} bidStructure;

struct DayWorkRegistrar {
    ZorDayWorkTrigger dayWork;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&dayWork}};
} dayWork;

struct DynCostRegistrar {
    ZorDynCostTrigger dynCost;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&dynCost}};
} dynCost;

struct ExtraExpenseRegistrar {
    // The class name is plural, but this is one object, and one pointer goes into the list below.
    ZorExtraExpenseTriggers extraExpense;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&extraExpense}};
} extraExpense;

struct FormboardIndexRegistrar {
    ZorFormboardIndexTrigger formboardIndex;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&formboardIndex}};
} formboardIndex;

struct GrossRateRegistrar {
    ZorGrossRateTrigger grossRate;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&grossRate}};
} grossRate;

struct LMMDetailRegistrar {
    ZorLMMDetailTrigger lmmDetail;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&lmmDetail}};
} lmmDetails;

struct MaterialsForEvaluationRegistrar {
    ZorMFEResourceIsReferedTrigger mfeResourceIsRefered;
    ZorMFEDetailResourceTrigger mfeDetailResource;
    ZorUpdateDetailResourceRateTrigger updateDetailResourceRate;
    // Here the list repeats the member order. The two are still independent, so a new trigger
    // needs both a member above this line and an entry in the list; with the member alone it would
    // be constructed but not registered.
    ZorEnrolment enrolment{zorTriggerRegistry(),
                           {&mfeResourceIsRefered, &mfeDetailResource, &updateDetailResourceRate}};
} materialsForEvaluation;

struct MeasureItemRegistrar {
    ZorMeasureItemTriggers measureItem;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&measureItem}};
} measureItems;

struct AutoContentRegistrar {
    ZorAutoTempletContentTrigger autoTempletContent;
    ZorAutoSummaryContentTrigger autoSummaryContent;
    // autoTempletContent is registered ahead of autoSummaryContent; swapping the two entries would
    // swap them in the registry even with the members left as they are.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&autoTempletContent, &autoSummaryContent}};
} autoContent;

struct NormItemRegistrar {
    ZorNormItemTypeTrigger normItemType;
    ZorNormItemCoupleTrigger normItemCouple;
    ZorNormItemTrigger normItem;
    // The type trigger comes first, then the couple trigger, and normItem last. At unload the
    // three stay alive until this enrolment has been destroyed, and only then go in the order
    // normItem, normItemCouple, normItemType.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&normItemType, &normItemCouple, &normItem}};
} normItems;

struct OwnerSuppliedMaterialsRegistrar {
    ZorOSMResourceTriggers osmResource;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&osmResource}};
} ownerSuppliedMaterials;

struct OptionRegistrar {
    ZorOptionTrigger option;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&option}};
} options;

struct MeasureItemOverHeightRegistrar {
    ZorOverHighTrigger overHigh;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&overHigh}};
} measureItemOverHeight;

struct ProvisionalResourceRegistrar {
    ZorResourceIsReferedTrigger resourceIsRefered;
    ZorResourceForProvisionalTrigger resourceForProvisional;
    ZorProvisionalTrigger provisional;
    ZorEnrolment enrolment{zorTriggerRegistry(),
                           {&resourceIsRefered, &resourceForProvisional, &provisional}};
} provisionalResources;

struct QuantityRegistrar {
    ZorQuantityIsZeroTrigger quantityIsZero;
    ZorQuantityExprTriger quantityExpr;
    ZorQuantityDetailTrigger quantityDetail;
    // The class is spelled ZorQuantityExprTriger, with one g, in its header's name too; a search
    // for the usual spelling misses it.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&quantityIsZero, &quantityExpr, &quantityDetail}};
} quantities;

struct ResourcePriceRegistrar {
    ZorInnerMarketPriceFieldUpdateTrigger innerMarketPrice;
    ZorSupplyTypeTrigger supplyType;
    ZorResourceDescriptionTrigger resourceDescription;
    ZorResourcePriceSourceTrigger resourcePriceSource;
    // Four triggers go in with one enrolment, so they stand next to each other in the registry,
    // and no trigger of another group can come between them.
    ZorEnrolment enrolment{
        zorTriggerRegistry(),
        {&innerMarketPrice, &supplyType, &resourceDescription, &resourcePriceSource}};
} resourcePrices;

// Fresh identifiers of inserted records. The trigger is its own handler and its own registrar:
// constructing it registers it, so the group has no enrolment.
struct FreshIdentifierRegistrar {
    ZorSetGUIDBeforeInsertTrigger setGUIDBeforeInsert;
} freshIdentifiers;

struct NormItemSubLettingRegistrar {
    ZorNormItemSubLettingTrigger normItemSubLetting;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&normItemSubLetting}};
} normItemSubLetting;

struct SummaryBeforeAdjustRegistrar {
    ZorSummaryBeforeAdjustTrigger summaryBeforeAdjust;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&summaryBeforeAdjust}};
} summaryBeforeAdjust;

struct TradeSummaryRegistrar {
    ZorTradeSummaryFieldUpdateTrigger tradeSummaryFieldUpdate;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&tradeSummaryFieldUpdate}};
} tradeSummary;

// The common-core library's own trigger, constructed and destroyed through the library's
// constructor and destructor. It stays the last group: a new group goes before it.
struct CommonCoreRegistrar {
    // The last object defined here is the first one destroyed, so at unload this trigger is
    // unregistered and destroyed before those of the other groups. The library that holds its
    // destructor must therefore still be loaded at that time.
    ZorBaseAmountRemarkTrigger baseAmountRemark;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&baseAmountRemark}};
} commonCore;

}  // namespace
