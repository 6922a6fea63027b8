#include "input/Records.h"

#include <QHash>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/PrintableText.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

namespace zorhost {

// The field positions of a table schema by name, resolved once per table rather than per value.
class FieldLookup {
  public:
    explicit FieldLookup(const VelTableSchema& schema) : schema_(schema) {}
    int find(const QString& name) {
        auto it = cache_.constFind(name);
        if (it != cache_.constEnd()) return it.value();
        const int index = schema_.fieldSchemas().indexOf(name);
        cache_.insert(name, index);
        return index;
    }
    const VelTableSchema& schema() const { return schema_; }
    // Starts the keys of a new record object.
    void beginRecord() { ++record_; }
    // True when a key of this record object already named the field at index: names match
    // without regard to letter case, so "A" and "a" are one field given twice.
    bool seenBefore(int index) {
        if (static_cast<int>(seen_.size()) <= index) seen_.resize(index + 1, 0);
        if (seen_[index] == record_) return true;
        seen_[index] = record_;
        return false;
    }
    // The positions of the table fields, in schema order.
    const std::vector<int>& tableFields() {
        if (!tableFieldsRead_) {
            const VelFieldSchemas fields = schema_.fieldSchemas();
            for (int index = 0; index < fields.count(); ++index)
                if (fields[index].fieldKind() == vfkTable) tableFields_.push_back(index);
            tableFieldsRead_ = true;
        }
        return tableFields_;
    }

  private:
    VelTableSchema schema_;
    QHash<QString, int> cache_;
    std::vector<quint64> seen_;  // per field, the last record object that named it
    quint64 record_ = 0;
    std::vector<int> tableFields_;
    bool tableFieldsRead_ = false;
};

namespace {

const QString kId = QStringLiteral("$id");

// An expression field as saved: its text and the value it held, {"expr": text, "value": v}.
VelFieldValue savedExpression(const VelFieldSchema& field, const QJsonObject& saved,
                              const JsonSource& source, const JsonPlace& place) {
    checkKeys(saved, {QStringLiteral("expr"), QStringLiteral("value")}, source, place);
    const QJsonValue text = saved.value(QStringLiteral("expr"));
    if (!text.isString())
        source.fail(text.isUndefined() ? place : place.key(QStringLiteral("expr")),
                    QStringLiteral("a saved expression needs its text as a string in \"expr\""));
    QString error;
    const QVariant data =
        fieldValueFromJson(field.dataType(), saved.value(QStringLiteral("value")), error);
    if (!error.isEmpty())
        source.fail(place.key(QStringLiteral("value")),
                    QStringLiteral("the value of expression field %1 %2")
                        .arg(printableName(field.name()), error));
    return VelFieldValue{data, text.toString()};
}

// Values is a JSON object or the values of an insert edit, read in the same order.
template <typename Values>
void fillValues(const VelRecord& record, const Values& values, FieldLookup& lookup,
                const JsonSource& source, const JsonPlace& place) {
    const VelFieldSchemas fields = lookup.schema().fieldSchemas();
    // The table's name is written only into messages.
    const auto table = [&lookup] { return printableName(lookup.schema().fullName()); };
    // Expression texts evaluate on the record, so they are set once its data is, and together,
    // so that the order of the keys does not matter; saved values are restored as they were.
    std::vector<std::pair<QString, QString>> expressions;
    lookup.beginRecord();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& key = it.key();
        if (key == kId) continue;
        const int index = lookup.find(key);
        if (index < 0)
            source.fail(
                place.key(key),
                QStringLiteral("table %1 has no field %2").arg(table(), printableName(key)));
        if (lookup.seenBefore(index)) {
            QString first;
            for (auto other = values.begin(); other != it && first.isEmpty(); ++other)
                if (other.key().compare(key, Qt::CaseInsensitive) == 0) first = other.key();
            source.fail(place.key(key),
                        QStringLiteral("the key %1 is given twice: also as %2, and field names "
                                       "ignore letter case")
                            .arg(jsonText(QJsonValue(key)), jsonText(QJsonValue(first))));
        }
        const VelFieldSchema field = fields[index];
        const QJsonValue& value = it.value();
        switch (field.fieldKind()) {
            case vfkCalculated:
            case vfkTable:
                break;  // derived, or nested records added later
            case vfkExpression:
                if (value.isNull()) break;
                if (value.isObject()) {
                    record.field(index).restore(
                        savedExpression(field, value.toObject(), source, place.key(key)));
                    break;
                }
                if (!value.isString())
                    source.fail(
                        place.key(key),
                        QStringLiteral("expression field %1 of table %2 takes its expression "
                                       "text as a string, or {\"expr\": text, \"value\": value}, "
                                       "not %3")
                            .arg(printableName(field.name()), table(), jsonTypeName(value)));
                expressions.emplace_back(field.name(), value.toString());
                break;
            default: {
                QString error;
                const QVariant data = fieldValueFromJson(field.dataType(), value, error);
                if (!error.isEmpty())
                    source.fail(place.key(key),
                                QStringLiteral("field %1 of table %2 %3")
                                    .arg(printableName(field.name()), table(), error));
                if (data.isValid()) record.field(index).setValue(data);
            }
        }
    }
    if (!expressions.empty()) VelRecord(record).setExpressions(expressions);
}

class Filling {
  public:
    explicit Filling(const FillingHook& hook) : hook_(hook) {
        if (hook_) hook_(true);
    }
    ~Filling() {
        if (hook_) hook_(false);
    }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

