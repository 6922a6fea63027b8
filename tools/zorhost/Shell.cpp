/*
 * Runs a command session over one opened project: each input line is split into a command word and
 * its rest, looked up in a static table and dispatched to a member function. The edit commands
 * build an Edit and pass it to apply, which numbers it, runs it on the model and appends it to two
 * parallel lists, edits_ and recorded_. The later commands read those lists to explain, draw,
 * replay or write out what was done. Input that cannot be used is thrown as RunnerError and caught
 * in execute, so the session goes on after a bad line. Undo opens the model again from the project
 * JSON kept since construction and replays the edits that are left. Failures are gathered in flags
 * that finish turns into the exit code.
 */
#include "Shell.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <climits>
#include <iostream>
#include <string>

#include "Address.h"
#include "Check.h"
#include "Graphviz.h"
#include "Interruption.h"
#include "JsonInput.h"
#include "LineEditor.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "ProjectFile.h"
#include "ProjectSchema.h"
#include "Records.h"
#include "Reporting.h"
#include "RunnerError.h"
#include "TraceDot.h"
#include "Why.h"
#include "vel/VelModel.h"
#include "vel/VelObserver.h"

namespace zorhost {

// One row of the command table, read by execute to dispatch, by help to describe and by complete
// to offer words. Names are matched exactly, case included.
struct ShellCommand {
    const char* name;
    const char* synopsis;  // what follows the name
    const char* summary;
    const char* detail;  // what .help COMMAND adds, or ""
    // Null for .quit alone: execute answers that name before it searches the table, so the null
    // pointer is never called.
    Shell::Handler run;
    // Table makes complete offer addresses for the first argument only. The words that follow
    // show, .trace and .help are chosen in complete by the command's name.
    enum class Completes { Nothing, Table, Words } completes;
};

namespace {

// A command that cannot be carried out as typed.
[[noreturn]] void wrong(const QString& command, const QString& message) {
    // The command's name goes in front here, and execute looks for just this prefix so that it is
    // not printed twice.
    throw RunnerError(command + QStringLiteral(": ") + message, kExitFailed);
}

// Runs of blanks count as one separator and blanks at the ends give no empty words, so callers can
// check the number of arguments by size alone: "  Note  0 2 " gives three.
QStringList words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Splits off the first word: returns it and leaves the rest, trimmed, in rest.
QString firstWord(const QString& text, QString& rest) {
    // Only the ends are trimmed, so blanks inside the rest survive: "set A[1].B  x  y" gives "set"
    // and "A[1].B  x  y". A blank text gives an empty word and an empty rest.
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
    rest = trimmed.mid(end).trimmed();
    return trimmed.left(end);
}

// A JSON scalar typed as in a script (2.5, true, null, "text"), read as a script's values are
// (whole numbers exactly, 1e-400 as 0), or undefined when it is not one.
QJsonValue jsonScalar(const QString& text) {
    QJsonDocument document;
    try {
        // The brackets turn the bare scalar into an array, a root that the JSON parser accepts.
        document = parseJson(QStringLiteral("[%1]").arg(text).toUtf8(), QStringLiteral("value"));
    } catch (const RunnerError&) {
        return QJsonValue(QJsonValue::Undefined);
    }
    // An empty text parses as an empty array and "1, 2" as two elements; neither is one scalar.
    if (document.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
    const QJsonValue value = document.array().first();
    // A nested array or object is a valid element but no scalar, so it is turned down like
    // unreadable text.
    return value.isArray() || value.isObject() ? QJsonValue(QJsonValue::Undefined) : value;
}

// Reads "T[I].F" as edits and why address a field; the table may be nested ("A[1].B[2].C").
FieldTarget readField(const QString& command, const QString& text) {
    if (text.isEmpty()) wrong(command, QStringLiteral("it needs TABLE[ID].FIELD"));
    try {
        return parseFieldTarget(text);
    } catch (const RunnerError& e) {
        // The parser's message does not know which command was typed, so the error is thrown again
        // with its name.
        wrong(command, e.message());
    }
}

// Reads "T[I]", a record.
FieldTarget readRecord(const QString& command, const QString& text) {
    auto bad = [&](const QString& why) {
        wrong(command, QStringLiteral("cannot read record address %1: %2 (expected \"TABLE[ID]\")")
                           .arg(jsonText(QJsonValue(text)), why));
    };
    if (text.isEmpty()) wrong(command, QStringLiteral("it needs TABLE[ID]"));
    // The last bracket is taken so that a nested address splits at its own record:
    // "Note[1].Lines[2]" gives the table "Note[1].Lines" and the id 2.
    const int open = text.lastIndexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0) bad(QStringLiteral("it names no record"));
    FieldTarget record;
    bool ok = false;
    record.id = text.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    // The conversion fails for an empty bracket, for letters and for a number too large for an
    // int; 0 and negative ids convert but are refused here.
    if (!ok || record.id < 1)
        bad(QStringLiteral("a record id in brackets must be a positive whole number"));
    // Catches a field address given where a record is wanted, such as "A[1].F".
    if (close + 1 < text.size()) bad(QStringLiteral("nothing may follow \"[ID]\""));
    QString error;
    record.table = TableAddress::parse(text.left(open), error);
    // A failed parse shows as an empty address, with the reason left in error. readTable relies on
    // the same convention.
    if (record.table.isEmpty()) wrong(command, error);
    return record;
}

TableAddress readTable(const QString& command, const QString& text) {
    if (text.isEmpty()) wrong(command, QStringLiteral("it needs a table"));
    QString error;
    TableAddress address = TableAddress::parse(text, error);
    if (address.isEmpty()) wrong(command, error);
    return address;
}

// Refuses what is not a whole number, what does not fit an int and what lies below minimum. There
// is no upper limit here: a position goes on to the edit without being compared with the table's
// record count.
int readNumber(const QString& command, const QString& text, int minimum, const QString& what) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum)
        wrong(command, QStringLiteral("%1 is a whole number from %2, not %3")
                           .arg(what)
                           .arg(minimum)
                           .arg(jsonText(QJsonValue(text))));
    return value;
}

