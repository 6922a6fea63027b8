// Schemas: what a table holds, declared once when the table is made.
//
// Field kinds: 2 plain stored data, 4 expression (an expression text and its evaluated value),
// 5 calculated (derived from a formula on read, parsed when the table is made; a write throws),
// 7 table (each record has a
// nested table of its own; the nested tables of field F of table T share the full name "T.F"
// and one schema). A field may link to a master table: it then holds the master's id.
//
// Schema handles stay valid as long as any handle of their model or table is held.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "vel/VelFwd.h"

enum class VelDataType { Boolean, Integer, Float, String };

enum VelFieldKindValue : int {
    vfkData = 2,
    vfkExpression = 4,
    vfkCalculated = 5,
    vfkTable = 7,
};

// Declarations used to make tables (the runner and tests build models from them).
struct VelFieldDef {
    VelFieldDef(QString name = QString(), VelDataType type = VelDataType::String,
                int kind = vfkData, QString link = QString(), QString expr = QString(),
                std::vector<VelFieldDef> fields = std::vector<VelFieldDef>())
        : name(std::move(name)),
          type(type),
          kind(kind),
          link(std::move(link)),
          expr(std::move(expr)),
          fields(std::move(fields)) {}
    QString name;
    VelDataType type = VelDataType::String;
    int kind = vfkData;
    QString link;                     // full name of the master table, empty for none
    QString expr;                     // the formula of a calculated field
    std::vector<VelFieldDef> fields;  // the nested table's fields, for a table field
};

struct VelIndexDef {
    VelIndexDef(QString name = QString(), QString field = QString(), QString table = QString())
        : name(std::move(name)), field(std::move(field)), table(std::move(table)) {}
    QString name;   // looked up with indexFiles().find(name), letter case ignored
    QString field;  // the key field, in the indexed table
    QString table;  // full name of the indexed table; empty: the declaring table itself
};

struct VelTableDef {
    VelTableDef(QString name = QString(),
                std::vector<VelFieldDef> fields = std::vector<VelFieldDef>(),
                std::vector<VelIndexDef> indexes = std::vector<VelIndexDef>(),
                QStringList macros = QStringList())
        : name(std::move(name)),
          fields(std::move(fields)),
          indexes(std::move(indexes)),
          macros(std::move(macros)) {}
    QString name;  // full name, "NS:Name" or "Name"
    std::vector<VelFieldDef> fields;
    std::vector<VelIndexDef> indexes;
    QStringList macros;  // the schema's custom macro names
};

class VelFieldSchema {
  public:
    VelFieldSchema() = default;
    bool isEmpty() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }

    QString name() const;
    int fieldKind() const;
    VelDataType dataType() const;
    int index() const;  // position in its table schema
    bool isForeignKey() const;
    QString linkTableName() const;  // empty when the field links nowhere
    QString calcExpression() const;
    VelTableSchema nestedSchema() const;  // for a table field; empty otherwise

  private:
    friend class vel_detail::Access;
    explicit VelFieldSchema(const vel_detail::FieldSchemaImpl* impl,
                            const vel_detail::TableSchemaImpl* owner)
        : impl_(impl), owner_(owner) {}
    const vel_detail::FieldSchemaImpl* impl() const { return impl_; }
    const vel_detail::TableSchemaImpl* owner() const { return owner_; }
    const vel_detail::FieldSchemaImpl* impl_ = nullptr;
    const vel_detail::TableSchemaImpl* owner_ = nullptr;
};

// A field schema read as a link: empty unless the field links to a master table.
class VelForeignKeyFieldSchema : public VelFieldSchema {
  public:
    VelForeignKeyFieldSchema() = default;
    explicit VelForeignKeyFieldSchema(const VelFieldSchema& field);
    // The master table's schema, whose table() is the master table of the same model.
    VelTableSchema masterTableSchema() const;
};

class VelFieldSchemas {
  public:
    int count() const;
    VelFieldSchema operator[](int position) const;
    int indexOf(const QString& name) const;          // letter case ignored; -1 when absent
    VelFieldSchema find(const QString& name) const;  // empty when absent

  private:
    friend class vel_detail::Access;
    explicit VelFieldSchemas(const vel_detail::TableSchemaImpl* owner) : owner_(owner) {}
    const vel_detail::TableSchemaImpl* owner_;
};

class VelMacroDefs {
  public:
    int count() const { return macros_.size(); }
    QString operator[](int position) const { return macros_.value(position); }
    int indexOf(const QString& name) const;  // letter case ignored; -1 when absent

    explicit VelMacroDefs(QStringList macros) : macros_(std::move(macros)) {}

  private:
    QStringList macros_;
};

class VelTableSchema {
  public:
    VelTableSchema() = default;
    bool isEmpty() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }

    QString name() const;
    QString fullName() const;
    QString nameSpace() const;
    VelFieldSchemas fieldSchemas() const;
    VelMacroDefs customMacroDefs() const;
    VelFieldSchema findFieldSchema(const QString& name) const;  // empty when absent
    // The table this schema describes; empty for the shared schema of nested tables and for
    // a schema whose model is gone.
    VelTable table() const;
    std::vector<VelIndexDef> indexDefs() const;

    // The same for every handle of one schema, and for no other: what a cache keys a schema by.
    const void* identity() const { return impl_; }

  private:
    friend class vel_detail::Access;
    const vel_detail::TableSchemaImpl* impl() const { return impl_; }
    explicit VelTableSchema(const vel_detail::TableSchemaImpl* impl) : impl_(impl) {}
    const vel_detail::TableSchemaImpl* impl_ = nullptr;
};
