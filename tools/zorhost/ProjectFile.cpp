#include "ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "EditScript.h"
#include "pax/PaxException.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

namespace zorhost {

namespace {

const QString kBusinessDB = QStringLiteral("BusinessDB");
const QString kId = QStringLiteral("$id");

QString quoted(const QString& text) {
    return jsonText(QJsonValue(text));
}

QString requireName(const QJsonObject& object, const JsonSource& source, const JsonPlace& place,
                    const QString& what) {
    const QJsonValue value = object.value(QStringLiteral("name"));
    if (value.isUndefined()) source.fail(place, QStringLiteral("%1 has no \"name\"").arg(what));
    if (!value.isString() || value.toString().trimmed().isEmpty())
        source.fail(place.key(QStringLiteral("name")),
                    QStringLiteral("the name of %1 must be a non-empty string").arg(what));
    return value.toString();
}

// ---- Schemas ----

// A check that can be made only once every table of the database is known.
struct PendingCheck {
    QString place;  // written out, since the chain of places is gone by then
    QString table;  // the table that is named
    QString field;  // for an index: the key field, which that table must have
    QString owner;  // the declaring table
    bool isLink = false;
};

struct TableDecl {
    VelTableDef def;
    QJsonArray records;
    QString place;
};

std::vector<VelFieldDef> readFieldDefs(const QJsonValue& value, const QString& table,
                                       const JsonSource& source, const JsonPlace& place,
                                       std::vector<PendingCheck>& pending) {
    const QJsonArray array = requireArray(value, source, place, QStringLiteral("\"fields\""));
    if (array.isEmpty())
        source.fail(place, QStringLiteral("table %1 declares no fields").arg(table));
    static const QStringList allowed = {QStringLiteral("name"), QStringLiteral("type"),
                                        QStringLiteral("kind"), QStringLiteral("link"),
                                        QStringLiteral("expr"), QStringLiteral("fields")};
    std::vector<VelFieldDef> fields;
    QHash<QString, int> seen;  // lower-case name -> position, as the platform compares them
    for (int i = 0; i < array.size(); ++i) {
        const JsonPlace at = place.index(i);
        const QJsonObject object = requireObject(array[i], source, at, QStringLiteral("a field"));
        checkKeys(object, allowed, source, at);
        VelFieldDef def;
        def.name =
            requireName(object, source, at, QStringLiteral("a field of table %1").arg(table));
        const QString nameError = addressableNameError(def.name);
        if (!nameError.isEmpty())
            source.fail(at.key(QStringLiteral("name")),
                        QStringLiteral("an edit cannot name field %1: %2")
                            .arg(quoted(def.name), nameError));
        // Records hold their id under this key: a field of that name could not be written back.
        if (def.name == kId)
            source.fail(at.key(QStringLiteral("name")),
                        QStringLiteral("\"$id\" is the key of a record's id, not a field name"));
        if (seen.contains(def.name.toLower()))
            source.fail(at.key(QStringLiteral("name")),
                        QStringLiteral("table %1 declares field %2 twice (first at fields[%3])")
                            .arg(table, def.name)
                            .arg(seen.value(def.name.toLower())));
        seen.insert(def.name.toLower(), i);

        const QJsonValue kind = object.value(QStringLiteral("kind"));
        static const QHash<QString, int> kinds = {{QStringLiteral("data"), vfkData},
                                                  {QStringLiteral("expression"), vfkExpression},
                                                  {QStringLiteral("calculated"), vfkCalculated},
                                                  {QStringLiteral("table"), vfkTable}};
        if (!kind.isUndefined()) {
            if (!kind.isString() || !kinds.contains(kind.toString()))
                source.fail(at.key(QStringLiteral("kind")),
                            QStringLiteral("unknown field kind %1 (expected data, expression, "
                                           "calculated or table)")
                                .arg(jsonText(kind)));
            def.kind = kinds.value(kind.toString());
        }

        const QJsonValue type = object.value(QStringLiteral("type"));
        static const QHash<QString, VelDataType> types = {
            {QStringLiteral("bool"), VelDataType::Boolean},
            {QStringLiteral("int"), VelDataType::Integer},
            {QStringLiteral("float"), VelDataType::Float},
            {QStringLiteral("string"), VelDataType::String}};
        if (type.isUndefined()) {
            if (def.kind != vfkTable)
                source.fail(
                    at,
                    QStringLiteral("field %1 of table %2 has no \"type\"").arg(def.name, table));
        } else {
            if (!type.isString() || !types.contains(type.toString()))
                source.fail(
                    at.key(QStringLiteral("type")),
                    QStringLiteral("unknown field type %1 (expected bool, int, float or string)")
                        .arg(jsonText(type)));
            def.type = types.value(type.toString());
        }

        const QJsonValue expr = object.value(QStringLiteral("expr"));
        if (def.kind == vfkCalculated) {
            if (!expr.isString() || expr.toString().trimmed().isEmpty())
                source.fail(expr.isUndefined() ? at : at.key(QStringLiteral("expr")),
                            QStringLiteral("calculated field %1 needs its formula as a non-empty "
                                           "string in \"expr\"")
                                .arg(def.name));
            def.expr = expr.toString();
        } else if (!expr.isUndefined()) {
            source.fail(at.key(QStringLiteral("expr")),
                        QStringLiteral("only a calculated field has a formula"));
        }

        const QJsonValue nested = object.value(QStringLiteral("fields"));
        if (def.kind == vfkTable) {
            if (nested.isUndefined())
                source.fail(at, QStringLiteral("table field %1 has no \"fields\"").arg(def.name));
            def.fields = readFieldDefs(nested, table + QLatin1Char('.') + def.name, source,
                                       at.key(QStringLiteral("fields")), pending);
        } else if (!nested.isUndefined()) {
            source.fail(at.key(QStringLiteral("fields")),
                        QStringLiteral("only a field of kind \"table\" has fields"));
        }

        const QJsonValue link = object.value(QStringLiteral("link"));
        if (!link.isUndefined()) {
            if (!link.isString() || link.toString().trimmed().isEmpty())
                source.fail(
                    at.key(QStringLiteral("link")),
                    QStringLiteral("a link must name a table, not %1").arg(jsonTypeName(link)));
            if (def.kind == vfkTable)
                source.fail(at.key(QStringLiteral("link")),
                            QStringLiteral("a table field cannot link"));
            def.link = link.toString();
            pending.push_back(
                {at.key(QStringLiteral("link")).toString(), def.link, QString(), table, true});
        }
        fields.push_back(std::move(def));
    }
    return fields;
}

std::vector<VelIndexDef> readIndexDefs(const QJsonValue& value, const VelTableDef& table,
                                       const JsonSource& source, const JsonPlace& place,
                                       std::vector<PendingCheck>& pending) {
    const QJsonArray array = requireArray(value, source, place, QStringLiteral("\"indexes\""));
    static const QStringList allowed = {QStringLiteral("name"), QStringLiteral("field"),
                                        QStringLiteral("table")};
    std::vector<VelIndexDef> indexes;
    for (int i = 0; i < array.size(); ++i) {
        const JsonPlace at = place.index(i);
        VelIndexDef def;
        if (array[i].isString()) {
            def.name = def.field = array[i].toString();
        } else {
            const QJsonObject object = requireObject(
                array[i], source, at, QStringLiteral("an index (a field name or an object)"));
            checkKeys(object, allowed, source, at);
            def.name = requireName(object, source, at, QStringLiteral("an index"));
            const QJsonValue field = object.value(QStringLiteral("field"));
            if (!field.isString() || field.toString().isEmpty())
                source.fail(field.isUndefined() ? at : at.key(QStringLiteral("field")),
                            QStringLiteral("index %1 needs its key field as a string in \"field\"")
                                .arg(def.name));
            def.field = field.toString();
            const QJsonValue target = object.value(QStringLiteral("table"));
            if (!target.isUndefined()) {
                if (!target.isString() || target.toString().isEmpty())
                    source.fail(at.key(QStringLiteral("table")),
                                QStringLiteral("an index's table must be a name, not %1")
                                    .arg(jsonTypeName(target)));
                def.table = target.toString();
            }
        }
        if (def.field.isEmpty()) source.fail(at, QStringLiteral("an index needs a key field"));
        // The key field is checked against the indexed table once all tables are known.
        pending.push_back({at.toString(), def.table, def.field, table.name, false});
        indexes.push_back(std::move(def));
    }
    return indexes;
}

TableDecl readTableDecl(const QJsonValue& value, const JsonSource& source, const JsonPlace& place,
                        std::vector<PendingCheck>& pending) {
    const QJsonObject object = requireObject(value, source, place, QStringLiteral("a table"));
    static const QStringList allowed = {QStringLiteral("name"), QStringLiteral("fields"),
                                        QStringLiteral("indexes"), QStringLiteral("macros"),
                                        QStringLiteral("records")};
    checkKeys(object, allowed, source, place);
    TableDecl decl;
    decl.place = place.toString();
    decl.def.name = requireName(object, source, place, QStringLiteral("a table"));
    const QString nameError = addressableNameError(decl.def.name);
    if (!nameError.isEmpty())
        source.fail(place.key(QStringLiteral("name")),
                    QStringLiteral("an edit cannot name table %1: %2")
                        .arg(quoted(decl.def.name), nameError));
    const QJsonValue fields = object.value(QStringLiteral("fields"));
    if (fields.isUndefined())
        source.fail(place, QStringLiteral("table %1 has no \"fields\"").arg(decl.def.name));
    decl.def.fields =
        readFieldDefs(fields, decl.def.name, source, place.key(QStringLiteral("fields")), pending);
    const QJsonValue indexes = object.value(QStringLiteral("indexes"));
    if (!indexes.isUndefined())
        decl.def.indexes =
            readIndexDefs(indexes, decl.def, source, place.key(QStringLiteral("indexes")), pending);
    const QJsonValue macros = object.value(QStringLiteral("macros"));
    if (!macros.isUndefined()) {
        const JsonPlace at = place.key(QStringLiteral("macros"));
        const QJsonArray array = requireArray(macros, source, at, QStringLiteral("\"macros\""));
        for (int i = 0; i < array.size(); ++i) {
            if (!array[i].isString() || array[i].toString().isEmpty())
                source.fail(at.index(i),
                            QStringLiteral("a macro name must be a non-empty string, not %1")
                                .arg(jsonTypeName(array[i])));
            decl.def.macros << array[i].toString();
        }
    }
    const QJsonValue records = object.value(QStringLiteral("records"));
    if (!records.isUndefined())
        decl.records = requireArray(records, source, place.key(QStringLiteral("records")),
                                    QStringLiteral("\"records\""));
    return decl;
}

// ---- Records ----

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

