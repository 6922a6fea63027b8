// Field positions of one table, worked out again only when the model's structure, or the table
// asked about, is another than last time: a rule that reads and writes the same fields of many
// records finds each field by its name once, not on every read.
//
// Keyed by the schema generation and the table's schema, so that tables of one name in several
// databases (each with its own schema) are told apart; holds no handle, so that it keeps no
// closed project's table alive. A table whose model is gone is asked every time.
#pragma once

#include "framework/ZorSchemaCache.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

// Fields is built from a table's field schemas (-1 for a field the table lacks, as
// VelFieldSchemas::indexOf gives); VelRecord::field of -1 is an empty field, which reads as
// null and takes no writes.
template <typename Fields>
class ZorTableFields {
  public:
    const Fields& of(const VelTable& table) {
        const VelTableSchema schema = table.tableSchema();
        return cache_.get(
            table, [&schema] { return Fields(schema.fieldSchemas()); }, schema.identity());
    }

  private:
    ZorSchemaCache<Fields> cache_;
};
