#include "triggers/fees/ZorGrossRateTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorPassDown.h"
#include "vel/VelModel.h"
#include "zorshare/ZorGrossRateUtils.h"
#include "zorshare/ZorNames.h"

namespace {

const QString kTraSumIDDescription = QStringLiteral("ZorAfterTraSumIDChangeEvent");

// A title table takes part when it exists and its schema has the mirror field.
bool titleQualifies(const VelModel& model, const QString& table) {
    // Existence is tested first, so the schema is not asked of a table that was not found.
    const VelTable found = model.findTable(pdnBusinessDB, table);
    return !found.isEmpty() &&
           !found.tableSchema().findFieldSchema(pfn_GrossRateTempletID).isEmpty();
}

}  // namespace

void ZorAfterTraSumIDChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord record = field.record();
    if (ZorGrossRateUtils::needMactchGrossRateTempletID(record))
        ZorGrossRateUtils::autoMactchGrossRate(record);
    if (ZorGrossRateUtils::needSetGrossRateTempletIDToNull(record))
        record.setDataIsNull(pfnGrossRateTempletID, true);
    const VelTable table = record.table();
    if (table.name().compare(ptnNormItem, Qt::CaseInsensitive) != 0) return;
    const QString normItems = table.fullName();
    const QString byParent = QStringLiteral("~") + pfnPID;
    // A norm item below that takes the trade summary is matched and passes it on through its own
    // event; one that holds it already raises none and keeps its template, and the walk goes on
    // below it.
    const ZorPassedValue passed(field);
    zorPassDown(
        record,
        [&](const VelRecord& item) { return item.detailRecords(normItems, byParent, true); },
        [&field, &passed](const VelRecord& child) {
            VelField own = child.findField(pfnTradeSummaryID);
            if (passed.heldBy(own)) return true;
            own.setValue(field.asVariant());
            return false;
        });
}

void ZorAfterGrossRateTempletIDChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (field.isNull()) return;
    if (zorInCommandMode(field)) return;
    VelField mirror = field.record().findField(pfn_GrossRateTempletID);
    // Identifiers are read whole: a 32-bit read would clamp a large one and mirror another.
    if (mirror.isEmpty() || mirror.asInt64() == field.asInt64()) return;
    mirror.setAsInteger(field.asInt64());
}

void ZorAfterInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    VelRecord item = record;
    if (ZorGrossRateUtils::needMactchGrossRateTempletID(item) &&
        item.dataIsNull(pfnGrossRateTempletID))
        ZorGrossRateUtils::autoMactchGrossRate(item);
    if (ZorGrossRateUtils::needSetGrossRateTempletIDToNull(item))
        item.setDataIsNull(pfnGrossRateTempletID, true);
    const VelField templet = item.findField(pfnGrossRateTempletID);
    if (item.table().model().inUpdate() && templet.dataIsNull()) return;  // left for later
    ZorGrossRateUtils::checkGrossRateTempletIDValid(item);
    // A table without the mirror is skipped; an item without template has a null mirror, not 0.
    VelField mirror = item.findField(pfn_GrossRateTempletID);
    if (mirror.isEmpty()) return;
    if (templet.dataIsNull()) {
        mirror.setIsNull(true);
    } else {
        mirror.setAsInteger(templet.asInt64());
    }
}

ZorGrossRateTrigger::ZorGrossRateTrigger()
    : afterTraSumIDChange_(std::make_unique<ZorAfterTraSumIDChangeEvent>()),
      afterGrossRateTempletIDChange_(std::make_unique<ZorAfterGrossRateTempletIDChangeEvent>()),
      afterInsert_(std::make_unique<ZorAfterInsertEvent>()) {}

// Handlers go in the order they were made.
ZorGrossRateTrigger::~ZorGrossRateTrigger() {
    afterTraSumIDChange_.reset();
    afterGrossRateTempletIDChange_.reset();
    afterInsert_.reset();
}

void ZorGrossRateTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    // The attaching test comes first, so at detach the schema is not read and both values are
    // false; the gate then decides by itself whether the binding is listed.
    const bool normItemTitle = list.attaching() && titleQualifies(model, ptnFBFXNormItemTitle);
    const bool bqItemTitle = list.attaching() && titleQualifies(model, ptnFBFXBQItemTitle);
    const QString items[] = {ptnFBFXBQItem, ptnFBFXNormItem, ptnCSXMMeasureItem, ptnCSXMNormItem};
    for (const QString& table : items)
        list.afterFieldUpdate(table, pfnTradeSummaryID, afterTraSumIDChange_.get(),
                              kTraSumIDDescription);
    for (const QString& table : items)
        list.afterFieldUpdateDelayCalc(table, pfnGrossRateTempletID,
                                       afterGrossRateTempletIDChange_.get());
    if (list.gate(normItemTitle))
        list.afterFieldUpdateDelayCalc(ptnFBFXNormItemTitle, pfnGrossRateTempletID,
                                       afterGrossRateTempletIDChange_.get());
    if (list.gate(bqItemTitle))
        list.afterFieldUpdateDelayCalc(ptnFBFXBQItemTitle, pfnGrossRateTempletID,
                                       afterGrossRateTempletIDChange_.get());
    for (const QString& table : items) list.afterInsertRecord(table, afterInsert_.get());
    if (list.gate(normItemTitle)) list.afterInsertRecord(ptnFBFXNormItemTitle, afterInsert_.get());
}
