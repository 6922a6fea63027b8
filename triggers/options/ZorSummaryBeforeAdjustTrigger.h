// Before-adjustment amounts of summary totals.
//
// When prices are adjusted, the summary tables keep beside each row's amount the amount before
// adjustment. One row of a table is its total (the first row of gross-rate type 3, else of type
// 1); its base amount is an expression over the cost codes of the other rows. The total's
// before-adjustment amount is that expression evaluated over the rows' before-adjustment
// amounts, recomputed whenever a row's amount or before-adjustment amount changes. A total whose
// before-adjustment amount is null is never filled in.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A row's amount or before-adjustment amount changed: the total of its table is recomputed.
// With the option IsAdjustCost set, each row with a cost code that shows its before-adjustment
// amount puts that amount (0 when it has none) in place of its code; the result is written when
// it differs by more than 1e-5. An expression that does not evaluate leaves the total as it was,
// silently. The total's own write does not compute it again.
class ZorAfterAmountUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorSummaryBeforeAdjustTrigger : public ZorSubscribingTrigger {
  public:
    ZorSummaryBeforeAdjustTrigger();
    ~ZorSummaryBeforeAdjustTrigger() override;
    ZorSummaryBeforeAdjustTrigger(const ZorSummaryBeforeAdjustTrigger&) = delete;
    ZorSummaryBeforeAdjustTrigger& operator=(const ZorSummaryBeforeAdjustTrigger&) = delete;

  protected:
    // Before-adjustment amount, then amount (plain after-update), of the summary, the trade
    // summaries' details and the bill trade summaries' details. No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterAmountUpdateEvent> afterAmountUpdate_;
};
