/*
 * Moves a norm item's kind back and forth as its content departs from the library entry or returns
 * to it. One handler serves both hash codes and both norm item tables: whichever code changed, it
 * reads the two codes from the record and compares them afresh. The trigger owns the handler and
 * lends a bare pointer to it to each subscription.
 */
#include "triggers/norm_items/ZorNormItemTypeTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"

namespace {

// Kinds as in the library, and their counterparts changed from the library.
constexpr int kLibraryKind = 0;
constexpr int kChangedKind = 2;
constexpr int kLibraryKind3 = 3;
constexpr int kChangedKind3 = 5;

}  // namespace

void ZorAfterNormItemHashCodeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord record = field.record();
    VelField kind = record.findField(pfnNormItemType);
    if (kind.isEmpty()) return;
    const VelField libraryHash = record.findField(pfnHashCodeInNormDB);
    const bool same = record.findField(pfnNormItemHashCode)
                          .asString()
                          .compare(libraryHash.asString(), Qt::CaseInsensitive) == 0;
    // The kind is read once, before either write, so both tests of a branch judge the old kind and
    // not one just written.
    const int current = kind.asInteger();
    if (same) {
        if (current == kChangedKind) kind.setAsInteger(kLibraryKind);
        if (current == kChangedKind3) kind.setAsInteger(kLibraryKind3);
    } else if (!libraryHash.isNull()) {
        // A norm item of kind 3 with codes "A1" and "B2" becomes 5, and goes back to 3 once the
        // codes agree again. With a null library code there is nothing to differ from, so the kind
        // stays.
        if (current == kLibraryKind) kind.setAsInteger(kChangedKind);
        if (current == kLibraryKind3) kind.setAsInteger(kChangedKind3);
    }
}

ZorNormItemTypeTrigger::ZorNormItemTypeTrigger()
    : afterHashCodeChange_(std::make_unique<ZorAfterNormItemHashCodeChangeEvent>()) {}

ZorNormItemTypeTrigger::~ZorNormItemTypeTrigger() {
    afterHashCodeChange_.reset();
}

void ZorNormItemTypeTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    for (const QString& table : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        list.afterFieldUpdateDelayCalc(table, pfnHashCodeInNormDB, afterHashCodeChange_.get());
        list.afterFieldUpdateDelayCalc(table, pfnNormItemHashCode, afterHashCodeChange_.get());
    }
}
