// The provisional side of the links between resources and provisional resources.
//
// A provisional resource's rate becomes the market rate of the resources linked to it; its
// description, unit and specification go over to them only where one-to-many copying is
// permitted. "DisableProvRate" stops everything flowing this way. A resource being written
// carries the sync mark, so that the resource side does not copy the value back.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A description, unit, specification or rate changed. Over a one-to-one link only the rate
// travels. Otherwise, with one-to-many copying permitted, each linked resource takes the value
// (the rate as its market rate); without it, only the rate goes to each linked resource.
// Taking a rate: the supply rate becomes null, the market rate the provisional rate, and the
// pre-tax market rate (where there is one) loses its data.
class ZorProvisionalAfterAttributeFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The lock changed: nothing follows here; the resource side reads the lock when it copies.
class ZorAfterLockedFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorProvisionalTrigger : public ZorSubscribingTrigger {
  public:
    ZorProvisionalTrigger();
    ~ZorProvisionalTrigger() override;
    ZorProvisionalTrigger(const ZorProvisionalTrigger&) = delete;
    ZorProvisionalTrigger& operator=(const ZorProvisionalTrigger&) = delete;

  protected:
    // Only with the provisional feature: description, unit, specification, rate, then the lock.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorProvisionalAfterAttributeFieldUpdateEvent>
        provisionalAfterAttributeFieldUpdate_;
    std::unique_ptr<ZorAfterLockedFieldUpdateEvent> afterLockedFieldUpdate_;
};
