// Formwork index: the sub-item and measure sections each keep a formwork index whose rows may
// refer to a norm item of their section (RelatedNormItemID). When the last row that refers to a
// norm item is deleted, the norm item goes too; while another row of the same index still refers
// to it, it stays.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A formwork-index row was deleted: its related norm item is removed when no row of the same
// index refers to it any more. The sub-item index pairs with the sub-item norm items, any other
// index with the measure section's; a missing table, field or norm item ends the rule.
class ZorAfterDeleteFormboardItemEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

class ZorFormboardIndexTrigger : public ZorSubscribingTrigger {
  public:
    ZorFormboardIndexTrigger();
    ~ZorFormboardIndexTrigger() override;
    ZorFormboardIndexTrigger(const ZorFormboardIndexTrigger&) = delete;
    ZorFormboardIndexTrigger& operator=(const ZorFormboardIndexTrigger&) = delete;

  protected:
    // After-delete on the sub-item index, then the measure index. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterDeleteFormboardItemEvent> afterDeleteFormboardItem_;
};
