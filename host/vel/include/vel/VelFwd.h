// Forward declarations of the data platform's handles and internals.
#pragma once

#include <memory>

class VelModel;
class VelDatabase;
class VelTable;
class VelRecord;
class VelField;
class VelRecordList;
class VelPropTable;
class VelView;
class VelIndexFile;
class VelIndexFiles;
class VelTableSchema;
class VelFieldSchema;
class VelForeignKeyFieldSchema;
class VelObserver;

// The platform's raw objects, as event interfaces receive them. Callers never use them
// directly: the handler bases wrap them into handles.
class IVelField;
class IVelRecord;
class IVelTable;

namespace vel_detail {
// The one way into the handles' internals: only the platform's own units can reach it.
class Access;
class ModelImpl;
class DatabaseImpl;
class TableImpl;
class RecordImpl;
struct TableSchemaImpl;
struct FieldSchemaImpl;
}  // namespace vel_detail

// The kinds of event that the platform raises, and so the kinds of binding.
enum class VelEventKind {
    AfterUpdate,
    BeforeUpdate,
    AfterInsert,
    BeforeInsert,
    AfterDelete,
    BeforeMove,
};
