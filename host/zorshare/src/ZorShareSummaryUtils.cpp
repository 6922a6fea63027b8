/*
 * Brings the summary table in line with the trade summaries referred to, matching rows by trade
 * summary ID. Stale rows go first; then each referred trade summary refreshes its existing row or
 * gets a new one. Kept rows are updated in place, so fields other than code and description
 * survive, and rows without a trade summary ID are left alone.
 */
#include "zorshare/ZorShareSummaryUtils.h"

#include <QSet>
#include <QStringList>

#include "ZorShareFields.h"
#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

using zorshare_detail::hasField;

namespace {

// The referred codes in upper case; empty means every trade summary is referred to.
QSet<QString> referredCodes(const VelModel& model) {
    QSet<QString> codes;
    const VelTable optionEx = model.findTable(pdnBusinessDB, ptnOptionEx);
    const QString text = optionEx[0].findField(pfnTradeSummaryIsReferedCodes).asString();
    for (const QString& code : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "a1, B2,," gives A1 and B2. A text of only commas and blanks gives an empty set, the
        // same as no text.
        const QString trimmed = code.trimmed().toUpper();
        if (!trimmed.isEmpty()) codes.insert(trimmed);
    }
    return codes;
}

// Copies the trade summary's code and description into the row where both tables have them.
void fill(VelRecord row, const VelRecord& trade) {
    const VelTable summary = row.table();
    const VelTable trades = trade.table();
    if (hasField(summary, pfnCostCode) && hasField(trades, pfnCode))
        row.setAsString(pfnCostCode, trade.asString(pfnCode));
    if (hasField(summary, pfnDescription) && hasField(trades, pfnDescription))
        row.setAsString(pfnDescription, trade.asString(pfnDescription));
}

}  // namespace

void ZorShareSummaryUtils::reBuildSummaryTable(const VelModel& model) {
    const ZorShareCall call("ZorShareSummaryUtils", "reBuildSummaryTable");
    if (model.isEmpty()) return;
    VelTable summary = model.findTable(pdnBusinessDB, ptnSummary);
    const VelTable trades = model.findTable(pdnBusinessDB, ptnTradeSummary);
    if (trades.isEmpty() || !hasField(summary, pfnTradeSummaryID)) return;

    const QSet<QString> codes = referredCodes(model);
    // Without a code field the list cannot be applied, and every trade summary counts as referred
    // to.
    const bool byCode = !codes.isEmpty() && hasField(trades, pfnCode);
    auto referred = [&](const VelRecord& trade) {
        return !trade.isEmpty() &&
               (!byCode || codes.contains(trade.asString(pfnCode).trimmed().toUpper()));
    };

    // Rows of trade summaries that are gone or no longer referred to.
    VelRecordList stale;
    // Rows are gathered first and removed afterwards, because a removal during this loop would
    // shift positions and skip the next row.
    for (int position = 0; position < summary.recordCount(); ++position) {
        const VelRecord row = summary[position];
        if (row.isNull(pfnTradeSummaryID)) continue;
        if (!referred(trades.findByID(row.asInteger(pfnTradeSummaryID)))) stale.add(row);
    }
    for (const VelRecord& row : stale) summary.remove(row);

    for (int position = 0; position < trades.recordCount(); ++position) {
        const VelRecord trade = trades[position];
        if (!referred(trade)) continue;
        VelRecord row = summary.locate(pfnTradeSummaryID, trade.id());
        if (!row.isEmpty()) {
            fill(row, trade);
            continue;
        }
        row = summary.newRecord();
        // This ID is what the next rebuild finds the row by; without it the row would be appended
        // again.
        row.setAsInteger(pfnTradeSummaryID, trade.id());
        fill(row, trade);
        summary.append(row);
    }
}
