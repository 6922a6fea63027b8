#include "triggers/resources/ZorMFEResourceIsReferedTrigger.h"

#include "framework/ZorCommandMode.h"
#include "vel/VelPropTable.h"
#include "zorshare/ZorMaterialForEvaluationUtils.h"
#include "zorshare/ZorNames.h"

namespace {

// A master made automatically that has no detail row left in the table under the link.
bool isAutomaticAndEmpty(const VelRecord& master, const VelTable& table, const QString& linkField) {
    if (master.isEmpty()) return false;
    // A master without this field counts as not automatic and is kept.
    const VelField automatic = master.findField(pfnAutoDelState);
    if (automatic.isEmpty() || !automatic.asBoolean()) return false;
    return master.detailRecords(table.fullName(), QStringLiteral("~") + linkField, false).isEmpty();
}

// Cascading deletion of general materials: allowed unless the option says false.
bool cascadeAllowed(const VelModel& model) {
    const VelField option = VelPropTable(model.findTable(pdnBusinessDB, ptnOption))
                                .findField(pfnIsNeedAascadeDeleteMFE);
    return option.isEmpty() || option.asBoolean();
}

void removeRows(const VelTable& table, const VelRecord& resource) {
    if (table.tableSchema().findFieldSchema(pfnResID).isEmpty()) return;
    const VelRecordList rows = ZorMaterialForEvaluationUtils::rowsNaming(table, resource);
    if (rows.isEmpty()) return;
    if (table.isSelfName(ptnEvaluationDetailResource)) {
        for (int i = 0; i < rows.count(); ++i) {
            VelRecord row = rows[i];
            VelRecord master = row.findField(pfnMaterialForEvaluationID).masterRecord();
            row.Delete();
            if (isAutomaticAndEmpty(master, table, pfnMaterialForEvaluationID) &&
                cascadeAllowed(table.model()))
                master.Delete();
        }
    } else if (!table.isSelfName(ptnPartyAEvalMaterialDetailRes)) {
        table.model().batchRemoveRecord(rows);
    } else {
        for (int i = 0; i < rows.count(); ++i) {
            VelRecord row = rows[i];
            row.Delete();
            VelRecord master = row.findField(pfnPartyAEvalMaterialID).masterRecord();
            if (isAutomaticAndEmpty(master, table, pfnPartyAEvalMaterialID)) master.Delete();
        }
    }
}

}  // namespace

void ZorAfterIsReferedFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (field.fieldName() != pfnIsRefered || field.asBoolean()) return;
    const VelRecord resource = field.record();
    const VelModel model = resource.table().model();
    const VelTable tables[] = {model.findTable(pdnBusinessDB, ptnEvaluationDetailResource),
                               model.findTable(pdnBusinessDB, ptnEvaluationDetailResource_JiangSu),
                               model.findTable(dbnBusinessDB, ptnPartyAEvalMaterialDetailRes)};
    for (const VelTable& table : tables)
        if (!table.isEmpty()) removeRows(table, resource);
}

ZorMFEResourceIsReferedTrigger::ZorMFEResourceIsReferedTrigger()
    : afterIsReferedFieldUpdate_(std::make_unique<ZorAfterIsReferedFieldUpdateEvent>()) {}

ZorMFEResourceIsReferedTrigger::~ZorMFEResourceIsReferedTrigger() {
    afterIsReferedFieldUpdate_.reset();
}

void ZorMFEResourceIsReferedTrigger::subscribe(const VelModel& model,
                                               ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnResource, pfnIsRefered, afterIsReferedFieldUpdate_.get());
}
