// Records, fields, record lists and property tables; the write path of the platform.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

using namespace vel_detail;

namespace vel_detail {

// ---- Conversions ----

static bool isNumeric(const QVariant& v) {
    switch (static_cast<QMetaType::Type>(v.userType())) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::ULong:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

static bool isBool(const QVariant& v) {
    return v.userType() == QMetaType::Bool;
}

double variantToFloat(const QVariant& value) {
    if (!value.isValid()) return 0;
    if (isNumeric(value) || isBool(value)) return value.toDouble();
    return pax::strToFloatDef(value.toString(), 0);
}

// The nearest 64-bit integer; false for what is not finite or lies outside that range.
static bool roundToInt(double d, qint64& result) {
    // 2^63 is exact as a double; every double below it in magnitude rounds into range.
    if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0) return false;
    result = static_cast<qint64>(std::llround(d));
    return true;
}

qint64 variantToInt(const QVariant& value) {
    if (!value.isValid()) return 0;
    if (value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Int ||
        isBool(value))
        return value.toLongLong();
    const double d = variantToFloat(value);
    qint64 result = 0;
    if (roundToInt(d, result)) return result;
    // Beyond the range a read gives the nearest end of it.
    return std::isnan(d) ? 0
           : d > 0       ? std::numeric_limits<qint64>::max()
                         : std::numeric_limits<qint64>::min();
}

bool variantToBool(const QVariant& value) {
    if (!value.isValid()) return false;
    if (isBool(value)) return value.toBool();
    if (isNumeric(value)) return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1");
}

QString variantToString(const QVariant& value) {
    if (!value.isValid()) return QString();
    if (isBool(value)) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return pax::floatToStr(value.toDouble());
    return value.toString();
}

QVariant convertTo(VelDataType type, const QVariant& value, bool& ok) {
    ok = true;
    if (!value.isValid() || value.isNull()) return QVariant();
    const bool text = !isNumeric(value) && !isBool(value);
    if (type != VelDataType::String && text && value.toString().trimmed().isEmpty())
        return QVariant();
    switch (type) {
        case VelDataType::String:
            // Stored texts own their characters: a plug-in's literals must not outlive it.
            return pax::ownedCopy(variantToString(value));
        case VelDataType::Boolean: {
            if (!text) return variantToBool(value);
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
            if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
            ok = false;
            return QVariant();
        }
        case VelDataType::Integer: {
            if (value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Int ||
                isBool(value))
                return static_cast<qlonglong>(variantToInt(value));
            // A number that an integer cannot hold does not fit, rather than turning into another.
            bool good = !text;
            const double d = text ? value.toString().trimmed().toDouble(&good) : value.toDouble();
            qint64 result = 0;
            if (!good || !roundToInt(d, result)) {
                ok = false;
                return QVariant();
            }
            return static_cast<qlonglong>(result);
        }
        case VelDataType::Float: {
            if (text) {
                bool good = false;
                const double d = value.toString().trimmed().toDouble(&good);
                if (!good || !std::isfinite(d)) {  // "inf" and "nan" spell no value either
                    ok = false;
                    return QVariant();
                }
                return d;
            }
            return value.toDouble();
        }
    }
    ok = false;
    return QVariant();
}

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

template <typename T>
bool RecordImpl::storedAs(int field, T& value) const {
    const FieldSchemaImpl& schema = fieldSchema(field);
    if (schema.kind == vfkCalculated || schema.kind == vfkTable) return false;
    const bool isNull = storedIsNull(field);
    const ValueSlot& own = slots_[field];
    switch (schema.type) {
        case VelDataType::Boolean:
            value = !isNull && own.boolean ? T(1) : T(0);
            return true;
        case VelDataType::Integer:
            value = isNull ? T(0) : static_cast<T>(own.integer);
            return true;
        case VelDataType::Float:
            // An integer read of a number rounds and bounds it: the conversion does that.
            if (!std::is_floating_point<T>::value) return false;
            value = isNull ? T(0) : static_cast<T>(own.number);
            return true;
        case VelDataType::String:
            break;
    }
    return false;
}

int RecordImpl::requireField(const QString& name) const {
    const int f = table->schema->findField(name);
    if (f < 0)
        throw VelException(QStringLiteral("table %1 has no field %2").arg(table->fullName, name));
    return f;
}

namespace {

// The platform's own calls between a formula that names a calculated field and that field's
// formula (the scope, the field, the read), charged to the evaluation budget with each field.
constexpr int kCalculatedFieldFrames = 3;

// The calculated fields that reads on this thread are evaluating now, and the values found
// since the outermost of them began: a field being evaluated that is read again is a cycle, and
// a field that one read reaches along several paths (a diamond) is evaluated once. Nothing
// writes while a formula is evaluated, so the values hold until the outermost read ends.
using CalculatedKey = std::pair<const RecordImpl*, int>;
struct CalculatedReads {
    std::vector<CalculatedKey> evaluating;
    std::map<CalculatedKey, VelFieldValue> known;
};
thread_local CalculatedReads calculatedReads;

class Evaluating {
  public:
    explicit Evaluating(const CalculatedKey& key) { calculatedReads.evaluating.push_back(key); }
    ~Evaluating() {
        calculatedReads.evaluating.pop_back();
        if (calculatedReads.evaluating.empty()) calculatedReads.known.clear();
    }
    Evaluating(const Evaluating&) = delete;
    Evaluating& operator=(const Evaluating&) = delete;
};

// The expression fields whose texts are being evaluated on this thread, and the texts that
// setExpressions holds for one record until each is evaluated. An expression field's value is
// its text evaluated on the other values of its record: a text that reaches its own field
// (directly, through calculated fields, or through another text being evaluated) is a cycle.
struct PendingText {
    int field;
    QString text;
    bool done;
    QVariant value;
};
struct ExpressionReads {
    std::vector<CalculatedKey> evaluating;
    const RecordImpl* record = nullptr;
    std::vector<PendingText>* pending = nullptr;
};
thread_local ExpressionReads expressionReads;

// The value of a text evaluated for a field of a record, as the field's type holds it: null when
// it does not evaluate or gives what the type cannot hold.
QVariant evaluateText(const RecordImpl& record, int field, const QString& text) {
    if (text.trimmed().isEmpty()) return QVariant();
    ExpressionReads& reads = expressionReads;
    const bool ownValue = record.fieldSchema(field).kind == vfkExpression;
    if (ownValue) reads.evaluating.emplace_back(&record, field);
    struct Pop {
        bool active;
        ~Pop() {
            if (active) expressionReads.evaluating.pop_back();
        }
    } pop{ownValue};
    try {
        VelRecordScope scope(
            Access::record(std::const_pointer_cast<RecordImpl>(record.shared_from_this())));
        const UlmData data = velEngine().defaultUlmEngine().evaluate(text, &scope);
        bool ok = true;
        QVariant value = convertTo(record.fieldSchema(field).type, data.toVariant(), ok);
        return ok ? value : QVariant();
    } catch (const VelException&) {
        throw;  // a field it reads depends on itself or nests past the budget
    } catch (const PaxException&) {
        return QVariant();  // an expression that does not evaluate leaves the value null
    }
}

}  // namespace

bool expressionInput(const RecordImpl& record, int field, QVariant& value) {
    ExpressionReads& reads = expressionReads;
    if (reads.evaluating.empty()) return false;
    const CalculatedKey key(&record, field);
    if (std::find(reads.evaluating.begin(), reads.evaluating.end(), key) != reads.evaluating.end())
        throw VelException(QStringLiteral("expression field %1.%2 depends on itself: its "
                                          "expression reaches it again")
                               .arg(record.table->fullName, record.fieldSchema(field).name));
    if (!reads.pending || reads.record != &record) return false;
    for (PendingText& pending : *reads.pending) {
        if (pending.field != field) continue;
        if (!pending.done) {
            pending.value = evaluateText(record, field, pending.text);
            pending.done = true;
        }
        value = pending.value;
        return true;
    }
    return false;
}

VelFieldValue RecordImpl::read(int field) const {
    const FieldSchemaImpl& schema = fieldSchema(field);
    if (schema.kind != vfkCalculated) return stored(field);
    const CalculatedKey key(this, field);
    CalculatedReads& reads = calculatedReads;
    const auto known = reads.known.find(key);
    if (known != reads.known.end()) return known->second;
    if (std::find(reads.evaluating.begin(), reads.evaluating.end(), key) != reads.evaluating.end())
        throw VelException(QStringLiteral("calculated field %1.%2 depends on itself: its formula "
                                          "reaches it again")
                               .arg(table->fullName, schema.name));
    const Evaluating evaluating(key);
    VelFieldValue result;
    try {
        const ulm::UlmFrames frames(kCalculatedFieldFrames);
        VelRecordScope scope(
            Access::record(std::const_pointer_cast<RecordImpl>(shared_from_this())));
        const UlmData data = schema.formula.evaluate(velEngine().defaultUlmEngine(), &scope);
        bool ok = true;
        result.data = convertTo(schema.type, data.toVariant(), ok);
        if (!ok) result.data = QVariant();
    } catch (const VelException&) {
        throw;  // a field further in that depends on itself or ran out of budget
    } catch (const UlmNestingException&) {
        throw VelException(
            QStringLiteral("calculated field %1.%2: formulas nested past the evaluation budget "
                           "of %3 frames")
                .arg(table->fullName, schema.name)
                .arg(ulm::kEvaluationFrames));
    } catch (const PaxException&) {
        result.data = QVariant();  // a formula that does not evaluate on these values
    }
    reads.known.emplace(key, result);
    return result;
}

bool writeField(RecordImpl& record, int field, VelFieldValue value, bool flag,
                const QVariant& proposed) {
    const FieldSchemaImpl& schema = record.fieldSchema(field);
    if (schema.kind == vfkCalculated || schema.kind == vfkTable)
        throw VelException(QStringLiteral("field %1.%2 is %3 and cannot be written")
                               .arg(record.table->fullName, schema.name,
                                    schema.kind == vfkTable ? QStringLiteral("a table")
                                                            : QStringLiteral("calculated")));
    // Infinity and not-a-number are no value: shown, saved and read back they would be null.
    if (isNumeric(value.data) && !std::isfinite(value.data.toDouble()))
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

    auto self = record.shared_from_this();
    auto model = modelOf(*record.table);
    const bool events = model && model->eventsOn() && record.inTable();
    ModelImpl::Cascade cascade(events ? model.get() : nullptr);
    if (events &&
        !model->beforeUpdate(record, field, proposed.isValid() ? proposed : value.data, flag)) {
        cascade.end();
        return false;
    }
    if (record.holds(field, value)) {  // a before-handler wrote it meanwhile
        cascade.end();
        return true;
    }
    // The old value is read only for the journal (outside updates and transactions it keeps
    // nothing) and for an observer that wants writes.
    const bool journaled = model && model->journaling();
    const bool observed = model && model->observer && model->observer->wants(vocWrite);
    const VelFieldValue before = journaled || observed ? record.stored(field) : VelFieldValue();
    record.table->rawStore(&record, field, value);
    if (journaled)
        model->record(JournalEntry{JournalEntry::Value, self, nullptr, field, before, 0, 0, 0});
    if (observed) model->observer->onWrite(Access::record(self), schema.name, before, value);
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

// ---- VelRecordList ----

VelRecord VelRecordList::operator[](int position) const {
    return position >= 0 && position < count() ? records_[position] : VelRecord();
}
void VelRecordList::add(const VelRecord& record) {
    records_.push_back(record);
}
std::vector<VelRecord>::const_iterator VelRecordList::begin() const {
    return records_.begin();
}
std::vector<VelRecord>::const_iterator VelRecordList::end() const {
    return records_.end();
}

// ---- VelRecord ----

VelRecord::VelRecord(IVelRecord* raw)
    : impl_(raw ? static_cast<RecordImpl*>(raw)->shared_from_this() : nullptr) {}

VelTable VelRecord::table() const {
    return impl_ ? Access::table(impl_->table) : VelTable();
}
int VelRecord::id() const {
    return impl_ ? impl_->id : 0;
}

void VelRecord::setId(int id) {
    if (!impl_) return;
    // A deleted record keeps its id: undoing the delete puts it back under that id.
    if (impl_->inTable() || impl_->deleted)
        throw VelException(
            QStringLiteral("record %1 of table %2 has been in its table: its id is fixed")
                .arg(impl_->id)
                .arg(impl_->table->fullName));
    if (id <= 0) throw VelException(QStringLiteral("record ids are positive, not %1").arg(id));
    if (id == impl_->id) return;
    impl_->table->giveBackId(impl_->id);
    impl_->id = id;
    impl_->table->noteId(id);
}

int VelRecord::recNo() const {
    return impl_ ? impl_->pos : -1;
}
bool VelRecord::isInTable() const {
    return impl_ && impl_->inTable();
}
bool VelRecord::isDeleted() const {
    return impl_ && impl_->deleted;
}
qint64 VelRecord::tag() const {
    return impl_ ? impl_->tag : 0;
}

void VelRecord::setTag(qint64 value) {
    if (!impl_ || impl_->tag == value) return;
    if (auto model = modelOf(*impl_->table))
        model->record(
            JournalEntry{JournalEntry::RecordTag, impl_, nullptr, -1, {}, 0, 0, impl_->tag});
    impl_->tag = value;
}

VelField VelRecord::findField(const QString& name) const {
    if (!impl_) return VelField();
    const int f = impl_->table->schema->findField(name);
    return f < 0 ? VelField() : VelField(*this, f);
}

VelField VelRecord::fieldByName(const QString& name) const {
    if (!impl_) return VelField();
    return VelField(*this, impl_->requireField(name));
}

int VelRecord::fieldCount() const {
    return impl_ ? impl_->fieldCount() : 0;
}
VelField VelRecord::field(int index) const {
    return index >= 0 && index < fieldCount() ? VelField(*this, index) : VelField();
}

bool VelRecord::asBoolean(const QString& f) const {
    return fieldByName(f).asBoolean();
}
int VelRecord::asInteger(const QString& f) const {
    return fieldByName(f).asInteger();
}
qint64 VelRecord::asInt64(const QString& f) const {
    return fieldByName(f).asInt64();
}
double VelRecord::asFloat(const QString& f) const {
    return fieldByName(f).asFloat();
}
QString VelRecord::asString(const QString& f) const {
    return fieldByName(f).asString();
}
QVariant VelRecord::asVariant(const QString& f) const {
    return fieldByName(f).asVariant();
}
bool VelRecord::setAsBoolean(const QString& f, bool v, bool flag) {
    return fieldByName(f).setAsBoolean(v, flag);
}
bool VelRecord::setAsInteger(const QString& f, qint64 v, bool flag) {
    return fieldByName(f).setAsInteger(v, flag);
}
bool VelRecord::setAsFloat(const QString& f, double v, bool flag) {
    return fieldByName(f).setAsFloat(v, flag);
}
bool VelRecord::setAsString(const QString& f, const QString& v, bool flag) {
    return fieldByName(f).setAsString(v, flag);
}
bool VelRecord::setValue(const QString& f, const QVariant& v, bool flag) {
    return fieldByName(f).setValue(v, flag);
}
bool VelRecord::isNull(const QString& f) const {
    return fieldByName(f).isNull();
}
bool VelRecord::setIsNull(const QString& f, bool n, bool flag) {
    return fieldByName(f).setIsNull(n, flag);
}
bool VelRecord::dataIsNull(const QString& f) const {
    return fieldByName(f).dataIsNull();
}
bool VelRecord::setDataIsNull(const QString& f, bool n, bool flag) {
    return fieldByName(f).setDataIsNull(n, flag);
}
QString VelRecord::expression(const QString& f) const {
    return fieldByName(f).expression();
}
bool VelRecord::setExpression(const QString& f, const QString& text, bool flag) {
    return fieldByName(f).setExpression(text, flag);
}

bool VelRecord::isRoot(const QString& linkField) const {
    if (!impl_) return true;
    const VelField link = findField(linkField.isEmpty() ? QStringLiteral("PID") : linkField);
    if (link.isEmpty() || link.isNull()) return true;
    // A field that declares no master links the record's own table.
    if (!link.schema().isForeignKey()) return table().findByID(link.asInteger()).isEmpty();
    return link.masterRecord().isEmpty();
}

VelTable VelRecord::asTable(const QString& field) const {
    return fieldByName(field).asTable();
}

VelRecord VelRecord::masterRecord(const QString& linkField) const {
    return fieldByName(linkField).masterRecord();
}

VelRecordList VelRecord::detailRecords(const QString& table, const QString& link, bool) const {
    VelRecordList result;
    if (!impl_) return result;
    auto db = impl_->table->database.lock();
    if (!db) return result;
    // A name without namespace is taken in this record's namespace first.
    const QString& nameSpace = impl_->table->schema->nameSpace;
    TableImpl* detail = nullptr;
    if (!table.contains(QLatin1Char(':')) && !nameSpace.isEmpty())
        detail = db->find(nameSpace + QLatin1Char(':') + table);
    if (!detail) detail = db->find(table);
    if (!detail) return result;
    int field = -1;
    if (link.isEmpty()) {
        const VelTable self = Access::table(impl_->table);
        for (const FieldSchemaImpl& f : detail->schema->fields) {
            if (!f.link.isEmpty() && self.isSelfName(f.link)) {
                field = f.index;
                break;
            }
        }
    } else {
        // "~F" names F: a view of the text past the "~", copying nothing.
        field = detail->schema->findField(
            link.startsWith(QLatin1Char('~'))
                ? QString::fromRawData(link.constData() + 1, link.size() - 1)
                : link);
    }
    if (field < 0) return result;
    for (RecordImpl* r : detail->ensureIndex(field).find(static_cast<qlonglong>(impl_->id)))
        result.add(Access::record(r->shared_from_this()));
    return result;
}

void VelRecord::setExpressions(const std::vector<std::pair<QString, QString>>& texts, bool flag) {
    if (!impl_) return;
    std::vector<PendingText> pending;
    pending.reserve(texts.size());
    for (const auto& [name, text] : texts)
        pending.push_back(PendingText{impl_->requireField(name), text, false, QVariant()});
    {
        // Every text is evaluated before any is written, so that no handler runs in between.
        ExpressionReads& reads = expressionReads;
        struct Hold {
            ExpressionReads& reads;
            const RecordImpl* record;
            std::vector<PendingText>* pending;
            ~Hold() {
                reads.record = record;
                reads.pending = pending;
            }
        } hold{reads, reads.record, reads.pending};
        reads.record = impl_.get();
        reads.pending = &pending;
        for (PendingText& text : pending) {
            if (text.done) continue;
            text.value = evaluateText(*impl_, text.field, text.text);
            text.done = true;
        }
    }
    for (const PendingText& text : pending)
        writeField(*impl_, text.field, VelFieldValue{text.value, text.text}, flag, text.text);
}

UlmData VelRecord::evalExpr(const QString& text) const {
    VelRecordScope scope(*this);
    return velEngine().defaultUlmEngine().evaluate(text, &scope);
}

void VelRecord::Delete() {
    if (impl_ && impl_->inTable()) Access::table(impl_->table).remove(*this);
}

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
