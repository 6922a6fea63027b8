#include "triggers/bill_items/ZorBQRateLockedTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"
#include "zorshare/ZorShareTriggerUtils.h"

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

ZorBQRateLockedTrigger::ZorBQRateLockedTrigger() {
    m_afterBQItemTitleUpdate = new ZorAfterBQItemTitleUpdateEvent;
    m_afterTitleBQRateLockedDelete = new ZorAfterTitleBQRateLockedDeleteEvent;
    m_afterBQRateLockedChange = new ZorAfterBQRateLockedChangeEvent;
    m_beforeBQRateLockedChange = new ZorBeforeBQRateLockedChangeEvent;
    m_afterBQRateLockedInsert = new ZorAfterBQRateLockedInsertEvent;
    m_afterBQRateLockedDelete = new ZorAfterBQRateLockedDeleteEvent;
}

ZorBQRateLockedTrigger::~ZorBQRateLockedTrigger() {
    if (m_afterBQItemTitleUpdate) {
        delete m_afterBQItemTitleUpdate;
        m_afterBQItemTitleUpdate = nullptr;
    }
    if (m_afterTitleBQRateLockedDelete) {
        delete m_afterTitleBQRateLockedDelete;
        m_afterTitleBQRateLockedDelete = nullptr;
    }
    if (m_afterBQRateLockedChange) {
        delete m_afterBQRateLockedChange;
        m_afterBQRateLockedChange = nullptr;
    }
    if (m_beforeBQRateLockedChange) {
        delete m_beforeBQRateLockedChange;
        m_beforeBQRateLockedChange = nullptr;
    }
    if (m_afterBQRateLockedInsert) {
        delete m_afterBQRateLockedInsert;
        m_afterBQRateLockedInsert = nullptr;
    }
    if (m_afterBQRateLockedDelete) {
        delete m_afterBQRateLockedDelete;
        m_afterBQRateLockedDelete = nullptr;
    }
}

void ZorBQRateLockedTrigger::attach(VelModel model) {
    ZorShareTriggerUtils::attachAfterFieldUpdate_DelayCalc(
        model, pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, m_afterBQRateLockedChange, QString());
    ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItemTitle,
                                                 pfnBQRateLocked, m_afterBQItemTitleUpdate,
                                                 QString());
    ZorShareTriggerUtils::attachAfterDeleteRecord(model, pdnBusinessDB, ptnFBFXBQItemTitle,
                                                  m_afterTitleBQRateLockedDelete, QString());
    ZorShareTriggerUtils::attachBeforeFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItem,
                                                  pfnBQRateLocked, m_beforeBQRateLockedChange,
                                                  QString());
    ZorShareTriggerUtils::attachAfterInsertRecord(model, pdnBusinessDB, ptnFBFXBQItem,
                                                  m_afterBQRateLockedInsert, QString());
    ZorShareTriggerUtils::attachAfterDeleteRecord(model, pdnBusinessDB, ptnFBFXBQItem,
                                                  m_afterBQRateLockedDelete, QString());
}

void ZorBQRateLockedTrigger::detach(VelModel model) {
    ZorShareTriggerUtils::detachAfterFieldUpdate_DelayCalc(
        model, pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, m_afterBQRateLockedChange);
    ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItemTitle,
                                                 pfnBQRateLocked, m_afterBQItemTitleUpdate);
    ZorShareTriggerUtils::detachAfterDeleteRecord(model, pdnBusinessDB, ptnFBFXBQItemTitle,
                                                  m_afterTitleBQRateLockedDelete);
    ZorShareTriggerUtils::detachBeforeFieldUpdate(model, pdnBusinessDB, ptnFBFXBQItem,
                                                  pfnBQRateLocked, m_beforeBQRateLockedChange);
    ZorShareTriggerUtils::detachAfterInsertRecord(model, pdnBusinessDB, ptnFBFXBQItem,
                                                  m_afterBQRateLockedInsert);
    ZorShareTriggerUtils::detachAfterDeleteRecord(model, pdnBusinessDB, ptnFBFXBQItem,
                                                  m_afterBQRateLockedDelete);
}
