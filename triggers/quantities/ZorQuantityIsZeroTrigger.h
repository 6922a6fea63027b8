// The zero-quantity flag of bill items and measure items follows their quantity.
#pragma once

#include "vel/VelEvents.h"
#include "zorshare/ZorBaseTrigger.h"

// The quantity changed: the item's QuantityIsZero becomes true when the quantity is within 1e-12
// of zero, false otherwise; written only when it differs, so its own write never comes back
// here. A table without the flag is left alone.
class ZorAfterQuantityUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorQuantityIsZeroTrigger : public ZorBaseTrigger {
  public:
    ZorQuantityIsZeroTrigger();
    ~ZorQuantityIsZeroTrigger() override;
    ZorQuantityIsZeroTrigger(const ZorQuantityIsZeroTrigger&) = delete;
    ZorQuantityIsZeroTrigger& operator=(const ZorQuantityIsZeroTrigger&) = delete;

    // Binds, delayed and without description, the quantity of bill items, then of measure items.
    void attach(VelModel model) override;
    // Removes the same two bindings in the same order.
    void detach(VelModel model) override;

  private:
    ZorAfterQuantityUpdateEvent* m_afterQuantityUpdate;
};
