/*
 * Composes the code of an evaluation material from the resources its rows name, and finds the
 * materials that use a given resource. The search goes from detail rows to their masters, first in
 * the general tables and, on request, in the JiangSu ones, gathering both into one list. Tables or
 * link fields that a project lacks simply contribute nothing.
 */
#include "zorshare/ZorShareMaterialForEvaluationUtils.h"

#include <QSet>
#include <QStringList>

#include "ZorShareFields.h"
#include "vel/VelTable.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

using zorshare_detail::hasField;
using zorshare_detail::rowsWhere;

namespace {

const char* const kFamily = "ZorShareMaterialForEvaluationUtils";

QString recordText(const VelRecord& record) {
    if (record.isEmpty()) return QStringLiteral("-");
    return QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

QString listText(const VelRecordList& records) {
    QStringList texts;
    for (const VelRecord& record : records) texts << recordText(record);
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The resource a detail row names: through its ResID link, else by id in the Resource table of
// the row's database.
VelRecord resourceOf(const VelRecord& row) {
    const VelField link = row.findField(pfnResID);
    if (link.isEmpty() || link.isNull()) return VelRecord();
    // The linked record is preferred; the lookup by id serves rows whose link gives no master
    // record.
    const VelRecord linked = link.masterRecord();
    if (!linked.isEmpty()) return linked;
    return row.table().database().findTable(ptnResource).findByID(link.asInteger());
}

// Appends, once each, the masters of one kind whose detail rows name the resource.
void addMasters(const VelDatabase& db, const QString& detailTable, const QString& masterTable,
                const QString& masterField, int resourceId, QSet<int>& seen,
                VelRecordList& masters) {
    const VelTable details = db.findTable(detailTable);
    const VelTable mastersTable = db.findTable(masterTable);
    // rowsWhere itself checks for the ResID field, so only the tables and the master link need
    // testing here.
    if (details.isEmpty() || mastersTable.isEmpty() || !hasField(details, masterField)) return;
    for (const VelRecord& row : rowsWhere(details, pfnResID, resourceId)) {
        const VelRecord master = mastersTable.findByID(row.asInteger(masterField));
        // Masters of one kind share a table, so their ids tell them apart.
        if (master.isEmpty() || seen.contains(master.id())) continue;
        // A master with several detail rows for the resource is added at the first of them.
        seen.insert(master.id());
        masters.add(master);
    }
}

}  // namespace

// Joins the resources' codes with "+" in the order of the rows: codes "A1", "" and "B2" give
// "A1+B2". Repeated codes are kept, and when no row yields a code the master's code is overwritten
// with empty text.
void ZorShareMaterialForEvaluationUtils::rebuildCode(VelRecord master, const VelRecordList& rows) {
    const ZorShareCall call(kFamily, "rebuildCode", [&] {
        return QStringList{recordText(master), listText(rows)};
    });
    if (master.isEmpty() || master.findField(pfnCode).isEmpty()) return;
    QStringList codes;
    for (const VelRecord& row : rows) {
        const VelRecord resource = resourceOf(row);
        if (resource.findField(pfnCode).isEmpty()) continue;
        const QString code = resource.asString(pfnCode);
        if (!code.isEmpty()) codes << code;
    }
    master.setAsString(pfnCode, codes.join(QLatin1Char('+')));
}

VelRecordList ZorShareMaterialForEvaluationUtils::getMFEResByResID(VelModel model, int resourceId,
                                                                   bool withRegional) {
    const ZorShareCall call(kFamily, "getMFEResByResID", [&] {
        return QStringList{QString::number(resourceId),
                           withRegional ? QStringLiteral("true") : QStringLiteral("false")};
    });
    VelRecordList masters;
    // Only the model's first database is searched.
    const VelDatabase db = model[0];
    if (db.isEmpty()) return masters;
    QSet<int> seen;
    addMasters(db, ptnEvaluationDetailResource, ptnMaterialForEvaluation,
               pfnMaterialForEvaluationID, resourceId, seen, masters);
    if (withRegional) {
        // The regional masters live in another table, where ids can coincide with the general
        // ones. With one shared set, a regional master 7 would be dropped once general master 7
        // was listed.
        QSet<int> seenRegional;
        addMasters(db, ptnEvaluationDetailResource_JiangSu, ptnMaterialForEvaluation_Jiangsu,
                   pfnMaterialForEvaluationID, resourceId, seenRegional, masters);
    }
    return masters;
}
