// Quantities of items: quantity expressions evaluated with the take-off names, and the
// quantity-detail rows of an item kept in step with its packed quantity-detail text.
//
// Items are bill items (FBFX:BQItem) and measure items (CSXM:MeasureItem), and the norm items
// under them (FBFX:NormItem through BQItemID, CSXM:NormItem through MeasureItemID). Each item
// table has a quantity-detail table whose rows point to their item through a link field
// (FBFX:BQItemQuantityDetail through BQItemID, FBFX:NormItemQuantityDetail through NormItemID,
// CSXM:MeasureItemQuantityDetail through MeasureItemID, CSXM:NormItemQuantityDetail through
// NormItemID). A detail row keeps its expression in QuantityExpr, its result in Quantity and an
// optional remark in Description.
//
// Names that quantity expressions may use, letter case ignored, before the record's own fields:
// - QDL: the quantity of the bill item or measure item that a norm item or a detail row belongs
//   to (a row of a norm item reaches it through the norm item; a row of a bill item or measure
//   item belongs to that item, unless that item's quantity is the total of its rows, which
//   would make the row draw on itself). Bill items and measure items themselves have no QDL.
// - GCLMXHJ: on an item, the total of its detail rows' results (0 when it has none).
// - the variables of the project's variable dictionary (VarDict: Code -> Value).
//
// Packed text (QuantityDetail): one row per line ("\r\n" reads as "\n"), the row's expression,
// optionally a tab and a remark. A line that is blank on both sides is no row. Texts are compared
// row by row, so two texts that differ only in spacing agree.
//
// Every routine reports its call to the journal (ZorShareCall) and does what it can on a model
// that lacks the tables or fields it uses. An expression that does not evaluate leaves the value
// it would have set as it is; nothing throws for that. An expression that reads the quantity it
// is evaluated into (an item's or a detail row's "Quantity*2") is a cycle: the routine throws
// TeskException (code -1) "quantity expression T.QuantityExpr depends on T.Quantity, the
// quantity it sets". Values the routines derive are written as recalculations (flag false).
#pragma once

#include <QString>

#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

class ZorShareQuantityUtils {
  public:
    // Evaluates the record's QuantityExpr into its Quantity. For a bill item or measure item it
    // then recomputes, with this same routine, each of its norm items whose QuantityExpr uses QDL;
    // with optimise true it skips those whose quantity would stay the same (within 1e-12).
    static void calcNormItemUsage(VelRecord record, bool optimise);

    // True when the record's QuantityExpr uses GCLMXHJ as a whole word, letter case ignored.
    static bool checkQtyExprIncludeKwoMXHJ(VelRecord record);

    // The sum of the row expressions of the item's packed text, each in parentheses
    // ("(2*L)+(QDL*0.5)"); rows without an expression add nothing; empty without rows.
    static QString getQuantityDummyString(VelRecord item);

    // Replaces the item's rows in the detail table by the rows of its packed text, with the
    // model's events paused, then works out the new rows and the item's total. Writes nothing
    // when the rows already agree with the text.
    static void synQuantityDetailFromFieldToTbl(VelRecord item, VelTable detailTable,
                                                const QString& linkField);

    // Writes the item's packed text from its rows in the detail table (null for no rows), unless
    // text and rows already agree; then brings the rows' results and the item's total up to
    // date.
    static void synQuantityDetailFromTblToField(VelRecord item, VelTable detailTable,
                                                const QString& linkField);

    // The link field of a quantity-detail table's rows, empty for any other table.
    static QString getForeignKeyFieldNameByTable(VelTable detailTable);
};
