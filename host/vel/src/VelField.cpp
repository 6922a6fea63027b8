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
    // The cast is unchecked: the interface has no virtual functions to ask, so every IVelField
    // passed in must be the base of a FieldRef.
    auto* ref = static_cast<FieldRef*>(raw);
    // FieldRef holds a bare pointer; shared_from_this needs a record that a shared pointer already
    // owns.
    record_ = Access::record(ref->record->shared_from_this());
    index_ = ref->field;
}

VelField::VelField(VelRecord record, int index) : record_(std::move(record)), index_(index) {
    // The later methods use index_ without a check of their own, so a bad one is turned into an
    // empty handle here. With three fields, 0 to 2 pass while -1 and 3 do not.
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
    // A null link must stop here: it would read as 0 below and be looked up as an id.
    if (isEmpty() || isNull()) return VelRecord();
    const RecordImpl& record = *Access::impl(record_);
    const FieldSchemaImpl& schema = record.fieldSchema(index_);
    if (schema.link.isEmpty()) return VelRecord();
    auto find = [&] {
        auto db = record.table->database.lock();
        return db ? db->find(schema.link) : nullptr;
    };
    TableImpl* table = nullptr;
    if (const ModelImpl* model = modelOf(*record.table)) {
        // A look-up that found no table is kept too, as null. Adding a table or database changes
        // the model's generation, so the next call searches again.
        if (schema.masterGeneration != model->schemaGeneration) {
            schema.master = find();
            schema.masterGeneration = model->schemaGeneration;
        }
        table = schema.master;
    } else {
        // Without a model there is no generation to check a kept pointer against, so nothing is
        // cached on this path.
        table = find();  // a database handle may outlive its model
    }
    RecordImpl* master = table ? table->byId.find(asInteger()) : nullptr;
    return master ? Access::record(master->shared_from_this()) : VelRecord();
}

VelTable VelField::asTable() const {
    if (isEmpty()) return VelTable();
    const RecordImpl* record = Access::impl(record_);
    const std::shared_ptr<TableImpl> nested = record->nestedTable(index_);
    // Only an empty handle gives an empty table; a field of another kind throws, so check the kind
    // first where that is possible.
    if (!nested)
        throw VelException(QStringLiteral("field %1.%2 is not a table field")
                               .arg(Access::impl(record_)->table->fullName, fieldName()));
    return Access::table(nested);
}

