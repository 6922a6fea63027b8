#include "zorshare/ZorShareVelUtils.h"

#include "vel/VelPropTable.h"

VelField ZorShareVelUtils::findPropTableField(VelModel model, const QString& database,
                                              const QString& table, const QString& field) {
    if (model.isEmpty()) return VelField();
    // A property table of an absent table, or of one without records, gives empty fields.
    return VelPropTable(model.findTable(database, table)).findField(field);
}
