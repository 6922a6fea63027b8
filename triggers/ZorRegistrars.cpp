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
#include "triggers/quantities/ZorQuantityDetailTrigger.h"
#include "triggers/quantities/ZorQuantityExprTriger.h"
#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"
#include "triggers/resources/ZorLMMDetailTrigger.h"
#include "triggers/resources/ZorMFEResourceIsReferedTrigger.h"
#include "triggers/resources/ZorProvisionalTrigger.h"
#include "triggers/resources/ZorResourceForProvisionalTrigger.h"
#include "triggers/resources/ZorResourceIsReferedTrigger.h"
#include "zorshare/ZorBaseAmountRemarkTrigger.h"

namespace {

// Group 1: the over-height filter trigger is constructed after the corrected-rate trigger but
// registered before it.
struct Group1Registrar {
    ZorBQRateLockedTrigger bqRateLocked;
    ZorBQItemForceCodeTrigger bqItemForceCode;
    ZorRateCorrectedTrigger rateCorrected;
    ZorBQOverHighTrigger bqOverHigh;
    ZorEnrolment enrolment{zorTriggerRegistry(),
                           {&bqRateLocked, &bqItemForceCode, &bqOverHigh, &rateCorrected}};
} group1;

struct Group2Registrar {
    ZorBidTrigger bid;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&bid}};
} group2;

struct Group8Registrar {
    ZorLMMDetailTrigger lmmDetail;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&lmmDetail}};
} group8;

struct Group9Registrar {
    ZorMFEResourceIsReferedTrigger mfeResourceIsRefered;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&mfeResourceIsRefered}};
} group9;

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
    ZorEnrolment enrolment{zorTriggerRegistry(), {&quantityIsZero, &quantityExpr, &quantityDetail}};
} group17;

// Group 19 registers itself: the trigger is its own handler and its own registrar.
ZorSetGUIDBeforeInsertTrigger setGUIDBeforeInsert;

// Group 23: the common-core library's own trigger, constructed and destroyed through the
// library's constructor and destructor.
struct Group23Registrar {
    ZorBaseAmountRemarkTrigger baseAmountRemark;
    ZorEnrolment enrolment{zorTriggerRegistry(), {&baseAmountRemark}};
} group23;

}  // namespace
