// The sub-letting mark of norm items (IsSubLettingItem) belongs to a whole branch of a norm
// item tree (through PID, in either norm item table): a norm item placed below another takes its
// parent's mark, and a change of the mark passes to the norm items directly below, each of
// which passes it on in turn. The mark is written only into a plain data field (kind 2); a mark
// of any other kind is the host's.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A norm item inserted below another takes its parent's mark; one at the top keeps its own.
class ZorAfterSubLettingNormItemInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// The mark changed: each norm item directly below takes it. The children are found through
// the table's index file on PID, or, in a table without that index file, through the parent link.
class ZorAfterNormItemIsSubLettingFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The norm item moved below another: it takes its new parent's mark. Moved to the top (a null
// PID), it keeps its own.
class ZorAfterSubLettingNormItemPIDFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorNormItemSubLettingTrigger : public ZorSubscribingTrigger {
  public:
    ZorNormItemSubLettingTrigger();
    ~ZorNormItemSubLettingTrigger() override;
    ZorNormItemSubLettingTrigger(const ZorNormItemSubLettingTrigger&) = delete;
    ZorNormItemSubLettingTrigger& operator=(const ZorNormItemSubLettingTrigger&) = delete;

  protected:
    // Inserts of both norm item tables, then the mark of both, then PID of both. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterSubLettingNormItemInsertEvent> afterInsert_;
    std::unique_ptr<ZorAfterNormItemIsSubLettingFieldUpdateEvent> afterMarkUpdate_;
    std::unique_ptr<ZorAfterSubLettingNormItemPIDFieldUpdateEvent> afterPIDUpdate_;
};
