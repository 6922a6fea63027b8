#include "zorshare/ZorGrossRateUtils.h"

#include <QStringList>

#include "ZorShareFields.h"
#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

using zorshare_detail::hasField;

namespace {

const char* const kFamily = "ZorGrossRateUtils";
const QString kTempletTable = QStringLiteral("GrossRateTemplet");
const QString kIsDefault = QStringLiteral("IsDefault");

QString recordText(const VelRecord& record) {
    if (record.isEmpty()) return QStringLiteral("(none)");
    return QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

QStringList recordArgs(const VelRecord& record) {
    return QStringList{recordText(record)};
}

VelTable templets(const VelRecord& record) {
    return record.table().database().findTable(kTempletTable);
}

// The id of the default template, or 0 when there is none.
int defaultTemplet(const VelTable& table) {
    if (table.tableSchema().findFieldSchema(kIsDefault).isEmpty()) return 0;
    return table.locate(kIsDefault, true).id();
}

bool isNormItem(const VelRecord& record) {
    return record.table().name().compare(ptnNormItem, Qt::CaseInsensitive) == 0;
}

// An id of 0 or below stands for no template and is stored as null, so no record points at id 0.
void setTemplet(VelRecord record, int templet) {
    if (templet > 0) {
        record.setAsInteger(pfnGrossRateTempletID, templet);
    } else {
        record.setDataIsNull(pfnGrossRateTempletID, true);
    }
}

// Replaces whatever template the record held, with null if neither lookup finds one. Without the
// template table the record stays as it is.
void match(const VelRecord& record) {
    if (!hasField(record, pfnGrossRateTempletID) || !hasField(record, pfnTradeSummaryID)) return;
    const VelTable table = templets(record);
    if (table.isEmpty()) return;
    int templet = 0;
    // A null trade summary skips this lookup and goes straight to the default.
    if (!record.isNull(pfnTradeSummaryID) &&
        !table.tableSchema().findFieldSchema(pfnTradeSummaryID).isEmpty()) {
        templet = table.locate(pfnTradeSummaryID, record.asInteger(pfnTradeSummaryID)).id();
    }
    // With template 12 for trade summary 5 and default 3, a record of summary 5 gets 12 and one of
    // summary 6, which has no template, gets 3.
    if (templet == 0) templet = defaultTemplet(table);
    setTemplet(record, templet);
}

}  // namespace

bool ZorGrossRateUtils::needMactchGrossRateTempletID(const VelRecord& record) {
    const ZorShareCall call(kFamily, "needMactchGrossRateTempletID",
                            [&] { return recordArgs(record); });
    if (!hasField(record, pfnGrossRateTempletID) || !hasField(record, pfnTradeSummaryID))
        return false;
    const VelTable options = record.table().database().findTable(ptnOption);
    return options[0].findField(pfnAutoMatchRateDetail).asBoolean();
}

void ZorGrossRateUtils::autoMactchGrossRate(const VelRecord& record) {
    const ZorShareCall call(kFamily, "autoMactchGrossRate", [&] { return recordArgs(record); });
    match(record);
}

bool ZorGrossRateUtils::needSetGrossRateTempletIDToNull(const VelRecord& record) {
    const ZorShareCall call(kFamily, "needSetGrossRateTempletIDToNull",
                            [&] { return recordArgs(record); });
    if (!hasField(record, pfnGrossRateTempletID) || !isNormItem(record)) return false;
    return ZorShareJobInfoUtils::getGrossRateCalcStyle(record.table().model()) == 0;
}

void ZorGrossRateUtils::checkGrossRateTempletIDValid(const VelRecord& record) {
    const ZorShareCall call(kFamily, "checkGrossRateTempletIDValid",
                            [&] { return recordArgs(record); });
    const VelField field = record.findField(pfnGrossRateTempletID);
    if (field.isEmpty() || field.isNull()) return;
    const VelTable table = templets(record);
    if (table.isEmpty() || !table.findByID(field.asInteger()).isEmpty()) return;
    setTemplet(record, defaultTemplet(table));
}

void ZorGrossRateUtils::autoMatchGrossRateTemplate(const VelModel& model,
                                                   const VelTable& optionTable, int estimateType,
                                                   int calcStyle) {
    const ZorShareCall call(kFamily, "autoMatchGrossRateTemplate", [&] {
        return QStringList{
            optionTable.isEmpty() ? QStringLiteral("(none)") : optionTable.fullName(),
            QString::number(estimateType), QString::number(calcStyle)};
    });
    if (model.isEmpty()) return;
    const VelDatabase database =
        optionTable.isEmpty() ? model.findDatabase(pdnBusinessDB) : optionTable.database();
    if (database.isEmpty()) return;
    for (const QString& name :
         {ptnFBFXBQItem, ptnFBFXNormItem, ptnCSXMMeasureItem, ptnCSXMNormItem}) {
        const VelTable items = database.findTable(name);
        if (items.isEmpty() || items.tableSchema().findFieldSchema(pfnGrossRateTempletID).isEmpty())
            continue;
        for (int position = 0; position < items.recordCount(); ++position) {
            const VelRecord item = items[position];
            if (calcStyle == 0 && isNormItem(item)) {
                setTemplet(item, 0);
            } else {
                match(item);
            }
        }
    }
}
