// The history of a resource's price source: before the price source changes, the value it had
// is kept in LastPriceSource, a text holding one JSON object, under the key "LastPriceSource"
// (the field's own name). Other members of the object stay; a text that is empty, not JSON or
// not an object starts a fresh object. The change itself always goes ahead.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

class ZorBeforePriceSourceFieldUpdateEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

class ZorResourcePriceSourceTrigger : public ZorSubscribingTrigger {
  public:
    ZorResourcePriceSourceTrigger();
    ~ZorResourcePriceSourceTrigger() override;
    ZorResourcePriceSourceTrigger(const ZorResourcePriceSourceTrigger&) = delete;
    ZorResourcePriceSourceTrigger& operator=(const ZorResourcePriceSourceTrigger&) = delete;

    // The history text with the old price source recorded in it: indented JSON (four spaces),
    // keys in ascending order, a final line break.
    static QString recordPriceSource(const QString& history, const QString& oldPriceSource);

  protected:
    // The resource's price source (before-update). No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorBeforePriceSourceFieldUpdateEvent> beforePriceSourceUpdate_;
};