  private:
    VelTableSchema schema_;
    QHash<QString, int> cache_;
};

void fillValues(const VelRecord& record, const QJsonObject& values, FieldLookup& lookup,
                const JsonSource& source, const JsonPlace& place) {
    const VelFieldSchemas fields = lookup.schema().fieldSchemas();
    const QString table = lookup.schema().fullName();
    // Expressions evaluate on the record, so they are set once its data is.
    std::vector<std::pair<int, QString>> expressions;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key() == kId) continue;
        const int index = lookup.find(it.key());
        if (index < 0)
            source.fail(place.key(it.key()),
                        QStringLiteral("table %1 has no field %2").arg(table, it.key()));
        const VelFieldSchema field = fields[index];
        const QJsonValue value = it.value();
        switch (field.fieldKind()) {
            case vfkCalculated:
            case vfkTable:
                break;  // derived, or nested records added later
            case vfkExpression:
                if (value.isNull()) break;
                if (!value.isString())
                    source.fail(
                        place.key(it.key()),
                        QStringLiteral("expression field %1 of table %2 takes its expression "
                                       "text as a string, not %3")
                            .arg(field.name(), table, jsonTypeName(value)));
                expressions.emplace_back(index, value.toString());
                break;
            default: {
                QString error;
                const QVariant data = fieldValueFromJson(field.dataType(), value, error);
                if (!error.isEmpty())
                    source.fail(
                        place.key(it.key()),
                        QStringLiteral("field %1 of table %2 %3").arg(field.name(), table, error));
                if (data.isValid()) record.field(index).setValue(data);
            }
        }
    }
    for (const auto& [index, text] : expressions) record.field(index).setExpression(text);
}

