// A resource that is no longer referenced loses its provisional links and its relations to
// materials for evaluation.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// IsRefered turned false: the common-core library removes the resource's provisional links,
// then its material-for-evaluation relations. Turning it true changes nothing.
class ZorProResAfterIsReferedFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorResourceIsReferedTrigger : public ZorSubscribingTrigger {
  public:
    ZorResourceIsReferedTrigger();
    ~ZorResourceIsReferedTrigger() override;
    ZorResourceIsReferedTrigger(const ZorResourceIsReferedTrigger&) = delete;
    ZorResourceIsReferedTrigger& operator=(const ZorResourceIsReferedTrigger&) = delete;

  protected:
    // The resource's IsRefered, only with the provisional feature or where a bid structure and
    // provisional resources are both there.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorProResAfterIsReferedFieldUpdateEvent> proResAfterIsReferedFieldUpdate_;
};
