// The shell's edits: a typed line read into an edit-script edit (set, expr, insert, delete,
// move, begin, end, cancel, command, tag), a value typed as the field's type takes it, and the
// edit applied by the runner and kept for the session.
#include <QJsonObject>
#include <climits>

#include "base/RunnerError.h"
#include "front/Shell.h"
#include "front/ShellCommand.h"
#include "input/Address.h"
#include "input/JsonInput.h"
#include "run/Recording.h"
#include "vel/VelModel.h"
#include "views/Reporting.h"

namespace zorhost {

namespace {

// Reads with toInt, which clears ok for an empty text, a fraction, stray letters and a number too
// large for int, so these are refused along with a value below the minimum. With minimum 0, "0" is
// returned and "-1" goes to wrong, quoted as it was typed.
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

}  // namespace

// The one way the edit commands here reach the runner. It numbers the edit, runs it, reports it
// and keeps it for the session, in that order. The number comes from the count of kept edits, so
// the first is 1 and, with three kept, the next is 4. A failed edit is kept too, so it uses up a
// number like any other.
void Shell::apply(Edit edit, const QString& command) {
    edit.number = static_cast<int>(edits_.size()) + 1;
    edit.source = QStringLiteral("line %1").arg(line_);
    edit.place = QStringLiteral("$");
    // A new edit ends what can be made again.
    undone_.clear();
    // Taken before the edit runs, as begin, end and cancel may change which updates are open. The
    // state before and the state after are both stored with the edit.
    std::vector<int> openBefore = runner_->openUpdates();
    const EditOutcome outcome = runner_->apply(edit);
    // A failure is only noted here: the edit is still reported and recorded. Just an Ok outcome
    // counts as unsaved work.
    if (outcome.kind == EditOutcome::Kind::Failed) failed_ = true;
    if (outcome.kind == EditOutcome::Kind::Ok) ++unsaved_;
    OutputSettings output;
    output.trace = settings_.trace;
    reportEdit(edit, outcome, trace_, output, out_);
    out_.flush();
    recorded_.push_back(recordEdit(edit, outcome, trace_));
    // The braces evaluate their parts from left to right, so the edit record is taken from the
    // runner before its open updates are read for the second time.
    edits_.push_back(
        {edit, command, runner_->takeEditRecord(), std::move(openBefore), runner_->openUpdates()});
}

// Decides between the text as typed and the JSON scalar it reads as. Typing 12 for a text field
// gives the string "12", while for a field of another type the scalar is kept. Text that is no
// JSON scalar stays text whatever the field's type.
QJsonValue Shell::typedValue(const TableAddress& address, const QString& field,
                             const QString& text) const {
    const QJsonValue scalar = jsonScalar(text);
    // A text field takes the text as typed, unless it is quoted or null.
    try {
        // An unknown field gives an empty schema and an unknown table throws. Both fall through to
        // the plain scalar reading, so this method does not refuse the edit.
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

// Serves both set and expr. The first word is the field's address, and the remainder, spaces
// included, is the value or the expression.
void Shell::editSet(const QString& name, const QString& rest) {
    QString value;
    const FieldTarget ref = readField(name, firstWord(rest, value));
    Edit edit;
    edit.table = ref.table;
    edit.id = ref.id;
    edit.field = ref.field;
    if (name == QLatin1String("expr")) {
        edit.op = EditOp::SetExpr;
        // The expression is a string either way: a quoted one loses its quotes, and anything else
        // is passed as typed, so 12 does not turn into a number. Unlike set, expr lets an empty
        // text through.
        const QJsonValue quoted = jsonScalar(value);
        edit.value = quoted.isString() ? quoted : QJsonValue(value);
    } else {
        // An empty text has to be typed as two quotes, because a missing value is refused here.
        if (value.isEmpty()) wrong(name, QStringLiteral("it needs a value after the field"));
        edit.op = EditOp::Set;
        edit.value = typedValue(ref.table, ref.field, value);
    }
    apply(edit, name + QLatin1Char(' ') + rest);
}

// Reads TABLE, then an optional "at N", then an optional JSON object of values. Without "at" the
// edit's position keeps its default, and without an object its values do.
void Shell::editInsert(const QString& name, const QString& rest) {
    QString after;
    Edit edit;
    edit.op = EditOp::Insert;
    edit.table = readTable(name, firstWord(rest, after));
    // The word must end after "at", so "at 2 {...}" gives position 2 and leaves the object, while
    // a text such as "atom" is not taken for a position. The size is tested first because "at"
    // alone has no third character; its position is then empty and readNumber refuses it.
    if (after.startsWith(QLatin1String("at")) && (after.size() == 2 || after[2].isSpace())) {
        QString values;
        const QString position = firstWord(after.mid(2), values);
        edit.at = readNumber(name, position, 0, QStringLiteral("a position"));
        after = values;
    }
    if (!after.isEmpty()) {
        // Checked before parsing, because object() on a document that holds an array gives an
        // empty object, and the insert would then run without the typed values.
        if (!after.startsWith(QLatin1Char('{')))
            wrong(name, QStringLiteral("the values are a JSON object ({\"Code\": \"01\"}), not %1")
                            .arg(jsonText(QJsonValue(after))));
        // A parse or value error is passed to wrong, so that it is reported under the command's
        // name like the other typing mistakes.
        try {
            edit.values = RecordValues::fromObject(
                parseJson(after.toUtf8(), QStringLiteral("the values")).object());
        } catch (const RunnerError& e) {
            wrong(name, e.message());
        }
    }
    apply(edit, name + QLatin1Char(' ') + rest);
}

void Shell::editDelete(const QString& name, const QString& rest) {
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
    // Only the lower bound is checked here. Neither position is compared with the number of
    // records in the table.
    edit.from = readNumber(name, parts[1], 0, QStringLiteral("a position"));
    edit.to = readNumber(name, parts[2], 0, QStringLiteral("a position"));
    apply(edit, name + QLatin1Char(' ') + rest);
}

void Shell::editUpdate(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing, not %1").arg(rest));
    Edit edit;
    // Any name but begin and end becomes a cancel, so the caller must send only the three update
    // commands here.
    edit.op = name == QLatin1String("begin") ? EditOp::BeginUpdate
              : name == QLatin1String("end") ? EditOp::EndUpdate
                                             : EditOp::CancelUpdate;
    apply(edit, name);
}

// Shared by tag, which takes a table and a number, and the command mode, which takes a number
// alone.
void Shell::editNumber(const QString& name, const QString& rest) {
    QStringList parts = words(rest);
    Edit edit;
    if (name == QLatin1String("tag")) {
        if (parts.size() != 2) wrong(name, QStringLiteral("it takes TABLE N"));
        edit.op = EditOp::TableTag;
        // takeFirst removes the table from the list, so that parts[0] below is the number in both
        // forms.
        edit.table = readTable(name, parts.takeFirst());
    } else {
        if (parts.size() != 1) wrong(name, QStringLiteral("it takes N"));
        edit.op = EditOp::CommandMode;
    }
    bool ok = false;
    edit.number64 = parts[0].toLongLong(&ok);
    // A tag may use all 64 bits, but a command mode must fit an int. So 3000000000 is accepted as
    // a tag and refused as a command mode.
    if (!ok ||
        (edit.op == EditOp::CommandMode && (edit.number64 < INT_MIN || edit.number64 > INT_MAX)))
        wrong(name,
              QStringLiteral("the value is a whole number%1, not %2")
                  .arg(edit.op == EditOp::CommandMode ? QStringLiteral(" of 32 bits") : QString(),
                       jsonText(QJsonValue(parts[0]))));
    apply(edit, name + QLatin1Char(' ') + rest);
}

}  // namespace zorhost
