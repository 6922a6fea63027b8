// The working summary content of the extended option record (SummaryContent) follows its automatic
// content (AutoSummaryContent), in projects of estimate type 2 only.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The automatic content changed: a working content that differs from it, letter case ignored,
// is overwritten with it; one that agrees is not written. A record without the working field
// is left alone.
class ZorAfterAutoSummaryContentChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorAutoSummaryContentTrigger : public ZorSubscribingTrigger {
  public:
    ZorAutoSummaryContentTrigger();
    ~ZorAutoSummaryContentTrigger() override;
    ZorAutoSummaryContentTrigger(const ZorAutoSummaryContentTrigger&) = delete;
    ZorAutoSummaryContentTrigger& operator=(const ZorAutoSummaryContentTrigger&) = delete;

  protected:
    // The automatic content, when the estimate type is 2.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterAutoSummaryContentChangeEvent> afterAutoSummaryContentChange_;
};
