// The library kind of norm items. A norm item keeps a hash code of its content
// (NormItemHashCode) and one of the library entry it came from (HashCodeInNormDB); its kind
// (NormItemType) moves between the kinds that stand for an item as in the library (0 and 3) and
// their counterparts for an item changed from the library (2 and 5). Other kinds are never
// written.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// Either hash code changed: codes equal without regard to letter case turn kind 2 into 0 and 5
// into 3; codes that differ, with a library code that is not null, turn 0 into 2 and 3 into 5.
class ZorAfterNormItemHashCodeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorNormItemTypeTrigger : public ZorSubscribingTrigger {
  public:
    ZorNormItemTypeTrigger();
    ~ZorNormItemTypeTrigger() override;
    ZorNormItemTypeTrigger(const ZorNormItemTypeTrigger&) = delete;
    ZorNormItemTypeTrigger& operator=(const ZorNormItemTypeTrigger&) = delete;

  protected:
    // Delayed after-update of the library hash, then the content hash, of sub-item norm items,
    // then of measure norm items. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterNormItemHashCodeChangeEvent> afterHashCodeChange_;
};
