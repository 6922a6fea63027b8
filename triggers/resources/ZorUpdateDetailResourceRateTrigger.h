// Rates across a group of evaluation materials.
//
// Resources grouped under one material for evaluation (general detail rows sharing a
// MaterialForEvaluationID) share their market rate, scaled by the rows' unit factors, their tax
// ratio and their price source: a change of one resource's market rate, budget rate or tax
// ratio is carried to the others. A locked market rate is not overwritten, but still takes the
// tax ratio and price source. A unit factor of 0 gives no rate: through such a row no market
// rate is carried (the rates stay as they are), while the tax ratio and price source are.
//
// Invariant: the process-wide propagation flag is set only while a rate or tax-ratio handler
// carries a change across a group, and is cleared on every way out of the handler that set it,
// an exception among them; the handlers' own writes into grouped resources, which raise these
// handlers again, find it set and are not carried further. Attaching the trigger clears it.
// Editing-thread only, shared by all models.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// Market rate, budget rate or tax ratio changed: the group takes the resource's market rate,
// tax ratio and price source.
class ZorAfterRateUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// Tax ratio changed: the group takes the resource's tax ratio.
class ZorAfterTaxRatioUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorUpdateDetailResourceRateTrigger : public ZorSubscribingTrigger {
  public:
    ZorUpdateDetailResourceRateTrigger();
    ~ZorUpdateDetailResourceRateTrigger() override;
    ZorUpdateDetailResourceRateTrigger(const ZorUpdateDetailResourceRateTrigger&) = delete;
    ZorUpdateDetailResourceRateTrigger& operator=(const ZorUpdateDetailResourceRateTrigger&) =
        delete;

    // True while a change is being carried across a group.
    static bool propagating();

  protected:
    // Attach first clears the propagation flag. Bill-of-quantities estimates only (estimate
    // type 1): market rate, budget rate and tax ratio to the rate handler, then the tax ratio
    // to the tax-ratio handler.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterRateUpdateEvent> afterRateUpdate_;
    std::unique_ptr<ZorAfterTaxRatioUpdateEvent> afterTaxRatioUpdate_;
};
