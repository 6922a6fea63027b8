#include "triggers/measure_items/ZorOverHighTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"

namespace {

// Norm items of this kind keep out of the inheritance.
constexpr int kNoInheritKind = 200;

// The bill estimate styles that keep a dictionary of statistics types.
bool keepsDictionary(int billStyle) {
    return billStyle == 3 || billStyle == 4;
}

// The link from a sub-item norm item to the item it hangs below.
QString billLinkFor(int estimateType) {
    return estimateType == etBQ ? pfnBQItemID : pfnNormItemTitleID;
}

// A norm item without a type takes the type of the item above it, when that item holds one.
void inheritStatType(const VelRecord& record) {
    VelField type = record.findField(pfnOverHighStatType);
    if (type.isEmpty()) return;
    if (record.findField(pfnNormItemType).asInteger() == kNoInheritKind) return;
    const VelTable table = record.table();
    const QString link = table.isSelfName(ptnCSXMNormItem)
                             ? pfnMeasureItemID
                             : billLinkFor(ZorShareJobInfoUtils::getEstiType(table.model()));
    const VelRecord parent = record.findField(link).masterRecord();
    if (parent.isEmpty() || !type.isNull()) return;
    // Only a type that the item holds passes down: a null one, or none, is no type.
    const VelField parentType = parent.findField(pfnOverHighStatType);
    if (parentType.isEmpty() || parentType.isNull()) return;
    type.setAsInteger(parentType.asInteger());
}

}  // namespace

void ZorAfterParentChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    inheritStatType(field.record());
}

void ZorAfterInsertNormItemEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    inheritStatType(record);
}

void ZorAfterOverHighStatTypeUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField trade = field.record().findField(pfnTradeOfOverHighStatType);
    if (trade.isEmpty()) return;
    const VelTable dictionary =
        field.record().table().model().findTable(pdnBusinessDB, ptnOverHighStatTypeDict);
    if (dictionary.isEmpty() || dictionary.tableSchema().findFieldSchema(pfnTradeType12).isEmpty())
        return;
    const VelRecord entry = dictionary.findByID(field.asInteger());
    if (entry.isEmpty()) return;
    trade.setAsInteger(entry.asInteger(pfnTradeType12));
}

ZorOverHighTrigger::ZorOverHighTrigger()
    : afterParentChange_(std::make_unique<ZorAfterParentChangeEvent>()),
      afterStatTypeUpdate_(std::make_unique<ZorAfterOverHighStatTypeUpdateEvent>()),
      afterInsertNormItem_(std::make_unique<ZorAfterInsertNormItemEvent>()) {}

// Handlers go in the order they were made.
ZorOverHighTrigger::~ZorOverHighTrigger() {
    afterParentChange_.reset();
    afterStatTypeUpdate_.reset();
    afterInsertNormItem_.reset();
}

void ZorOverHighTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    const int estimateType = ZorShareJobInfoUtils::getEstiType(model);
    list.afterFieldUpdate(ptnCSXMNormItem, pfnMeasureItemID, afterParentChange_.get());
    // Attach binds the link the estimate type names; detach removes both, so that a binding
    // made under another estimate type does not outlive it.
    if (list.gate(estimateType == etBQ))
        list.afterFieldUpdate(ptnFBFXNormItem, pfnBQItemID, afterParentChange_.get());
    if (list.gate(estimateType != etBQ))
        list.afterFieldUpdate(ptnFBFXNormItem, pfnNormItemTitleID, afterParentChange_.get());
    list.afterInsertRecord(ptnCSXMNormItem, afterInsertNormItem_.get());
    list.afterInsertRecord(ptnFBFXNormItem, afterInsertNormItem_.get());
    if (list.gate(estimateType == etBQ &&
                  keepsDictionary(ZorShareJobInfoUtils::getBQEstiStyle(model)))) {
        list.afterFieldUpdate(ptnFBFXNormItem, pfnOverHighStatType, afterStatTypeUpdate_.get());
        list.afterFieldUpdate(ptnCSXMNormItem, pfnOverHighStatType, afterStatTypeUpdate_.get());
    }
}
