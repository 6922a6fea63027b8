// Over-height statistics of norm items: a norm item without a statistics type
// (OverHighStatType) takes the type of the item it hangs below when it is inserted or moved,
// and, where the project keeps a dictionary of types (bill-of-quantities estimate, bill
// estimate style 3 or 4), its trade (TradeOfOverHighStatType) follows its type.
//
// The item above a measure norm item is its measure item (MeasureItemID); above a sub-item norm
// item it is its bill item (BQItemID) in a bill-of-quantities estimate and its norm item title
// (NormItemTitleID) in any other, asked at each event. Norm items of kind 200 never inherit.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The norm item moved to another item: it inherits that item's type if it has none.
class ZorAfterParentChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The type changed: the trade becomes the dictionary's trade of that type (TradeType12); a type
// the dictionary does not hold leaves the trade as it was.
class ZorAfterOverHighStatTypeUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A norm item was inserted: it inherits its item's type if it has none.
class ZorAfterInsertNormItemEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

class ZorOverHighTrigger : public ZorSubscribingTrigger {
  public:
    ZorOverHighTrigger();
    ~ZorOverHighTrigger() override;
    ZorOverHighTrigger(const ZorOverHighTrigger&) = delete;
    ZorOverHighTrigger& operator=(const ZorOverHighTrigger&) = delete;

  protected:
    // The item links of measure and sub-item norm items (the sub-item one chosen by the
    // estimate type; detach removes either), their inserts, and, in a bill-of-quantities
    // estimate of bill estimate style 3 or 4, the type of both tables.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterParentChangeEvent> afterParentChange_;
    std::unique_ptr<ZorAfterOverHighStatTypeUpdateEvent> afterStatTypeUpdate_;
    std::unique_ptr<ZorAfterInsertNormItemEvent> afterInsertNormItem_;
};
