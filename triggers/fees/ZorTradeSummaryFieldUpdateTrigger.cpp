/*
 * Keeps trade summaries consistent between a title and the titles below it, and has the summary
 * table rebuilt when certain options change. An insert pulls the value from the parent title,
 * while a later change pushes it down one level at a time, each written child carrying it further
 * through its own event. Every handler first gives way to command mode. The handlers keep no state
 * of their own, so one instance can serve several tables and works out its table from the record
 * or field it receives.
 */
#include "triggers/fees/ZorTradeSummaryFieldUpdateTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorPassDown.h"
#include "vel/VelModel.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareSummaryUtils.h"

void ZorAfterMultiTradeCalcCostChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (!field.asBoolean()) return;
    ZorShareSummaryUtils::reBuildSummaryTable(field.record().table().model());
}

void ZorAfterInsertTitleEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    const VelRecord parent = record.findField(pfnPID).masterRecord();
    if (parent.isEmpty()) return;
    if (parent.isRoot(QString())) return;  // titles directly under the top inherit nothing
    const VelField inherited = parent.findField(pfnTradeSummaryID);
    VelField own = record.findField(pfnTradeSummaryID);
    // The value is copied only when both fields exist, the parent holds one and the new title
    // holds none, so a value the title brought with it is never overwritten.
    if (inherited.isEmpty() || inherited.isNull() || own.isEmpty() || !own.isNull()) return;
    own.assign(inherited);
}

void ZorAfterTitleTradeSummaryUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord title = field.record();
    const VelField parent = title.findField(pfnPID);
    // Only a PID that exists and is null stops the change here; a table without that field still
    // passes it down.
    if (!parent.isEmpty() && parent.isNull()) return;  // a top-level title keeps its change
    static const QString byParent = QStringLiteral("~") + pfnPID;  // built once, not per edit
    const QString titles = title.table().fullName();
    // A title below that takes the value passes it on through its own event; one that holds it
    // already raises none, and the walk goes on below it.
    const ZorPassedValue passed(field);
    zorPassDown(
        title,
        [&titles](const VelRecord& record) {
            return record.detailRecords(titles, byParent, false);
        },
        [&field, &passed](const VelRecord& child) {
            VelField own = child.findField(pfnTradeSummaryID);
            if (own.isEmpty()) return false;
            // True sends the walk below this child, false ends that branch. If the title changes
            // to 7 and a child already holds 7, writing it would raise no event, so the walk
            // itself must reach a grandchild still holding 5.
            if (passed.heldBy(own)) return true;
            own.assign(field);
            return false;
        });
}

void ZorAfterAutoTradeSummaryIsReferedCodesChangeEvent::doAfterUpdateField(const VelField& field,
                                                                           bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField inForce = field.record().findField(pfnTradeSummaryIsReferedCodes);
    if (inForce.isEmpty()) return;
    // With "a1" in force, a found "A1" counts as equal: nothing is written and no rebuild runs.
    if (inForce.asString().compare(field.asString(), Qt::CaseInsensitive) == 0) return;
    inForce.setAsString(field.asString());
    ZorShareSummaryUtils::reBuildSummaryTable(field.record().table().model());
}

ZorTradeSummaryFieldUpdateTrigger::ZorTradeSummaryFieldUpdateTrigger()
    : afterMultiTradeCalcCostChange_(std::make_unique<ZorAfterMultiTradeCalcCostChangeEvent>()),
      afterInsertTitle_(std::make_unique<ZorAfterInsertTitleEvent>()),
      afterTitleTradeSummaryUpdate_(std::make_unique<ZorAfterTitleTradeSummaryUpdateEvent>()),
      afterAutoTradeSummaryIsReferedCodesChange_(
          std::make_unique<ZorAfterAutoTradeSummaryIsReferedCodesChangeEvent>()) {}

// Handlers go in the order they were made.
ZorTradeSummaryFieldUpdateTrigger::~ZorTradeSummaryFieldUpdateTrigger() {
    // Without these resets the members would be destroyed in reverse order of declaration.
    afterMultiTradeCalcCostChange_.reset();
    afterInsertTitle_.reset();
    afterTitleTradeSummaryUpdate_.reset();
    afterAutoTradeSummaryIsReferedCodesChange_.reset();
}

void ZorTradeSummaryFieldUpdateTrigger::subscribe(const VelModel& model,
                                                  ZorSubscriptionList& list) const {
    // The estimate type is read only while attaching; at detach the open gate lets both option
    // bindings be dropped even if the type has changed since.
    const bool normEstimate =
        list.attaching() && ZorShareJobInfoUtils::getEstiType(model) == etNorm;
    if (list.gate(normEstimate)) {
        list.afterFieldUpdate(ptnOptionEx, pfnAutoTradeSummaryIsReferedCodes,
                              afterAutoTradeSummaryIsReferedCodesChange_.get());
        list.afterFieldUpdate(ptnOption, pfnMultiTradeCalcCost,
                              afterMultiTradeCalcCostChange_.get());
    }
    for (const QString& table :
         {ptnOtherItemTitle, ptnFBFXBQItemTitle, ptnFBFXNormItemTitle, ptnCSXMMeasureItemTitle}) {
        // The list receives raw pointers, so this object must outlive the bindings.
        list.afterInsertRecord(table, afterInsertTitle_.get());
        list.afterFieldUpdate(table, pfnTradeSummaryID, afterTitleTradeSummaryUpdate_.get());
    }
}
