#include "triggers/bill_items/ZorSetGUIDBeforeInsertTrigger.h"

#include <QStringList>

#include "framework/ZorCommandMode.h"
#include "framework/ZorTriggerRegistry.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareTriggerUtils.h"
#include "zorshare/ZorSysUtils.h"

namespace {

// The tables served, in binding order, for the model's estimate type as it is now.
QStringList servedTables(const VelModel& model) {
    QStringList tables;
    if (ZorShareJobInfoUtils::getEstiType(model) == etBQ) {
        tables << ptnFBFXBQItem << ptnFBFXBQItemTitle << ptnFBFXNormItem;
    } else {
        tables << ptnFBFXNormItem << ptnFBFXNormItemTitle;
    }
    tables << ptnCSXMMeasureItem << ptnCSXMMeasureItemTitle << ptnCSXMNormItem << ptnOtherItem
           << ptnOtherItemTitle << ptnResource << ptnSummary;
    // The trade summaries' details are nested tables, served only where the summary table holds
    // them as a table field.
    const VelTable tradeSummary = model.findTable(dbnBusinessDB, ptnTradeSummary);
    if (!tradeSummary.isEmpty()) {
        const VelFieldSchema detail = tradeSummary.tableSchema().findFieldSchema(pfnSummaryDetail);
        if (!detail.isEmpty() && detail.fieldKind() == vfkTable) {
            tables << QStringLiteral("%1.%2").arg(ptnTradeSummary, ptnSummaryDetail);
        }
    }
    return tables;
}

}  // namespace

ZorSetGUIDBeforeInsertTrigger::ZorSetGUIDBeforeInsertTrigger() {
    zorTriggerRegistry().registerTrigger(*this);
}

ZorSetGUIDBeforeInsertTrigger::~ZorSetGUIDBeforeInsertTrigger() {
    zorTriggerRegistry().unregisterTrigger(*this);
}

void ZorSetGUIDBeforeInsertTrigger::attach(VelModel model) {
    for (const QString& table : servedTables(model)) {
        ZorShareTriggerUtils::attachBeforeInsertRecord(model, pdnBusinessDB, table, this);
    }
}

void ZorSetGUIDBeforeInsertTrigger::detach(VelModel model) {
    for (const QString& table : servedTables(model)) {
        ZorShareTriggerUtils::detachBeforeInsertRecord(model, pdnBusinessDB, table, this);
    }
}

void ZorSetGUIDBeforeInsertTrigger::doBeforeInsertRecord(int position, const VelRecord& record,
                                                         bool& allow) {
    (void)position, (void)allow;
    if (zorInCommandMode(record.table())) return;
    if (record.isEmpty() || record.findField(pfnGUID).isEmpty()) return;
    QString guid = ZorSysUtils::getGUIDString();
    guid.replace(QStringLiteral("-"), QString());
    guid.replace(QStringLiteral("{"), QString());
    guid.replace(QStringLiteral("}"), QString());
    VelRecord target = record;
    target.setAsString(pfnGUID, guid);
}
