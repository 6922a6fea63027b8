/*
 * Gives a resource its row in the OSMRes table once its supply type has become 2. The handler
 * first rules out command mode, other supply types, a model without a usable table, a resource
 * under the sync mark and a resource that already has a row; only then does it append one.
 */
#include "triggers/resources/ZorOSMResourceTriggers.h"

#include "framework/ZorCommandMode.h"
#include "triggers/resources/ZorSyncMark.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"

namespace {

constexpr int kOwnerSupplied = 2;

}  // namespace

void ZorAfterSupplyTypeUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (field.asInteger() != kOwnerSupplied) return;
    const VelRecord resource = field.record();
    VelTable osm = resource.table().model().findTable(pdnBusinessDB, ptnOSMRes);
    if (osm.isEmpty() || osm.tableSchema().findFieldSchema(pfnResID).isEmpty()) return;
    if (zorHasSyncMark(resource)) return;
    // locate goes through the table's index on ResID.
    if (!osm.locate(pfnResID, resource.id()).isEmpty()) return;
    // ResID is filled in before the row is appended. If the type goes 2, 1, 2, the first change
    // appends a row, the second returns early and the third finds that row, so no duplicate
    // arises.
    VelRecord row = osm.newRecord();
    row.setAsInteger(pfnResID, resource.id());
    osm.append(row);
}

ZorOSMResourceTriggers::ZorOSMResourceTriggers()
    : afterSupplyTypeUpdate_(std::make_unique<ZorAfterSupplyTypeUpdateEvent>()) {}

ZorOSMResourceTriggers::~ZorOSMResourceTriggers() {
    afterSupplyTypeUpdate_.reset();
}

void ZorOSMResourceTriggers::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnResource, pfnSupplyTypeID, afterSupplyTypeUpdate_.get());
}
