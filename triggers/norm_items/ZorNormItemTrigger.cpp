/*
 * Keeps a norm item's branch and derived fields in step after edits and inserts. The constructor
 * makes one handler object per rule, and subscribe binds these to tables and fields according to
 * the model's estimate type and bill style, so one handler may serve both norm item tables and
 * must work out from the record which one it is in. A link change runs down the branch by
 * re-raising its own event, while section changes and inserts touch just the record concerned. The
 * handlers hold no state between calls.
 */
#include "triggers/norm_items/ZorNormItemTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorPassDown.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorWorkScopeDefValueSetting.h"

namespace {

// Norm item kinds that are not ordinary work lines.
constexpr int kSpecialKind100 = 100;
constexpr int kSpecialKind200 = 200;

// The bill estimate style whose measure norm items are kept like sub-item ones.
constexpr int kMeasureLikeBillStyle = 2;

// The link that the norm items below a norm item share with it; empty for other tables.
QString sharedLinkOf(const VelTable& table) {
    // The link-change handler is bound to both tables, so the link is chosen by table: BQItemID
    // for sub-item norm items, MeasureItemID for measure ones. An empty result makes the caller
    // skip the pass-down.
    if (table.isSelfName(ptnFBFXNormItem)) return pfnBQItemID;
    if (table.isSelfName(ptnCSXMNormItem)) return pfnMeasureItemID;
    return QString();
}

}  // namespace

void ZorAfterBQMeasureItemIDChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord record = field.record();
    VelModel model = record.table().model();
    // Opened after the command-mode test, so the early return leaves no update open. Norm items
    // below that take the link run this handler themselves, so updates nest and each level must
    // close its own.
    model.beginUpdate();
    try {
        const QString link = sharedLinkOf(record.table());
        // The PID test asks whether the table has the field, not whether it holds a value, so a
        // norm item at the top of its tree passes its link down too.
        if (!record.findField(pfnPID).isEmpty() && !link.isEmpty()) {
            const int item = record.asInteger(link);
            const QString normItems = record.table().fullName();
            // A norm item below that takes the link repeats the rule through its own event; one
            // that names the item already raises none and gets no defaults, and the walk goes on
            // below it.
            zorPassDown(
                record,
                [&normItems](const VelRecord& normItem) {
                    return normItem.detailRecords(normItems, QStringLiteral("~PID"), true);
                },
                [&link, item](const VelRecord& child) {
                    VelField own = child.findField(link);
                    // With item 7, a child holding 7 returns true and the walk goes on below it; a
                    // child holding 5 is set to 7 and returns false, since its own event covers
                    // its branch. A null link is always written.
                    if (!own.isNull() && own.asInt64() == item) return true;
                    own.setAsInteger(item);
                    return false;
                });
        }
        // Runs even when the pass-down was skipped, and inside the update, so that a failure here
        // also undoes the links already passed down.
        ZorWorkScopeDefValueSetting::execute(record);
    } catch (...) {
        model.cancelUpdate();
        throw;
    }
    // Kept outside the try block: a cancelled update has rethrown by now, so it is never ended as
    // well.
    model.endUpdate();
}

void ZorAfterSectionIDChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord record = field.record();
    // A norm item with a library entry keeps its additional-cost section and trade whatever its
    // section becomes.
    if (!record.findField(pfnDBID).isNull()) return;
    const int kind = record.findField(pfnNormItemType).asInteger();
    if (kind == kSpecialKind100 || kind == kSpecialKind200) return;
    if (record.findField(pfnCode).isNull()) return;
    VelField addiSection = record.findField(pfnAddiCostSectionID);
    if (!addiSection.isEmpty()) addiSection.assign(record.findField(pfnSectionID));
    // The trade is copied when the section changes; this trigger binds nothing to TradeID itself.
    // Each target field is tested separately, so having one without the other is fine.
    VelField addiTrade = record.findField(pfnAddiCostTradeID);
    if (!addiTrade.isEmpty()) addiTrade.assign(record.findField(pfnTradeID));
}

void ZorBQAfterNormItemInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    const VelRecord billItem = record.findField(pfnBQItemID).masterRecord();
    // Tests that the status field exists; its value is not read, so a null status still brings the
    // defaults.
    if (billItem.isEmpty() || billItem.findField(pfnEstiSolutionStatus).isEmpty()) return;
    ZorWorkScopeDefValueSetting::execute(record);
}