// Told true before the values of a record are filled and false after (also when filling
// throws); may be empty.
using FillingHook = std::function<void(bool)>;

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

void readRecords(VelTable table, const QJsonArray& records, const JsonSource& source,
                 const JsonPlace& place, const FillingHook& filling);

void fillNested(const VelRecord& record, const QJsonObject& values, FieldLookup& lookup,
                const JsonSource& source, const JsonPlace& place, const FillingHook& filling) {
    const VelFieldSchemas fields = lookup.schema().fieldSchemas();
    for (int index = 0; index < fields.count(); ++index) {
        if (fields[index].fieldKind() != vfkTable) continue;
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

void readRecords(VelTable table, const QJsonArray& records, const JsonSource& source,
                 const JsonPlace& place, const FillingHook& filling) {
    // Ids first: explicit ones must be unique, and the others follow the largest of them, so
    // that a fresh id never takes one that a later record names.
    std::vector<int> ids(records.size(), 0);
    QHash<int, int> seen;  // id -> position
    qint64 largest = 0;
    for (int i = 0; i < records.size(); ++i) {
        const JsonPlace at = place.index(i);
        const QJsonObject object =
            requireObject(records[i], source, at, QStringLiteral("a record"));
        const QJsonValue id = object.value(kId);
        if (id.isUndefined()) continue;
        const double number = id.toDouble();
        if (!isWholeNumber(id) || number < 1 || number > INT_MAX)
            source.fail(at.key(kId),
                        QStringLiteral("a record id must be a whole number from 1 to %1, not %2")
                            .arg(INT_MAX)
                            .arg(jsonText(id)));
        const int value = static_cast<int>(number);
        if (seen.contains(value))
            source.fail(at.key(kId),
                        QStringLiteral("duplicate id %1 in table %2 (also records[%3])")
                            .arg(value)
                            .arg(table.fullName())
                            .arg(seen.value(value)));
        seen.insert(value, i);
        ids[i] = value;
        largest = std::max<qint64>(largest, value);
    }
    // The platform's rule for a fresh id, as an insert edit gets it: the next after the largest;
    // past the 32-bit range, the lowest id that is free.
    qint64 next = largest + 1;
    int lowestFree = 1;
    for (int i = 0; i < records.size(); ++i) {
        if (ids[i] != 0) continue;
        if (next <= INT_MAX) {
            ids[i] = static_cast<int>(next++);
            continue;
        }
        while (lowestFree < INT_MAX && seen.contains(lowestFree)) ++lowestFree;
        if (seen.contains(lowestFree))
            source.fail(place, QStringLiteral("no id is left for a record without \"$id\""));
        ids[i] = lowestFree;
        seen.insert(lowestFree, i);
    }
    // Every record is made before any takes its id: making one uses up the table's next fresh
    // id, and past the 32-bit range that would skip free ids that a later insert should get.
    std::vector<VelRecord> made;
    made.reserve(records.size());
    for (int i = 0; i < records.size(); ++i) made.push_back(table.newRecord());
    for (int i = 0; i < records.size(); ++i) made[i].setId(ids[i]);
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

// ---- Writing ----

// A text as a JSON string, the same bytes as the JSON writer gives. Most texts need no escape:
// they are written directly, which keeps writing linear with a small constant.
QByteArray jsonString(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == '"' || u == '\\' || c.isSurrogate()) return quoted(text).toUtf8();
    }
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text.toUtf8();
    out += '"';
    return out;
}

// The shortest text that reads back as the same number, without an exponent for the
// magnitudes of prices and quantities.
QByteArray jsonNumber(double value) {
    if (!std::isfinite(value)) return QByteArrayLiteral("null");
    if (value == 0) return QByteArrayLiteral("0");
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('e') || std::fabs(value) < 1e-6 || std::fabs(value) >= 1e15) return text;
    for (int decimals = 0; decimals <= 20; ++decimals) {
        const QByteArray fixed = QByteArray::number(value, 'f', decimals);
        if (fixed.toDouble() == value) return fixed;
    }
    return text;
}

