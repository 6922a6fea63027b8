// Whether a record or a table has a field: the library's routines skip what a project's schema
// lacks rather than fail on it. Internal to the library.
#pragma once

#include <QString>

#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

namespace zorshare_detail {

inline bool hasField(const VelRecord& record, const QString& field) {
    return !record.isEmpty() && !record.findField(field).isEmpty();
}

inline bool hasField(const VelTable& table, const QString& field) {
    return !table.isEmpty() && !table.tableSchema().findFieldSchema(field).isEmpty();
}

}  // namespace zorshare_detail
