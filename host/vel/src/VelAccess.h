// The one friend of the platform's handles: its units make handles of their internals and
// reach the internals of handles through it. Not installed, not seen by callers, whose handles
// come only from the platform's operations.
#pragma once

#include <memory>

#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

namespace vel_detail {

// Turns internals into public handles and takes them back out, through the private constructors
// and accessors that the handle classes open to it as a friend. Table and record handles share
// ownership of what they wrap, while schema handles carry bare pointers. The class holds no state,
// so its calls need no order.
class Access {
  public:
    static VelModel model(std::shared_ptr<ModelImpl> impl) { return VelModel(std::move(impl)); }
    static ModelImpl* impl(const VelModel& model) { return model.impl(); }

    static VelDatabase database(std::shared_ptr<DatabaseImpl> impl) {
        return VelDatabase(std::move(impl));
    }
    static DatabaseImpl* impl(const VelDatabase& database) { return database.impl(); }
    static VelDatabase::Tables tables(std::shared_ptr<DatabaseImpl> impl) {
        return VelDatabase::Tables(std::move(impl));
    }

    static VelTable table(std::shared_ptr<TableImpl> impl) { return VelTable(std::move(impl)); }
    static TableImpl* impl(const VelTable& table) { return table.impl(); }
    // Refers to the pointer inside the handle, so it is valid only while that handle lives; copy
    // it to keep the table longer.
    static const std::shared_ptr<TableImpl>& shared(const VelTable& table) {
        return table.sharedImpl();
    }

    static VelRecord record(std::shared_ptr<RecordImpl> impl) { return VelRecord(std::move(impl)); }
    // Borrowed: null for an empty handle, and it does not prolong the record's life.
    static RecordImpl* impl(const VelRecord& record) { return record.impl(); }
    static const std::shared_ptr<RecordImpl>& shared(const VelRecord& record) {
        return record.sharedImpl();
    }

    // Takes no ownership, so the schema must outlive the handle.
    static VelTableSchema tableSchema(const TableSchemaImpl* impl) { return VelTableSchema(impl); }
    static const TableSchemaImpl* impl(const VelTableSchema& schema) { return schema.impl_; }
    static VelFieldSchemas fieldSchemas(const TableSchemaImpl* owner) {
        return VelFieldSchemas(owner);
    }
    static VelFieldSchema fieldSchema(const FieldSchemaImpl* impl, const TableSchemaImpl* owner) {
        return VelFieldSchema(impl, owner);
    }
    static const FieldSchemaImpl* impl(const VelFieldSchema& schema) { return schema.impl(); }
    static const TableSchemaImpl* owner(const VelFieldSchema& schema) { return schema.owner(); }

    // The table is the one searched, which may differ from the one declaring the index; a null
    // table gives an empty index file, whatever the field and name.
    static VelIndexFile indexFile(std::shared_ptr<TableImpl> table, int field, QString name) {
        return VelIndexFile(std::move(table), field, std::move(name));
    }
    static VelIndexFiles indexFiles(std::shared_ptr<TableImpl> table) {
        return VelIndexFiles(std::move(table));
    }
};

}  // namespace vel_detail
