// Materials for evaluation after one of their detail rows is deleted.
//
// Three kinds of material for evaluation each have a master table and a detail table; a detail
// row names its master by an integer field holding the master's id. When a row goes, its master
// rebuilds its code from the rows that remain (found through the detail table's index on that
// field; without the index nothing happens), and a master left without rows loses its
// relationship type and, for the general and regional kinds, its quantity.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A row of the general kind (EvaluationDetailResource) was deleted.
class ZorAfterMFEDetailResourceDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// A row of the regional kind (EvaluationDetailResource_JiangSu) was deleted.
class ZorAfterOSMDetailResourceDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// A row of the owner's kind (PartyAEvalMaterialDetailRes) was deleted.
class ZorAfterPAEMDetailResourceDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

class ZorMFEDetailResourceTrigger : public ZorSubscribingTrigger {
  public:
    ZorMFEDetailResourceTrigger();
    ~ZorMFEDetailResourceTrigger() override;
    ZorMFEDetailResourceTrigger(const ZorMFEDetailResourceTrigger&) = delete;
    ZorMFEDetailResourceTrigger& operator=(const ZorMFEDetailResourceTrigger&) = delete;

  protected:
    // Deletes of general rows; of regional rows, when the model has that table; of the owner's
    // rows, when the model has that table.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterMFEDetailResourceDeleteEvent> afterMFEDetailDelete_;
    std::unique_ptr<ZorAfterOSMDetailResourceDeleteEvent> afterOSMDetailDelete_;
    std::unique_ptr<ZorAfterPAEMDetailResourceDeleteEvent> afterPAEMDetailDelete_;
};
