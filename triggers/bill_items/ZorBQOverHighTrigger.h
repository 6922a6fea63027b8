// The over-height filter type of bill items: bound so that the host sees the field watched; the
// handler changes nothing.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// Returns at once: a bill item's over-height filter type has no consequence of its own here.
class ZorAfterOverHighFilterTypeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorBQOverHighTrigger : public ZorSubscribingTrigger {
  public:
    ZorBQOverHighTrigger();
    ~ZorBQOverHighTrigger() override;
    ZorBQOverHighTrigger(const ZorBQOverHighTrigger&) = delete;
    ZorBQOverHighTrigger& operator=(const ZorBQOverHighTrigger&) = delete;

  protected:
    // One plain after-update binding on the bill item's over-height filter type. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterOverHighFilterTypeChangeEvent> afterOverHighFilterTypeChange_;
};