QByteArray jsonValue(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        case QJsonValue::Double:
            return jsonNumber(value.toDouble());
        case QJsonValue::String:
            return jsonString(value.toString());
        default:
            return QByteArrayLiteral("null");
    }
}

class ProjectWriter {
  public:
    QByteArray write(const VelModel& model) {
        out_ += "{\n  \"databases\": [";
        for (int d = 0; d < model.databaseCount(); ++d) {
            const VelDatabase database = model[d];
            out_ += d == 0 ? "\n" : ",\n";
            out_ +=
                "    {\n      \"name\": " + jsonString(database.name()) + ",\n      \"tables\": [";
            const VelDatabase::Tables tables = database.tables();
            for (int t = 0; t < tables.count(); ++t) {
                out_ += t == 0 ? "\n" : ",\n";
                writeTable(tables[t]);
            }
            out_ += tables.count() ? "\n      ]\n    }" : "]\n    }";
        }
        out_ += model.databaseCount() ? "\n  ]\n}\n" : "]\n}\n";
        return out_;
    }

  private:
    void writeFieldDef(const VelFieldSchema& field) {
        out_ += "{ \"name\": " + jsonString(field.name());
        if (field.fieldKind() != vfkTable)
            out_ += ", \"type\": " + jsonString(dataTypeName(field.dataType()));
        switch (field.fieldKind()) {
            case vfkExpression:
                out_ += ", \"kind\": \"expression\"";
                break;
            case vfkCalculated:
                out_ +=
                    ", \"kind\": \"calculated\", \"expr\": " + jsonString(field.calcExpression());
                break;
            case vfkTable:
                out_ += ", \"kind\": \"table\"";
                break;
            default:
                break;
        }
        if (!field.linkTableName().isEmpty())
            out_ += ", \"link\": " + jsonString(field.linkTableName());
        if (field.fieldKind() == vfkTable) {
            const VelFieldSchemas nested = field.nestedSchema().fieldSchemas();
            out_ += ", \"fields\": [ ";
            for (int i = 0; i < nested.count(); ++i) {
                if (i) out_ += ", ";
                writeFieldDef(nested[i]);
            }
            out_ += " ]";
        }
        out_ += " }";
    }

