#include "triggers/fees/ZorFormboardIndexTrigger.h"

#include "framework/ZorCommandMode.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"

void ZorAfterDeleteFormboardItemEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    const VelField related = record.findField(pfnRelatedNormItemID);
    if (related.isEmpty() || related.isNull()) return;
    const int normItemId = related.asInteger();
    const VelTable index = record.table();
    // Still referred to by another row of the same index (the deleted row is out of the table).
    if (!index.locate(pfnRelatedNormItemID, normItemId).isEmpty()) return;
    // Table names are matched as the platform matches them, without regard to letter case, so
    // an index whose name is stored in another case still pairs with its own section.
    const QString normItemTable =
        index.isSelfName(ptnFBFXFormboardIndex) ? ptnFBFXNormItem : ptnCSXMNormItem;
    VelTable normItems = index.database().findTable(normItemTable);
    if (normItems.isEmpty()) return;
    const VelRecord normItem = normItems.findByID(normItemId);
    if (normItem.isEmpty()) return;
    normItems.remove(normItem);
}

ZorFormboardIndexTrigger::ZorFormboardIndexTrigger()
    : afterDeleteFormboardItem_(std::make_unique<ZorAfterDeleteFormboardItemEvent>()) {}

ZorFormboardIndexTrigger::~ZorFormboardIndexTrigger() {
    afterDeleteFormboardItem_.reset();
}

void ZorFormboardIndexTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterDeleteRecord(ptnFBFXFormboardIndex, afterDeleteFormboardItem_.get());
    list.afterDeleteRecord(ptnCSXMFormboardIndex, afterDeleteFormboardItem_.get());
}
