/*
 * A change of library identity drops the couplings of a norm item, found by following two links
 * back from it: the one naming the master and the one naming the attached item. Both lists are
 * read before anything is removed, and the second is thinned by record id. One handler object
 * serves both norm item tables, so the coupling table is chosen at each event.
 */
#include "triggers/norm_items/ZorNormItemCoupleTrigger.h"

#include <QSet>

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"

void ZorAfterNormItemIdentityChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord record = field.record();
    // The platform reads table names without regard to letter case; so does the choice here.
    const QString couples =
        record.table().isSelfName(ptnFBFXNormItem) ? ptnBQNormItemCouple : ptnMeasureNormItemCouple;
    const VelRecordList asMaster =
        record.detailRecords(couples, QStringLiteral("~") + pfnMasterNormItemID, false);
    const VelRecordList attachedAll =
        record.detailRecords(couples, QStringLiteral("~") + pfnAttachingNormItemID, false);
    // A coupling of the norm item with itself is in both lists; it goes with the first.
    QSet<int> removedFirst;
    for (const VelRecord& couple : asMaster) removedFirst.insert(couple.id());
    // With couplings 5 and 7 as master and 7 and 9 as attached, only 9 stays here, so the batches
    // are 5, 7 and then 9.
    VelRecordList attached;
    for (const VelRecord& couple : attachedAll) {
        if (!removedFirst.contains(couple.id())) attached.add(couple);
    }
    VelModel model = record.table().model();
    if (asMaster.count() > 0) model.batchRemoveRecord(asMaster);
    if (attached.count() > 0) model.batchRemoveRecord(attached);
}

ZorNormItemCoupleTrigger::ZorNormItemCoupleTrigger()
    : afterIdentityChange_(std::make_unique<ZorAfterNormItemIdentityChangeEvent>()) {}

ZorNormItemCoupleTrigger::~ZorNormItemCoupleTrigger() {
    afterIdentityChange_.reset();
}

void ZorNormItemCoupleTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    for (const QString& table : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        list.afterFieldUpdate(table, pfnDBItemID, afterIdentityChange_.get());
        list.afterFieldUpdate(table, pfnDBID, afterIdentityChange_.get());
    }
}
