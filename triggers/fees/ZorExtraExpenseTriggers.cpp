/*
 * Four short handlers pass the updated field and the names of the two opposing fields to one
 * shared helper, which writes nulls on that field's own record. The trigger owns one handler for
 * each watched field and lends raw pointers to the subscription list, so a handler has to live as
 * long as it is subscribed.
 */
#include "triggers/fees/ZorExtraExpenseTriggers.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"

namespace {

// The one rule of the four handlers: a value entered in the watched field clears the other pair.
void clearOtherPair(const VelField& watched, const QString& first, const QString& second) {
    if (zorInCommandMode(watched)) return;
    // Zero counts as entered: quantity 0 still nulls base amount and cost ratio, while a quantity
    // set to null returns here. Without this test the nulls written below would raise the opposing
    // handlers, which would wipe the value just typed.
    if (watched.isNull()) return;
    VelRecord item = watched.record();
    item.setIsNull(first, true);
    item.setIsNull(second, true);
}

}  // namespace

void ZorAfterBaseAmountFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    clearOtherPair(field, pfnQuantity, pfnRate);
}

void ZorAfterCostRatioFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    clearOtherPair(field, pfnQuantity, pfnRate);
}

void ZorAfterQuantityFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    clearOtherPair(field, pfnBaseAmount, pfnCostRatio);
}

void ZorAfterRateFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    clearOtherPair(field, pfnBaseAmount, pfnCostRatio);
}

ZorExtraExpenseTriggers::ZorExtraExpenseTriggers()
    : afterBaseAmountFieldUpdate_(std::make_unique<ZorAfterBaseAmountFieldUpdateEvent>()),
      afterCostRatioFieldUpdate_(std::make_unique<ZorAfterCostRatioFieldUpdateEvent>()),
      afterQuantityFieldUpdate_(std::make_unique<ZorAfterQuantityFieldUpdateEvent>()),
      afterRateFieldUpdate_(std::make_unique<ZorAfterRateFieldUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorExtraExpenseTriggers::~ZorExtraExpenseTriggers() {
    afterBaseAmountFieldUpdate_.reset();
    afterCostRatioFieldUpdate_.reset();
    afterQuantityFieldUpdate_.reset();
    afterRateFieldUpdate_.reset();
}

// Nothing is read from the model, so attach and detach go through the same four bindings.
void ZorExtraExpenseTriggers::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnQTXMExtraExpenseItem, pfnBaseAmount,
                          afterBaseAmountFieldUpdate_.get());
    list.afterFieldUpdate(ptnQTXMExtraExpenseItem, pfnCostRatio, afterCostRatioFieldUpdate_.get());
    list.afterFieldUpdate(ptnQTXMExtraExpenseItem, pfnQuantity, afterQuantityFieldUpdate_.get());
    list.afterFieldUpdate(ptnQTXMExtraExpenseItem, pfnRate, afterRateFieldUpdate_.get());
}
