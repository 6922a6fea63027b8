// The summary table's rows of trade summaries.
//
// In a project that sums its costs by trade, the summary table (Summary) keeps one row for each
// trade summary (TradeSummary) that the project refers to: the row names the trade summary in
// TradeSummaryID and carries its code as the row's cost code and its description. The referred
// trade summaries are those whose Code is listed in TradeSummaryIsReferedCodes of the extended
// option record (OptionEx; codes separated by ",", letter case ignored), or all of them when the
// list is empty or the field is absent. Rows without a TradeSummaryID (the total, the bid nodes'
// rows) are not this routine's.
#pragma once

#include "vel/VelModel.h"

class ZorShareSummaryUtils {
  public:
    // Rebuilds the trade-summary rows of the summary table of the business database: removes
    // the rows of trade summaries that are gone or no longer referred to, refreshes the cost
    // code and description of the rows that stay, and appends a row, in trade-summary order,
    // for each referred trade summary that has none. Every change goes through the platform.
    // Does nothing without the two tables or without TradeSummaryID in the summary table.
    // Journaled.
    static void reBuildSummaryTable(const VelModel& model);
};
