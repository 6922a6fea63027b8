// The shell's commands that look at the model: a record or a table's records as aligned
// columns (show), the tables, a table's fields, the bindings and the trigger classes, and what
// made a field's value (.why), the consistency checks (.check) and the last edit's cascade drawn
// (.picture).
#include <QDir>
#include <QTemporaryFile>
#include <vector>

#include "base/PrintableText.h"
#include "base/RunnerError.h"
#include "front/Check.h"
#include "front/Shell.h"
#include "front/ShellCommand.h"
#include "input/Address.h"
#include "input/JsonInput.h"
#include "input/ProjectSchema.h"
#include "input/Records.h"
#include "run/Trace.h"
#include "vel/VelModel.h"
#include "views/Graphviz.h"
#include "views/OutputFile.h"
#include "views/TraceDot.h"
#include "views/Why.h"

namespace zorhost {

namespace {

// Any kind without a case of its own is shown as "data".
QString kindName(const VelFieldSchema& schema) {
    switch (schema.fieldKind()) {
        case vfkExpression:
            return QStringLiteral("expression");
        case vfkCalculated:
            return QStringLiteral("calculated");
        case vfkTable:
            return QStringLiteral("table");
        default:
            return QStringLiteral("data");
    }
}

// Columns on a terminal: a CJK character takes two.
int displayWidth(const QString& text) {
    // Counted per UTF-16 unit: "ab" gives 2, and two CJK characters give 4.
    int width = 0;
    for (const QChar c : text) width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString pad(const QString& text, int width) {
    // Pads by displayed width, not by length, so columns with CJK text line up. A text already as
    // wide as the column or wider is returned unchanged, since qMax stops the count at 0.
    return text + QString(qMax(0, width - displayWidth(text)), QLatin1Char(' '));
}

// Rows as aligned columns: the first row is the header, then a rule. Names and texts in cells
// are shown with their control characters escaped.
QString tableText(std::vector<QStringList> rows) {
    // Escaping comes before measuring, because an escaped cell can be longer than the raw one and
    // the widths must fit what is printed.
    for (QStringList& row : rows)
        for (QString& cell : row) cell = printableName(cell);
    std::vector<int> widths;
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i) {
            // i rises by one at a time, so a single push_back is enough to make widths[i] exist,
            // also when a later row is longer than the ones before it.
            if (static_cast<int>(widths.size()) <= i) widths.push_back(0);
            widths[i] = qMax(widths[i], displayWidth(row[i]));
        }
    QString text;
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList cells;
        // The last cell is not padded, as nothing follows it that would have to line up.
        for (int i = 0; i < rows[r].size(); ++i)
            cells << (i + 1 == rows[r].size() ? rows[r][i] : pad(rows[r][i], widths[i]));
        // An empty last cell still leaves the blank of its separator: "a" and "" join to "a | ",
        // which is cut to "a |".
        QString row = cells.join(QStringLiteral(" | "));
        while (row.endsWith(QLatin1Char(' '))) row.chop(1);
        text += row + QLatin1Char('\n');
        if (r == 0) {
            QStringList rule;
            // "-+-" is as wide as " | ", so the plus signs fall under the bars: widths 3 and 2
            // give "----+---".
            for (int w : widths) rule << QString(w, QLatin1Char('-'));
            text += rule.join(QStringLiteral("-+-")) + QLatin1Char('\n');
        }
    }
    return text;
}

// Null is told apart before the variant is converted, so a null field is JSON null whatever its
// data type. The cells, the record view and the filter of show all read values through here and so
// agree on them.
QJsonValue storedValue(const VelField& field) {
    return field.isNull() ? QJsonValue(QJsonValue::Null) : variantToJson(field.asVariant());
}

// A cell: null, true or false, a number, a text as it is.
QString cellText(const VelField& field) {
    // A string bypasses jsonText and so appears without JSON quoting, unlike in fieldText.
    const QJsonValue value = storedValue(field);
    return value.isString() ? value.toString() : jsonText(value);
}

// A field as `show` gives it: a value as in a script, an expression as its text and value, a
// table field as its records' count and address.
QString fieldText(const VelField& field) {
    // Table fields are handled first because they hold records, not a value that storedValue could
    // read.
    if (field.fieldKind() == vfkTable) {
        const VelTable nested = field.asTable();
        return QStringLiteral("%1 records (%2)")
            .arg(nested.recordCount())
            .arg(tableAddress(nested));
    }
    if (field.fieldKind() == vfkExpression)
        return QStringLiteral("%1 (%2)").arg(jsonText(QJsonValue(field.expression())),
                                             jsonText(storedValue(field)));
    return jsonText(storedValue(field));
}

}  // namespace

