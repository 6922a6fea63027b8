// The zero-quantity flag of bill items and measure items follows their quantity.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The quantity changed: the item's QuantityIsZero becomes true when the quantity is within 1e-12
// of zero, false otherwise; written only when it differs, so its own write never comes back
// here. A table without the flag is left alone.
class ZorAfterQuantityUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorQuantityIsZeroTrigger : public ZorSubscribingTrigger {
  public:
    ZorQuantityIsZeroTrigger();
    ~ZorQuantityIsZeroTrigger() override;
    ZorQuantityIsZeroTrigger(const ZorQuantityIsZeroTrigger&) = delete;
    ZorQuantityIsZeroTrigger& operator=(const ZorQuantityIsZeroTrigger&) = delete;

  protected:
    // Delayed and without description: the quantity of bill items, then of measure items. No
    // gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterQuantityUpdateEvent> afterQuantityUpdate_;
};
