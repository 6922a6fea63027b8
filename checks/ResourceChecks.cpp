// Resources: evaluation rows of resources no longer referenced, the owner-supplied row of a
// resource supplied by the owner, and the owner-supply kind.
#include <QSet>

#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

// No row of the evaluation detail tables names a resource whose IsRefered is false.
void checkEvaluationRowsOfUnusedResources(const VelModel& model, Violations& out) {
    const VelTable resources = businessTable(model, ptnResource);
    if (!hasFields(resources, {pfnIsRefered})) return;
    for (const QString& name : {ptnEvaluationDetailResource, ptnEvaluationDetailResource_JiangSu,
                                ptnPartyAEvalMaterialDetailRes}) {
        const VelTable rows = businessTable(model, name);
        if (!hasFields(rows, {pfnResID})) continue;
        const int count = rows.recordCount();
        for (int i = 0; i < count; ++i) {
            const VelRecord row = rows[i];
            const VelRecord resource = resources.findByID(linkId(row, pfnResID));
            if (resource.isEmpty() || resource.isNull(pfnIsRefered) ||
                resource.asBoolean(pfnIsRefered))
                continue;
            Violation violation = fieldViolation(row, pfnResID, QJsonValue());
            violation.kept = QJsonValue(QJsonValue::Undefined);
            violation.repair = deleteEdit(row);
            violation.note = QStringLiteral("the rule removes the row: %1[%2] is not referenced")
                                 .arg(ptnResource)
                                 .arg(resource.id());
            out.push_back(violation);
        }
    }
}

// A resource of supply type 2 (supplied whole by the owner) has a row in OSMRes naming it.
void checkOwnerSuppliedRows(const VelModel& model, Violations& out) {
    const VelTable resources = businessTable(model, ptnResource);
    const VelTable osm = businessTable(model, ptnOSMRes);
    if (!hasFields(resources, {pfnSupplyTypeID}) || !hasFields(osm, {pfnResID})) return;
    QSet<int> named;
    const int rowCount = osm.recordCount();
    for (int i = 0; i < rowCount; ++i) named.insert(linkId(osm[i], pfnResID));
    const int count = resources.recordCount();
    for (int i = 0; i < count; ++i) {
        const VelRecord resource = resources[i];
        if (resource.isNull(pfnSupplyTypeID) || resource.asInteger(pfnSupplyTypeID) != 2 ||
            named.contains(resource.id()))
            continue;
        out.push_back(Violation{resources.fullName(), resource.id(), ptnOSMRes, 0, 1,
                                insertEdit(osm, QJsonObject{{pfnResID, resource.id()}}),
                                QStringLiteral("rows of OSMRes naming the resource")});
    }
}

// Outside a bid structure, a resource of a supply type other than 2 or 3 has no owner-supply
// kind.
void checkOwnerSupplyKinds(const VelModel& model, Violations& out) {
    if (!businessTable(model, ptnBidNode).isEmpty()) return;
    const VelTable resources = businessTable(model, ptnResource);
    if (!hasFields(resources, {pfnSupplyTypeID, pfnOSMKindID})) return;
    const int count = resources.recordCount();
    for (int i = 0; i < count; ++i) {
        const VelRecord resource = resources[i];
        const int type = resource.asInteger(pfnSupplyTypeID);
        if (type == 2 || type == 3 || resource.isNull(pfnOSMKindID)) continue;
        out.push_back(fieldViolation(resource, pfnOSMKindID, QJsonValue()));
    }
}

}  // namespace zorcheck