// Errors in reading the address are reported under the name "table", not under the command that
// was typed. The bindings handler and the completion come through here; show and fields call
// readTable with their own name instead.
VelTable Shell::table(const QString& address) const {
    return resolveTable(session_.model(), QString(), readTable(QStringLiteral("table"), address));
}

// The first word decides the form: one ending in "]" is a record and is listed field by field,
// anything else is a table with an optional "where" filter. As the address is only that first
// word, it cannot contain blanks. Every check of the filter is made before the first row is built,
// so a bad condition prints no partial table.
void Shell::show(const QString& name, const QString& rest) {
    QString condition;
    const QString target = firstWord(rest, condition);
    if (target.endsWith(QLatin1Char(']'))) {
        if (!condition.isEmpty())
            wrong(name, QStringLiteral("a record takes nothing after it, not %1")
                            .arg(jsonText(QJsonValue(condition))));
        const FieldTarget ref = readRecord(name, target);
        const VelRecord record =
            resolveRecord(resolveTable(session_.model(), QString(), ref.table), ref.id);
        out_ << recordAddress(tableAddress(record.table()), record.id()) << "\n";
        // A first pass finds the widest name, measured as printed, so that the equals signs line
        // up in the second.
        int width = 0;
        for (int i = 0; i < record.fieldCount(); ++i)
            width = qMax(width, displayWidth(printableName(record.field(i).fieldName())));
        for (int i = 0; i < record.fieldCount(); ++i)
            out_ << "  " << pad(printableName(record.field(i).fieldName()), width) << " = "
                 << fieldText(record.field(i)) << "\n";
        return;
    }
    const VelTable t = resolveTable(session_.model(), QString(), readTable(name, target));
    VelField filterField;
    QJsonValue wanted;
    QString fieldName;
    if (!condition.isEmpty()) {
        QString clause;
        if (firstWord(condition, clause) != QLatin1String("where"))
            wrong(name, QStringLiteral("a table is followed by \"where FIELD = VALUE\", not %1")
                            .arg(jsonText(QJsonValue(condition))));
        // Only the first "=" separates, so a value may contain more of them: Name = "a=b" gives
        // the field Name and the value "a=b". With no "=" at all, left(-1) returns the whole
        // clause, and the test of eq below refuses it.
        const int eq = clause.indexOf(QLatin1Char('='));
        fieldName = clause.left(eq).trimmed();
        if (eq < 0 || fieldName.isEmpty())
            wrong(name, QStringLiteral("\"where\" is followed by FIELD = VALUE"));
        const VelFieldSchema schema = t.tableSchema().findFieldSchema(fieldName);
        if (schema.isEmpty())
            wrong(name, QStringLiteral("table %1 has no field %2").arg(tableAddress(t), fieldName));
        // A table field has no single value to compare with.
        if (schema.fieldKind() == vfkTable)
            wrong(name, QStringLiteral("field %1 is a table field").arg(schema.name()));
        // From here on the schema's own spelling of the name is used, also to find the field in
        // each record.
        fieldName = schema.name();
        const QString valueText = clause.mid(eq + 1).trimmed();
        const QJsonValue typed = typedValue(readTable(name, target), fieldName, valueText);
        QString error;
        // The typed value is converted to the field's data type and then back to JSON by
        // variantToJson, the same way storedValue goes, so that both sides of the comparison have
        // the same form. Null skips the way back and matches only null fields.
        const QVariant data = fieldValueFromJson(schema.dataType(), typed, error);
        if (!error.isEmpty()) wrong(name, QStringLiteral("field %1 %2").arg(fieldName, error));
        wanted = typed.isNull() ? QJsonValue(QJsonValue::Null) : variantToJson(data);
    }
    const VelFieldSchemas schemas = t.tableSchema().fieldSchemas();
    std::vector<QStringList> rows;
    QStringList header{QStringLiteral("$id")};
    // Table fields get no column. The loop that fills the cells must skip by the same test, or
    // values would slide under the wrong headings.
    for (int i = 0; i < schemas.count(); ++i)
        if (schemas[i].fieldKind() != vfkTable) header << schemas[i].name();
    rows.push_back(header);
    for (int r = 0; r < t.recordCount(); ++r) {
        const VelRecord record = t[r];
        if (!fieldName.isEmpty()) {
            const QJsonValue actual = storedValue(record.findField(fieldName));
            // qFuzzyCompare is relative and finds almost nothing equal to 0, hence the 1 added to
            // both sides: a wanted 0 and a stored 1e-13 are compared as 1 and 1.0000000000001 and
            // match. Values that are not both numbers must be equal exactly, texts in their case
            // too.
            const bool same = wanted.isDouble() && actual.isDouble()
                                  ? qFuzzyCompare(wanted.toDouble() + 1, actual.toDouble() + 1)
                                  : wanted == actual;
            if (!same) continue;
        }
        QStringList cells{QString::number(record.id())};
        for (int i = 0; i < schemas.count(); ++i)
            if (schemas[i].fieldKind() != vfkTable)
                cells << cellText(record.findField(schemas[i].name()));
        rows.push_back(cells);
    }
    // rows includes the header, so its size is one more than the number of records: two rows mean
    // "1 record", and the header alone gives "(0 records)".
    out_ << tableText(rows) << "(" << rows.size() - 1 << (rows.size() == 2 ? " record" : " records")
         << ")\n";
}

