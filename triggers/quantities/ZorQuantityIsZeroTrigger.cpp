#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareTriggerUtils.h"

namespace {
// A quantity this close to zero is zero.
constexpr double kZeroTolerance = 1e-12;
}  // namespace

void ZorAfterQuantityUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField isZero = field.record().findField(pfnQuantityIsZero);
    if (isZero.isEmpty()) return;
    const bool zero = sameValue(field.asFloat(), 0, kZeroTolerance);
    if (isZero.asBoolean() != zero) isZero.setAsBoolean(zero);
}

ZorQuantityIsZeroTrigger::ZorQuantityIsZeroTrigger() {
    m_afterQuantityUpdate = new ZorAfterQuantityUpdateEvent;
}

ZorQuantityIsZeroTrigger::~ZorQuantityIsZeroTrigger() {
    if (m_afterQuantityUpdate) {
        delete m_afterQuantityUpdate;
        m_afterQuantityUpdate = nullptr;
    }
}

void ZorQuantityIsZeroTrigger::attach(VelModel model) {
    ZorShareTriggerUtils::attachAfterFieldUpdate_DelayCalc(
        model, pdnBusinessDB, ptnFBFXBQItem, pfnQuantity, m_afterQuantityUpdate, QString());
    ZorShareTriggerUtils::attachAfterFieldUpdate_DelayCalc(
        model, pdnBusinessDB, ptnCSXMMeasureItem, pfnQuantity, m_afterQuantityUpdate, QString());
}

void ZorQuantityIsZeroTrigger::detach(VelModel model) {
    ZorShareTriggerUtils::detachAfterFieldUpdate_DelayCalc(model, pdnBusinessDB, ptnFBFXBQItem,
                                                           pfnQuantity, m_afterQuantityUpdate);
    ZorShareTriggerUtils::detachAfterFieldUpdate_DelayCalc(model, pdnBusinessDB, ptnCSXMMeasureItem,
                                                           pfnQuantity, m_afterQuantityUpdate);
}