  private:
    const FillingHook& hook_;
};

template <typename Values>
void fillNested(const VelRecord& record, const Values& values, FieldLookup& lookup,
                const JsonSource& source, const JsonPlace& place, const FillingHook& filling) {
    if (lookup.tableFields().empty()) return;
    const VelFieldSchemas fields = lookup.schema().fieldSchemas();
    for (const int index : lookup.tableFields()) {
        const QString name = fields[index].name();
        // The key as written: field names are matched without regard to letter case.
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) != 0) continue;
            if (it.value().isNull()) continue;
            const JsonPlace at = place.key(it.key());
            const QJsonArray nested = requireArray(
                it.value(), source, at,
                QStringLiteral("the value of table field %1 (its nested records)").arg(name));
            readRecords(record.field(index).asTable(), nested, source, at, filling);
        }
    }
}

}  // namespace

namespace {

int recordIdOf(const QJsonValue& id, QString& error) {
    error.clear();
    if (id.isUndefined()) return 0;
    if (!isWholeNumber(id) || id.toDouble() < 1 || id.toDouble() > INT_MAX) {
        error = QStringLiteral("a record id must be a whole number from 1 to %1, not %2")
                    .arg(INT_MAX)
                    .arg(jsonText(id));
        return -1;
    }
    return static_cast<int>(id.toDouble());
}

}  // namespace

int recordIdFromJson(const QJsonObject& values, QString& error) {
    return recordIdOf(values.value(kId), error);
}

int recordIdFromJson(const RecordValues& values, QString& error) {
    return recordIdOf(values.value(kId), error);
}

QVariant fieldValueFromJson(VelDataType type, const QJsonValue& value, QString& error) {
    error.clear();
    if (value.isNull()) return QVariant();
    switch (type) {
        case VelDataType::Boolean:
            if (value.isBool()) return value.toBool();
            error = QStringLiteral("takes true, false or null, not %1").arg(jsonText(value));
            return QVariant();
        case VelDataType::Integer:
            if (const std::optional<qint64> whole = wholeNumber(value))
                return static_cast<qlonglong>(*whole);
            error = QStringLiteral("takes a whole number or null, not %1").arg(jsonText(value));
            return QVariant();
        case VelDataType::Float:
            if (value.isDouble()) return value.toDouble();
            error = QStringLiteral("takes a number or null, not %1").arg(jsonText(value));
            return QVariant();
        case VelDataType::String:
            if (value.isString()) return value.toString();
            error = QStringLiteral("takes a string or null, not %1").arg(jsonText(value));
            return QVariant();
    }
    return QVariant();
}

QJsonValue fieldValueToJson(VelDataType type, const QVariant& data) {
    if (!data.isValid()) return QJsonValue(QJsonValue::Null);
    switch (type) {
        case VelDataType::Boolean:
            return data.toBool();
        case VelDataType::Integer:
            return QJsonValue(static_cast<qint64>(data.toLongLong()));
        case VelDataType::Float:
            return data.toDouble();
        case VelDataType::String:
            break;
    }
    return data.toString();
}

