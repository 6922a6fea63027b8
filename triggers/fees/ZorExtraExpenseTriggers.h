// Extra expenses: an extra-expense item is priced either as a base amount with a cost ratio or
// as a quantity with a rate, never both. Entering a value of one pair clears both fields of the
// other pair to null (not to zero). Clearing a field clears nothing, so the clearing writes,
// which raise the other pair's handlers, stop there and the rule cannot bounce between pairs.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A base amount was entered: quantity and rate are cleared.
class ZorAfterBaseAmountFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A cost ratio was entered (0 is a value): quantity and rate are cleared.
class ZorAfterCostRatioFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A quantity was entered: base amount and cost ratio are cleared.
class ZorAfterQuantityFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A rate was entered: base amount and cost ratio are cleared.
class ZorAfterRateFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorExtraExpenseTriggers : public ZorSubscribingTrigger {
  public:
    ZorExtraExpenseTriggers();
    ~ZorExtraExpenseTriggers() override;
    ZorExtraExpenseTriggers(const ZorExtraExpenseTriggers&) = delete;
    ZorExtraExpenseTriggers& operator=(const ZorExtraExpenseTriggers&) = delete;

  protected:
    // Extra-expense items: base amount, cost ratio, quantity, rate (plain after-update). No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterBaseAmountFieldUpdateEvent> afterBaseAmountFieldUpdate_;
    std::unique_ptr<ZorAfterCostRatioFieldUpdateEvent> afterCostRatioFieldUpdate_;
    std::unique_ptr<ZorAfterQuantityFieldUpdateEvent> afterQuantityFieldUpdate_;
    std::unique_ptr<ZorAfterRateFieldUpdateEvent> afterRateFieldUpdate_;
};
