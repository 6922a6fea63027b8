// Owner-supplied materials: a resource whose supply type becomes 2 gets its row in OSMRes
// (naming it in ResID) when it has none. A change away from 2 removes nothing here; a resource
// being written by another resource rule (the sync mark) is left alone.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

class ZorAfterSupplyTypeUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorOSMResourceTriggers : public ZorSubscribingTrigger {
  public:
    ZorOSMResourceTriggers();
    ~ZorOSMResourceTriggers() override;
    ZorOSMResourceTriggers(const ZorOSMResourceTriggers&) = delete;
    ZorOSMResourceTriggers& operator=(const ZorOSMResourceTriggers&) = delete;

  protected:
    // The resource's supply type. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterSupplyTypeUpdateEvent> afterSupplyTypeUpdate_;
};
