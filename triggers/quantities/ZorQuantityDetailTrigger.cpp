/*
 * Keeps two forms of an item's quantity detail in step: a packed text on the item and rows in a
 * detail table. A changed text or an inserted item is carried from text to rows, an inserted or
 * deleted row from rows to text. Two further handlers, for a variable's value and a bill item's
 * quantity, leave the text alone and run the calculator over the rows of the items concerned.
 * These are found by searching the expression of the item's dummy quantity field, which the
 * text-to-rows path keeps current.
 */
#include "triggers/quantities/ZorQuantityDetailTrigger.h"

#include <QSet>
#include <QVector>

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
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

// The packed text of the row's item is rebuilt from the item's rows.
void fieldFromRows(const VelRecord& row) {
    const DetailOfItem* entry = findDetailTable(row.table());
    if (!entry) return;
    // The link field leads from the row up to its item. A row whose link finds no item has no text
    // to rebuild.
    const VelRecord item = row.findField(entry->linkField).masterRecord();
    if (item.isEmpty()) return;
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(item, row.table(), entry->linkField);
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
        // Ids are unique only within one item table: a bill item 7 and a measure item 7 are
        // different items, and a set shared by the tables would skip the second.
        QSet<int> recalculated;  // item ids, for this table only
        for (int i = 0; i < detail.recordCount(); ++i) {
            const VelField linkField = detail[i].findField(link);
            const VelRecord item = linkField.masterRecord();
            if (item.isEmpty()) continue;
            const int id = linkField.asInteger();
            // A position of 0 or less means that the variable's code does not occur in the item's
            // expression, so its new value cannot matter there.
            if (pos(code, item.findField(pfnQuantityDummy).expression()) <= 0) continue;
            if (recalculated.contains(id)) continue;
            // The calculator gets the item's rows as a whole, not only the row at hand. With rows
            // linked to items 5, 5 and 8 it runs twice, once for 5 and once for 8.
            const VelView rows = detail.createStaticView(
                detail.fullName(), QStringLiteral("%1 = %2").arg(link).arg(id));
            ZorShareQuantityDetailCalcMacro::instance().calcMacro(detail.model(), rows);
            recalculated.insert(id);
        }
    }
}

void ZorAfterBQItemQuantityFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord bqItem = field.record();
    const VelRecordList normItems =
        bqItem.detailRecords(ptnFBFXNormItem, QStringLiteral("~BQItemID"), false);
    for (int i = 0; i < normItems.count(); ++i) {
        const VelRecord normItem = normItems[i];
        // Only norm items whose expression contains "QDL" are recalculated when the bill item's
        // quantity changes; the others are skipped before their rows are looked up.
        if (pos(QStringLiteral("QDL"), normItem.findField(pfnQuantityDummy).expression()) <= 0)
            continue;
        // The rows are fetched by norm item id through the index registered under the detail
        // table's name. Without that index, the key field or any rows, this norm item is skipped
        // and the loop goes on.
        const VelIndexFile index =
            normItem.table().indexFiles().find(ptnFBFXNormItemQuantityDetail);
        if (index.isEmpty()) continue;
        const VelField key = normItem.findField(pfnNormItemID);
        if (key.isEmpty()) continue;
        const VelRecordList rows = index.records(key.asInteger());
        if (rows.isEmpty()) continue;
        ZorShareQuantityDetailCalcMacro::instance().calcMacro(bqItem.table().model(), rows);
    }
}

ZorQuantityDetailTrigger::ZorQuantityDetailTrigger()
    : afterQuantityDetailFieldUpdate_(std::make_unique<ZorAfterQuantityDetailFieldUpdateEvent>()),
      quantityDetailAfterRecordInsert_(std::make_unique<ZorQuantityDetailAfterRecordInsertEvent>()),
      afterQuantityDetailRecordInsert_(std::make_unique<ZorAfterQuantityDetailRecordInsertEvent>()),
      afterQuantityDetailRecordDelete_(std::make_unique<ZorAfterQuantityDetailRecordDeleteEvent>()),
      afterVarDictValueFieldUpdate_(std::make_unique<ZorAfterVarDictValueFieldUpdateEvent>()),
      afterBQItemQuantityFieldUpdate_(std::make_unique<ZorAfterBQItemQuantityFieldUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorQuantityDetailTrigger::~ZorQuantityDetailTrigger() {
    afterQuantityDetailFieldUpdate_.reset();
    quantityDetailAfterRecordInsert_.reset();
    afterQuantityDetailRecordInsert_.reset();
    afterQuantityDetailRecordDelete_.reset();
    afterVarDictValueFieldUpdate_.reset();
    afterBQItemQuantityFieldUpdate_.reset();
}

void ZorQuantityDetailTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    // One loop for each event, so subscriptions are added event by event and, within an event, in
    // the order of the table list. Merging the loops would change that order.
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterFieldUpdate(entry.itemTable, pfnQuantityDetail,
                              afterQuantityDetailFieldUpdate_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterInsertRecord(entry.itemTable, quantityDetailAfterRecordInsert_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterInsertRecord(entry.detailTable, afterQuantityDetailRecordInsert_.get());
    for (const DetailOfItem& entry : detailsOfItems())
        list.afterDeleteRecord(entry.detailTable, afterQuantityDetailRecordDelete_.get());
    // Only the variable's value is watched here; a change of its code does not start a
    // recalculation through this handler.
    list.afterFieldUpdate(ptnVarDict, pfnValue, afterVarDictValueFieldUpdate_.get());
    list.afterFieldUpdate(ptnFBFXBQItem, pfnQuantity, afterBQItemQuantityFieldUpdate_.get());
}
