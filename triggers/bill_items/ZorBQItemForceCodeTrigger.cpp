#include "triggers/bill_items/ZorBQItemForceCodeTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareTriggerUtils.h"

void ZorAfterCodeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord item = field.record();
    if (item.findField(pfnIsForceCode).isEmpty()) return;
    item.setAsBoolean(pfnIsForceCode, false);
}

ZorBQItemForceCodeTrigger::ZorBQItemForceCodeTrigger() {
    m_afterCodeChange = new ZorAfterCodeChangeEvent;
}

ZorBQItemForceCodeTrigger::~ZorBQItemForceCodeTrigger() {
    if (m_afterCodeChange) {
        delete m_afterCodeChange;
        m_afterCodeChange = nullptr;
    }
}

void ZorBQItemForceCodeTrigger::attach(VelModel model) {
    ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItem, pfnCode,
                                                 m_afterCodeChange, QString());
}

void ZorBQItemForceCodeTrigger::detach(VelModel model) {
    ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItem, pfnCode,
                                                 m_afterCodeChange);
}
