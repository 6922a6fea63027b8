// The resource side of the links between resources and provisional resources.
//
// Marking a resource provisional links it to the provisional resource that matches it; clearing
// the mark, or unlocking its market rate, unlinks it; a new description, specification, unit or
// cost type goes over to its provisional resource where the options allow. Every handler leaves
// alone a record that carries the sync mark, and marks the record it writes into, so that no copy
// comes back across the link.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The market rate was locked or unlocked: unlocking it removes every provisional link of the
// resource; locking changes nothing.
class ZorAfterMarketRateLockedFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The resource was marked provisional or unmarked: marked and unlinked, it is linked to its
// match (none is created); unmarked and linked, it is unlinked. A project with a bid structure,
// or of estimate style 4 outside region type 2, is left alone. A failing link routine fails the
// edit.
class ZorAfterIsProvisionalUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The description, specification, unit or cost type changed: copied, as text, to the resource's
// provisional resource unless that one is locked. One-to-many copying, when permitted, reaches
// only provisional resources that were made automatically; otherwise a one-to-one link copies
// when one-to-one copying is permitted. A field the provisional resource lacks is not copied.
class ZorAfterAttributeFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorResourceForProvisionalTrigger : public ZorSubscribingTrigger {
  public:
    ZorResourceForProvisionalTrigger();
    ~ZorResourceForProvisionalTrigger() override;
    ZorResourceForProvisionalTrigger(const ZorResourceForProvisionalTrigger&) = delete;
    ZorResourceForProvisionalTrigger& operator=(const ZorResourceForProvisionalTrigger&) = delete;

  protected:
    // With the provisional feature: market-rate lock, provisional mark, then description,
    // specification, unit and cost type, each with its attribute description. Without it, only
    // the provisional mark, and only for estimate types 2 and 3.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterMarketRateLockedFieldUpdateEvent> afterMarketRateLockedFieldUpdate_;
    std::unique_ptr<ZorAfterIsProvisionalUpdateEvent> afterIsProvisionalUpdate_;
    std::unique_ptr<ZorAfterAttributeFieldUpdateEvent> afterAttributeFieldUpdate_;
};
