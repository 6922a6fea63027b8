/*
 * Binds one after-update handler, owned by the trigger, to the over-height filter type of bill
 * items; the handler only discards its arguments, so a change of that field writes nothing from
 * here.
 */
#include "triggers/bill_items/ZorBQOverHighTrigger.h"

#include "zorshare/ZorNames.h"

void ZorAfterOverHighFilterTypeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)field, (void)flag;
}

ZorBQOverHighTrigger::ZorBQOverHighTrigger()
    : afterOverHighFilterTypeChange_(std::make_unique<ZorAfterOverHighFilterTypeChangeEvent>()) {}

ZorBQOverHighTrigger::~ZorBQOverHighTrigger() {
    afterOverHighFilterTypeChange_.reset();
}

void ZorBQOverHighTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnFBFXBQItem, pfnOverHighFilterType,
                          afterOverHighFilterTypeChange_.get());
}
