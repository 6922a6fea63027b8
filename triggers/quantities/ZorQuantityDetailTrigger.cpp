#include "triggers/quantities/ZorQuantityDetailTrigger.h"

#include <QSet>
#include <QVector>

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "triggers/quantities/ZorQdlDetailRows.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareQuantityDetailCalcMacro.h"
#include "zorshare/ZorShareQuantityUtils.h"

namespace {

// The members are references, not copies, so a new entry must name strings that live as long as
// the static table; a temporary would be left dangling.
struct DetailOfItem {
    const QString& itemTable;
    const QString& detailTable;
    const QString& linkField;
};

// Item tables, their detail tables and the detail rows' link field; the first match counts.
// Everything the trigger binds and visits comes from this one table, in its order.
const QVector<DetailOfItem>& detailsOfItems() {
    static const QVector<DetailOfItem> table = {
        {ptnFBFXBQItem, ptnFBFXBQItemQuantityDetail, pfnBQItemID},
        {ptnFBFXNormItem, ptnFBFXNormItemQuantityDetail, pfnNormItemID},
        {ptnCSXMMeasureItem, ptnCSXMMeasureItemQuantityDetail, pfnMeasureItemID},
        {ptnCSXMNormItem, ptnCSXMNormItemQuantityDetail, pfnNormItemID},
    };
    return table;
}

// Gives null for a table that is not in the list, and the caller then does nothing.
const DetailOfItem* findItemTable(const VelTable& table) {
    for (const DetailOfItem& entry : detailsOfItems())
        if (table.isSelfName(entry.itemTable)) return &entry;
    return nullptr;
}

const DetailOfItem* findDetailTable(const VelTable& table) {
    for (const DetailOfItem& entry : detailsOfItems())
        if (table.isSelfName(entry.detailTable)) return &entry;
    return nullptr;
}

// The item's rows are rebuilt from its packed text.
void rowsFromField(const VelRecord& item) {
    const DetailOfItem* entry = findItemTable(item.table());
    if (!entry) return;
    // The detail table comes from the model's business database and not from the item's own table,
    // which knows nothing of the pairing.
    const VelTable detail = item.table().model().findTable(pdnBusinessDB, entry->detailTable);
    if (detail.isEmpty()) return;
    ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(item, detail, entry->linkField);
}

// The item's packed text is rebuilt from its rows, and its derived expression from the text: a
// text that comes out as it was raises nothing, and the derived expression is set here, so that
// one row alone and the same row in a batch leave the item alike.
void itemFromRows(const VelRecord& item, const VelTable& detail, const QString& link) {
    const VelField text = item.findField(pfnQuantityDetail);
    const VelFieldValue before = text.isEmpty() ? VelFieldValue() : text.value();
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(item, detail, link);
    // A text that changed set the derived expression through its own event already.
    if (!text.isEmpty() && !(text.value() == before)) return;
    VelField dummy = item.findField(pfnQuantityDummy);
    if (!dummy.isEmpty()) dummy.setExpression(ZorShareQuantityUtils::getQuantityDummyString(item));
}

// The bit of an item's tag that says its rows changed inside the batch that is open and that its
// text and derived expression wait for the batch's end. The platform keeps tags in its journal,
// so a cancelled batch takes the mark away with the delayed call it queued.
constexpr qint64 kRowsChangedInBatch = qint64(1) << 40;

// Marks the item once per batch: its derived expression is cleared (the text that members search
// for variables and QDL is stale now), and that write queues the rebuild at the batch's end. An
// item whose table has no derived expression, or whose derived expression is empty, cannot be
// marked so; false then, and its text is rebuilt at once.
bool markRowsChangedInBatch(VelRecord& item) {
    if (item.tag() & kRowsChangedInBatch) return true;
    VelField dummy = item.findField(pfnQuantityDummy);
    if (dummy.isEmpty() || (dummy.isNull() && dummy.expression().isEmpty())) return false;
    item.setTag(item.tag() | kRowsChangedInBatch);
    dummy.setIsNull(true, false);
    return true;
}

// A row of the item came or went: its packed text is rebuilt from its rows, at once outside a
// batch and once at the batch's end inside one.
void fieldFromRows(const VelRecord& row) {
    const DetailOfItem* entry = findDetailTable(row.table());
    if (!entry) return;
    VelRecord item = row.findField(entry->linkField).masterRecord();
    if (item.isEmpty()) return;
    if (row.table().model().inUpdate() && markRowsChangedInBatch(item)) return;
    itemFromRows(item, row.table(), entry->linkField);
}

void itemDetailChanged(const VelRecord& item) {
    VelField dummy = item.findField(pfnQuantityDummy);
    // The expression is renewed together with the rows because the variable and bill quantity
    // handlers search it to decide whether an item is affected. Were it left stale, they would
    // pass over items that need recalculation or pick ones that do not.
    if (!dummy.isEmpty()) dummy.setExpression(ZorShareQuantityUtils::getQuantityDummyString(item));
    rowsFromField(item);
}

}  // namespace

void ZorAfterQuantityDetailFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    itemDetailChanged(field.record());
}

// An inserted item takes the same path as an edited text, so a packed text it already carries is
// turned into rows.
void ZorQuantityDetailAfterRecordInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    itemDetailChanged(record);
}

// Bound to the detail tables, whereas the handler above with the nearly identical name is bound to
// the item tables. Swapping the two would make each look up its table in the wrong column and do
// nothing.
void ZorAfterQuantityDetailRecordInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    fieldFromRows(record);
}

void ZorAfterQuantityDetailRecordDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    // The link is read from the deleted row itself, so this relies on the record still being
    // readable after the delete.
    fieldFromRows(record);
}

void ZorAfterQuantityDetailRowUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    fieldFromRows(field.record());
}

void ZorAfterVarDictValueFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const QString code = field.record().findField(pfnCode).asString();
    const VelModel model = field.record().table().model();
    for (const DetailOfItem& entry : detailsOfItems()) {
        const VelTable detail = model.findTable(pdnBusinessDB, entry.detailTable);
        if (detail.isEmpty()) continue;
        const QString link = ZorShareQuantityUtils::getForeignKeyFieldNameByTable(detail);
        if (link.isEmpty()) continue;
        // Item ids of this table whose derived expression was searched: each is searched once,
        // at its first row, whether or not it mentions the code, so that a row costs a look-up.
        QSet<int> done;
        for (int i = 0; i < detail.recordCount(); ++i) {
            const VelField linkField = detail[i].findField(link);
            const int id = linkField.asInteger();
            if (done.contains(id)) continue;
            const VelRecord item = linkField.masterRecord();
            if (item.isEmpty()) continue;
            done.insert(id);
            if (pos(code, item.findField(pfnQuantityDummy).expression()) <= 0) continue;
            const VelView rows = detail.createStaticView(
                detail.fullName(), QStringLiteral("%1 = %2").arg(link).arg(id));
            ZorShareQuantityDetailCalcMacro::instance().calcMacro(detail.model(), rows);
        }
    }
}

void ZorAfterBQItemQuantityFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord bqItem = field.record();
    const VelRecordList normItems =
        bqItem.detailRecords(ptnFBFXNormItem, QStringLiteral("~BQItemID"), false);
    for (int i = 0; i < normItems.count(); ++i)
        zorRecalculateQdlDetailRows(normItems[i], bqItem.table().model());
}

void ZorAfterQuantityDetailBatchEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    VelRecord item = field.record();
    if (!(item.tag() & kRowsChangedInBatch)) return;  // any other write of the derived expression
    item.setTag(item.tag() & ~kRowsChangedInBatch);
    if (zorInCommandMode(field) || !item.isInTable()) return;
    const DetailOfItem* entry = findItemTable(item.table());
    if (!entry) return;
    const VelTable detail = item.table().model().findTable(pdnBusinessDB, entry->detailTable);
    if (detail.isEmpty()) return;
    itemFromRows(item, detail, entry->linkField);
}

ZorQuantityDetailTrigger::ZorQuantityDetailTrigger()
    : afterQuantityDetailFieldUpdate_(std::make_unique<ZorAfterQuantityDetailFieldUpdateEvent>()),
      quantityDetailAfterRecordInsert_(std::make_unique<ZorQuantityDetailAfterRecordInsertEvent>()),
      afterQuantityDetailRecordInsert_(std::make_unique<ZorAfterQuantityDetailRecordInsertEvent>()),
      afterQuantityDetailRecordDelete_(std::make_unique<ZorAfterQuantityDetailRecordDeleteEvent>()),
      afterVarDictValueFieldUpdate_(std::make_unique<ZorAfterVarDictValueFieldUpdateEvent>()),
      afterBQItemQuantityFieldUpdate_(std::make_unique<ZorAfterBQItemQuantityFieldUpdateEvent>()),
      afterQuantityDetailBatch_(std::make_unique<ZorAfterQuantityDetailBatchEvent>()),
      afterQuantityDetailRowUpdate_(std::make_unique<ZorAfterQuantityDetailRowUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorQuantityDetailTrigger::~ZorQuantityDetailTrigger() {
    afterQuantityDetailFieldUpdate_.reset();
    quantityDetailAfterRecordInsert_.reset();
    afterQuantityDetailRecordInsert_.reset();
    afterQuantityDetailRecordDelete_.reset();
    afterVarDictValueFieldUpdate_.reset();
    afterBQItemQuantityFieldUpdate_.reset();
    afterQuantityDetailBatch_.reset();
    afterQuantityDetailRowUpdate_.reset();
}

void ZorQuantityDetailTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterFieldUpdate(entry.itemTable, pfnQuantityDetail,
                              afterQuantityDetailFieldUpdate_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterInsertRecord(entry.itemTable, quantityDetailAfterRecordInsert_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterInsertRecord(entry.detailTable, afterQuantityDetailRecordInsert_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterDeleteRecord(entry.detailTable, afterQuantityDetailRecordDelete_.get());
    list.afterFieldUpdate(ptnVarDict, pfnValue, afterVarDictValueFieldUpdate_.get());
    list.afterFieldUpdate(ptnFBFXBQItem, pfnQuantity, afterBQItemQuantityFieldUpdate_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterFieldUpdateDelayCalc(entry.itemTable, pfnQuantityDummy,
                                       afterQuantityDetailBatch_.get());
    // Rows rebuilt from a text are written with events paused, so these hear only edits of a row.
    for (const DetailOfItem& entry : detailsOfItems()) {
        list.afterFieldUpdate(entry.detailTable, pfnQuantityExpr,
                              afterQuantityDetailRowUpdate_.get());
        list.afterFieldUpdate(entry.detailTable, pfnDescription,
                              afterQuantityDetailRowUpdate_.get());
    }
}
