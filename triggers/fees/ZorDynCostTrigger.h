// Cost summary codes: items and titles of the sub-item and measure sections may carry a cost
// summary code, under which the host's dynamic cost summary collects them. Codes are kept in
// upper case; a norm item that hangs below another record takes no code; and the host checks the
// codes of the whole model whenever a coded record comes or goes or a code changes. Which tables
// take part depends on the project's estimate type: a bill-of-quantities estimate (type 1) codes
// bill item titles and bill items, any other codes norm item titles instead.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// Before a code changes: refuses, silently (no message), a code on a norm item whose PID is set.
// Clearing a code (empty, or 0) is always allowed, and so is any code on other tables.
// The spelling of the class name is the host's.
class ZorBoforeSummaryCodeFieldChangeEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// A code changed: it is stored in upper case (the write raises this handler once more) and the
// model's codes are checked, whether or not it was rewritten.
class ZorAfterSummaryCodeFieldChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A record with a code was inserted: the model's codes are checked.
class ZorAfterInsertItemEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A record with a code was deleted: the model's codes are checked.
class ZorAfterDeleteItemEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

class ZorDynCostTrigger : public ZorSubscribingTrigger {
  public:
    ZorDynCostTrigger();
    ~ZorDynCostTrigger() override;
    ZorDynCostTrigger(const ZorDynCostTrigger&) = delete;
    ZorDynCostTrigger& operator=(const ZorDynCostTrigger&) = delete;

  protected:
    // The two norm item tables' before-update; the bill item title and bill item tables
    // (estimate type 1) or the norm item title table (any other) with insert, delete, after- and
    // before-update; insert, delete and after-update of the sub-item norm items and of the
    // measure section's three tables; the before-update of measure item titles and measure
    // items. Both estimate-type gates are open at detach, so a project whose estimate type
    // changed while attached keeps no binding.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorBoforeSummaryCodeFieldChangeEvent> boforeSummaryCodeFieldChange_;
    std::unique_ptr<ZorAfterSummaryCodeFieldChangeEvent> afterSummaryCodeFieldChange_;
    std::unique_ptr<ZorAfterInsertItemEvent> afterInsertItem_;
    std::unique_ptr<ZorAfterDeleteItemEvent> afterDeleteItem_;
};
