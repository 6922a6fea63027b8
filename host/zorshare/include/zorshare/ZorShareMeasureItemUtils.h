// The estimate content of measure items.
//
// A measure item (CSXM:MeasureItem) is priced in the way its estimate style (EstiStyle) says:
// style 1 by a formula, kept in rows of CSXM:FormulaEstiItem, any other style by its norm items
// (CSXM:NormItem). Both kinds of record name their measure item through MeasureItemID; together
// they are the item's estimate content. A measure item that has measure items below it (through
// PID) is priced by them and keeps no content of its own.
//
// Every routine is journaled and does what it can on a model that lacks the tables or fields it
// uses; a record that is not a measure item is left alone.
#pragma once

#include "vel/VelRecord.h"

class ZorShareMeasureItemUtils {
  public:
    // The item has become a parent: its formula rows and norm items are removed (their delete
    // events raised). An empty record does nothing.
    static void clearParentMeasureItemEstiContent(VelRecord parent);

    // The item's estimate style is about to change: its formula rows and norm items are
    // removed, with their delete events raised when raiseEvents is true and with the model's
    // events paused when it is false.
    static void clearMeasureItemEstiContent(VelRecord item, bool raiseEvents);

    // The item's estimate style has changed: an item priced by formula (style 1) that has no
    // formula row gets one (when the model has the formula table); other styles need nothing.
    static void modifyModelByEstiStyle(VelRecord item);
};