void Shell::tables(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    const VelModel& model = session_.model();
    std::vector<QStringList> rows{{QStringLiteral("table"), QStringLiteral("records")}};
    // The database column appears only when there are several databases. The same test guards the
    // row cells below, and the two must stay alike for the columns to match.
    if (model.databaseCount() > 1) rows[0].prepend(QStringLiteral("database"));
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase::Tables list = model[d].tables();
        for (int i = 0; i < list.count(); ++i) {
            QStringList row{list[i].fullName(), QString::number(list[i].recordCount())};
            if (model.databaseCount() > 1) row.prepend(model[d].name());
            rows.push_back(row);
        }
    }
    out_ << tableText(rows);
}

void Shell::fields(const QString& name, const QString& rest) {
    if (rest.isEmpty()) wrong(name, QStringLiteral("it needs a table"));
    const VelTable t = resolveTable(session_.model(), QString(), readTable(name, rest));
    const VelFieldSchemas schemas = t.tableSchema().fieldSchemas();
    std::vector<QStringList> rows{{QStringLiteral("field"), QStringLiteral("type"),
                                   QStringLiteral("kind"),
                                   QStringLiteral("formula, link or fields")}};
    for (int i = 0; i < schemas.count(); ++i) {
        const VelFieldSchema s = schemas[i];
        // One column serves three kinds of detail, and the later assignment wins: a field with a
        // link table shows the link even if it is also calculated.
        QString more;
        if (s.fieldKind() == vfkCalculated) more = s.calcExpression();
        if (s.fieldKind() == vfkTable) {
            QStringList nested;
            // Only the names of the nested table's direct fields are listed; fields nested deeper
            // are not followed.
            const VelFieldSchemas inner = s.nestedSchema().fieldSchemas();
            for (int j = 0; j < inner.count(); ++j) nested << inner[j].name();
            more = nested.join(QStringLiteral(", "));
        }
        if (!s.linkTableName().isEmpty()) more = QStringLiteral("→ ") + s.linkTableName();
        rows.push_back(
            {s.name(), s.fieldKind() == vfkTable ? QStringLiteral("-") : dataTypeName(s.dataType()),
             kindName(s), more});
    }
    out_ << tableText(rows);
}

