// A resource's market rate and its supply rate; system delta resources.
//
// A new market rate makes the supply rate stale: it is cleared, unless the resource's one-shot
// NotClearSupplyRate spares it this once, or the project's options keep it (a project with a
// bid structure never clears it here). A resource inserted with one of the host's seven delta
// codes is marked as a system delta resource.
#pragma once

#include <memory>

#include "framework/ZorSchemaCache.h"
#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The market rate changed: clears the supply rate when the options ask for it.
class ZorInnerMarketPriceAfterFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;

  private:
    // Whether the first database has a bid structure: asked on every rate written.
    ZorSchemaCache<bool> bidProject_;
};

// A resource was inserted: IsSysDeltaRes tells whether its code is a delta code.
class ZorInnerMarketPriceAfterResourceInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

class ZorInnerMarketPriceFieldUpdateTrigger : public ZorSubscribingTrigger {
  public:
    ZorInnerMarketPriceFieldUpdateTrigger();
    ~ZorInnerMarketPriceFieldUpdateTrigger() override;
    ZorInnerMarketPriceFieldUpdateTrigger(const ZorInnerMarketPriceFieldUpdateTrigger&) = delete;
    ZorInnerMarketPriceFieldUpdateTrigger& operator=(const ZorInnerMarketPriceFieldUpdateTrigger&) =
        delete;

  protected:
    // The resource's market rate, then resource inserts. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorInnerMarketPriceAfterFieldUpdateEvent> afterMarketRateUpdate_;
    std::unique_ptr<ZorInnerMarketPriceAfterResourceInsertEvent> afterResourceInsert_;
};
