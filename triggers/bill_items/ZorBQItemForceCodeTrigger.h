// A bill item whose code is edited by hand is no longer a forced code.
#pragma once

#include "vel/VelEvents.h"
#include "zorshare/ZorBaseTrigger.h"

// The code changed: the item's forced-code mark is set to false, whatever it held; nothing when
// the item's table has no such mark.
class ZorAfterCodeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorBQItemForceCodeTrigger : public ZorBaseTrigger {
  public:
    ZorBQItemForceCodeTrigger();
    ~ZorBQItemForceCodeTrigger() override;
    ZorBQItemForceCodeTrigger(const ZorBQItemForceCodeTrigger&) = delete;
    ZorBQItemForceCodeTrigger& operator=(const ZorBQItemForceCodeTrigger&) = delete;

    // One plain after-update binding on the bill item's code.
    void attach(VelModel model) override;
    void detach(VelModel model) override;

  private:
    ZorAfterCodeChangeEvent* m_afterCodeChange;
};
