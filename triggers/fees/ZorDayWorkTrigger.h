// Day work: day-work items hang under day-work titles and take their fee rate from a day-work
// gross-rate template (a record of the template dictionary, named by its id in
// DayWorkGrossRateTempletID). A new item takes its title's template, a title's template goes to
// all its items, and a change of a template's content makes every item that uses it compute its
// rate again.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// An item was inserted under a title: it takes the title's template, whatever it came with. An
// item without a title keeps its own.
class ZorAfterDayWorkInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A title's template changed: every item of the title takes it (a cleared template clears
// theirs).
class ZorAfterDayWorkTitleChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A template's content changed: the rate of every item that uses the template is written twice,
// through zero and back to what it held, so that the platform evaluates it again; the stored
// rate ends as it was. Only plain (kind 2) and expression (kind 4) rates are refreshed.
class ZorAfterGrossRateTempletChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorDayWorkTrigger : public ZorSubscribingTrigger {
  public:
    ZorDayWorkTrigger();
    ~ZorDayWorkTrigger() override;
    ZorDayWorkTrigger(const ZorDayWorkTrigger&) = delete;
    ZorDayWorkTrigger& operator=(const ZorDayWorkTrigger&) = delete;

  protected:
    // Item insert, title template (plain after-update), template content (plain after-update).
    // No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterDayWorkInsertEvent> afterDayWorkInsert_;
    std::unique_ptr<ZorAfterDayWorkTitleChangeEvent> afterDayWorkTitleChange_;
    std::unique_ptr<ZorAfterGrossRateTempletChangeEvent> afterGrossRateTempletChange_;
};
