// A resource's description reaches the norm items that stand for the resource (their ResID
// names it) in the bill and the measure norm-item tables, found through each table's index on
// ResID; a table without that index, or without a description, is left alone.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

class ZorAfterDescriptionFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorResourceDescriptionTrigger : public ZorSubscribingTrigger {
  public:
    ZorResourceDescriptionTrigger();
    ~ZorResourceDescriptionTrigger() override;
    ZorResourceDescriptionTrigger(const ZorResourceDescriptionTrigger&) = delete;
    ZorResourceDescriptionTrigger& operator=(const ZorResourceDescriptionTrigger&) = delete;

  protected:
    // The resource's description. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterDescriptionFieldUpdateEvent> afterDescriptionUpdate_;
};
