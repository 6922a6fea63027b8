#include "triggers/bill_items/ZorBQOverHighTrigger.h"

#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareTriggerUtils.h"

void ZorAfterOverHighFilterTypeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)field, (void)flag;
}

ZorBQOverHighTrigger::ZorBQOverHighTrigger() {
    m_afterOverHighFilterTypeChange = new ZorAfterOverHighFilterTypeChangeEvent;
}

ZorBQOverHighTrigger::~ZorBQOverHighTrigger() {
    if (m_afterOverHighFilterTypeChange) {
        delete m_afterOverHighFilterTypeChange;
        m_afterOverHighFilterTypeChange = nullptr;
    }
}

void ZorBQOverHighTrigger::attach(VelModel model) {
    ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItem,
                                                 pfnOverHighFilterType,
                                                 m_afterOverHighFilterTypeChange, QString());
}

void ZorBQOverHighTrigger::detach(VelModel model) {
    ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItem,
                                                 pfnOverHighFilterType,
                                                 m_afterOverHighFilterTypeChange);
}
