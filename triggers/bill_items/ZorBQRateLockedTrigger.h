// Locked bill rates: a bill item's locked rate and the lock state of the titles above it.
//
// A bill item keeps, in its locked rate, the rate in force when its lock last changed. Titles
// summarise the locks of what lies below them; the common-core library's lock routines do the
// propagation, and this trigger calls them when an item's lock changes, when items come and go,
// when an item or a title is given another title through its PID, and when a title's lock
// changes or a title is deleted.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A title's lock changed: a set lock (not null) goes down through the library; a lock cleared to
// null asks nothing of it.
class ZorAfterBQItemTitleUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A title was deleted: its parent is recomputed from the child titles and items left, unless the
// parent's state cannot have changed or nothing is left below it.
class ZorAfterTitleBQRateLockedDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// A bill item's lock changed: the library follows it up with the platform's flag.
class ZorAfterBQRateLockedChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// Before a bill item's lock changes, its current rate becomes its locked rate; never refuses.
class ZorBeforeBQRateLockedChangeEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// A bill item was inserted: its lock is followed up as if it had just been set.
class ZorAfterBQRateLockedInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A bill item was deleted: its title is recomputed without it.
class ZorAfterBQRateLockedDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// Before a bill item's or a title's PID changes: the title it leaves is noted.
class ZorBeforeBQRateLockedParentChangeEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// After a bill item's or a title's PID changed: the title it came to and the one it left are
// followed up with the platform's flag, as after an insert and a delete.
class ZorAfterBQRateLockedParentChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A title was inserted: the title it came to is followed up, as after an item's insert (a new
// title without a lock state shows itself mixed, as a null child title does).
class ZorAfterBQItemTitleInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

class ZorBQRateLockedTrigger : public ZorSubscribingTrigger {
  public:
    ZorBQRateLockedTrigger();
    ~ZorBQRateLockedTrigger() override;
    ZorBQRateLockedTrigger(const ZorBQRateLockedTrigger&) = delete;
    ZorBQRateLockedTrigger& operator=(const ZorBQRateLockedTrigger&) = delete;

  protected:
    // In order: item lock (delayed after-update), title lock, title delete, item lock
    // (before-update), item insert, item delete; then the PID of items and of titles, each
    // before-update and after-update; then title insert. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterBQItemTitleUpdateEvent> afterBQItemTitleUpdate_;
    std::unique_ptr<ZorAfterTitleBQRateLockedDeleteEvent> afterTitleBQRateLockedDelete_;
    std::unique_ptr<ZorAfterBQRateLockedChangeEvent> afterBQRateLockedChange_;
    std::unique_ptr<ZorBeforeBQRateLockedChangeEvent> beforeBQRateLockedChange_;
    std::unique_ptr<ZorAfterBQRateLockedInsertEvent> afterBQRateLockedInsert_;
    std::unique_ptr<ZorAfterBQRateLockedDeleteEvent> afterBQRateLockedDelete_;
    std::unique_ptr<ZorBeforeBQRateLockedParentChangeEvent> beforeParentChange_;
    std::unique_ptr<ZorAfterBQRateLockedParentChangeEvent> afterParentChange_;
    std::unique_ptr<ZorAfterBQItemTitleInsertEvent> afterTitleInsert_;
};
