// The calculator of quantity-detail rows: works out each row's expression, with the variables
// and the macro QDL (see ZorShareQuantityUtils.h for the names), into the row's Quantity; then
// the total of each item whose rows were worked out follows: an item whose QuantityExpr uses
// GCLMXHJ has its quantity recomputed (ZorShareQuantityUtils::calcNormItemUsage).
//
// A row that is not a quantity-detail row, has no Quantity, or whose expression does not evaluate
// keeps its value. Writes are recalculations (flag false). Each call is journaled.
#pragma once

#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

class ZorShareQuantityDetailCalcMacro {
  public:
    // The one calculator.
    static ZorShareQuantityDetailCalcMacro& instance();

    // The model gives the variables (each row's own model when empty).
    void calcMacro(VelModel model, const VelRecordList& rows);
    void calcMacro(VelModel model, const VelView& rows);

    ZorShareQuantityDetailCalcMacro(const ZorShareQuantityDetailCalcMacro&) = delete;
    ZorShareQuantityDetailCalcMacro& operator=(const ZorShareQuantityDetailCalcMacro&) = delete;

  private:
    ZorShareQuantityDetailCalcMacro() = default;
    void calculate(const VelModel& model, const VelRecordList& rows);
};
