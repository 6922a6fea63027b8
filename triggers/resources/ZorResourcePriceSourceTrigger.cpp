/*
 * Keeps the outgoing price source of a resource just before a new one is written. The handler
 * passes the stored history text and the old value to recordPriceSource, which returns the updated
 * JSON text, and writes that back to the same resource.
 */
#include "triggers/resources/ZorResourcePriceSourceTrigger.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"

QString ZorResourcePriceSourceTrigger::recordPriceSource(const QString& history,
                                                         const QString& oldPriceSource) {
    // Text that does not parse to a JSON object, empty text included, gives a fresh object.
    // Otherwise the other members are kept and only this key is replaced, so one earlier source is
    // held, not a growing list.
    const QJsonDocument document = QJsonDocument::fromJson(history.toUtf8());
    QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    object.insert(pfnLastPriceSource, oldPriceSource);
    // Qt writes an object's members in ascending key order.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void ZorBeforePriceSourceFieldUpdateEvent::doBeforeUpdateField(const VelField& field,
                                                               const QVariant& newValue, bool flag,
                                                               bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (field.isEmpty() || field.record().isEmpty()) return;
    if (zorInCommandMode(field)) return;
    VelRecord resource = field.record();
    if (resource.findField(pfnLastPriceSource).isEmpty()) return;
    // The event comes before the update, so the field still gives the old value here.
    resource.setAsString(pfnLastPriceSource,
                         ZorResourcePriceSourceTrigger::recordPriceSource(
                             resource.asString(pfnLastPriceSource), field.asString()));
}

ZorResourcePriceSourceTrigger::ZorResourcePriceSourceTrigger()
    : beforePriceSourceUpdate_(std::make_unique<ZorBeforePriceSourceFieldUpdateEvent>()) {}

ZorResourcePriceSourceTrigger::~ZorResourcePriceSourceTrigger() {
    beforePriceSourceUpdate_.reset();
}

void ZorResourcePriceSourceTrigger::subscribe(const VelModel& model,
                                              ZorSubscriptionList& list) const {
    (void)model;
    list.beforeFieldUpdate(ptnResource, pfnPriceSource, beforePriceSourceUpdate_.get());
}