std::vector<int> assignRecordIds(const VelTable& table, int count,
                                 const std::function<int(int)>& explicitId,
                                 const JsonSource& source, const JsonPlace& place) {
    // Ids first: explicit ones must be unique, and the others follow the largest of them, so
    // that a fresh id never takes one that a later record names.
    // The table may hold records already (a shared project's, before a scenario's own).
    std::vector<int> ids(static_cast<size_t>(count), 0);
    QHash<int, int> seen;  // id -> position
    qint64 largest = 0;
    for (int r = 0; r < table.recordCount(); ++r)
        largest = std::max<qint64>(largest, table[r].id());
    for (int i = 0; i < count; ++i) {
        const int value = explicitId(i);
        if (value == 0) continue;
        if (seen.contains(value))
            source.fail(place.index(i).key(kId),
                        QStringLiteral("duplicate id %1 in table %2 (also records[%3])")
                            .arg(value)
                            .arg(table.fullName())
                            .arg(seen.value(value)));
        if (!table.findByID(value).isEmpty())
            source.fail(place.index(i).key(kId),
                        QStringLiteral("duplicate id %1 in table %2 (it has one already)")
                            .arg(value)
                            .arg(table.fullName()));
        seen.insert(value, i);
        ids[i] = value;
        largest = std::max<qint64>(largest, value);
    }
    // The platform's rule for a fresh id, as an insert edit gets it: the next after the largest;
    // past the 32-bit range, the lowest id that is free.
    qint64 next = largest + 1;
    int lowestFree = 1;
    for (int i = 0; i < count; ++i) {
        if (ids[i] != 0) continue;
        if (next <= INT_MAX) {
            ids[i] = static_cast<int>(next++);
            continue;
        }
        auto taken = [&](int id) { return seen.contains(id) || !table.findByID(id).isEmpty(); };
        while (lowestFree < INT_MAX && taken(lowestFree)) ++lowestFree;
        if (taken(lowestFree))
            source.fail(place, QStringLiteral("no id is left for a record without \"$id\""));
        ids[i] = lowestFree;
        seen.insert(lowestFree, i);
    }
    return ids;
}

std::vector<VelRecord> makeRecords(const VelTable& table, const std::vector<int>& ids) {
    // Every record is made before any takes its id: making one uses up the table's next fresh
    // id, and past the 32-bit range that would skip free ids that a later insert should get.
    std::vector<VelRecord> made;
    made.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) made.push_back(table.newRecord());
    for (size_t i = 0; i < ids.size(); ++i) made[i].setId(ids[i]);
    return made;
}

void readRecords(VelTable table, const QJsonArray& records, const JsonSource& source,
                 const JsonPlace& place, const FillingHook& filling) {
    const std::vector<int> ids = assignRecordIds(
        table, static_cast<int>(records.size()),
        [&](int i) {
            const JsonPlace at = place.index(i);
            const QJsonObject object =
                requireObject(records[i], source, at, QStringLiteral("a record"));
            QString error;
            const int value = recordIdFromJson(object, error);
            if (value < 0) source.fail(at.key(kId), error);
            return value;
        },
        source, place);
    std::vector<VelRecord> made = makeRecords(table, ids);
    FieldLookup lookup(table.tableSchema());
    for (int i = 0; i < records.size(); ++i) {
        const JsonPlace at = place.index(i);
        const QJsonObject object = records[i].toObject();
        VelRecord& record = made[i];
        {
            const Filling quiet(filling);
            fillValues(record, object, lookup, source, at);
        }
        table.append(record);
        fillNested(record, object, lookup, source, at, filling);
    }
}

FieldLookups::FieldLookups() = default;
FieldLookups::~FieldLookups() = default;

FieldLookup& FieldLookups::of(const VelTableSchema& schema) {
    std::unique_ptr<FieldLookup>& lookup = byTable_[schema.identity()];
    if (!lookup) lookup = std::make_unique<FieldLookup>(schema);
    return *lookup;
}

void fillRecordValues(const VelRecord& record, const RecordValues& values, const JsonSource& source,
                      const JsonPlace& place, FieldLookups* lookups) {
    const VelTableSchema schema = record.table().tableSchema();
    if (lookups) return fillValues(record, values, lookups->of(schema), source, place);
    FieldLookup lookup(schema);
    fillValues(record, values, lookup, source, place);
}

void fillNestedRecords(const VelRecord& record, const RecordValues& values,
                       const JsonSource& source, const JsonPlace& place, const FillingHook& filling,
                       FieldLookups* lookups) {
    const VelTableSchema schema = record.table().tableSchema();
    if (lookups) return fillNested(record, values, lookups->of(schema), source, place, filling);
    FieldLookup lookup(schema);
    fillNested(record, values, lookup, source, place, filling);
}

}  // namespace zorhost
