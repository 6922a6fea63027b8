// Trade summaries of titles: titles (of other items, bill items, norm items and measure items)
// carry the trade under which their contents are summed. A new title inherits the trade summary
// of the title above it unless it brings its own or hangs directly under the top; a title's
// trade summary goes down to the titles below it, level by level (a top-level title's change
// stays where it is). In projects of estimate type 2 the host rebuilds the summary table when
// the options that steer trade summaries change.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The multi-trade cost option was switched on: the summary table is rebuilt. Switching it off
// rebuilds nothing.
class ZorAfterMultiTradeCalcCostChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A title was inserted: it takes its parent's trade summary when it has none of its own and the
// parent is not a root.
class ZorAfterInsertTitleEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A title's trade summary changed: unless the title is at the top (PID null), each title
// directly below it takes the value, which raises this handler for them in turn.
class ZorAfterTitleTradeSummaryUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The automatically found referred codes changed: when they differ from the codes in force
// (letter case ignored) they are put in force and the summary table is rebuilt.
class ZorAfterAutoTradeSummaryIsReferedCodesChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorTradeSummaryFieldUpdateTrigger : public ZorSubscribingTrigger {
  public:
    ZorTradeSummaryFieldUpdateTrigger();
    ~ZorTradeSummaryFieldUpdateTrigger() override;
    ZorTradeSummaryFieldUpdateTrigger(const ZorTradeSummaryFieldUpdateTrigger&) = delete;
    ZorTradeSummaryFieldUpdateTrigger& operator=(const ZorTradeSummaryFieldUpdateTrigger&) = delete;

  protected:
    // With estimate type 2 (read at attach; the gate is open at detach): the referred codes of
    // the extended options, the multi-trade cost option. Then, for other item titles, bill item
    // titles, norm item titles and measure item titles: insert and trade-summary after-update.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterMultiTradeCalcCostChangeEvent> afterMultiTradeCalcCostChange_;
    std::unique_ptr<ZorAfterInsertTitleEvent> afterInsertTitle_;
    std::unique_ptr<ZorAfterTitleTradeSummaryUpdateEvent> afterTitleTradeSummaryUpdate_;
    std::unique_ptr<ZorAfterAutoTradeSummaryIsReferedCodesChangeEvent>
        afterAutoTradeSummaryIsReferedCodesChange_;
};
