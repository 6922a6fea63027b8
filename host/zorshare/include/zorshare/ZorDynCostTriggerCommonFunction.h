// The cost summary codes of the sub-item and measure sections.
//
// Items and titles of both sections may carry a cost summary code (SummaryCode), under which the
// dynamic cost summary collects them. Within one table a code (letter case and surrounding
// spaces ignored) belongs to one record: records of a table that share a code are marked in
// their "SummaryCodeRepeated" flag, where the table has one, so that the host can show them.
#pragma once

#include "vel/VelModel.h"

class ZorDynCostTriggerCommonFunction {
  public:
    // Checks the codes of every coded table of the business database (bill item titles, bill
    // items, norm item titles and norm items of the sub-item section; measure item titles,
    // measure items and norm items of the measure section): sets SummaryCodeRepeated true on
    // each record whose code another record of its table holds too, false on the others (an
    // empty code is never repeated). Writes only flags that change, as recalculations (flag
    // false). Journaled.
    static void checkSummaryCode(const VelModel& model);
};
