// Labour, material and machine detail rows of norm items (bill norm items, measure norm items,
// mixed resources): their base-quantity expressions, the provisional link of their resource, and
// the folding of the markup factor into the first factor.
//
// A percent resource is a percentage of named base quantities: its BaseQuantity text joins the
// names with "+" ("A+B"). A row of such a resource takes the budget expression "DE_A+DE_B" and
// the market expression "SC_A+SC_B", each only when every prefixed name is a macro of the row's
// table; otherwise that expression keeps what it held. A text that carries the marker "JXJS_"
// (letter case significant) serves only rows of norm items of type 200.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The row names another resource: its base-quantity expressions are built again.
class ZorAfterResIDFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A row was inserted (and carries no sync mark): its base-quantity expressions are built, and a
// resource marked provisional that has no link yet is linked to its match, unless the estimate
// style is 4 outside region type 2.
class ZorAfterLMMDetailInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// The first factor changed while the markup factor is not 1: the markup is folded into the first
// factor and reset to 1 (2 with markup 1.5 becomes 3 with markup 1). A row without a markup
// factor, or with a null one, has nothing to fold.
class ZorAfterFactor1FieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorLMMDetailTrigger : public ZorSubscribingTrigger {
  public:
    ZorLMMDetailTrigger();
    ~ZorLMMDetailTrigger() override;
    ZorLMMDetailTrigger(const ZorLMMDetailTrigger&) = delete;
    ZorLMMDetailTrigger& operator=(const ZorLMMDetailTrigger&) = delete;

  protected:
    // Inserts of the three detail tables, their ResID, then Factor1 of the bill and measure
    // norm item details (mixed resources have none). No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterResIDFieldUpdateEvent> afterResIDFieldUpdate_;
    std::unique_ptr<ZorAfterLMMDetailInsertEvent> afterLMMDetailInsert_;
    std::unique_ptr<ZorAfterFactor1FieldUpdateEvent> afterFactor1FieldUpdate_;
};
