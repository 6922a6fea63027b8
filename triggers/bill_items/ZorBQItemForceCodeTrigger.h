// A bill item whose code is edited by hand is no longer a forced code.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The code changed: the item's forced-code mark is set to false, whatever it held; nothing when
// the item's table has no such mark.
class ZorAfterCodeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorBQItemForceCodeTrigger : public ZorSubscribingTrigger {
  public:
    ZorBQItemForceCodeTrigger();
    ~ZorBQItemForceCodeTrigger() override;
    ZorBQItemForceCodeTrigger(const ZorBQItemForceCodeTrigger&) = delete;
    ZorBQItemForceCodeTrigger& operator=(const ZorBQItemForceCodeTrigger&) = delete;

  protected:
    // One plain after-update binding on the bill item's code. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterCodeChangeEvent> afterCodeChange_;
};