QString kindName(const VelFieldSchema& schema) {
    switch (schema.fieldKind()) {
        case vfkExpression:
            return QStringLiteral("expression");
        case vfkCalculated:
            return QStringLiteral("calculated");
        case vfkTable:
            return QStringLiteral("table");
        // Any kind not named above is shown as plain data.
        default:
            return QStringLiteral("data");
    }
}

// Columns on a terminal: a CJK character takes two.
int displayWidth(const QString& text) {
    int width = 0;
    for (const QChar c : text) width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString pad(const QString& text, int width) {
    // Pads by columns, not by characters: a single CJK character padded to 4 gets two blanks. A
    // text wider than the column comes back unchanged, since qMax keeps the count from going below
    // 0.
    return text + QString(qMax(0, width - displayWidth(text)), QLatin1Char(' '));
}

// Rows as aligned columns: the first row is the header, then a rule. Names and texts in cells
// are shown with their control characters escaped.
QString tableText(std::vector<QStringList> rows) {
    // Escaping comes before measuring because an escaped cell is longer than the raw one. The rows
    // are the function's own copy, so the caller's texts are not altered.
    for (QStringList& row : rows)
        for (QString& cell : row) cell = printableName(cell);
    std::vector<int> widths;
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i) {
            // The list of widths grows to the longest row, so rows need not all have the same
            // number of cells.
            if (static_cast<int>(widths.size()) <= i) widths.push_back(0);
            widths[i] = qMax(widths[i], displayWidth(row[i]));
        }
    QString text;
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList cells;
        // The last cell of a row needs no padding as nothing is aligned after it; an empty one
        // still leaves the blank of the separator, which the loop below takes off.
        for (int i = 0; i < rows[r].size(); ++i)
            cells << (i + 1 == rows[r].size() ? rows[r][i] : pad(rows[r][i], widths[i]));
        QString row = cells.join(QStringLiteral(" | "));
        while (row.endsWith(QLatin1Char(' '))) row.chop(1);
        text += row + QLatin1Char('\n');
        if (r == 0) {
            QStringList rule;
            // The rule's joints are as wide as the " | " separators, so they line up: widths 3 and
            // 5 give "---", "-+-" and "-----", 11 columns in all.
            for (int w : widths) rule << QString(w, QLatin1Char('-'));
            text += rule.join(QStringLiteral("-+-")) + QLatin1Char('\n');
        }
    }
    return text;
}

QJsonValue storedValue(const VelField& field) {
    // Null is tested first so that it stays JSON null and is not turned into whatever value the
    // variant holds. The where filter of show compares against this form.
    return field.isNull() ? QJsonValue(QJsonValue::Null) : variantToJson(field.asVariant());
}

// A cell: null, true or false, a number, a text as it is.
QString cellText(const VelField& field) {
    // A text is shown bare here, so the text 12 and the number 12 look alike in a table; fieldText
    // gives a text through jsonText instead.
    const QJsonValue value = storedValue(field);
    return value.isString() ? value.toString() : jsonText(value);
}

