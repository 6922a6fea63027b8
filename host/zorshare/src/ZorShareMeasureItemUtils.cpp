/*
 * Keeps the pricing content of a measure item, its formula rows and norm items, in line with how
 * the item is priced. Two routines remove that content and one supplies the formula row that a
 * formula-priced item needs. Each first checks that the record belongs to the measure item table
 * and does nothing otherwise.
 */
#include "zorshare/ZorShareMeasureItemUtils.h"

#include <QStringList>

#include "vel/VelModel.h"
#include "vel/VelTable.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

namespace {

const char* const kFamily = "ZorShareMeasureItemUtils";

// The estimate style of a measure item priced by a formula.
constexpr int kFormulaStyle = 1;

QString describe(const VelRecord& record) {
    if (record.isEmpty()) return QStringLiteral("-");
    return QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

bool isMeasureItem(const VelRecord& record) {
    return !record.isEmpty() && record.table().isSelfName(ptnCSXMMeasureItem);
}

// The records of the table that name the item through MeasureItemID.
VelRecordList contentIn(const VelRecord& item, const QString& table) {
    if (item.table().database().findTable(table).isEmpty()) return VelRecordList();
    return item.detailRecords(table, QStringLiteral("~") + pfnMeasureItemID, false);
}

// Removes the item's formula rows, then its norm items.
void removeContent(const VelRecord& item) {
    // Both kinds are gathered before anything is removed, so a single batch call takes them all.
    VelRecordList content = contentIn(item, ptnCSXMFormulaEstiItem);
    for (const VelRecord& normItem : contentIn(item, ptnCSXMNormItem)) content.add(normItem);
    if (!content.isEmpty()) item.table().model().batchRemoveRecord(content);
}

}  // namespace

// Removes the same content as clearMeasureItemEstiContent and leaves the model's events running,
// as that routine does when raiseEvents is true.
void ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(VelRecord parent) {
    const ZorShareCall call(kFamily, "clearParentMeasureItemEstiContent",
                            [&] { return QStringList{describe(parent)}; });
    if (!isMeasureItem(parent)) return;
    removeContent(parent);
}

void ZorShareMeasureItemUtils::clearMeasureItemEstiContent(VelRecord item, bool raiseEvents) {
    const ZorShareCall call(kFamily, "clearMeasureItemEstiContent", [&] {
        return QStringList{describe(item),
                           raiseEvents ? QStringLiteral("true") : QStringLiteral("false")};
    });
    if (!isMeasureItem(item)) return;
    if (raiseEvents) {
        removeContent(item);
        return;
    }
    // Each beginPauseEvents needs its endPauseEvents: the catch block restores events before
    // passing the exception on, or a failed removal would leave the model paused.
    VelModel model = item.table().model();
    model.beginPauseEvents();
    try {
        removeContent(item);
    } catch (...) {
        model.endPauseEvents();
        throw;
    }
    model.endPauseEvents();
}

// Gives a formula-priced item its first formula row. Calling it again changes nothing, because the
// existing row is found, and items of other styles keep whatever content they have.
void ZorShareMeasureItemUtils::modifyModelByEstiStyle(VelRecord item) {
    const ZorShareCall call(kFamily, "modifyModelByEstiStyle",
                            [&] { return QStringList{describe(item)}; });
    if (!isMeasureItem(item) || item.findField(pfnEstiStyle).asInteger() != kFormulaStyle) return;
    VelTable formulas = item.table().database().findTable(ptnCSXMFormulaEstiItem);
    if (formulas.isEmpty() || formulas.tableSchema().findFieldSchema(pfnMeasureItemID).isEmpty())
        return;
    if (!contentIn(item, ptnCSXMFormulaEstiItem).isEmpty()) return;
    VelRecord row = formulas.newRecord();
    // The link is set before the append, so the row enters the table already naming its item.
    row.setAsInteger(pfnMeasureItemID, item.id());
    formulas.append(row);
}
