// Schema handles.
#include "VelImpl.h"

using namespace vel_detail;

QString VelFieldSchema::name() const {
    return impl_ ? impl_->name : QString();
}
int VelFieldSchema::fieldKind() const {
    return impl_ ? impl_->kind : 0;
}
VelDataType VelFieldSchema::dataType() const {
    return impl_ ? impl_->type : VelDataType::String;
}
int VelFieldSchema::index() const {
    return impl_ ? impl_->index : -1;
}
bool VelFieldSchema::isForeignKey() const {
    // The link text alone decides this: a field is a foreign key exactly when it names a master
    // table, whatever fieldKind() reports.
    return impl_ && !impl_->link.isEmpty();
}
QString VelFieldSchema::linkTableName() const {
    return impl_ ? impl_->link : QString();
}
QString VelFieldSchema::calcExpression() const {
    return impl_ ? impl_->expr : QString();
}
VelTableSchema VelFieldSchema::nestedSchema() const {
    return impl_ && impl_->nested ? Access::tableSchema(impl_->nested.get()) : VelTableSchema();
}

// A field without a link is replaced by an empty handle, so constructing from an ordinary field
// does not fail; it yields a handle whose index() is -1 and whose masterTableSchema() is empty.
VelForeignKeyFieldSchema::VelForeignKeyFieldSchema(const VelFieldSchema& field)
    : VelFieldSchema(field.isForeignKey() ? field : VelFieldSchema()) {}

VelTableSchema VelForeignKeyFieldSchema::masterTableSchema() const {
    const FieldSchemaImpl* field = Access::impl(*this);
    const TableSchemaImpl* owner = Access::owner(*this);
    // The master table is found by name through the database of the table that owns the field, so
    // the field, its table schema and that schema's table must all be present.
    if (!field || !owner || !owner->table) return VelTableSchema();
    // The schema's table refers to its database weakly; once the database is gone the lookup ends
    // in an empty schema.
    auto db = owner->table->database.lock();
    TableImpl* master = db ? db->find(field->link) : nullptr;
    return master ? Access::tableSchema(master->schema.get()) : VelTableSchema();
}

int VelFieldSchemas::count() const {
    return owner_ ? static_cast<int>(owner_->fields.size()) : 0;
}
VelFieldSchema VelFieldSchemas::operator[](int position) const {
    // find() relies on this check: indexOf() returns -1 for an unknown name, and that position
    // becomes an empty field handle here.
    if (!owner_ || position < 0 || position >= count()) return VelFieldSchema();
    return Access::fieldSchema(&owner_->fields[position], owner_);
}
int VelFieldSchemas::indexOf(const QString& name) const {
    return owner_ ? owner_->findField(name) : -1;
}
VelFieldSchema VelFieldSchemas::find(const QString& name) const {
    return (*this)[indexOf(name)];
}

int VelMacroDefs::indexOf(const QString& name) const {
    for (int i = 0; i < macros_.size(); ++i)
        if (macros_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString VelTableSchema::name() const {
    return impl_ ? impl_->name : QString();
}
QString VelTableSchema::fullName() const {
    return impl_ ? impl_->fullName : QString();
}
QString VelTableSchema::nameSpace() const {
    return impl_ ? impl_->nameSpace : QString();
}
VelMacroDefs VelTableSchema::customMacroDefs() const {
    return VelMacroDefs(impl_ ? impl_->macros : QStringList());
}
VelFieldSchema VelTableSchema::findFieldSchema(const QString& name) const {
    // An empty table handle needs no check of its own, because fieldSchemas() then has no owner
    // and its find() ends in an empty field.
    return fieldSchemas().find(name);
}
VelTable VelTableSchema::table() const {
    return impl_ && impl_->table ? Access::table(impl_->table->shared_from_this()) : VelTable();
}
VelFieldSchemas VelTableSchema::fieldSchemas() const {
    return Access::fieldSchemas(impl_);
}
std::vector<VelIndexDef> VelTableSchema::indexDefs() const {
    return impl_ ? impl_->indexes : std::vector<VelIndexDef>();
}
