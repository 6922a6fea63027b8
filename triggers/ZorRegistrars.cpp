// The registrars of every trigger, in group order.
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

// Group 1: the over-height filter trigger is constructed after the corrected-rate trigger but
// registered before it.
struct Group1Registrar {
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
} group1;

// Nothing refers to group2 by name; defining the object is what enrols its trigger. Because group1
// is complete by then, the bid trigger comes fifth, after the four of group 1. Moving the
// definition moves the trigger's place in the registry.
struct Group2Registrar {
    ZorBidTrigger bid;
    // The enrolment receives the address of a sibling member, which stays valid because the group
    // is a static object that keeps its place until unload. The call runs during static
    // initialisation, so zorTriggerRegistry() must return a usable registry that early.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&bid}};
} group2;

struct Group3Registrar {
    ZorDayWorkTrigger dayWork;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&dayWork}};
} group3;

struct Group4Registrar {
    ZorDynCostTrigger dynCost;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&dynCost}};
} group4;

struct Group5Registrar {
    // The class name is plural, but this is one object, and one pointer goes into the list below.
    ZorExtraExpenseTriggers extraExpense;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&extraExpense}};
} group5;

struct Group6Registrar {
    ZorFormboardIndexTrigger formboardIndex;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&formboardIndex}};
} group6;

struct Group7Registrar {
    ZorGrossRateTrigger grossRate;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&grossRate}};
} group7;

struct Group8Registrar {
    ZorLMMDetailTrigger lmmDetail;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&lmmDetail}};
} group8;

// These three follow the single trigger of group 8, which makes them the twelfth to the fourteenth
// to be registered.
struct Group9Registrar {
    ZorMFEResourceIsReferedTrigger mfeResourceIsRefered;
    ZorMFEDetailResourceTrigger mfeDetailResource;
    ZorUpdateDetailResourceRateTrigger updateDetailResourceRate;
    // Here the list repeats the member order. The two are still independent, so a new trigger
    // needs both a member above this line and an entry in the list; with the member alone it would
    // be constructed but not registered.
    ZorEnrolment enrolment{zorTriggerRegistry(),
                           {&mfeResourceIsRefered, &mfeDetailResource, &updateDetailResourceRate}};
} group9;

struct Group10Registrar {
    ZorMeasureItemTriggers measureItem;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&measureItem}};
} group10;

struct Group11Registrar {
    ZorAutoTempletContentTrigger autoTempletContent;
    ZorAutoSummaryContentTrigger autoSummaryContent;
    // autoTempletContent is registered ahead of autoSummaryContent; swapping the two entries would
    // swap them in the registry even with the members left as they are.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&autoTempletContent, &autoSummaryContent}};
} group11;

struct Group12Registrar {
    ZorNormItemTypeTrigger normItemType;
    ZorNormItemCoupleTrigger normItemCouple;
    ZorNormItemTrigger normItem;
    // The type trigger comes first, then the couple trigger, and normItem last. At unload the
    // three stay alive until this enrolment has been destroyed, and only then go in the order
    // normItem, normItemCouple, normItemType.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&normItemType, &normItemCouple, &normItem}};
} group12;

struct Group13Registrar {
    ZorOSMResourceTriggers osmResource;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&osmResource}};
} group13;

struct Group14Registrar {
    ZorOptionTrigger option;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&option}};
} group14;

struct Group15Registrar {
    ZorOverHighTrigger overHigh;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&overHigh}};
} group15;

// Not every trigger with a resource name is in this group: others are enrolled in groups 9, 13 and
// 18, so the place of a new one has to be chosen by order and not by name.
struct Group16Registrar {
    ZorResourceIsReferedTrigger resourceIsRefered;
    ZorResourceForProvisionalTrigger resourceForProvisional;
    ZorProvisionalTrigger provisional;
    ZorEnrolment enrolment{zorTriggerRegistry(),
                           {&resourceIsRefered, &resourceForProvisional, &provisional}};
} group16;

struct Group17Registrar {
    ZorQuantityIsZeroTrigger quantityIsZero;
    ZorQuantityExprTriger quantityExpr;
    ZorQuantityDetailTrigger quantityDetail;
    // The class is spelled ZorQuantityExprTriger, with one g, in its header's name too; a search
    // for the usual spelling misses it.
    ZorEnrolment enrolment{zorTriggerRegistry(), {&quantityIsZero, &quantityExpr, &quantityDetail}};
} group17;

struct Group18Registrar {
    ZorInnerMarketPriceFieldUpdateTrigger innerMarketPrice;
    ZorSupplyTypeTrigger supplyType;
    ZorResourceDescriptionTrigger resourceDescription;
    ZorResourcePriceSourceTrigger resourcePriceSource;
    // Four triggers go in with one enrolment, so they stand next to each other in the registry,
    // and no trigger of another group can come between them.
    ZorEnrolment enrolment{
        zorTriggerRegistry(),
        {&innerMarketPrice, &supplyType, &resourceDescription, &resourcePriceSource}};
} group18;

// Group 19 registers itself: the trigger is its own handler and its own registrar.
ZorSetGUIDBeforeInsertTrigger setGUIDBeforeInsert;

// Defined after setGUIDBeforeInsert, so this trigger is registered behind it and, since
// destruction runs backwards, is unregistered before it.
struct Group20Registrar {
    ZorNormItemSubLettingTrigger normItemSubLetting;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&normItemSubLetting}};
} group20;

struct Group21Registrar {
    ZorSummaryBeforeAdjustTrigger summaryBeforeAdjust;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&summaryBeforeAdjust}};
} group21;

struct Group22Registrar {
    ZorTradeSummaryFieldUpdateTrigger tradeSummaryFieldUpdate;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&tradeSummaryFieldUpdate}};
} group22;

// Group 23: the common-core library's own trigger, constructed and destroyed through the
// library's constructor and destructor.
struct Group23Registrar {
    // The last object defined here is the first one destroyed, so at unload this trigger is
    // unregistered and destroyed before those of the other groups. The library that holds its
    // destructor must therefore still be loaded at that time.
    ZorBaseAmountRemarkTrigger baseAmountRemark;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&baseAmountRemark}};
} group23;

}  // namespace
