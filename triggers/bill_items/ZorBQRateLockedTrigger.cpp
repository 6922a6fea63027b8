#include "triggers/bill_items/ZorBQRateLockedTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"

void ZorAfterBQItemTitleUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    if (field.isNull()) return;
    ZorShareBQItemUtils::afterTitleBQRateLockedChange(field, flag);
}

void ZorAfterTitleBQRateLockedDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    if (record.findField(pfnBQRateLocked).isEmpty()) return;
    const VelRecord parent = record.findField(pfnPID).masterRecord();
    if (parent.isEmpty()) return;
    // Equal locks under a parent that holds one: the parent's state cannot have changed.
    if (record.asBoolean(pfnBQRateLocked) == parent.asBoolean(pfnBQRateLocked) &&
        !parent.dataIsNull(pfnBQRateLocked)) {
        return;
    }
    const VelRecordList children =
        parent.detailRecords(parent.table().fullName(), QStringLiteral("~") + pfnPID, false);
    if (children.count() > 0) ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(children, parent);
}

void ZorAfterBQRateLockedChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    ZorShareBQItemUtils::afterBQRateLockedChange(field, flag, pfnBQItemID);
}

void ZorBeforeBQRateLockedChangeEvent::doBeforeUpdateField(const VelField& field,
                                                           const QVariant& newValue, bool flag,
                                                           bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    VelRecord item = field.record();
    item.setAsFloat(pfnLockedBQRate, item.asFloat(pfnRate));
}

void ZorAfterBQRateLockedInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    ZorShareBQItemUtils::afterBQRateLockedChange(record.findField(pfnBQRateLocked), true,
                                                 pfnBQItemID);
}

void ZorAfterBQRateLockedDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    ZorShareBQItemUtils::afterBQRateLockedChange(record.findField(pfnBQRateLocked), true,
                                                 pfnBQItemID);
}

ZorBQRateLockedTrigger::ZorBQRateLockedTrigger()
    : m_afterBQItemTitleUpdate(std::make_unique<ZorAfterBQItemTitleUpdateEvent>()),
      m_afterTitleBQRateLockedDelete(std::make_unique<ZorAfterTitleBQRateLockedDeleteEvent>()),
      m_afterBQRateLockedChange(std::make_unique<ZorAfterBQRateLockedChangeEvent>()),
      m_beforeBQRateLockedChange(std::make_unique<ZorBeforeBQRateLockedChangeEvent>()),
      m_afterBQRateLockedInsert(std::make_unique<ZorAfterBQRateLockedInsertEvent>()),
      m_afterBQRateLockedDelete(std::make_unique<ZorAfterBQRateLockedDeleteEvent>()) {}

// Handlers go in the order they were made.
ZorBQRateLockedTrigger::~ZorBQRateLockedTrigger() {
    m_afterBQItemTitleUpdate.reset();
    m_afterTitleBQRateLockedDelete.reset();
    m_afterBQRateLockedChange.reset();
    m_beforeBQRateLockedChange.reset();
    m_afterBQRateLockedInsert.reset();
    m_afterBQRateLockedDelete.reset();
}

void ZorBQRateLockedTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdateDelayCalc(ptnFBFXBQItem, pfnBQRateLocked, m_afterBQRateLockedChange.get());
    list.afterFieldUpdate(ptnFBFXBQItemTitle, pfnBQRateLocked, m_afterBQItemTitleUpdate.get());
    list.afterDeleteRecord(ptnFBFXBQItemTitle, m_afterTitleBQRateLockedDelete.get());
    list.beforeFieldUpdate(ptnFBFXBQItem, pfnBQRateLocked, m_beforeBQRateLockedChange.get());
    list.afterInsertRecord(ptnFBFXBQItem, m_afterBQRateLockedInsert.get());
    list.afterDeleteRecord(ptnFBFXBQItem, m_afterBQRateLockedDelete.get());
}
