#include "zorshare/ZorMaterialForEvaluationUtils.h"

#include <QStringList>

#include "vel/VelModel.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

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

VelRecordList ZorMaterialForEvaluationUtils::rowsNaming(const VelTable& table,
                                                        const VelRecord& resource) {
    const VelIndexFile index = table.indexFiles().find(pfnResID);
    if (!index.isEmpty()) {
        const VelRecordList rows = index.records(resource.id());
        if (!rows.isEmpty() && rows[0].table() == table) return rows;
    }
    return resource.detailRecords(table.fullName(), QStringLiteral("~") + pfnResID, false);
}
