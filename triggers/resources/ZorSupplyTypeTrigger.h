// A resource's supply type and what hangs on it (projects without a bid structure only).
//
// - The owner-supply kind (OSMKindID) is cleared when the supply type, read as text, is neither
//   the complete nor the partial owner-supply kind.
// - The materials for evaluation that stand for the resource take its supply type.
// - The owner-supplied tables are swept: rows naming a missing resource, or one whose supply
//   type is not 2, are removed together.
// - Supply type 3 on a resource that is not wholly owner-supplied (IsTotalOSMSupply false) gives
//   it one partial row per use in FBFX:PartialOSM and CSXM:PartialOSM (resource, norm item,
//   detail row, quantity): a use that already has its row keeps it, with the quantity brought
//   up to date, and new rows are appended in one call inside one model update. A failure
//   cancels that update, so no row of the list is added, and reaches the caller.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

class ZorAfterSupplyTypeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorSupplyTypeTrigger : public ZorSubscribingTrigger {
  public:
    ZorSupplyTypeTrigger();
    ~ZorSupplyTypeTrigger() override;
    ZorSupplyTypeTrigger(const ZorSupplyTypeTrigger&) = delete;
    ZorSupplyTypeTrigger& operator=(const ZorSupplyTypeTrigger&) = delete;

  protected:
    // The resource's supply type. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterSupplyTypeChangeEvent> afterSupplyTypeChange_;
};
