// Small readings of a project's schema and rows shared by the library's routines: whether a
// record or a table has a field (the routines skip what a schema lacks rather than fail on it),
// and the rows whose field holds a value. Internal to the library.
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

// The rows of the table whose field holds the value, in table order: through the index file
// named after the field, else by reading the table.
inline VelRecordList rowsWhere(const VelTable& table, const QString& field, int value) {
    VelRecordList rows;
    if (!hasField(table, field)) return rows;
    const VelIndexFile index = table.indexFiles().find(field);
    if (!index.isEmpty()) return index.records(value);
    for (int i = 0; i < table.recordCount(); ++i) {
        const VelRecord row = table[i];
        if (!row.isNull(field) && row.asInteger(field) == value) rows.add(row);
    }
    return rows;
}

}  // namespace zorshare_detail