    void writeTable(const VelTable& table) {
        const VelTableSchema schema = table.tableSchema();
        const VelFieldSchemas fields = schema.fieldSchemas();
        out_ += "        {\n          \"name\": " + jsonString(table.fullName()) +
                ",\n          \"fields\": [";
        for (int i = 0; i < fields.count(); ++i) {
            out_ += i == 0 ? "\n            " : ",\n            ";
            writeFieldDef(fields[i]);
        }
        out_ += "\n          ]";
        const std::vector<VelIndexDef> indexes = schema.indexDefs();
        if (!indexes.empty()) {
            out_ += ",\n          \"indexes\": [ ";
            for (size_t i = 0; i < indexes.size(); ++i) {
                if (i) out_ += ", ";
                const VelIndexDef& index = indexes[i];
                if (index.table.isEmpty() && index.name == index.field) {
                    out_ += jsonString(index.name);
                    continue;
                }
                out_ += "{ \"name\": " + jsonString(index.name) +
                        ", \"field\": " + jsonString(index.field);
                if (!index.table.isEmpty()) out_ += ", \"table\": " + jsonString(index.table);
                out_ += " }";
            }
            out_ += " ]";
        }
        const VelMacroDefs macros = schema.customMacroDefs();
        if (macros.count()) {
            out_ += ",\n          \"macros\": [ ";
            for (int i = 0; i < macros.count(); ++i) {
                if (i) out_ += ", ";
                out_ += jsonString(macros[i]);
            }
            out_ += " ]";
        }
        out_ += ",\n          \"records\": [";
        for (int r = 0; r < table.recordCount(); ++r) {
            out_ += r == 0 ? "\n            " : ",\n            ";
            writeRecord(table[r]);
        }
        out_ += table.recordCount() ? "\n          ]\n        }" : "]\n        }";
    }

