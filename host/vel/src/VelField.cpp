// Field handles: reading and writing one field of a record; property tables, a record read and
// written by field name.
#include <algorithm>
#include <climits>
#include <utility>

#include "VelImpl.h"

using namespace vel_detail;

// ---- VelField ----

VelField::VelField(IVelField* raw) {
    if (!raw) return;
    auto* ref = static_cast<FieldRef*>(raw);
    record_ = Access::record(ref->record->shared_from_this());
    index_ = ref->field;
}

VelField::VelField(VelRecord record, int index) : record_(std::move(record)), index_(index) {
    if (record_.isEmpty() || index_ < 0 || index_ >= record_.fieldCount()) {
        record_ = VelRecord();
        index_ = -1;
    }
}

QString VelField::fieldName() const {
    return isEmpty() ? QString() : Access::impl(record_)->fieldSchema(index_).name;
}
int VelField::fieldKind() const {
    return isEmpty() ? 0 : Access::impl(record_)->fieldSchema(index_).kind;
}
VelDataType VelField::dataType() const {
    return isEmpty() ? VelDataType::String : Access::impl(record_)->fieldSchema(index_).type;
}
VelFieldSchema VelField::schema() const {
    if (isEmpty()) return VelFieldSchema();
    const auto* table = Access::impl(record_)->table->schema.get();
    return Access::fieldSchema(&table->fields[index_], table);
}

VelRecord VelField::masterRecord() const {
    if (isEmpty() || isNull()) return VelRecord();
    const FieldSchemaImpl& schema = Access::impl(record_)->fieldSchema(index_);
    if (schema.link.isEmpty()) return VelRecord();
    auto db = Access::impl(record_)->table->database.lock();
    TableImpl* master = db ? db->find(schema.link) : nullptr;
    if (!master) return VelRecord();
    return Access::table(master->shared_from_this()).findByID(asInteger());
}

VelTable VelField::asTable() const {
    if (isEmpty()) return VelTable();
    const RecordImpl* record = Access::impl(record_);
    const std::shared_ptr<TableImpl> nested = record->nestedTable(index_);
    if (!nested)
        throw VelException(QStringLiteral("field %1.%2 is not a table field")
                               .arg(Access::impl(record_)->table->fullName, fieldName()));
    return Access::table(nested);
}

VelFieldValue VelField::value() const {
    return isEmpty() ? VelFieldValue() : Access::impl(record_)->read(index_);
}
bool VelField::isNull() const {
    if (isEmpty()) return true;
    const RecordImpl& record = *Access::impl(record_);
    if (record.fieldSchema(index_).kind != vfkCalculated) return record.storedIsNull(index_);
    return value().isNull();
}
bool VelField::dataIsNull() const {
    return isNull();
}
bool VelField::asBoolean() const {
    double number = 0;
    if (!isEmpty() && Access::impl(record_)->storedAs(index_, number)) return number != 0;
    return variantToBool(value().data);
}
int VelField::asInteger() const {
    // A value beyond 32 bits reads as the nearest end of the range, never as another number.
    return static_cast<int>(std::clamp<qint64>(asInt64(), INT_MIN, INT_MAX));
}
qint64 VelField::asInt64() const {
    qint64 integer = 0;
    if (!isEmpty() && Access::impl(record_)->storedAs(index_, integer)) return integer;
    return variantToInt(value().data);
}
double VelField::asFloat() const {
    double number = 0;
    if (!isEmpty() && Access::impl(record_)->storedAs(index_, number)) return number;
    return variantToFloat(value().data);
}
QString VelField::asString() const {
    return variantToString(value().data);
}
QVariant VelField::asVariant() const {
    return value().data;
}
QString VelField::expression() const {
    return value().expression;
}

namespace {
// A plain value written to an expression field becomes its own expression, so that the text and
// the value agree.
VelFieldValue plainValue(const VelField& field, const QVariant& data) {
    VelFieldValue value{data, QString()};
    if (field.fieldKind() == vfkExpression && data.isValid())
        value.expression = variantToString(data);
    return value;
}
}  // namespace

bool VelField::setValue(const QVariant& v, bool flag) {
    if (isEmpty()) return false;
    return writeField(*Access::impl(record_), index_, plainValue(*this, v), flag, v);
}
bool VelField::setAsBoolean(bool v, bool flag) {
    return setValue(v, flag);
}
bool VelField::setAsInteger(qint64 v, bool flag) {
    return setValue(static_cast<qlonglong>(v), flag);
}
bool VelField::setAsFloat(double v, bool flag) {
    return setValue(v, flag);
}
bool VelField::setAsString(const QString& v, bool flag) {
    return setValue(v, flag);
}

namespace {
QVariant zeroOf(VelDataType type) {
    switch (type) {
        case VelDataType::Boolean:
            return false;
        case VelDataType::Integer:
            return qlonglong(0);
        case VelDataType::Float:
            return 0.0;
        case VelDataType::String:
            return QString();
    }
    return QVariant();
}
}  // namespace

bool VelField::setIsNull(bool isNull, bool flag) {
    if (isEmpty()) return false;
    if (!isNull) return this->isNull() ? setValue(zeroOf(dataType()), flag) : true;
    return writeField(*Access::impl(record_), index_, VelFieldValue(), flag, QVariant());
}

bool VelField::setDataIsNull(bool isNull, bool flag) {
    if (isEmpty()) return false;
    if (!isNull) return this->isNull() ? setValue(zeroOf(dataType()), flag) : true;
    VelFieldValue v{QVariant(), expression()};
    return writeField(*Access::impl(record_), index_, v, flag, QVariant());
}

bool VelField::setExpression(const QString& text, bool flag) {
    if (isEmpty()) return false;
    RecordImpl& record = *Access::impl(record_);
    const VelFieldValue v{evaluateText(record, index_, text), text};
    return writeField(record, index_, v, flag, text);
}

bool VelField::restore(const VelFieldValue& value, bool flag) {
    if (isEmpty()) return false;
    return writeField(*Access::impl(record_), index_, value, flag, value.data);
}

bool VelField::assign(const VelField& other, bool flag) {
    if (isEmpty()) return false;
    if (other.isEmpty()) return setIsNull(true, flag);
    const VelFieldValue source = other.value();
    VelFieldValue v{source.data, fieldKind() == vfkExpression ? source.expression : QString()};
    if (fieldKind() == vfkExpression && v.expression.isEmpty() && v.data.isValid())
        v.expression = variantToString(v.data);
    return writeField(*Access::impl(record_), index_, v, flag, source.data);
}

// ---- VelPropTable ----

VelField VelPropTable::findField(const QString& name) const {
    return record().findField(name);
}
bool VelPropTable::asBoolean(const QString& name) const {
    return findField(name).asBoolean();
}
int VelPropTable::asInteger(const QString& name) const {
    return findField(name).asInteger();
}
double VelPropTable::asFloat(const QString& name) const {
    return findField(name).asFloat();
}
QString VelPropTable::asString(const QString& name) const {
    return findField(name).asString();
}
void VelPropTable::setAsBoolean(const QString& name, bool value) {
    findField(name).setAsBoolean(value);
}
void VelPropTable::setAsInteger(const QString& name, int value) {
    findField(name).setAsInteger(value);
}
void VelPropTable::setAsFloat(const QString& name, double value) {
    findField(name).setAsFloat(value);
}
void VelPropTable::setAsString(const QString& name, const QString& value) {
    findField(name).setAsString(value);
}
