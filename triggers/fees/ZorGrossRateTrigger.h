// Gross-rate templates of items: bill items, norm items and measure items carry the identifier
// of a gross-rate template and a mirror of it (_GrossRateTempletID, not in every table). The
// mirror follows the template; a new item, or one whose trade summary changes, is matched to a
// template by the host where the host says so, and loses its template where the host says it
// must carry none; a norm item's new trade summary goes down to the norm items below it. Which
// template fits is the host's (ZorGrossRateUtils); this trigger decides when it is asked.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// An item's trade summary changed: it is matched anew where the host asks for a match (an
// existing template does not prevent it), cleared where it must carry none, and a norm item
// passes the new trade summary to the norm items below it, which repeat the rule.
class ZorAfterTraSumIDChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// An item's template changed (a delayed binding): the mirror takes it where it differs. A
// template cleared to null leaves the mirror as it was; that test comes before the command-mode
// guard.
class ZorAfterGrossRateTempletIDChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// An item was inserted: without a template it is matched where the host asks; it is cleared
// where it must carry none; then, unless it is still without template inside an open update
// (left for later), its template is validated and mirrored (null as null).
class ZorAfterInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

class ZorGrossRateTrigger : public ZorSubscribingTrigger {
  public:
    ZorGrossRateTrigger();
    ~ZorGrossRateTrigger() override;
    ZorGrossRateTrigger(const ZorGrossRateTrigger&) = delete;
    ZorGrossRateTrigger& operator=(const ZorGrossRateTrigger&) = delete;

  protected:
    // Trade summary (plain, described "ZorAfterTraSumIDChangeEvent") of the four item tables;
    // template (delayed) of the four and of the two title tables that have the mirror field;
    // insert of the four and of the norm item titles when they have the mirror field. The two
    // title gates are read from the schema at attach and are open at detach.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterTraSumIDChangeEvent> afterTraSumIDChange_;
    std::unique_ptr<ZorAfterGrossRateTempletIDChangeEvent> afterGrossRateTempletIDChange_;
    std::unique_ptr<ZorAfterInsertEvent> afterInsert_;
};
