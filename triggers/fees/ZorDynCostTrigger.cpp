/*
 * Guards, normalises and checks cost summary codes as records are edited, inserted and deleted.
 * The before-update handler may refuse a new code; once a code is stored, the after-update handler
 * puts it in upper case and has the model checked. Inserts and deletes share checkIfCoded, which
 * asks for the same check only for records that carry a code. In command mode none of these
 * handlers acts. The subscription picks the tables by estimate type and must list the same
 * bindings for attach and detach.
 */
#include "triggers/fees/ZorDynCostTrigger.h"

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "vel/VelModel.h"
#include "zorshare/ZorDynCostTriggerCommonFunction.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"

namespace {

// Inserting or deleting a record matters to the check only when it carries a code.
void checkIfCoded(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    // The schema is asked first because the code is read by name in the next step, and a table
    // without that field has nothing to check.
    if (record.table().tableSchema().fieldSchemas().indexOf(pfnSummaryCode) < 0) return;
    if (record.asString(pfnSummaryCode).isEmpty()) return;
    ZorDynCostTriggerCommonFunction::checkSummaryCode(record.table().model());
}

}  // namespace

void ZorBoforeSummaryCodeFieldChangeEvent::doBeforeUpdateField(const VelField& field,
                                                               const QVariant& newValue, bool flag,
                                                               bool& allow) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (newValue == QVariant(0)) return;
    if (newValue.toString().isEmpty()) return;  // clearing a code is always possible
    const VelRecord record = field.record();
    // Letter case is ignored in the table name, and records of other tables leave with allow
    // untouched.
    if (record.table().name().compare(ptnNormItem, Qt::CaseInsensitive) != 0) return;
    const VelField parent = record.findField(pfnPID);
    if (parent.isEmpty() || parent.isNull()) return;
    // The handler only ever writes false, so it never turns an earlier refusal into a permission.
    allow = false;
}

void ZorAfterSummaryCodeFieldChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const QString upper = upperCase(field.asString());
    // Writing only when the text differs ends the recursion: "ab1" is written as "AB1", the nested
    // run finds nothing to change and checks the model, and then this run checks it too.
    if (upper != field.asString()) VelField(field).setAsString(upper);
    ZorDynCostTriggerCommonFunction::checkSummaryCode(field.record().table().model());
}

void ZorAfterInsertItemEvent::doAfterInsertRecord(const VelRecord& record) {
    checkIfCoded(record);
}

void ZorAfterDeleteItemEvent::doAfterDeleteRecord(const VelRecord& record) {
    checkIfCoded(record);
}

ZorDynCostTrigger::ZorDynCostTrigger()
    : boforeSummaryCodeFieldChange_(std::make_unique<ZorBoforeSummaryCodeFieldChangeEvent>()),
      afterSummaryCodeFieldChange_(std::make_unique<ZorAfterSummaryCodeFieldChangeEvent>()),
      afterInsertItem_(std::make_unique<ZorAfterInsertItemEvent>()),
      afterDeleteItem_(std::make_unique<ZorAfterDeleteItemEvent>()) {}

// Handlers go in the order they were made.
ZorDynCostTrigger::~ZorDynCostTrigger() {
    boforeSummaryCodeFieldChange_.reset();
    afterSummaryCodeFieldChange_.reset();
    afterInsertItem_.reset();
    afterDeleteItem_.reset();
}

void ZorDynCostTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    // The estimate type is read only while attaching; at detach 0 stands in, since the gates are
    // open then whatever their condition.
    const int estiType = list.attaching() ? ZorShareJobInfoUtils::getEstiType(model) : 0;
    // Insert, delete, after-update of the code, and optionally its before-update.
    auto coded = [&](const QString& table, bool guarded) {
        list.afterInsertRecord(table, afterInsertItem_.get());
        list.afterDeleteRecord(table, afterDeleteItem_.get());
        list.afterFieldUpdate(table, pfnSummaryCode, afterSummaryCodeFieldChange_.get());
        if (guarded)
            list.beforeFieldUpdate(table, pfnSummaryCode, boforeSummaryCodeFieldChange_.get());
    };
    // The before-updates of both norm item tables are listed here, so their later coded calls pass
    // false; passing true would list the same binding twice.
    list.beforeFieldUpdate(ptnFBFXNormItem, pfnSummaryCode, boforeSummaryCodeFieldChange_.get());
    list.beforeFieldUpdate(ptnCSXMNormItem, pfnSummaryCode, boforeSummaryCodeFieldChange_.get());
    if (list.gate(estiType == etBQ)) {
        coded(ptnFBFXBQItemTitle, true);
        coded(ptnFBFXBQItem, true);
    }
    if (list.gate(estiType != etBQ)) coded(ptnFBFXNormItemTitle, true);
    coded(ptnFBFXNormItem, false);
    coded(ptnCSXMMeasureItemTitle, false);
    coded(ptnCSXMMeasureItem, false);
    coded(ptnCSXMNormItem, false);
    // The measure titles and items were also coded with false, and get their before-update here,
    // after all the other bindings.
    list.beforeFieldUpdate(ptnCSXMMeasureItemTitle, pfnSummaryCode,
                           boforeSummaryCodeFieldChange_.get());
    list.beforeFieldUpdate(ptnCSXMMeasureItem, pfnSummaryCode, boforeSummaryCodeFieldChange_.get());
}
