// Project options: the record of the option table steers three rules.
// - Gross-rate calculation style: switching it to 0 clears the template of every norm item;
//   whatever the new style, the host matches templates anew when automatic matching is on.
// - Codes with conversion information: when on, every norm item's composed code (_Code) is its
//   code followed by the conversion texts of its conversion-information rows; when off, the
//   composed codes are cleared.
// - Trade summary: copied into the bill trade summary, where the option record has one.
// The norm item tables and the option record are those of the model's first database.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The gross-rate calculation style changed.
class ZorAfterGrossRateCalcStyleChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The option to include conversion information in codes changed. The option record's value is
// read, not the changed field's.
class ZorAfterCodeIncludeConvInfoChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The trade summary changed: the bill trade summary follows it (a cleared one is cleared).
class ZorAfterTradeSummaryIDChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorOptionTrigger : public ZorSubscribingTrigger {
  public:
    ZorOptionTrigger();
    ~ZorOptionTrigger() override;
    ZorOptionTrigger(const ZorOptionTrigger&) = delete;
    ZorOptionTrigger& operator=(const ZorOptionTrigger&) = delete;

  protected:
    // The option table's calculation style, conversion-information option and trade summary
    // (plain after-update). No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterGrossRateCalcStyleChangeEvent> afterGrossRateCalcStyleChange_;
    std::unique_ptr<ZorAfterCodeIncludeConvInfoChangeEvent> afterCodeIncludeConvInfoChange_;
    std::unique_ptr<ZorAfterTradeSummaryIDChangeEvent> afterTradeSummaryIDChange_;
};