VelFieldValue VelField::value() const {
    return isEmpty() ? VelFieldValue() : Access::impl(record_)->read(index_);
}
namespace vel_detail {

bool fieldIsNull(const RecordImpl& record, int field) {
    // A calculated field stores nothing and its null bit says nothing about its result, so its
    // formula has to be evaluated to know.
    if (record.fieldSchema(field).kind != vfkCalculated) return record.storedIsNull(field);
    return record.read(field).isNull();
}
bool fieldAsBoolean(const RecordImpl& record, int field) {
    // Read as a double so that a Float field is served in place too, and a fraction counts: 0.5 is
    // true. Asking for an integer would send it through the conversion.
    double number = 0;
    if (record.storedAs(field, number)) return number != 0;
    return variantToBool(record.read(field).data);
}
qint64 fieldAsInt64(const RecordImpl& record, int field) {
    qint64 integer = 0;
    // Float, text, calculated and table fields are refused by storedAs and take the conversion
    // below; a null Integer or Boolean field gives 0 here.
    if (record.storedAs(field, integer)) return integer;
    return variantToInt(record.read(field).data);
}
double fieldAsFloat(const RecordImpl& record, int field) {
    double number = 0;
    // Integers beyond 2^53 lose their last digits here: 9007199254740993 reads as
    // 9007199254740992. Use fieldAsInt64 where they matter.
    if (record.storedAs(field, number)) return number;
    return variantToFloat(record.read(field).data);
}

bool setFieldValue(RecordImpl& record, int field, const QVariant& data, bool flag) {
    VelFieldValue value{data, QString()};
    // Writing 5 stores the data 5 with the text "5". An invalid variant gets no text, so that it
    // clears the field.
    if (record.fieldSchema(field).kind == vfkExpression && data.isValid())
        value.expression = variantToString(data);
    return writeField(record, field, std::move(value), flag, data);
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

bool setFieldNull(RecordImpl& record, int field, bool isNull, bool flag) {
    // Only a null field is written: a null Integer becomes 0, while one holding 7 keeps it and the
    // call returns true without raising events.
    if (!isNull)
        return fieldIsNull(record, field)
                   ? setFieldValue(record, field, zeroOf(record.fieldSchema(field).type), flag)
                   : true;
    // The default value has neither data nor text, so an expression is dropped as well;
    // setDataIsNull is the call that keeps it.
    return writeField(record, field, VelFieldValue(), flag, QVariant());
}

}  // namespace vel_detail

bool VelField::isNull() const {
    return isEmpty() || fieldIsNull(*Access::impl(record_), index_);
}
bool VelField::dataIsNull() const {
    // Reading makes no difference between the two kinds of null; only the setters do.
    return isNull();
}
bool VelField::asBoolean() const {
    return !isEmpty() && fieldAsBoolean(*Access::impl(record_), index_);
}
int VelField::asInteger() const {
    // A value beyond 32 bits reads as the nearest end of the range, never as another number.
    return static_cast<int>(std::clamp<qint64>(asInt64(), INT_MIN, INT_MAX));
}
qint64 VelField::asInt64() const {
    return isEmpty() ? 0 : fieldAsInt64(*Access::impl(record_), index_);
}
double VelField::asFloat() const {
    return isEmpty() ? 0.0 : fieldAsFloat(*Access::impl(record_), index_);
}
QString VelField::asString() const {
    // Text has no in-place path: the whole value is read and converted, which for a calculated
    // field evaluates its formula on each call.
    return variantToString(value().data);
}
QVariant VelField::asVariant() const {
    return value().data;
}
QString VelField::expression() const {
    return value().expression;
}

bool VelField::setValue(const QVariant& v, bool flag) {
    // False means either an empty handle or a refusal by a before-handler; the typed setters below
    // pass the same answer on.
    return !isEmpty() && setFieldValue(*Access::impl(record_), index_, v, flag);
}
bool VelField::setAsBoolean(bool v, bool flag) {
    return setValue(v, flag);
}
bool VelField::setAsInteger(qint64 v, bool flag) {
    // All 64 bits are handed on: after writing 5000000000 to an Integer field, asInt64 gives it
    // back but asInteger gives 2147483647.
    return setValue(static_cast<qlonglong>(v), flag);
}
bool VelField::setAsFloat(double v, bool flag) {
    return setValue(v, flag);
}
bool VelField::setAsString(const QString& v, bool flag) {
    return setValue(v, flag);
}

bool VelField::setIsNull(bool isNull, bool flag) {
    return !isEmpty() && setFieldNull(*Access::impl(record_), index_, isNull, flag);
}

bool VelField::setDataIsNull(bool isNull, bool flag) {
    if (isEmpty()) return false;
    if (!isNull) return setFieldNull(*Access::impl(record_), index_, false, flag);
    // The text is read before the write replaces it; for a field without one the result is the
    // same as setIsNull(true).
    VelFieldValue v{QVariant(), expression()};
    return writeField(*Access::impl(record_), index_, v, flag, QVariant());
}

bool VelField::setExpression(const QString& text, bool flag) {
    if (isEmpty()) return false;
    RecordImpl& record = *Access::impl(record_);
    // Evaluated before the write, against the record as it stands. A text that does not evaluate
    // still goes in, with null data beside it.
    const VelFieldValue v{evaluateText(record, index_, text), text};
    return writeField(record, index_, v, flag, text);
}

bool VelField::restore(const VelFieldValue& value, bool flag) {
    if (isEmpty()) return false;
    // Data and text go in as the pair they were, with nothing evaluated or derived, so a result of
    // value() can be put back. It is still an ordinary write that a before-handler can refuse.
    return writeField(*Access::impl(record_), index_, value, flag, value.data);
}

bool VelField::assign(const VelField& other, bool flag) {
    if (isEmpty()) return false;
    if (other.isEmpty()) return setIsNull(true, flag);
    // Taken as a copy before writing, since handlers run by the write may change the source field.
    // A calculated source gives its present result.
    const VelFieldValue source = other.value();
    VelFieldValue v{source.data, fieldKind() == vfkExpression ? source.expression : QString()};
    // A source without a text gives its data as the text: 12 arrives as 12 with "12". A copied
    // text is not evaluated again for this record; the source's data comes with it.
    if (fieldKind() == vfkExpression && v.expression.isEmpty() && v.data.isValid())
        v.expression = variantToString(v.data);
    return writeField(*Access::impl(record_), index_, v, flag, source.data);
}

// ---- VelPropTable ----

VelField VelPropTable::findField(const QString& name) const {
    // The name is looked up anew on each access. Should this give an empty handle, numeric reads
    // return 0 and writes do nothing.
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
    // The result is dropped here and in the setters below, so a refused write goes unnoticed; call
    // findField(name) and its setter to learn of it.
    findField(name).setAsBoolean(value);
}
void VelPropTable::setAsInteger(const QString& name, int value) {
    // The parameter is an int; a larger number has to go through the field handle, whose setter
    // takes 64 bits.
    findField(name).setAsInteger(value);
}
void VelPropTable::setAsFloat(const QString& name, double value) {
    findField(name).setAsFloat(value);
}
void VelPropTable::setAsString(const QString& name, const QString& value) {
    findField(name).setAsString(value);
}
