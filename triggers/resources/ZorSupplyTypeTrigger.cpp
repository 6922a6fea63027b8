#include "triggers/resources/ZorSupplyTypeTrigger.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>

#include "framework/ZorCommandMode.h"
#include "framework/ZorFields.h"
#include "vel/VelEngine.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareLMMUtils.h"
#include "zorshare/ZorShareMaterialForEvaluationUtils.h"

namespace {

constexpr int kOwnerSupplied = 2;
constexpr int kPartlyOwnerSupplied = 3;

// The rows of the table whose ResID names the resource: through the table's index on ResID,
// else by reading the table.
VelRecordList rowsOfResource(const VelTable& table, int resourceId) {
    const VelIndexFile index = table.indexFiles().find(pfnResID);
    if (!index.isEmpty()) return index.records(resourceId);
    VelRecordList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const VelRecord row = table[i];
        if (!row.isNull(pfnResID) && row.asInteger(pfnResID) == resourceId) rows.add(row);
    }
    return rows;
}

// Rows of the owner-supplied tables that no longer belong to an owner-supplied resource, each
// table visited from its last row to its first, removed in one call.
void sweepOwnerSuppliedRows(const VelDatabase& first) {
    const VelTable resources = first.findTable(ptnResource);
    if (resources.isEmpty()) return;
    VelRecordList stale = velEngine(QString()).createRecordList();
    for (const QString& name : c_oCOSMTables) {
        const VelTable table = first.findTable(name);
        if (!zorHasField(table, pfnResID)) continue;
        for (int i = table.recordCount() - 1; i >= 0; --i) {
            const VelRecord row = table[i];
            const VelRecord resource = resources.findByID(row.asInteger(pfnResID));
            if (resource.isEmpty() || !zorHasField(resource, pfnSupplyTypeID) ||
                resource.asInteger(pfnSupplyTypeID) != kOwnerSupplied)
                stale.add(row);
        }
    }
    if (!stale.isEmpty()) first.model().batchRemoveRecord(stale);
}

// Gives the resource one partial row per use in the table: a use that has its row keeps it
// (its quantity brought up to date), the others get new rows, appended at once. All in one
// update of the model, which a failure cancels before it passes on.
void writePartialRows(const VelTable& table, int resourceId, const QList<ZorLMMResQtyRec>& uses) {
    if (table.isEmpty()) return;
    for (const QString& field : {pfnResID, pfnNormItemID, pfnLMMDetailID, pfnQuantity})
        if (!zorHasField(table, field)) return;
    QHash<QPair<int, int>, VelRecord> present;
    for (const VelRecord& row : rowsOfResource(table, resourceId))
        present.insert({row.asInteger(pfnNormItemID), row.asInteger(pfnLMMDetailID)}, row);

    VelModel model = table.model();
    VelRecordList added = velEngine(QString()).createRecordList();
    model.beginUpdate();
    try {
        for (const ZorLMMResQtyRec& use : uses) {
            auto existing = present.find({use.normItemId, use.lmmDetailId});
            if (existing != present.end()) {
                existing.value().setAsFloat(pfnQuantity, use.quantity);
                continue;
            }
            VelRecord row = table.newRecord();
            row.setAsInteger(pfnResID, resourceId);
            row.setAsInteger(pfnNormItemID, use.normItemId);
            row.setAsInteger(pfnLMMDetailID, use.lmmDetailId);
            row.setAsFloat(pfnQuantity, use.quantity);
            added.add(row);
        }
        VelTable target = table;
        target.appendFrom(added);
    } catch (...) {
        model.cancelUpdate();
        throw;
    }
    // Outside the guard: ending the outermost update runs the delayed calls it held, and a
    // failure there leaves the update already closed.
    model.endUpdate();
}

void createPartialRows(const VelDatabase& first, int resourceId) {
    const VelTable mixed = first.findTable(ptnMixResLMMDetail);
    const struct {
        const QString& details;
        const QString& partial;
    } sections[] = {{ptnFBFXLMMDetail, ptnFBFXPartialOSM}, {ptnCSXMLMMDetail, ptnCSXMPartialOSM}};
    for (const auto& section : sections) {
        QList<ZorLMMResQtyRec> uses;
        QMap<int, int> expanded;
        ZorShareLMMUtils::getLMMsOfRes(resourceId, mixed, first.findTable(section.details), uses,
                                       expanded, true);
        writePartialRows(first.findTable(section.partial), resourceId, uses);
    }
}

}  // namespace

void ZorAfterSupplyTypeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord resource = field.record();
    const int id = resource.id();
    const int supplyType = field.asInteger();
    const VelModel model = resource.table().model();
    const VelDatabase first = model[0];
    if (!first.findTable(ptnBidNode).isEmpty()) return;

    const QString typeText = field.asString();
    if (typeText.compare(CPartOSM, Qt::CaseInsensitive) != 0 &&
        typeText.compare(CCompleteOSM, Qt::CaseInsensitive) != 0 &&
        zorHasField(resource, pfnOSMKindID))
        resource.setIsNull(pfnOSMKindID);

    for (VelRecord material : ZorShareMaterialForEvaluationUtils::getMFEResByResID(model, id, true))
        if (zorHasField(material, pfnSupplyTypeID))
            material.setAsInteger(pfnSupplyTypeID, supplyType);

    sweepOwnerSuppliedRows(first);

    if (zorHasField(resource, pfnIsTotalOSMSupply) && supplyType == kPartlyOwnerSupplied &&
        !resource.asBoolean(pfnIsTotalOSMSupply))
        createPartialRows(first, id);
}

ZorSupplyTypeTrigger::ZorSupplyTypeTrigger()
    : afterSupplyTypeChange_(std::make_unique<ZorAfterSupplyTypeChangeEvent>()) {}

ZorSupplyTypeTrigger::~ZorSupplyTypeTrigger() {
    afterSupplyTypeChange_.reset();
}

void ZorSupplyTypeTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnResource, pfnSupplyTypeID, afterSupplyTypeChange_.get());
}