    // ", \"Name\": " for each field of a schema, made once per schema rather than per record.
    const std::vector<QByteArray>& keysOf(const VelTableSchema& schema) {
        std::vector<QByteArray>& keys = keys_[schema.impl()];
        if (keys.empty()) {
            const VelFieldSchemas fields = schema.fieldSchemas();
            for (int i = 0; i < fields.count(); ++i)
                keys.push_back(", " + jsonString(fields[i].name()) + ": ");
        }
        return keys;
    }

    void writeRecord(const VelRecord& record) {
        const std::vector<QByteArray>& keys = keysOf(record.table().tableSchema());
        out_ += "{ \"$id\": " + QByteArray::number(record.id());
        for (int f = 0; f < record.fieldCount(); ++f) {
            const VelField field = record.field(f);
            out_ += keys[f];
            if (field.fieldKind() == vfkTable) {
                const VelTable nested = field.asTable();
                out_ += "[";
                for (int r = 0; r < nested.recordCount(); ++r) {
                    out_ += r == 0 ? " " : ", ";
                    writeRecord(nested[r]);
                }
                out_ += nested.recordCount() ? " ]" : "]";
                continue;
            }
            const VelFieldValue value = field.value();
            if (field.fieldKind() == vfkExpression) {
                // The file holds the expression text; a value written without one stands as its
                // own text, which evaluates back to it.
                if (!value.expression.isEmpty())
                    out_ += jsonString(value.expression);
                else if (value.isNull())
                    out_ += "null";
                else
                    out_ += jsonString(field.asString());
                continue;
            }
            out_ += jsonValue(fieldValueToJson(field.dataType(), value.data));
        }
        out_ += " }";
    }

    QByteArray out_;
    std::unordered_map<const void*, std::vector<QByteArray>> keys_;
};

}  // namespace

QString dataTypeName(VelDataType type) {
    switch (type) {
        case VelDataType::Boolean:
            return QStringLiteral("bool");
        case VelDataType::Integer:
            return QStringLiteral("int");
        case VelDataType::Float:
            return QStringLiteral("float");
        case VelDataType::String:
            break;
    }
    return QStringLiteral("string");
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
            if (isWholeNumber(value)) return static_cast<qlonglong>(value.toDouble());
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
            return static_cast<double>(data.toLongLong());
        case VelDataType::Float:
            return data.toDouble();
        case VelDataType::String:
            break;
    }
    return data.toString();
}

