// A bill item's corrected-rate mark holds only while its rate detail still yields the rate kept
// as its original rate.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The rate detail changed on a corrected item: the gross rate is worked out from the new rate
// detail at the project's rate precision and compared, in single precision, with the original
// rate; a difference above 1e-8 clears the mark. An item that is not corrected is not evaluated.
class ZorAfterRateDetailChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorRateCorrectedTrigger : public ZorSubscribingTrigger {
  public:
    ZorRateCorrectedTrigger();
    ~ZorRateCorrectedTrigger() override;
    ZorRateCorrectedTrigger(const ZorRateCorrectedTrigger&) = delete;
    ZorRateCorrectedTrigger& operator=(const ZorRateCorrectedTrigger&) = delete;

  protected:
    // One plain after-update binding on the bill item's rate detail. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterRateDetailChangeEvent> afterRateDetailChange_;
};