void ZorBQNormItemAfterDeleteResRecord::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
}

void ZorBQNormItemAfterFieldUpdate::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
}

void ZorMeasureAfterNormItemInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
}

void ZorMeasureNormItemAfterDeleteResRecord::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
}

void ZorMeasureNormItemAfterFieldUpdate::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
}

// Made in the order 1, 2, 3, 6, 7, 4, 5, 8 of the members.
ZorNormItemTrigger::ZorNormItemTrigger()
    : afterBQMeasureItemIDChange_(std::make_unique<ZorAfterBQMeasureItemIDChangeEvent>()),
      afterSectionIDChange_(std::make_unique<ZorAfterSectionIDChangeEvent>()),
      bqAfterNormItemInsert_(std::make_unique<ZorBQAfterNormItemInsertEvent>()) {
    // Assigned in the body because an initializer list follows declaration order, which differs
    // from the order wanted here.
    measureAfterNormItemInsert_ = std::make_unique<ZorMeasureAfterNormItemInsertEvent>();
    measureNormItemAfterDeleteRes_ = std::make_unique<ZorMeasureNormItemAfterDeleteResRecord>();
    bqNormItemAfterDeleteRes_ = std::make_unique<ZorBQNormItemAfterDeleteResRecord>();
    bqNormItemAfterFieldUpdate_ = std::make_unique<ZorBQNormItemAfterFieldUpdate>();
    measureNormItemAfterFieldUpdate_ = std::make_unique<ZorMeasureNormItemAfterFieldUpdate>();
}

// Handlers go in member order.
ZorNormItemTrigger::~ZorNormItemTrigger() {
    // Explicit resets are needed for this order, as members would otherwise be destroyed in
    // reverse.
    afterBQMeasureItemIDChange_.reset();
    afterSectionIDChange_.reset();
    bqAfterNormItemInsert_.reset();
    bqNormItemAfterDeleteRes_.reset();
    bqNormItemAfterFieldUpdate_.reset();
    measureAfterNormItemInsert_.reset();
    measureNormItemAfterDeleteRes_.reset();
    measureNormItemAfterFieldUpdate_.reset();
}

void ZorNormItemTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    const QString watched[] = {pfnDescription, pfnUnit};
    // The list gets raw pointers while this trigger keeps ownership, so the handlers must outlive
    // their subscriptions.
    if (list.gate(ZorShareJobInfoUtils::getEstiType(model) == etBQ)) {
        list.afterInsertRecord(ptnFBFXNormItem, bqAfterNormItemInsert_.get());
        list.afterDeleteRecord(ptnFBFXNormItem, bqNormItemAfterDeleteRes_.get());
        list.afterInsertRecord(ptnCSXMNormItem, measureAfterNormItemInsert_.get());
        list.afterDeleteRecord(ptnCSXMNormItem, measureNormItemAfterDeleteRes_.get());
        list.afterFieldUpdate(ptnFBFXNormItem, pfnBQItemID, afterBQMeasureItemIDChange_.get());
        for (const QString& field : watched) {
            list.afterFieldUpdate(ptnFBFXNormItem, field, bqNormItemAfterFieldUpdate_.get());
            list.afterFieldUpdate(ptnCSXMNormItem, field, measureNormItemAfterFieldUpdate_.get());
        }
    }
    // Not an else branch: with type etBQ and style 2 together, inserting a measure norm item
    // reaches both insert handlers.
    if (list.gate(ZorShareJobInfoUtils::getBQEstiStyle(model) == kMeasureLikeBillStyle)) {
        list.afterInsertRecord(ptnCSXMNormItem, bqAfterNormItemInsert_.get());
        list.afterDeleteRecord(ptnCSXMNormItem, bqNormItemAfterDeleteRes_.get());
        list.afterFieldUpdate(ptnCSXMNormItem, pfnMeasureItemID, afterBQMeasureItemIDChange_.get());
        for (const QString& field : watched)
            list.afterFieldUpdate(ptnCSXMNormItem, field, bqNormItemAfterFieldUpdate_.get());
    }
    list.afterFieldUpdate(ptnFBFXNormItem, pfnSectionID, afterSectionIDChange_.get());
}
