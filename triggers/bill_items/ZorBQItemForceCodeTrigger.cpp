/*
 * Sets pfnIsForceCode to false on a ptnFBFXBQItem record when its code changes outside command
 * mode. The trigger owns the one handler, and subscribe lends it to the list without a gate.
 */
#include "triggers/bill_items/ZorBQItemForceCodeTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"

void ZorAfterCodeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord item = field.record();
    // Records without the flag are left alone. Writing the flag does not call this handler again,
    // because it is bound to pfnCode only.
    if (item.findField(pfnIsForceCode).isEmpty()) return;
    item.setAsBoolean(pfnIsForceCode, false);
}

ZorBQItemForceCodeTrigger::ZorBQItemForceCodeTrigger()
    : afterCodeChange_(std::make_unique<ZorAfterCodeChangeEvent>()) {}

ZorBQItemForceCodeTrigger::~ZorBQItemForceCodeTrigger() {
    afterCodeChange_.reset();
}

void ZorBQItemForceCodeTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnFBFXBQItem, pfnCode, afterCodeChange_.get());
}
