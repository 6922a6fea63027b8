// Project settings, read from the option table's first record ("Option" in "BusinessDB").
// A model without the table, the record or the field gives the default.
#pragma once

#include "vel/VelModel.h"

// Estimate types: 1 is the bill-of-quantities estimate that most rules test for.
enum ZorEstiType : int { etBQ = 1, etNorm = 2 };
enum ZorBQEstiStyle : int { bqsStandard = 1 };
enum ZorGrossRateCalcStyle : int { grcsNone = 0 };

class ZorShareJobInfoUtils {
  public:
    static int getEstiType(VelModel model);            // "EstiType", default 1
    static int getBQEstiStyle(VelModel model);         // "BQEstiStyle", default 1
    static int getGrossRateCalcStyle(VelModel model);  // "GrossRateCalcStyle", default 0
};

class ZorJobInfoUtils {
  public:
    static int getBQEstiStyle(VelModel model);       // as ZorShareJobInfoUtils::getBQEstiStyle
    static int getOptionRegionType(VelModel model);  // "RegionType", default 1
};
