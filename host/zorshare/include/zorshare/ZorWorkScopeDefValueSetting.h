// The work-scope defaults of norm items.
//
// A norm item works within the scope of the item it hangs below: a norm item of the sub-item
// section (FBFX:NormItem) below its bill item (BQItemID), one of the measure section
// (CSXM:NormItem) below its measure item (MeasureItemID). The scope is the section and the trade
// (SectionID, TradeID).
#pragma once

#include "vel/VelRecord.h"

class ZorWorkScopeDefValueSetting {
  public:
    // Gives the norm item the section and the trade of the item above it, each where the norm
    // item's own is null and the item's is not, the trade first; what the norm item holds is
    // kept. A record of another table, without an item above it, or without the fields, is
    // left as it is. Writes are recalculations (flag false). Journaled.
    static void execute(VelRecord normItem);
};
