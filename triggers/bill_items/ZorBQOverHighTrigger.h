// The over-height filter type of bill items: bound so that the host sees the field watched; the
// handler changes nothing.
#pragma once

#include "vel/VelEvents.h"
#include "zorshare/ZorBaseTrigger.h"

// Returns at once: a bill item's over-height filter type has no consequence of its own here.
class ZorAfterOverHighFilterTypeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorBQOverHighTrigger : public ZorBaseTrigger {
  public:
    ZorBQOverHighTrigger();
    ~ZorBQOverHighTrigger() override;
    ZorBQOverHighTrigger(const ZorBQOverHighTrigger&) = delete;
    ZorBQOverHighTrigger& operator=(const ZorBQOverHighTrigger&) = delete;

    // One plain after-update binding on the bill item's over-height filter type.
    void attach(VelModel model) override;
    void detach(VelModel model) override;

  private:
    ZorAfterOverHighFilterTypeChangeEvent* m_afterOverHighFilterTypeChange;
};
