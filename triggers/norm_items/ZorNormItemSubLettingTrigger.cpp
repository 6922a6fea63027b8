#include "triggers/norm_items/ZorNormItemSubLettingTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorPassDown.h"
#include "zorshare/ZorNames.h"

namespace {

// The record's mark, when it is a plain data field the rule may write; else empty.
VelField writableMark(const VelRecord& record) {
    const VelField mark = record.findField(pfnIsSubLettingItem);
    // A record without the field gives an empty result on either branch, so callers need only test
    // for empty.
    return mark.fieldKind() == vfkData ? mark : VelField();
}

// Takes the parent's mark, when the record's mark is writable.
void takeMarkOf(const VelRecord& parent, const VelRecord& record) {
    VelField mark = writableMark(record);
    // A PID that leads to no record leaves the mark as it was.
    if (parent.isEmpty() || mark.isEmpty()) return;
    mark.assign(parent.findField(pfnIsSubLettingItem));
}

}  // namespace

void ZorAfterSubLettingNormItemInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    if (writableMark(record).isEmpty()) return;
    const VelField parentLink = record.findField(pfnPID);
    if (parentLink.isNull()) return;
    takeMarkOf(parentLink.masterRecord(), record);
}

void ZorAfterNormItemIsSubLettingFieldUpdateEvent::doAfterUpdateField(const VelField& field,
                                                                      bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord record = field.record();
    const VelTable table = record.table();
    const VelIndexFile byParent = table.indexFiles().find(pfnPID);
    const QString parentLink = QStringLiteral("~") + pfnPID;
    // A norm item below that takes the mark passes it on through its own event; one that holds it
    // already raises none, and the walk goes on below it.
    const ZorPassedValue passed(field);
    zorPassDown(
        record,
        [&](const VelRecord& item) {
            return byParent.isEmpty() ? item.detailRecords(table.fullName(), parentLink)
                                      : byParent.records(QVariant(item.id()));
        },
        [&field, &passed](const VelRecord& child) {
            VelField mark = writableMark(child);
            if (mark.isEmpty()) return false;
            if (passed.heldBy(mark)) return true;
            mark.assign(field);
            return false;
        });
}

void ZorAfterSubLettingNormItemPIDFieldUpdateEvent::doAfterUpdateField(const VelField& field,
                                                                       bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (field.isNull()) return;
    // Only the moved item's own mark is written; its branch follows through the binding on the
    // mark.
    takeMarkOf(field.masterRecord(), field.record());
}

ZorNormItemSubLettingTrigger::ZorNormItemSubLettingTrigger()
    : afterInsert_(std::make_unique<ZorAfterSubLettingNormItemInsertEvent>()),
      afterMarkUpdate_(std::make_unique<ZorAfterNormItemIsSubLettingFieldUpdateEvent>()),
      afterPIDUpdate_(std::make_unique<ZorAfterSubLettingNormItemPIDFieldUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorNormItemSubLettingTrigger::~ZorNormItemSubLettingTrigger() {
    // Left to themselves, members would be destroyed in reverse order of declaration.
    afterInsert_.reset();
    afterMarkUpdate_.reset();
    afterPIDUpdate_.reset();
}

void ZorNormItemSubLettingTrigger::subscribe(const VelModel& model,
                                             ZorSubscriptionList& list) const {
    (void)model;
    const QString tables[] = {ptnFBFXNormItem, ptnCSXMNormItem};
    for (const QString& table : tables) list.afterInsertRecord(table, afterInsert_.get());
    for (const QString& table : tables)
        list.afterFieldUpdate(table, pfnIsSubLettingItem, afterMarkUpdate_.get());
    for (const QString& table : tables) list.afterFieldUpdate(table, pfnPID, afterPIDUpdate_.get());
}
