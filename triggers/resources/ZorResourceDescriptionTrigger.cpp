/*
 * Copies a resource's new description into the norm items that name the resource, in two tables of
 * the resource's own database. A table that is absent or has no description field is passed over,
 * and the other one is still handled.
 */
#include "triggers/resources/ZorResourceDescriptionTrigger.h"

#include "framework/ZorCommandMode.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"

void ZorAfterDescriptionFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    // The sync mark is not tested here, so a description that ZorProvisionalTrigger writes into a
    // resource under the mark goes on to the norm items as well.
    if (zorInCommandMode(field)) return;
    const VelRecord resource = field.record();
    const VelDatabase db = resource.table().database();
    for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        const VelTable normItems = db.findTable(name);
        if (normItems.isEmpty()) continue;
        if (normItems.tableSchema().findFieldSchema(pfnDescription).isEmpty()) continue;
        const VelRecordList rows = normItems.indexFiles().find(pfnResID).records(resource.id());
        for (VelRecord row : rows) row.setAsString(pfnDescription, field.asString());
    }
}

ZorResourceDescriptionTrigger::ZorResourceDescriptionTrigger()
    : afterDescriptionUpdate_(std::make_unique<ZorAfterDescriptionFieldUpdateEvent>()) {}

ZorResourceDescriptionTrigger::~ZorResourceDescriptionTrigger() {
    afterDescriptionUpdate_.reset();
}

void ZorResourceDescriptionTrigger::subscribe(const VelModel& model,
                                              ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnResource, pfnDescription, afterDescriptionUpdate_.get());
}
