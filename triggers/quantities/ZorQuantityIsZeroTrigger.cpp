/*
 * Keeps a zero flag beside the quantity of bill and measure items: one handler, owned by the
 * trigger and bound to both tables, compares each new quantity with zero and writes the flag when
 * the answer has changed.
 */
#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "zorshare/ZorNames.h"

namespace {
// A quantity this close to zero is zero.
constexpr double kZeroTolerance = 1e-12;
}  // namespace

void ZorAfterQuantityUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField isZero = field.record().findField(pfnQuantityIsZero);
    if (isZero.isEmpty()) return;
    // A quantity of 4e-13 left over from rounding gives true; 0.001 gives false.
    const bool zero = sameValue(field.asFloat(), 0, kZeroTolerance);
    if (isZero.asBoolean() != zero) isZero.setAsBoolean(zero);
}

ZorQuantityIsZeroTrigger::ZorQuantityIsZeroTrigger()
    : afterQuantityUpdate_(std::make_unique<ZorAfterQuantityUpdateEvent>()) {}

ZorQuantityIsZeroTrigger::~ZorQuantityIsZeroTrigger() {
    afterQuantityUpdate_.reset();
}

void ZorQuantityIsZeroTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdateDelayCalc(ptnFBFXBQItem, pfnQuantity, afterQuantityUpdate_.get());
    list.afterFieldUpdateDelayCalc(ptnCSXMMeasureItem, pfnQuantity, afterQuantityUpdate_.get());
}
