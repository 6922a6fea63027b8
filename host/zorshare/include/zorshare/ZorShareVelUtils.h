// Small platform helpers of the common-core library.
#pragma once

#include "vel/VelModel.h"

class ZorShareVelUtils {
  public:
    // The named field of the first record of the table, read as a property table; an empty
    // field when the table, its record or the field is absent.
    static VelField findPropTableField(VelModel model, const QString& database,
                                       const QString& table, const QString& field);
};
