// Record storage: a record's value slots, null bits and expression texts; the write path that
// converts a value, tests for a no-op and runs events, journal and observer around the store.
#include <cmath>
#include <type_traits>
#include <utility>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

using namespace vel_detail;

namespace vel_detail {

// ---- RecordImpl ----

namespace {
// A table field's slot holds its nested table; any other text field's slot holds a QString.
bool holdsText(const FieldSchemaImpl& field) {
    return field.kind != vfkTable && field.type == VelDataType::String;
}
int nullWords(int fields) {
    return (fields + 63) / 64;
}
}  // namespace

RecordImpl::RecordImpl(std::shared_ptr<TableImpl> owner) : table(std::move(owner)) {
    const std::vector<FieldSchemaImpl>& fields = table->schema->fields;
    const int count = static_cast<int>(fields.size());
    if (count == 0) return;
    const size_t total = static_cast<size_t>(nullWords(count)) + static_cast<size_t>(count);
    auto* block = static_cast<ValueSlot*>(table->slotPool.allocate(total * sizeof(ValueSlot)));
    std::uninitialized_default_construct_n(block, total);
    slots_ = block + nullWords(count);
    for (int f = 0; f < count; ++f) {
        if (fields[f].kind == vfkTable)
            slots_[f].nested = nullptr;
        else if (holdsText(fields[f]))
            new (&slots_[f].text) QString();
    }
}

RecordImpl::~RecordImpl() {
    const std::vector<FieldSchemaImpl>& fields = table->schema->fields;
    const int count = static_cast<int>(fields.size());
    if (count == 0) return;
    for (int f = 0; f < count; ++f) {
        if (fields[f].kind == vfkTable) {
            if (std::shared_ptr<TableImpl>* nested = slots_[f].nested) {
                (*nested)->owner = nullptr;
                (*nested)->release();
                delete nested;
            }
        } else if (holdsText(fields[f])) {
            slots_[f].text.~QString();
        }
    }
    table->slotPool.deallocate(slots_ - nullWords(count));
}

std::shared_ptr<TableImpl> RecordImpl::nestedTable(int field) const {
    return fieldSchema(field).kind == vfkTable && slots_[field].nested ? *slots_[field].nested
                                                                       : nullptr;
}

void RecordImpl::setNestedTable(int field, std::shared_ptr<TableImpl> nested) {
    delete slots_[field].nested;
    slots_[field].nested = new std::shared_ptr<TableImpl>(std::move(nested));
}

QVariant RecordImpl::storedData(int field) const {
    if (storedIsNull(field)) return QVariant();
    const ValueSlot& value = slots_[field];
    switch (fieldSchema(field).type) {
        case VelDataType::Boolean:
            return value.boolean;
        case VelDataType::Integer:
            return static_cast<qlonglong>(value.integer);
        case VelDataType::Float:
            return value.number;
        case VelDataType::String:
            return value.text;
    }
    return QVariant();
}

VelFieldValue RecordImpl::stored(int field) const {
    return VelFieldValue{storedData(field), expressions_ ? expressions_[field] : QString()};
}

namespace {
int metaTypeOf(VelDataType type) {
    switch (type) {
        case VelDataType::Boolean:
            return QMetaType::Bool;
        case VelDataType::Integer:
            return QMetaType::LongLong;
        case VelDataType::Float:
            return QMetaType::Double;
        case VelDataType::String:
            return QMetaType::QString;
    }
    return QMetaType::UnknownType;
}
}  // namespace

bool RecordImpl::holds(int field, const VelFieldValue& value) const {
    if (value.isNull() != storedIsNull(field)) return false;
    if (!value.isNull()) {
        const VelDataType type = fieldSchema(field).type;
        // Values of another type than the field's are never equal to its own, as with
        // QVariants of different types.
        if (value.data.userType() != metaTypeOf(type)) return false;
        const void* data = value.data.constData();
        const ValueSlot& own = slots_[field];
        switch (type) {
            case VelDataType::Boolean:
                if (*static_cast<const bool*>(data) != own.boolean) return false;
                break;
            case VelDataType::Integer:
                if (*static_cast<const qint64*>(data) != own.integer) return false;
                break;
            case VelDataType::Float:
                if (!qFuzzyCompare(*static_cast<const double*>(data), own.number)) return false;
                break;
            case VelDataType::String:
                if (*static_cast<const QString*>(data) != own.text) return false;
                break;
        }
    }
    return value.expression == (expressions_ ? expressions_[field] : QString());
}

void RecordImpl::setNull(int field, bool isNull) {
    const quint64 bit = quint64(1) << (field & 63);
    quint64& word = nullBits(field);
    word = isNull ? word & ~bit : word | bit;
}

namespace {
// A variant's value of type T, read in place when the variant holds that type.
template <typename T>
T valueAs(const QVariant& data, int metaType, T (*convert)(const QVariant&)) {
    return data.userType() == metaType ? *static_cast<const T*>(data.constData()) : convert(data);
}
}  // namespace

void RecordImpl::store(int field, const VelFieldValue& value) {
    if (fieldSchema(field).kind == vfkTable) return;  // its slot holds the nested table
    const bool isNull = value.isNull();
    setNull(field, isNull);
    ValueSlot& own = slots_[field];
    const QVariant& data = value.data;
    switch (fieldSchema(field).type) {
        case VelDataType::Boolean:
            own.boolean = !isNull && variantToBool(data);
            break;
        case VelDataType::Integer:
            own.integer = isNull ? 0 : valueAs<qint64>(data, QMetaType::LongLong, variantToInt);
            break;
        case VelDataType::Float:
            own.number = isNull ? 0.0 : valueAs<double>(data, QMetaType::Double, variantToFloat);
            break;
        case VelDataType::String:
            own.text = isNull ? QString() : variantToString(data);
            break;
    }
    if (!value.expression.isEmpty()) {
        if (!expressions_)
            expressions_ = std::make_unique<QString[]>(static_cast<size_t>(fieldCount()));
        expressions_[field] = value.expression;
    } else if (expressions_) {
        expressions_[field] = QString();
    }
}

int RecordImpl::requireField(const QString& name) const {
    const int f = table->schema->findField(name);
    if (f < 0)
        throw VelException(QStringLiteral("table %1 has no field %2").arg(table->fullName, name));
    return f;
}

namespace {
// Only numbers of floating point can be infinite or not a number; read in place.
bool notFinite(const QVariant& data) {
    switch (data.userType()) {
        case QMetaType::Double:
            return !std::isfinite(*static_cast<const double*>(data.constData()));
        case QMetaType::Float:
            return !std::isfinite(*static_cast<const float*>(data.constData()));
        default:
            return false;
    }
}
}  // namespace

bool writeField(RecordImpl& record, int field, VelFieldValue value, bool flag,
                const QVariant& proposed) {
    const FieldSchemaImpl& schema = record.fieldSchema(field);
    if (schema.kind == vfkCalculated || schema.kind == vfkTable)
        throw VelException(QStringLiteral("field %1.%2 is %3 and cannot be written")
                               .arg(record.table->fullName, schema.name,
                                    schema.kind == vfkTable ? QStringLiteral("a table")
                                                            : QStringLiteral("calculated")));
    // Infinity and not-a-number are no value: shown, saved and read back they would be null.
    if (notFinite(value.data))
        throw VelException(
            QStringLiteral("value %1 is not a finite number: field %2.%3 cannot hold it")
                .arg(value.data.toString(), record.table->fullName, schema.name));
    // A number or boolean of the field's own type converts to itself; a text is copied so that
    // the stored one owns its characters, and a null variant of any type is null.
    if (schema.type == VelDataType::String || value.data.userType() != metaTypeOf(schema.type) ||
        value.data.isNull()) {
        bool ok = true;
        QVariant converted = convertTo(schema.type, value.data, ok);
        if (!ok)
            throw VelException(
                QStringLiteral("value \"%1\" does not fit field %2.%3")
                    .arg(value.data.toString(), record.table->fullName, schema.name));
        value.data = std::move(converted);
    }
    if (schema.kind != vfkExpression)
        value.expression.clear();
    else
        value.expression = pax::ownedCopy(value.expression);
    if (record.holds(field, value)) return true;

    // The record is held by the caller's handle (or the waiting delayed call) throughout.
    ModelImpl* model = modelOf(*record.table);
    const bool events = model && model->eventsOn() && record.inTable();
    ModelImpl::Cascade cascade(events ? model : nullptr);
    if (events && model->find(*record.table, VelEventKind::BeforeUpdate, field)) {
        if (!model->beforeUpdate(record, field, proposed.isValid() ? proposed : value.data, flag)) {
            cascade.end();
            return false;
        }
        if (record.holds(field, value)) {  // a before-handler wrote it meanwhile
            cascade.end();
            return true;
        }
    }
    // The old value is read only for the journal (outside updates and transactions it keeps
    // nothing) and for an observer that wants writes. A record never in a table is filled
    // without it: undoing its insert takes it out of the model whatever it holds, and redoing it
    // puts it back with the values it kept.
    const bool journaled = model && model->journaling() && !record.neverInserted();
    const bool observed = model && model->observer && model->observer->wants(vocWrite);
    const VelFieldValue before = journaled || observed ? record.stored(field) : VelFieldValue();
    record.table->rawStore(&record, field, value);
    if (journaled) {
        // Filled member by member: a braced entry is cleared whole first, on every write.
        JournalEntry entry;
        entry.kind = JournalEntry::Value;
        entry.record = record.shared_from_this();
        entry.field = field;
        entry.old = before;
        model->record(std::move(entry));
    }
    if (observed)
        model->observer->onWrite(Access::record(record.shared_from_this()), schema.name, before,
                                 value);
    if (events) model->afterUpdate(record, field, flag);
    cascade.end();
    return true;
}

}  // namespace vel_detail

bool VelFieldValue::operator==(const VelFieldValue& other) const {
    if (data.isValid() != other.data.isValid()) return false;
    if (data.isValid()) {
        const int type = data.userType();
        if (type != other.data.userType()) return false;
        // The stored types compared in place, as QVariant compares them (numbers of floating
        // point within its fuzzy bound); any other type through QVariant.
        const void* a = data.constData();
        const void* b = other.data.constData();
        switch (type) {
            case QMetaType::Double:
                if (!qFuzzyCompare(*static_cast<const double*>(a), *static_cast<const double*>(b)))
                    return false;
                break;
            case QMetaType::LongLong:
                if (*static_cast<const qint64*>(a) != *static_cast<const qint64*>(b)) return false;
                break;
            case QMetaType::Bool:
                if (*static_cast<const bool*>(a) != *static_cast<const bool*>(b)) return false;
                break;
            case QMetaType::QString:
                if (*static_cast<const QString*>(a) != *static_cast<const QString*>(b))
                    return false;
                break;
            default:
                if (data != other.data) return false;
        }
    }
    return expression == other.expression;
}