VelModel readProject(const QJsonValue& value, const JsonSource& source, const JsonPlace& place) {
    const QJsonObject project = requireObject(value, source, place, QStringLiteral("a project"));
    checkKeys(
        project,
        {QStringLiteral("databases"), QStringLiteral("tables"), QStringLiteral("description")},
        source, place);
    const bool hasDatabases = project.contains(QStringLiteral("databases"));
    const bool hasTables = project.contains(QStringLiteral("tables"));
    if (hasDatabases == hasTables)
        source.fail(place,
                    QStringLiteral("a project has either \"databases\" or \"tables\" (one database "
                                   "named BusinessDB)"));

    // Every schema is read and checked before the model is built.
    struct DatabaseDecl {
        QString name;
        std::vector<TableDecl> tables;
        std::vector<PendingCheck> pending;
    };
    std::vector<DatabaseDecl> databases;
    auto readTables = [&](DatabaseDecl& database, const QJsonValue& tables, const JsonPlace& at) {
        const QJsonArray array = requireArray(tables, source, at, QStringLiteral("\"tables\""));
        QHash<QString, int> seen;
        for (int i = 0; i < array.size(); ++i) {
            TableDecl decl = readTableDecl(array[i], source, at.index(i), database.pending);
            const QString key = decl.def.name.toLower();
            if (seen.contains(key))
                source.fail(at.index(i).key(QStringLiteral("name")),
                            QStringLiteral("database %1 has table %2 twice (first at tables[%3])")
                                .arg(database.name, decl.def.name)
                                .arg(seen.value(key)));
            seen.insert(key, i);
            database.tables.push_back(std::move(decl));
        }
    };
    if (hasTables) {
        databases.push_back({kBusinessDB, {}, {}});
        readTables(databases.back(), project.value(QStringLiteral("tables")),
                   place.key(QStringLiteral("tables")));
    } else {
        const JsonPlace at = place.key(QStringLiteral("databases"));
        const QJsonArray array = requireArray(project.value(QStringLiteral("databases")), source,
                                              at, QStringLiteral("\"databases\""));
        QHash<QString, int> seen;
        for (int i = 0; i < array.size(); ++i) {
            const JsonPlace dbAt = at.index(i);
            const QJsonObject object =
                requireObject(array[i], source, dbAt, QStringLiteral("a database"));
            checkKeys(object, {QStringLiteral("name"), QStringLiteral("tables")}, source, dbAt);
            DatabaseDecl database;
            database.name = requireName(object, source, dbAt, QStringLiteral("a database"));
            if (seen.contains(database.name.toLower()))
                source.fail(dbAt.key(QStringLiteral("name")),
                            QStringLiteral("database %1 is declared twice (first at databases[%2])")
                                .arg(database.name)
                                .arg(seen.value(database.name.toLower())));
            seen.insert(database.name.toLower(), i);
            const QJsonValue tables = object.value(QStringLiteral("tables"));
            if (!tables.isUndefined())
                readTables(database, tables, dbAt.key(QStringLiteral("tables")));
            databases.push_back(std::move(database));
        }
    }

    // Links and index targets name tables of the same database.
    for (const DatabaseDecl& database : databases) {
        QHash<QString, const VelTableDef*> byName;
        for (const TableDecl& decl : database.tables)
            byName.insert(decl.def.name.toLower(), &decl.def);
        for (const PendingCheck& check : database.pending) {
            const VelTableDef* target = byName.value(check.table.toLower());
            // An index names its own table by full name or, without namespace, by name.
            const VelTableDef* owner = byName.value(check.owner.toLower());
            if (!check.isLink && owner &&
                (check.table.isEmpty() ||
                 check.table.compare(owner->name, Qt::CaseInsensitive) == 0 ||
                 (!check.table.contains(QLatin1Char(':')) &&
                  check.table.compare(owner->name.section(QLatin1Char(':'), -1),
                                      Qt::CaseInsensitive) == 0)))
                target = owner;
            if (!target)
                throw InputError(
                    QStringLiteral("%1: %2: %3 names unknown table %4 (database %5 has no "
                                   "such table)")
                        .arg(
                            source.name(), check.place,
                            check.isLink ? QStringLiteral("the link") : QStringLiteral("the index"),
                            quoted(check.table), database.name));
            if (check.isLink) continue;
            bool found = false;
            for (const VelFieldDef& field : target->fields)
                found = found || field.name.compare(check.field, Qt::CaseInsensitive) == 0;
            if (!found)
                throw InputError(
                    QStringLiteral("%1: %2: the index names field %3, which table %4 does "
                                   "not have")
                        .arg(source.name(), check.place, quoted(check.field), target->name));
        }
    }

    VelModel model = VelModel::create();
    for (const DatabaseDecl& decl : databases) {
        VelDatabase database = model.addDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            try {
                database.addTable(table.def);
            } catch (const PaxException& e) {
                // Everything the platform checks is checked above; this is a last guard.
                throw InputError(
                    QStringLiteral("%1: %2: %3").arg(source.name(), table.place, e.message()));
            }
        }
    }
    for (const DatabaseDecl& decl : databases) {
        const VelDatabase database = model.findDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            if (table.records.isEmpty()) continue;
            const JsonPlace at(table.place + QStringLiteral(".records"));
            try {
                readRecords(database.findTable(table.def.name), table.records, source, at, {});
            } catch (const InputError&) {
                throw;
            } catch (const PaxException& e) {
                throw InputError(
                    QStringLiteral("%1: %2: %3").arg(source.name(), at.toString(), e.message()));
            }
        }
    }
    return model;
}

