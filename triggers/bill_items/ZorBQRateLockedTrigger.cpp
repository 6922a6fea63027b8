/*
 * Keeps bill items' lock marks, their locked rates and the lock states of the titles above them in
 * step as items and titles are edited, inserted, deleted or moved. Each handler first gives way to
 * command mode, then passes the field or record to the shared lock routines; only the locked rate
 * is written here directly. A move takes two steps: the before-update handler notes the title
 * being left, and the after-update handler uses that note once the link has changed.
 */
#include "triggers/bill_items/ZorBQRateLockedTrigger.h"

#include "framework/ZorCommandMode.h"
#include "triggers/bill_items/ZorTitleLocks.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"

void ZorAfterBQItemTitleUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    // Null is a title's mixed state, so there is no single value to hand down. False is not null:
    // clearing a lock to false still goes through.
    if (field.isNull()) return;
    ZorShareBQItemUtils::afterTitleBQRateLockedChange(field, flag);
}

void ZorAfterTitleBQRateLockedDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    // A locked title deleted from a locked parent changes nothing; if the parent's lock is null,
    // the remaining child titles and items are gathered to work it out again.
    zorParentLockAfterTitleDelete(record);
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
    // The new lock value is not looked at, so locking and unlocking both take the rate. Locked at
    // 12.5, the item keeps 12.5; unlocked later at 15, it keeps 15.
    VelRecord item = field.record();
    item.setAsFloat(pfnLockedBQRate, item.asFloat(pfnRate));
}

void ZorAfterBQRateLockedInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    // An insert brings no flag of its own, so true is passed.
    ZorShareBQItemUtils::afterBQRateLockedChange(record.findField(pfnBQRateLocked), true,
                                                 pfnBQItemID);
}

void ZorAfterBQRateLockedDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    ZorShareBQItemUtils::afterBQRateLockedChange(record.findField(pfnBQRateLocked), true,
                                                 pfnBQItemID);
}

void ZorBeforeBQRateLockedParentChangeEvent::doBeforeUpdateField(const VelField& field,
                                                                 const QVariant& newValue,
                                                                 bool flag, bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    // This must run before the write, while the link still leads to the old title.
    zorTitleLinkBeforeChange(field);
}

void ZorAfterBQRateLockedParentChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    // Taking the note also removes it, so each note serves one move.
    zorTitleLinkAfterChange(field, flag);
}

void ZorAfterBQItemTitleInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    if (record.findField(pfnBQRateLocked).isEmpty()) return;
    // The empty record stands for the title left, as a new title comes from none.
    ZorShareBQItemUtils::afterParentChange(record, VelRecord(), true);
}

ZorBQRateLockedTrigger::ZorBQRateLockedTrigger()
    : afterBQItemTitleUpdate_(std::make_unique<ZorAfterBQItemTitleUpdateEvent>()),
      afterTitleBQRateLockedDelete_(std::make_unique<ZorAfterTitleBQRateLockedDeleteEvent>()),
      afterBQRateLockedChange_(std::make_unique<ZorAfterBQRateLockedChangeEvent>()),
      beforeBQRateLockedChange_(std::make_unique<ZorBeforeBQRateLockedChangeEvent>()),
      afterBQRateLockedInsert_(std::make_unique<ZorAfterBQRateLockedInsertEvent>()),
      afterBQRateLockedDelete_(std::make_unique<ZorAfterBQRateLockedDeleteEvent>()),
      beforeParentChange_(std::make_unique<ZorBeforeBQRateLockedParentChangeEvent>()),
      afterParentChange_(std::make_unique<ZorAfterBQRateLockedParentChangeEvent>()),
      afterTitleInsert_(std::make_unique<ZorAfterBQItemTitleInsertEvent>()) {}

// Handlers go in the order they were made.
ZorBQRateLockedTrigger::~ZorBQRateLockedTrigger() {
    // Without these resets the members would be destroyed in reverse order of declaration.
    afterBQItemTitleUpdate_.reset();
    afterTitleBQRateLockedDelete_.reset();
    afterBQRateLockedChange_.reset();
    beforeBQRateLockedChange_.reset();
    afterBQRateLockedInsert_.reset();
    afterBQRateLockedDelete_.reset();
    beforeParentChange_.reset();
    afterParentChange_.reset();
    afterTitleInsert_.reset();
}

void ZorBQRateLockedTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    // The list gets plain pointers; the trigger keeps ownership, so the handlers must outlive
    // their bindings.
    list.afterFieldUpdateDelayCalc(ptnFBFXBQItem, pfnBQRateLocked, afterBQRateLockedChange_.get());
    list.afterFieldUpdate(ptnFBFXBQItemTitle, pfnBQRateLocked, afterBQItemTitleUpdate_.get());
    list.afterDeleteRecord(ptnFBFXBQItemTitle, afterTitleBQRateLockedDelete_.get());
    list.beforeFieldUpdate(ptnFBFXBQItem, pfnBQRateLocked, beforeBQRateLockedChange_.get());
    list.afterInsertRecord(ptnFBFXBQItem, afterBQRateLockedInsert_.get());
    list.afterDeleteRecord(ptnFBFXBQItem, afterBQRateLockedDelete_.get());
    // A link write goes as an insert under the title reached and a delete from the title left.
    for (const QString& table : {ptnFBFXBQItem, ptnFBFXBQItemTitle}) {
        // One pair of handlers serves both tables, giving four bindings.
        list.beforeFieldUpdate(table, pfnPID, beforeParentChange_.get());
        list.afterFieldUpdate(table, pfnPID, afterParentChange_.get());
    }
    list.afterInsertRecord(ptnFBFXBQItemTitle, afterTitleInsert_.get());
}
