/*
 * Serialises a model to JSON text in one pass, appending to a single byte buffer. The walk goes
 * from databases to tables, writes each table's schema first and then its records, and recurses
 * where a field is itself a table, both in the schema and in the records. Scalar values are
 * converted by fieldValueToJson and printed by jsonValue; expression and calculated fields take
 * their own paths. Saving builds the whole text before the file is touched, so an exception during
 * the walk leaves the file alone.
 */
#include "views/ProjectWriter.h"

#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "input/ProjectSchema.h"
#include "input/Records.h"
#include "pax/PaxException.h"
#include "pax/PaxUtils.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"
#include "views/JsonWriter.h"
#include "views/OutputFile.h"

namespace zorhost {

namespace {

// Good for one call of write: out_ is never cleared, so a second call would append its text to the
// first. The private methods add their piece at the end of out_, which makes their call order the
// order of the file.
class ProjectWriter {
  public:
    QByteArray write(const VelModel& model) {
        out_ += "{\n  \"databases\": [";
        for (int d = 0; d < model.databaseCount(); ++d) {
            const VelDatabase database = model[d];
            // The separator goes before an item rather than after it, so no comma trails the last
            // one. An empty list closes on the same line as its bracket.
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
        // A nested table has no data type to name; its kind and its own field list describe it
        // instead. A field of the default kind gets a type and no kind.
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
                // Nested tables may hold tables in turn, so the recursion follows the schema to
                // whatever depth it has.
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
                // The short form is a bare string, used when it loses nothing: an index Price on
                // field Price with no table is written as "Price". A differing name or a table
                // needs the object form.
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
        // The next fresh id, where reading would not give it by itself (one past the largest
        // id): a record deleted last leaves the counter past every id the file holds.
        qint64 largest = 0;
        for (int r = 0; r < table.recordCount(); ++r)
            largest = std::max<qint64>(largest, table[r].id());
        // With ids 1 and 2 left after 3 was deleted, largest is 2 and nextId is 4, not 3, so it is
        // written. An empty table whose counter is 1 needs no entry, because largest starts at 0.
        if (table.nextId() != largest + 1)
            out_ += ",\n          \"nextId\": " + QByteArray::number(table.nextId());
        out_ += ",\n          \"records\": [";
        for (int r = 0; r < table.recordCount(); ++r) {
            out_ += r == 0 ? "\n            " : ",\n            ";
            writeRecord(table[r]);
        }
        out_ += table.recordCount() ? "\n          ]\n        }" : "]\n        }";
    }

    // ", \"Name\": " for each field of a schema, made once per schema rather than per record.
    const std::vector<QByteArray>& keysOf(const VelTableSchema& schema) {
        // The reference outlives later insertions: writeRecord holds it while nested records add
        // other schemas, and an unordered_map keeps its elements in place when it rehashes. A
        // container that moves its elements would break this.
        std::vector<QByteArray>& keys = keys_[schema.identity()];
        if (keys.empty()) {
            const VelFieldSchemas fields = schema.fieldSchemas();
            for (int i = 0; i < fields.count(); ++i)
                keys.push_back(", " + jsonString(fields[i].name()) + ": ");
        }
        return keys;
    }

    // Relies on a record's fields standing in the same order as its schema's, because keys are
    // picked by position. A nested record looks up the keys of its own table's schema, not those
    // of the outer record.
    void writeRecord(const VelRecord& record) {
        const std::vector<QByteArray>& keys = keysOf(record.table().tableSchema());
        // The id comes first in every record, which is why each cached key can begin with a comma.
        out_ += "{ \"$id\": " + QByteArray::number(record.id());
        for (int f = 0; f < record.fieldCount(); ++f) {
            const VelField field = record.field(f);
            out_ += keys[f];
            if (field.fieldKind() == vfkTable) {
                const VelTable nested = field.asTable();
                out_ += "[";
                // Nested records stay on the line of the record that holds them; only the records
                // of a table written by writeTable start a new line.
                for (int r = 0; r < nested.recordCount(); ++r) {
                    out_ += r == 0 ? " " : ", ";
                    writeRecord(nested[r]);
                }
                out_ += nested.recordCount() ? " ]" : "]";
                continue;
            }
            if (field.fieldKind() == vfkCalculated) {
                // Derived, and ignored when read back: a formula that cannot be evaluated (one
                // that reaches itself) stands as null rather than ending the save.
                out_ += calculatedValue(field);
                continue;
            }
            const VelFieldValue value = field.value();
            if (field.fieldKind() == vfkExpression) {
                writeExpression(field, value);
                continue;
            }
            out_ += jsonValue(fieldValueToJson(field.dataType(), value.data));
        }
        out_ += " }";
    }

    // An expression field holds the value its text gave when it was written, which the values
    // of today need not give again: the file keeps both, {"expr": TEXT, "value": V}. A number
    // written as a plain value is its own text, which reads back as itself: it stays a text.
    void writeExpression(const VelField& field, const VelFieldValue& value) {
        // Both must be missing for a plain null. An empty text beside a value, or a text whose
        // value is null, still takes the object form so that neither half is lost.
        if (value.expression.isEmpty() && value.isNull()) {
            out_ += "null";
            return;
        }
        if (isOwnNumber(field.dataType(), value)) {
            out_ += jsonString(value.expression);
            return;
        }
        out_ += "{ \"expr\": " + jsonString(value.expression) +
                ", \"value\": " + jsonValue(fieldValueToJson(field.dataType(), value.data)) + " }";
    }

    // Tells whether the text alone is enough to restore the value. The pattern rules out formulas
    // such as 1+2, and the comparison then rules out other spellings and stale values: for an
    // Integer holding 7 the text 7 passes, while 007 does not, because the number prints as 7.
    static bool isOwnNumber(VelDataType type, const VelFieldValue& value) {
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        if (value.isNull() || (type != VelDataType::Float && type != VelDataType::Integer) ||
            !decimal.match(value.expression).hasMatch())
            return false;
        // The text is made from the stored value, not from the expression, so a text that no
        // longer agrees with its value fails the comparison and both are kept.
        const QString own = type == VelDataType::Float ? pax::floatToStr(value.data.toDouble())
                                                       : QString::number(value.data.toLongLong());
        return own == value.expression;
    }

    static QByteArray calculatedValue(const VelField& field) {
        // The try covers reading the value as well as converting it. The result is returned rather
        // than appended here, so a throw leaves no half-written value in out_. Exceptions of other
        // types still end the save.
        try {
            return jsonValue(fieldValueToJson(field.dataType(), field.value().data));
        } catch (const PaxException&) {
            return "null";
        }
    }

    QByteArray out_;
    // Keyed by the schema's identity pointer, which is compared and never followed; the model must
    // stay unchanged while the writer runs.
    std::unordered_map<const void*, std::vector<QByteArray>> keys_;
};

}  // namespace

QByteArray writeProject(const VelModel& model) {
    // A fresh writer for each call starts with an empty buffer and an empty key cache.
    return ProjectWriter().write(model);
}

void saveProjectFile(const VelModel& model, const QString& fileName) {
    saveFile(fileName, writeProject(model));
}

}  // namespace zorhost
