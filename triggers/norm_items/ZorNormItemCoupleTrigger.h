// Couplings of norm items: a master norm item and the norm items attached to it, kept as records
// of a coupling table (BQNormItemCouple for sub-item norm items, MeasureNormItemCouple for
// measure norm items). A norm item whose library identity changes is no longer the item that
// was coupled, so every coupling it takes part in goes.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The library identity (DBItemID or DBID) changed: the couplings in which the norm item is the
// master are removed, then those in which it is attached, each set in one batch; a coupling of
// the item with itself is removed once. Old and new values are not compared.
class ZorAfterNormItemIdentityChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorNormItemCoupleTrigger : public ZorSubscribingTrigger {
  public:
    ZorNormItemCoupleTrigger();
    ~ZorNormItemCoupleTrigger() override;
    ZorNormItemCoupleTrigger(const ZorNormItemCoupleTrigger&) = delete;
    ZorNormItemCoupleTrigger& operator=(const ZorNormItemCoupleTrigger&) = delete;

  protected:
    // DBItemID and DBID of sub-item norm items, then of measure norm items. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterNormItemIdentityChangeEvent> afterIdentityChange_;
};
