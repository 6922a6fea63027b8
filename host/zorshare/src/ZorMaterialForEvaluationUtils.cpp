#include "zorshare/ZorMaterialForEvaluationUtils.h"

#include <QStringList>

#include "vel/VelModel.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

namespace {

// The table's rows that name the resource in ResID: through its index file of that name, unless
// it has none (or one that indexes another table), else through the platform's link lookup.
VelRecordList rowsNaming(const VelTable& table, const VelRecord& resource) {
    const VelIndexFile index = table.indexFiles().find(pfnResID);
    if (!index.isEmpty()) {
        const VelRecordList rows = index.records(resource.id());
        if (!rows.isEmpty() && rows[0].table() == table) return rows;
    }
    return resource.detailRecords(table.fullName(), QStringLiteral("~") + pfnResID, false);
}

}  // namespace

void ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated(VelRecord resource) {
    const ZorShareCall call(
        "ZorMaterialForEvaluationUtils", "disConnectMaterialForEvaluationRelated", [&] {
            return !resource.isEmpty() ? QStringList{QStringLiteral("%1#%2")
                                                         .arg(resource.table().fullName())
                                                         .arg(resource.id())}
                                       : QStringList();
        });
    if (resource.isEmpty()) return;
    const VelDatabase database = resource.table().database();
    for (const QString& name : {ptnEvaluationDetailResource, ptnEvaluationDetailResource_JiangSu}) {
        const VelTable table = database.findTable(name);
        if (table.isEmpty() || table.tableSchema().findFieldSchema(pfnResID).isEmpty()) continue;
        for (VelRecord row : rowsNaming(table, resource)) row.Delete();
    }
}
