// A resource that is no longer referenced leaves the evaluation detail tables, and a material
// for evaluation made automatically goes with its last detail row.
//
// Three detail tables name resources in ResID: the general evaluation details (whose master is
// a material for evaluation, through MaterialForEvaluationID), the regional ones (removed
// together, masters untouched) and the owner's evaluation details (master through
// PartyAEvalMaterialID). A master goes when it was made automatically (AutoDelState true) and
// has no detail row left; for general materials only while the project's option
// IsNeedAascadeDeleteMFE allows it (true when absent).
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// IsRefered turned false: the resource's rows go from each detail table the project has, in the
// order general, regional, owner's. Turning it true changes nothing.
class ZorAfterIsReferedFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorMFEResourceIsReferedTrigger : public ZorSubscribingTrigger {
  public:
    ZorMFEResourceIsReferedTrigger();
    ~ZorMFEResourceIsReferedTrigger() override;
    ZorMFEResourceIsReferedTrigger(const ZorMFEResourceIsReferedTrigger&) = delete;
    ZorMFEResourceIsReferedTrigger& operator=(const ZorMFEResourceIsReferedTrigger&) = delete;

  protected:
    // The resource's IsRefered; no gate.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterIsReferedFieldUpdateEvent> afterIsReferedFieldUpdate_;
};