// A field as `show` gives it: a value as in a script, an expression as its text and value, a
// table field as its records' count and address.
QString fieldText(const VelField& field) {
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

// The trigger classes of the registry's walk, from its notes to the observer.
class AttachNotes : public VelObserver {
  public:
    void onNote(const QString& topic, const QString& text) override {
        // The walk may send notes on other topics as well; only the text of an "attach" note is
        // taken as a class name, in the order the notes arrive.
        if (topic == QLatin1String("attach")) classes << text;
    }
    QStringList classes;
};

// One edit as a script holds it, "op" first.
QString editJson(const Edit& edit) {
    QStringList parts{QStringLiteral("\"op\": ") + jsonText(QJsonValue(editOpName(edit.op)))};
    // Keys come out in the order they are added because the line is put together as text. A
    // QJsonObject would sort them, and "op" would not stay first.
    auto add = [&](const char* key, const QJsonValue& value) {
        parts << QStringLiteral("\"%1\": %2").arg(QLatin1String(key), jsonText(value));
    };
    // The edit commands of the shell leave the database empty, so the scripts they produce carry
    // no such key.
    if (!edit.database.isEmpty()) add("database", edit.database);
    switch (edit.op) {
        case EditOp::Set:
        case EditOp::SetExpr:
            add("table", edit.table.toString());
            add("id", edit.id);
            add("field", edit.field);
            add("value", edit.value);
            // Optional keys are written only where they say something: flag when it is false,
            // values when the object has members, at when a position was given.
            if (!edit.flag) add("flag", false);
            break;
        case EditOp::Insert:
            add("table", edit.table.toString());
            if (!edit.values.isEmpty()) add("values", edit.values);
            // A negative at means that no position was typed, and without the key the record is
            // appended. Position 0 is a real position and is written.
            if (edit.at >= 0) add("at", edit.at);
            break;
        case EditOp::Delete:
            add("table", edit.table.toString());
            add("id", edit.id);
            break;
        case EditOp::Move:
            add("table", edit.table.toString());
            add("from", edit.from);
            add("to", edit.to);
            break;
        case EditOp::TableTag:
            add("table", edit.table.toString());
            add("value", QJsonValue(edit.number64));
            break;
        case EditOp::CommandMode:
            add("value", QJsonValue(edit.number64));
            break;
        // These three act on the model as a whole, so the object holds nothing but its op.
        case EditOp::BeginUpdate:
        case EditOp::EndUpdate:
        case EditOp::CancelUpdate:
            break;
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QString openUpdateText(const std::vector<int>& openedBy) {
    // Names the first entry of the list of open updates. The number is 0 when the list is empty,
    // which happens if the model says it is in an update that the runner does not list.
    return QStringLiteral(
               "the session ends inside the update that edit %1 began (no end or cancel "
               "closes it)")
        .arg(openedBy.empty() ? 0 : openedBy.front());
}

}  // namespace

// The table is static, so the pointers that complete takes into it stay valid. Its order is also
// the order of .help, which prints its second heading just before "show": edit commands must stay
// above that row and all others from it on.
const std::vector<ShellCommand>& Shell::commands() {
    using C = ShellCommand::Completes;
    static const std::vector<ShellCommand> table = {
        {"set", "TABLE[ID].FIELD VALUE", "write a value",
         "A number, true, false, null or a JSON string. A text field takes the rest of the line\n"
         "as it stands; quote a text that reads as something else (\"12\", \"null\").",
         &Shell::editSet, C::Table},
        {"expr", "TABLE[ID].FIELD TEXT", "set an expression",
         "The expression text is the rest of the line, or a quoted JSON string.", &Shell::editSet,
         C::Table},
        {"insert", "TABLE [at P] [{VALUES}]", "insert a record",
         "The values are a JSON object as in an edit script, \"$id\" and the records of table\n"
         "fields included; the record is appended, or inserted at position P.",
         &Shell::editInsert, C::Table},
        {"delete", "TABLE[ID]", "remove a record", "", &Shell::editDelete, C::Table},
        {"move", "TABLE P Q", "move a record", "Moves the record at position P to position Q.",
         &Shell::editMove, C::Table},
        {"begin", "", "open a host batch", "Opens the model's update; end or cancel closes it.",
         &Shell::editUpdate, C::Nothing},
        {"end", "", "end the innermost batch", "", &Shell::editUpdate, C::Nothing},
        {"cancel", "", "cancel the innermost batch",
         "The batch's changes are undone without events.", &Shell::editUpdate, C::Nothing},
        {"command", "N", "set the command mode",
         "While it is not 0, the rules' command-mode guard keeps them from acting.",
         &Shell::editNumber, C::Nothing},
        {"tag", "TABLE N", "set a table's tag", "", &Shell::editNumber, C::Table},
        {"show", "TABLE[ID] | TABLE [where F = V]", "show a record, or records as a table",
         "A record shows every field, an expression field as its text and value. A table shows\n"
         "its records (those whose field F has the value V, typed as for set) with $id and the\n"
         "fields that are not table fields.",
         &Shell::show, C::Table},
        {".tables", "", "list the tables and their record counts", "", &Shell::tables, C::Nothing},
        {".fields", "TABLE", "list a table's fields", "Type, kind, formula, link or nested fields.",
         &Shell::fields, C::Table},
        {".bindings", "[TABLE]", "list the bindings the triggers made",
         "As `zorhost bindings` prints them, those of the table only when one is named.",
         &Shell::bindings, C::Table},
        {".triggers", "", "list the trigger classes in registry order", "", &Shell::triggers,
         C::Nothing},
        {".why", "TABLE[ID].FIELD", "tell what made a field's value",
         "The answer of `zorhost why` for the session's edits so far: every change of the field,\n"
         "each with the chain of handlers and events back to the edit that set it off.",
         &Shell::why, C::Table},
        {".check", "", "check the derived data against the rules",
         "As `zorhost check` prints it: each record where a rule's relation does not hold,\n"
         "grouped by rule, with a count per rule last.",
         &Shell::check, C::Nothing},
        {".picture", "[FILE]", "draw the last edit's cascade",
         "SVG for a FILE ending in .svg (Graphviz needed), else DOT; without FILE, in the\n"
         "temporary folder. Prints the path.",
         &Shell::picture, C::Nothing},
        {".undo", "", "take the last edit back",
         "Builds the model again from the project as opened and replays the session's other\n"
         "edits, so that it is exactly what they made of it.",
         &Shell::undo, C::Nothing},
        {".save", "FILE", "write the model as a project file", "As `run --out` writes it.",
         &Shell::save, C::Nothing},
        {".script", "FILE", "write the session's edits as an edit script",
         "`zorhost run PROJECT FILE` replays it to the same model, with the same outcome lines.",
         &Shell::script, C::Nothing},
        {".trace", "[on|off]", "show or hide each edit's trace tree", "", &Shell::traceSwitch,
         C::Words},
        {".help", "[COMMAND]", "list the commands, or tell about one", "", &Shell::help, C::Words},
        {".quit", "", "end the session", "So do Ctrl-D and the end of input.", nullptr, C::Nothing},
    };
    return table;
}

// The later initializers read settings_ and not the parameter, which has been moved from by then.
// The project's JSON is kept in project_ for the whole session because undo builds the model from
// it again.
Shell::Shell(ShellSettings settings, QTextStream& out, QTextStream& err)
    : settings_(std::move(settings)),
      out_(out),
      err_(err),
      project_(readJsonRoot(settings_.project)),
      session_(settings_.pluginPath, settings_.init),
      trace_(true) {
    session_.open(readProject(project_, JsonSource(displayName(settings_.project)), JsonPlace()));
    // The runner is bound to this model, so each time the session opens the project anew a new
    // runner must be made, as reopen does.
    runner_ = std::make_unique<Runner>(session_.model(), trace_);
    AttachNotes notes;
    // The first attach goes through notes to learn the trigger classes, which banner and triggers
    // use later.
    session_.attach(&notes, &trace_);
    // notes is a local and dies with the constructor, so the model is given trace_ as its
    // observer, which lives as long as the shell.
    VelModel(session_.model()).setObserver(&trace_);
    triggerClasses_ = notes.classes;
}

Shell::~Shell() {
    // The trace goes before the session: no event may reach it after.
    if (!session_.model().isEmpty()) VelModel(session_.model()).setObserver(nullptr);
}

// Tells whether the session may end now. Piped input is let go without a word, as there is nobody
// to ask again; its outcome is in the exit code.
bool Shell::mayEnd() {
    // On a terminal, edits that are not saved are told once; asking again ends the session.
    if (!settings_.terminal || unsaved_ == 0 || warnedUnsaved_) return true;
    warnedUnsaved_ = true;
    // Output is flushed before anything goes to the error stream, so that on a terminal the
    // message follows the text it belongs to. execute does the same.
    out_.flush();
    err_ << "zorhost shell: " << unsaved_ << (unsaved_ == 1 ? " edit" : " edits")
         << " not saved (.save FILE keeps them); Ctrl-D or .quit again ends the session\n";
    err_.flush();
    return false;
}

QString Shell::banner() const {
    return QStringLiteral("zorhost shell: %1, %2 triggers attached; .help lists the commands\n")
        .arg(displayName(settings_.project))
        .arg(triggerClasses_.size());
}

// Returns false only when the session is to end; a failed command returns true, so the caller goes
// on reading. Exceptions other than RunnerError are not caught here.
bool Shell::execute(const QString& text, int number) {
    // Kept for apply, which names this line as the source of the edit.
    line_ = number;
    QString rest;
    const QString name = firstWord(text, rest);
    // Blank lines and comments do nothing, but the caller has counted them, so the line numbers in
    // messages match the input.
    if (name.isEmpty() || name.startsWith(QLatin1Char('#'))) return true;
    // .exit is accepted as well, though it has no row in the table. When mayEnd holds the session
    // back for unsaved edits, this returns true and reading goes on.
    if (name == QLatin1String(".quit") || name == QLatin1String(".exit")) return !mayEnd();
    try {
        for (const ShellCommand& command : commands()) {
            if (name != QLatin1String(command.name)) continue;
            (this->*command.run)(name, rest);
            return true;
        }
        // Reached only when no row matched, since a handler that ran has returned from inside the
        // loop.
        wrong(name, QStringLiteral("no such command (.help lists them)"));
    } catch (const RunnerError& e) {
        out_.flush();
        // Kept apart from failed_ because a file that could not be written has an exit code of its
        // own, which finish prefers.
        if (e.exitCode() == kExitWriteFailed) writeFailed_ = true;
        // This stays set for the rest of the session: one mistyped command is enough for finish to
        // report failure, even if all later ones succeed.
        failed_ = true;
        // Every message names its command first.
        const QString prefix = name + QStringLiteral(": ");
        const QString message =
            printableLines(e.message().startsWith(prefix) ? e.message() : prefix + e.message());
        // Someone at a terminal sees the line just typed, so the line number is given only for
        // piped input.
        if (settings_.terminal)
            err_ << "error: " << message << "\n";
        else
            err_ << "zorhost shell: line " << number << ": " << message << "\n";
        err_.flush();
    }
    return true;
}

// ---- edits ----

void Shell::apply(Edit edit, const QString& command) {
    // Numbers run from 1 and equal the edit's place in edits_ plus one. With three edits kept the
    // next is 4, and after an undo the number is used again.
    edit.number = static_cast<int>(edits_.size()) + 1;
    edit.source = QStringLiteral("line %1").arg(line_);
    edit.place = QStringLiteral("$");
    const EditOutcome outcome = runner_->apply(edit);
    // An edit that is refused counts neither as a failure nor as unsaved work; only Failed marks
    // the session and only Ok raises the count.
    if (outcome.kind == EditOutcome::Kind::Failed) failed_ = true;
    if (outcome.kind == EditOutcome::Kind::Ok) ++unsaved_;
    OutputSettings output;
    output.trace = settings_.trace;
    reportEdit(edit, outcome, trace_, output, out_);
    out_.flush();
    // Every edit that ran is recorded, whatever its outcome, and both lists grow here together:
    // index i means the same edit in each. undo and script rely on that.
    recorded_.push_back(recordEdit(edit, outcome, trace_));
    edits_.push_back({edit, command});
}

// Decides what a typed value means for its field. For a text field, 12 and "12" both give the text
// 12, and null gives null; for any other field 12 is a number, and a word like abc is passed on as
// text for the edit to judge.
QJsonValue Shell::typedValue(const TableAddress& address, const QString& field,
                             const QString& text) const {
    const QJsonValue scalar = jsonScalar(text);
    // A text field takes the text as typed, unless it is quoted or null.
    try {
        // Unknown fields come back as an empty schema and an unknown table throws; both fall
        // through to the plain reading of the value at the end.
        const VelFieldSchema schema =
            resolveTable(session_.model(), QString(), address).tableSchema().findFieldSchema(field);
        if (!schema.isEmpty() && schema.dataType() == VelDataType::String && !scalar.isString() &&
            !scalar.isNull())
            return QJsonValue(text);
    } catch (const RunnerError&) {
        // The edit names what is missing when it runs.
    }
    return scalar.isUndefined() ? QJsonValue(text) : scalar;
}

// Serves both set and expr, told apart by name. The field address ends at the first blank, and all
// that follows, inner blanks included, is the value.
void Shell::editSet(const QString& name, const QString& rest) {
    QString value;
    const FieldTarget ref = readField(name, firstWord(rest, value));
    Edit edit;
    edit.table = ref.table;
    edit.id = ref.id;
    edit.field = ref.field;
    if (name == QLatin1String("expr")) {
        edit.op = EditOp::SetExpr;
        // Only a JSON string is unwrapped; 12 or 1 + 2 stays as typed. An expression that is
        // itself one quoted literal would therefore lose its quotes, and has to be typed as
        // "\"abc\"" to keep them. An empty text is passed on as an empty expression.
        const QJsonValue quoted = jsonScalar(value);
        edit.value = quoted.isString() ? quoted : QJsonValue(value);
    } else {
        // An empty text has to be typed as "", so that a forgotten value is not taken for one.
        if (value.isEmpty()) wrong(name, QStringLiteral("it needs a value after the field"));
        edit.op = EditOp::Set;
        edit.value = typedValue(ref.table, ref.field, value);
    }
    apply(edit, name + QLatin1Char(' ') + rest);
}

void Shell::editInsert(const QString& name, const QString& rest) {
    QString after;
    Edit edit;
    edit.op = EditOp::Insert;
    edit.table = readTable(name, firstWord(rest, after));
    // The word at counts only when a blank or the end follows, so "at5" is not read as a position
    // and fails the brace test below. A lone "at" leaves an empty position, which readNumber
    // refuses.
    if (after.startsWith(QLatin1String("at")) && (after.size() == 2 || after[2].isSpace())) {
        QString values;
        const QString position = firstWord(after.mid(2), values);
        edit.at = readNumber(name, position, 0, QStringLiteral("a position"));
        // From here on the text holds only the values, whether or not a position came before them.
        after = values;
    }
    if (!after.isEmpty()) {
        // With the opening brace checked first, a text that parses is an object, so object()
        // cannot quietly turn an array into no values at all.
        if (!after.startsWith(QLatin1Char('{')))
            wrong(name, QStringLiteral("the values are a JSON object ({\"Code\": \"01\"}), not %1")
                            .arg(jsonText(QJsonValue(after))));
        try {
            edit.values = parseJson(after.toUtf8(), QStringLiteral("the values")).object();
        } catch (const RunnerError& e) {
            wrong(name, e.message());
        }
    }
    apply(edit, name + QLatin1Char(' ') + rest);
}

void Shell::editDelete(const QString& name, const QString& rest) {
    // The whole rest is read as the address, so any word after it is refused instead of ignored.
    const FieldTarget ref = readRecord(name, rest);
    Edit edit;
    edit.op = EditOp::Delete;
    edit.table = ref.table;
    edit.id = ref.id;
    apply(edit, name + QLatin1Char(' ') + rest);
}

void Shell::editMove(const QString& name, const QString& rest) {
    const QStringList parts = words(rest);
    if (parts.size() != 3) wrong(name, QStringLiteral("it takes TABLE P Q, positions from 0"));
    Edit edit;
    edit.op = EditOp::Move;
    edit.table = readTable(name, parts[0]);
    edit.from = readNumber(name, parts[1], 0, QStringLiteral("a position"));
    edit.to = readNumber(name, parts[2], 0, QStringLiteral("a position"));
    apply(edit, name + QLatin1Char(' ') + rest);
}

void Shell::editUpdate(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing, not %1").arg(rest));
    Edit edit;
    // The table sends only begin, end and cancel here, so whatever is neither of the first two is
    // a cancel. Nesting is not checked here; the runner answers an end or cancel that has no open
    // batch.
    edit.op = name == QLatin1String("begin") ? EditOp::BeginUpdate
              : name == QLatin1String("end") ? EditOp::EndUpdate
                                             : EditOp::CancelUpdate;
    apply(edit, name);
}

void Shell::editNumber(const QString& name, const QString& rest) {
    QStringList parts = words(rest);
    Edit edit;
    if (name == QLatin1String("tag")) {
        if (parts.size() != 2) wrong(name, QStringLiteral("it takes TABLE N"));
        edit.op = EditOp::TableTag;
        // Taking the table out of the list leaves the number at parts[0] for both commands.
        edit.table = readTable(name, parts.takeFirst());
    } else {
        if (parts.size() != 1) wrong(name, QStringLiteral("it takes N"));
        edit.op = EditOp::CommandMode;
    }
    bool ok = false;
    edit.number64 = parts[0].toLongLong(&ok);
    // A tag may use all 64 bits, while a command mode must fit an int: 3000000000 is accepted for
    // tag and refused for command.
    if (!ok ||
        (edit.op == EditOp::CommandMode && (edit.number64 < INT_MIN || edit.number64 > INT_MAX)))
        wrong(name,
              QStringLiteral("the value is a whole number%1, not %2")
                  .arg(edit.op == EditOp::CommandMode ? QStringLiteral(" of 32 bits") : QString(),
                       jsonText(QJsonValue(parts[0]))));
    apply(edit, name + QLatin1Char(' ') + rest);
}

// ---- looking ----

VelTable Shell::table(const QString& address) const {
    // An address that cannot be read is reported under the word "table"; execute then puts the
    // typed command's name in front of that.
    return resolveTable(session_.model(), QString(), readTable(QStringLiteral("table"), address));
}

void Shell::show(const QString& name, const QString& rest) {
    QString condition;
    const QString target = firstWord(rest, condition);
    // The closing bracket decides: "Note[1]" is a record, while "Note[1].Lines" and "Note" are
    // tables.
    if (target.endsWith(QLatin1Char(']'))) {
        if (!condition.isEmpty())
            wrong(name, QStringLiteral("a record takes nothing after it, not %1")
                            .arg(jsonText(QJsonValue(condition))));
        const FieldTarget ref = readRecord(name, target);
        const VelRecord record =
            resolveRecord(resolveTable(session_.model(), QString(), ref.table), ref.id);
        out_ << recordAddress(tableAddress(record.table()), record.id()) << "\n";
        // The names are measured in a first pass so that the equals signs line up, in their
        // escaped form since that is what gets printed.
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
        // The first equals sign divides the clause, so the value may contain others: "where F =
        // a=b" looks for a=b.
        const int eq = clause.indexOf(QLatin1Char('='));
        fieldName = clause.left(eq).trimmed();
        // Without an equals sign eq is -1 and left(-1) gives the whole clause, so eq has to be
        // tested along with the name.
        if (eq < 0 || fieldName.isEmpty())
            wrong(name, QStringLiteral("\"where\" is followed by FIELD = VALUE"));
        const VelFieldSchema schema = t.tableSchema().findFieldSchema(fieldName);
        if (schema.isEmpty())
            wrong(name, QStringLiteral("table %1 has no field %2").arg(tableAddress(t), fieldName));
        if (schema.fieldKind() == vfkTable)
            wrong(name, QStringLiteral("field %1 is a table field").arg(schema.name()));
        // From here on the schema's own spelling of the name is used for the lookups in the
        // records.
        fieldName = schema.name();
        const QString valueText = clause.mid(eq + 1).trimmed();
        const QJsonValue typed = typedValue(readTable(name, target), fieldName, valueText);
        QString error;
        const QVariant data = fieldValueFromJson(schema.dataType(), typed, error);
        if (!error.isEmpty()) wrong(name, QStringLiteral("field %1 %2").arg(fieldName, error));
        // The wanted value is converted to the field's type and back to JSON, the same way
        // storedValue makes the stored one, so that both sides compare in one form. Null is kept
        // apart, as it is there.
        wanted = typed.isNull() ? QJsonValue(QJsonValue::Null) : variantToJson(data);
    }
    const VelFieldSchemas schemas = t.tableSchema().fieldSchemas();
    std::vector<QStringList> rows;
    QStringList header{QStringLiteral("$id")};
    for (int i = 0; i < schemas.count(); ++i)
        if (schemas[i].fieldKind() != vfkTable) header << schemas[i].name();
    rows.push_back(header);
    for (int r = 0; r < t.recordCount(); ++r) {
        const VelRecord record = t[r];
        // An empty field name means that no condition was given, and every record is listed.
        if (!fieldName.isEmpty()) {
            const QJsonValue actual = storedValue(record.findField(fieldName));
            // qFuzzyCompare is relative to the size of its operands and finds hardly anything
            // equal to 0. With 1 added to both sides, 0 and 1e-17 both become 1 and match.
            const bool same = wanted.isDouble() && actual.isDouble()
                                  ? qFuzzyCompare(wanted.toDouble() + 1, actual.toDouble() + 1)
                                  : wanted == actual;
            if (!same) continue;
        }
        QStringList cells{QString::number(record.id())};
        // The same test on the kind as for the header, in the same order, keeps the cells under
        // their names.
        for (int i = 0; i < schemas.count(); ++i)
            if (schemas[i].fieldKind() != vfkTable)
                cells << cellText(record.findField(schemas[i].name()));
        rows.push_back(cells);
    }
    // The header is one of the rows, so the count is one less and a size of 2 means a single
    // record.
    out_ << tableText(rows) << "(" << rows.size() - 1 << (rows.size() == 2 ? " record" : " records")
         << ")\n";
}

void Shell::tables(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    const VelModel& model = session_.model();
    std::vector<QStringList> rows{{QStringLiteral("table"), QStringLiteral("records")}};
    // The database column appears only when there is a choice of databases; the test is repeated
    // for each row so that header and cells keep the same number of columns.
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
        QString more;
        if (s.fieldKind() == vfkCalculated) more = s.calcExpression();
        if (s.fieldKind() == vfkTable) {
            QStringList nested;
            // Only the names directly under the table field are listed, not those of tables nested
            // further down.
            const VelFieldSchemas inner = s.nestedSchema().fieldSchemas();
            for (int j = 0; j < inner.count(); ++j) nested << inner[j].name();
            more = nested.join(QStringLiteral(", "));
        }
        // A link replaces whatever was put in the column before, be it a formula or the nested
        // fields.
        if (!s.linkTableName().isEmpty()) more = QStringLiteral("→ ") + s.linkTableName();
        rows.push_back(
            {s.name(), s.fieldKind() == vfkTable ? QStringLiteral("-") : dataTypeName(s.dataType()),
             kindName(s), more});
    }
    out_ << tableText(rows);
}

void Shell::bindings(const QString&, const QString& rest) {
    QString tableName;
    // The typed address is resolved first, so a name that does not exist is an error and not an
    // empty list, and the comparison below uses the model's full name.
    if (!rest.isEmpty()) tableName = table(rest).fullName();
    for (const VelBindingInfo& b : session_.model().bindings()) {
        if (!tableName.isEmpty() && b.table.compare(tableName, Qt::CaseInsensitive) != 0) continue;
        out_ << bindingLine(b) << "\n";
    }
}

void Shell::triggers(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    // This is the list taken when the shell was built; reopen attaches the triggers again without
    // collecting their names.
    for (const QString& trigger : triggerClasses_) out_ << printableName(trigger) << "\n";
}

void Shell::why(const QString& name, const QString& rest) {
    // Reads recorded_ and not edits_, because the answer needs the outcome and trace of each edit
    // and not just what was asked for.
    out_ << whyReport(recorded_, session_.model(), readField(name, rest));
}

void Shell::check(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    out_ << checkReport(session_.model());
}

void Shell::picture(const QString& name, const QString& rest) {
    if (recorded_.empty()) wrong(name, QStringLiteral("there is no edit to draw yet"));
    const QString given = rest.isEmpty() ? QString() : fileArgument(name, rest);
    // Without a file: SVG when Graphviz is installed, else DOT.
    const bool svg = given.isEmpty() ? !graphvizProgram().isEmpty()
                                     : given.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    // Asked before any drawing is done, so that a missing Graphviz is reported at once.
    if (svg) requireGraphviz(QStringLiteral(".picture FILE.svg"));
    // The cascade of the last edit alone, drawn from the record the shell keeps.
    std::vector<RecordedEdit> last;
    // The record is moved out and back, which spares copying its trace. Between the two moves
    // recorded_.back() is an empty shell that must not be read.
    last.push_back(std::move(recorded_.back()));
    int leftOut = 0;
    const QString dot = cascadeDot(last, &leftOut);
    recorded_.back() = std::move(last.front());
    // The note about what the drawing leaves out goes to the error stream, so the output holds
    // only the line with the path.
    if (leftOut) {
        err_ << "zorhost shell: " << leftOutText(leftOut) << "\n";
        err_.flush();
    }
    // Rendering has a time limit, since the session waits for it.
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
        // Without this the file would be deleted as soon as made goes out of scope, before anyone
        // could open it.
        made.setAutoRemove(false);
        if (!made.open())
            wrong(name, QStringLiteral("cannot make a picture file in %1: %2")
                            .arg(QDir::tempPath(), made.errorString()));
        file = made.fileName();
        // The file is buffered, so a full disk may show only at the flush; both results have to be
        // checked.
        if (made.write(picture) != picture.size() || !made.flush()) {
            // The reason is read before remove, which may replace it with an error of its own.
            // Removal is by hand because automatic removal was turned off above.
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

// ---- undo and saving ----

void Shell::reopen() {
    // The order matters: the triggers are detached from the old model, the project is opened anew,
    // a runner is made for the new model, and only then are the triggers attached to it. If a step
    // throws, the ones after it do not run.
    session_.detach();
    // The model is built from the JSON read at the start and not from the file, so a .save over
    // the opened project does not change what undo goes back to.
    session_.open(readProject(project_, JsonSource(displayName(settings_.project)), JsonPlace()));
    runner_ = std::make_unique<Runner>(session_.model(), trace_);
    // The class names are known already, so the trace takes the place that the notes had in the
    // constructor.
    session_.attach(&trace_, &trace_);
}

void Shell::undo(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    if (edits_.empty()) wrong(name, QStringLiteral("there is no edit to take back"));
    // A copy, because its number and command text are printed after the entry has been removed.
    const SessionEdit last = edits_.back();
    const EditOutcome::Kind lastKind = recorded_.back().outcome.kind;
    edits_.pop_back();
    if (lastKind == EditOutcome::Kind::Ok) ++unsaved_;  // the model is not the one saved
    // The old records are set aside to compare the outcomes with after the replay; the entry of
    // the undone edit is dropped so that the indices match again.
    std::vector<RecordedEdit> before = std::move(recorded_);
    before.pop_back();
    reopen();
    std::vector<Edit> replay;
    for (const SessionEdit& done : edits_) replay.push_back(done.edit);
    // The replay produces new records for the edits that are left, so .why and .picture speak of
    // the model as it is now.
    recorded_ = replayEdits(*runner_, trace_, replay);
    QStringList changed;
    for (size_t i = 0; i < recorded_.size(); ++i)
        if (recorded_[i].outcome.kind != before[i].outcome.kind)
            changed << QStringLiteral("edit %1 (%2) is %3 on replay")
                           .arg(recorded_[i].number)
                           .arg(edits_[i].command, recorded_[i].outcome.kindText());
    out_ << "undone: edit " << last.edit.number << " (" << last.command;
    if (lastKind != EditOutcome::Kind::Ok)
        out_ << "; it was " << (lastKind == EditOutcome::Kind::Failed ? "failed" : "refused")
             << ", so the model is as it was";
    out_ << ")\n";
    out_.flush();
    // Thrown last, once the lists and the model are in place: the undo stands, and the error only
    // tells that the replay differed.
    if (!changed.isEmpty())
        wrong(name,
              QStringLiteral("the replay went otherwise: ") + changed.join(QStringLiteral("; ")));
}

QString Shell::fileArgument(const QString& name, const QString& rest) const {
    // A name as it stands, or quoted as a JSON string (for one that begins or ends with a blank).
    QString file = rest;
    // A name that begins with a quote is read as JSON throughout, so an unclosed quote is refused
    // and not taken as part of the name.
    if (rest.startsWith(QLatin1Char('"'))) {
        const QJsonValue quoted = jsonScalar(rest);
        if (!quoted.isString())
            wrong(name, QStringLiteral("cannot read the file name %1 as a JSON string")
                            .arg(jsonText(QJsonValue(rest))));
        file = quoted.toString();
    }
    // The callers pass only a rest that is not empty, so this is reached by a quoted empty string.
    if (file.isEmpty()) wrong(name, QStringLiteral("it needs a file name, and \"\" names none"));
    return file;
}

void Shell::save(const QString& name, const QString& rest) {
    if (rest.isEmpty()) wrong(name, QStringLiteral("it needs a file name"));
    const QString file = fileArgument(name, rest);
    // Both are asked, since the model can be in an update that the runner does not list; the
    // message then names edit 0.
    if (!runner_->openUpdates().empty() || session_.model().inUpdate())
        wrong(name, QStringLiteral("the model holds a half-applied batch (edit %1 began it): end "
                                   "or cancel it first")
                        .arg(runner_->openUpdates().empty() ? 0 : runner_->openUpdates().front()));
    saveProjectFile(session_.model(), file);
    // Set only after the write came back: if it throws, the edits still count as unsaved.
    unsaved_ = 0;
    out_ << "saved " << file << "\n";
}

void Shell::script(const QString& name, const QString& rest) {
    if (rest.isEmpty()) wrong(name, QStringLiteral("it needs a file name"));
    const QString file = fileArgument(name, rest);
    QStringList lines;
    // Refused and failed edits are written too, since edits_ keeps them; leaving them out would
    // change the numbering and the outcome lines of a replay.
    for (const SessionEdit& done : edits_) lines << QStringLiteral("  ") + editJson(done.edit);
    // With no edits the template would leave a blank line between the brackets, so the empty array
    // is written on its own.
    const QString text = lines.isEmpty()
                             ? QStringLiteral("[]\n")
                             : QStringLiteral("[\n%1\n]\n").arg(lines.join(QStringLiteral(",\n")));
    saveFile(file, text.toUtf8());
    out_ << "wrote " << edits_.size() << (edits_.size() == 1 ? " edit" : " edits") << " to " << file
         << "\n";
}

// With no argument it only tells the present state. The switch governs what apply prints; the
// traces are recorded either way, so .why and .picture work with it off.
void Shell::traceSwitch(const QString& name, const QString& rest) {
    if (rest == QLatin1String("on"))
        settings_.trace = true;
    else if (rest == QLatin1String("off"))
        settings_.trace = false;
    else if (!rest.isEmpty())
        wrong(name, QStringLiteral("it takes on or off, not %1").arg(jsonText(QJsonValue(rest))));
    out_ << "trace " << (settings_.trace ? "on" : "off") << "\n";
}

void Shell::help(const QString& name, const QString& rest) {
    auto head = [](const ShellCommand& c) {
        // The trim takes off the blank that is left when a command has no synopsis.
        return (QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(c.synopsis)).trimmed();
    };
    if (!rest.isEmpty()) {
        for (const ShellCommand& c : commands())
            if (rest == QLatin1String(c.name) ||
                (c.name[0] == '.' && rest == QLatin1String(c.name + 1))) {
                out_ << head(c) << "\n  " << c.summary << "\n";
                for (const QString& line :
                     QString::fromUtf8(c.detail).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    out_ << "  " << line << "\n";
                return;
            }
        wrong(name, QStringLiteral("no such command %1").arg(jsonText(QJsonValue(rest))));
    }
    int width = 0;
    for (const ShellCommand& c : commands()) width = qMax(width, head(c).size());
    out_ << "Edits, each with its outcome line (and its trace with .trace on):\n";
    for (const ShellCommand& c : commands()) {
        // The row of show marks where the edits end, which is why its place in the table matters.
        if (QLatin1String(c.name) == QLatin1String("show")) out_ << "Looking and saving:\n";
        out_ << "  " << head(c).leftJustified(width) << "  " << c.summary << "\n";
    }
    out_ << "TABLE may be nested: Note[1].Lines holds the records of table field Lines of Note 1.\n"
            "Tab completes; # starts a comment; .help COMMAND tells more.\n";
}

// ---- completion ----

QStringList Shell::addressCompletions(const QString& word) const {
    QStringList found;
    const int open = word.lastIndexOf(QLatin1Char('['));
    if (open >= 0) {
        // While the id is still being typed there is nothing to offer; fields can be named only
        // after the closing bracket and the dot.
        const int dot = word.indexOf(QStringLiteral("]."), open);
        if (dot < 0) return found;
        const QString prefix = word.left(dot + 2);
        const QString partial = word.mid(dot + 2);
        try {
            // The parser wants a complete field address, so a made-up field x is added and only
            // the table is used. For "Note[1].Co" the prefix is "Note[1]." and the partial name
            // "Co".
            const TableAddress address = parseFieldTarget(prefix + QLatin1Char('x')).table;
            const VelFieldSchemas schemas =
                resolveTable(session_.model(), QString(), address).tableSchema().fieldSchemas();
            for (int i = 0; i < schemas.count(); ++i)
                if (schemas[i].name().startsWith(partial, Qt::CaseInsensitive))
                    found << prefix + schemas[i].name();
        } catch (const RunnerError&) {
            // Nothing to offer for an address that names nothing.
        }
        return found;
    }
    const VelModel& model = session_.model();
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase::Tables list = model[d].tables();
        for (int i = 0; i < list.count(); ++i)
            if (list[i].fullName().startsWith(word, Qt::CaseInsensitive))
                found << list[i].fullName();
    }
    // Two databases may hold a table of the same name, which should be offered once.
    found.removeDuplicates();
    return found;
}

QStringList Shell::complete(const QString& line, const QString& word) const {
    // The line is taken to end with the word being completed. For "show No" and the word "No" this
    // leaves just "show"; an empty list means that the command itself is being typed.
    const QStringList before = words(line.left(qMax(0, line.size() - word.size())));
    QStringList found;
    if (before.isEmpty()) {
        // Case counts here as it does in execute; addresses and the other words are completed in
        // any case.
        for (const ShellCommand& c : commands())
            if (QLatin1String(c.name).startsWith(word)) found << QLatin1String(c.name);
        return found;
    }
    const ShellCommand* command = nullptr;
    for (const ShellCommand& c : commands())
        if (before[0] == QLatin1String(c.name)) command = &c;
    if (!command) return found;
    // Counted from 0: in "show Note where C" the words before C are three, so C is argument 2.
    const int argument = before.size() - 1;  // the word's place among the arguments
    QStringList offered;
    if (command->completes == ShellCommand::Completes::Table && argument == 0)
        return addressCompletions(word);
    if (before[0] == QLatin1String("show") && argument == 1) offered << QStringLiteral("where");
    if (before[0] == QLatin1String("show") && argument == 2 &&
        before[2] == QLatin1String("where")) {
        try {
            const VelFieldSchemas schemas = table(before[1]).tableSchema().fieldSchemas();
            for (int i = 0; i < schemas.count(); ++i) offered << schemas[i].name();
        } catch (const RunnerError&) {
        }
    }
    if (before[0] == QLatin1String(".trace") && argument == 0)
        offered << QStringLiteral("on") << QStringLiteral("off");
    if (before[0] == QLatin1String(".help") && argument == 0)
        for (const ShellCommand& c : commands()) offered << QLatin1String(c.name);
    for (const QString& candidate : offered)
        if (candidate.startsWith(word, Qt::CaseInsensitive)) found << candidate;
    return found;
}

// Called once after the last command. An open batch or a failing detach is reported here and can
// still turn a clean run into a failed one.
int Shell::finish() {
    if (!runner_->openUpdates().empty() || session_.model().inUpdate()) {
        err_ << "zorhost shell: " << openUpdateText(runner_->openUpdates()) << "\n";
        failed_ = true;
    }
    try {
        session_.detach();
    } catch (const RunnerError& e) {
        err_ << "zorhost: " << e.message() << "\n";
        failed_ = true;
    }
    err_.flush();
    // A failed write outranks any other failure, so a script that calls the shell can tell that a
    // file is missing.
    return writeFailed_ ? kExitWriteFailed : failed_ ? kExitFailed : kExitOk;
}

int runShell(ShellSettings settings, QTextStream& out, QTextStream& err) {
    if (settings.project == QLatin1String("-"))
        throw RunnerError(QStringLiteral(
            "the project cannot come from standard input: the shell reads its commands there"));
    // Has to be settled before the shell is built, since the shell gets its own copy of the
    // settings.
    settings.terminal = isatty(STDIN_FILENO);
    Shell shell(settings, out, err);
    int number = 0;
    if (settings.terminal) {
        out << shell.banner();
        LineEditor editor(QDir::homePath() + QStringLiteral("/.zorhost_history"),
                          [&shell](const QString& line, const QString& word) {
                              return shell.complete(line, word);
                          });
        // Ctrl-C drops the line being typed, and stops a running edit at its next safe point.
        const InterruptCatcher catcher;
        for (;;) {
            out.flush();
            err.flush();
            // An interrupt that arrived during the last command is dropped here, or the next end
            // of input would be taken for Ctrl-C.
            clearInterrupt();
            const std::optional<QString> line = editor.readLine(QStringLiteral("zorhost> "));
            // The editor returns nothing both for Ctrl-C and for the end of input, and the pending
            // interrupt tells them apart, so it has to be tested first.
            if (!line && interruptPending()) {
                out << "^C\n";
                continue;
            }
            if (!line) {
                out << "\n";
                if (shell.mayEnd()) break;
                continue;
            }
            // Only lines that were really entered are counted; one dropped with Ctrl-C takes no
            // number.
            if (!shell.execute(*line, ++number)) break;
        }
    } else {
        std::string line;
        // The end of piped input goes straight to finish without asking mayEnd. A last line with
        // no newline is still carried out.
        while (std::getline(std::cin, line))
            if (!shell.execute(QString::fromStdString(line), ++number)) break;
    }
    // finish writes to the error stream, so the output of the last command has to be out before
    // it.
    out.flush();
    return shell.finish();
}

}  // namespace zorhost
