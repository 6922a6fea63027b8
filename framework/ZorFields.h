// Whether a record or a table has a field: the rules skip what a project's schema lacks rather
// than fail on it.
#pragma once

#include <QString>

#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

inline bool zorHasField(const VelRecord& record, const QString& field) {
    return !record.isEmpty() && !record.findField(field).isEmpty();
}

inline bool zorHasField(const VelTable& table, const QString& field) {
    return !table.isEmpty() && !table.tableSchema().findFieldSchema(field).isEmpty();
}