VelModel loadProjectFile(const QString& fileName) {
    const QJsonDocument document = readJsonFile(fileName);
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return readProject(root, JsonSource(displayName(fileName)), JsonPlace());
}

QByteArray writeProject(const VelModel& model) {
    return ProjectWriter().write(model);
}

namespace {

[[noreturn]] void cannotWrite(const QString& fileName, int error) {
    throw InputError(QStringLiteral("%1: cannot write: %2")
                         .arg(fileName, QString::fromLocal8Bit(strerror(error))));
}

// Writes all of text to an open descriptor; false with errno set when the system refuses.
bool writeAll(int fd, const QByteArray& text) {
    const char* p = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

}  // namespace

void saveProjectFile(const VelModel& model, const QString& fileName) {
    const QByteArray text = writeProject(model);
    const QFileInfo target(fileName);
    // A device, a pipe or a terminal is written as it is: replacing it would replace the node.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_TRUNC);
        if (fd < 0) cannotWrite(fileName, errno);
        if (!writeAll(fd, text)) {
            const int error = errno;
            ::close(fd);
            cannotWrite(fileName, error);
        }
        if (::close(fd) != 0) cannotWrite(fileName, errno);
        return;
    }
    // A regular file is replaced atomically: a temporary file beside it (beside the file a link
    // points to) is renamed into place once it is complete.
    const QString path = target.isSymLink() ? target.canonicalFilePath() : fileName;
    const QFileInfo final(path);
    QByteArray temp = QFile::encodeName(final.absolutePath() + QStringLiteral("/.") +
                                        final.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) cannotWrite(fileName, errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat existing;
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &existing) == 0
                            ? existing.st_mode & 07777
                            : 0666 & ~mask;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, text) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        cannotWrite(fileName, error);
    }
    if (::close(fd) != 0 || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        cannotWrite(fileName, error);
    }
}

void fillRecordValues(const VelRecord& record, const QJsonObject& values, const JsonSource& source,
                      const JsonPlace& place) {
    FieldLookup lookup(record.table().tableSchema());
    fillValues(record, values, lookup, source, place);
}

void fillNestedRecords(const VelRecord& record, const QJsonObject& values, const JsonSource& source,
                       const JsonPlace& place, const std::function<void(bool)>& filling) {
    FieldLookup lookup(record.table().tableSchema());
    fillNested(record, values, lookup, source, place, filling);
}

}  // namespace zorhost