void Shell::bindings(const QString&, const QString& rest) {
    QString tableName;
    // The typed address is resolved first and the bindings are compared with the table's full
    // name, so the spelling typed need not be the one the bindings carry. An empty tableName lets
    // every binding through.
    if (!rest.isEmpty()) tableName = table(rest).fullName();
    for (const VelBindingInfo& b : session_.model().bindings()) {
        if (!tableName.isEmpty() && b.table.compare(tableName, Qt::CaseInsensitive) != 0) continue;
        out_ << bindingLine(b) << "\n";
    }
}

void Shell::triggers(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    for (const QString& trigger : triggerClasses_) out_ << printableName(trigger) << "\n";
}

void Shell::why(const QString& name, const QString& rest) {
    out_ << whyReport(recorded_, session_.model(), readField(name, rest));
}

void Shell::check(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    out_ << checkReport(session_.model());
}

void Shell::picture(const QString& name, const QString& rest) {
    if (recorded_.empty()) wrong(name, QStringLiteral("there is no edit to draw yet"));
    // fileArgument refuses an empty name, so it is called only when something was typed.
    const QString given = rest.isEmpty() ? QString() : fileArgument(name, rest);
    // Without a file: SVG when Graphviz is installed, else DOT.
    const bool svg = given.isEmpty() ? !graphvizProgram().isEmpty()
                                     : given.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    // Asked for before the record is touched or a file made. Without a file name, svg is true only
    // if Graphviz was found just above.
    if (svg) requireGraphviz(QStringLiteral(".picture FILE.svg"));
    // The cascade of the last edit alone, drawn from the record the shell keeps.
    std::vector<RecordedEdit> last;
    // The record is moved, not copied, into a list of its own, as cascadeDot draws a whole list.
    // It must be back in recorded_ before anything else reads it: the file name and the last
    // message below use its number, and whyReport reads the same list.
    last.push_back(std::move(recorded_.back()));
    int leftOut = 0;
    const QString dot = cascadeDot(last, &leftOut);
    recorded_.back() = std::move(last.front());
    if (leftOut) {
        err_ << "zorhost shell: " << leftOutText(leftOut) << "\n";
        err_.flush();
    }
    // The picture is complete in memory before any file is opened, so a rendering that throws
    // leaves no new file behind.
    const QByteArray picture = svg ? renderSvg(dot, kShellDotTimeLimitMs) : dot.toUtf8();
    QString file = given;
    if (file.isEmpty()) {
        // In the temporary folder, made anew under a name nobody can guess or plant a link at
        // (an exclusive create, mode 0600), and kept for the user to open.
        QTemporaryFile made(
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("zorhost-edit-%1-XXXXXX.%2")
                              .arg(recorded_.back().number)
                              .arg(svg ? QStringLiteral("svg") : QStringLiteral("dot"))));
        // By default QTemporaryFile deletes its file when it is destroyed, here at the end of this
        // block, before the path is even printed.
        made.setAutoRemove(false);
        if (!made.open())
            wrong(name, QStringLiteral("cannot make a picture file in %1: %2")
                            .arg(QDir::tempPath(), made.errorString()));
        // The name is settled only by open(), which replaces the XXXXXX of the template.
        file = made.fileName();
        // Writes are buffered, so a full disk may show only at the flush. The error text is
        // fetched before remove(), which can reset it, and the incomplete file has to be removed
        // by hand because automatic removal is off. The exception carries kExitWriteFailed, where
        // wrong() would give kExitFailed.
        if (made.write(picture) != picture.size() || !made.flush()) {
            const QString why = made.errorString();
            made.remove();
            throw RunnerError(QStringLiteral("%1: cannot write: %2").arg(file, why),
                              kExitWriteFailed);
        }
    } else {
        saveFile(file, picture);
    }
    out_ << "picture of edit " << recorded_.back().number << ": " << file << "\n";
}

}  // namespace zorhost
