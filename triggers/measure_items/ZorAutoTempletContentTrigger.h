// The working template content of each trade summary (TempletContent) follows its automatic
// content (AutoTempletContent), in projects of estimate type 2 only.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The automatic content changed: a working content that differs from it, letter case ignored,
// is overwritten with it; one that agrees is not written. A record without the working field
// is left alone. An invalid automatic field leaves it alone.
class ZorAfterAutoTempletContentChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorAutoTempletContentTrigger : public ZorSubscribingTrigger {
  public:
    ZorAutoTempletContentTrigger();
    ~ZorAutoTempletContentTrigger() override;
    ZorAutoTempletContentTrigger(const ZorAutoTempletContentTrigger&) = delete;
    ZorAutoTempletContentTrigger& operator=(const ZorAutoTempletContentTrigger&) = delete;

  protected:
    // The automatic content, when the estimate type is 2.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterAutoTempletContentChangeEvent> afterAutoTempletContentChange_;
};
