/*
 * Recalculates quantity-detail rows, then the items whose own quantity expression draws on the
 * total of those rows. Both calcMacro forms journal the call and hand their rows to calculate,
 * which works in two passes, rows before items.
 */
#include "zorshare/ZorShareQuantityDetailCalcMacro.h"

#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorShareQuantityUtils.h"

#include "ZorShareQuantityDetails.h"

namespace {

const char* const kFamily = "ZorShareQuantityDetailCalcMacro";

QStringList rowTexts(const VelRecordList& rows) {
    QStringList texts;
    for (const VelRecord& row : rows)
        texts << QStringLiteral("%1#%2").arg(row.table().fullName()).arg(row.id());
    return texts;
}

}  // namespace

ZorShareQuantityDetailCalcMacro& ZorShareQuantityDetailCalcMacro::instance() {
    static ZorShareQuantityDetailCalcMacro calculator;
    return calculator;
}

void ZorShareQuantityDetailCalcMacro::calcMacro(VelModel model, const VelRecordList& rows) {
    const ZorShareCall call(kFamily, "calcMacro", [&] { return rowTexts(rows); });
    calculate(model, rows);
}

void ZorShareQuantityDetailCalcMacro::calcMacro(VelModel model, const VelView& rows) {
    const ZorShareCall call(kFamily, "calcMacro", [&] { return rowTexts(rows.records()); });
    calculate(model, rows.records());
}

void ZorShareQuantityDetailCalcMacro::calculate(const VelModel& model, const VelRecordList& rows) {
    VelRecordList items;  // in the order of their first row
    for (const VelRecord& row : rows) {
        if (row.isEmpty() || row.isDeleted()) continue;
        const ZorQuantityDetailLink* link = zorshare_detail::findByDetailTable(row.table());
        if (!link) continue;
        VelField result = row.findField(pfnQuantity);
        // A blank or unusable expression leaves the row's quantity as it was, and the row's item
        // is still visited. An expression that reads its own Quantity throws TeskException, which
        // ends the run before any item is totalled.
        double value = 0;
        if (!result.isEmpty() &&
            ZorShareQuantityScope::evaluate(
                row, zorshare_detail::expressionText(row, pfnQuantityExpr), value, model))
            result.setAsFloat(value, false);
        const VelRecord item = row.findField(link->linkField).masterRecord();
        if (item.isEmpty()) continue;
        bool seen = false;
        for (const VelRecord& known : items) seen = seen || known == item;
        if (!seen) items.add(item);
    }
    // Totals wait until every row is done: rows going from 2 and 4 to 3 and 5 give one total of 8,
    // with no passing 7.
    for (const VelRecord& item : items) {
        if (ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(item))
            ZorShareQuantityUtils::calcNormItemUsage(item, false);
    }
}
