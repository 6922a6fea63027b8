/*
 * Keeps edits together with what they caused. replayEdits sends each edit through the runner, and
 * recordEdit joins its summary and outcome with the tree taken from the trace. Applying and
 * recording must alternate, since every apply empties the trace first.
 */
#include "run/Recording.h"

#include "input/Address.h"
#include "input/JsonInput.h"

namespace zorhost {

QString editSummary(const Edit& edit) {
    const QString op = editOpName(edit.op);
    const QString table = edit.table.toString();
    switch (edit.op) {
        case EditOp::Set:
        case EditOp::SetExpr:
            return QStringLiteral("%1 %2 = %3")
                .arg(op, fieldAddress(table, edit.id, edit.field), jsonText(edit.value));
        case EditOp::Insert:
            // A negative position means append, so none is shown.
            return edit.at < 0 ? QStringLiteral("%1 %2").arg(op, table)
                               : QStringLiteral("%1 %2 at %3").arg(op, table).arg(edit.at);
        case EditOp::Delete:
            return QStringLiteral("%1 %2").arg(op, recordAddress(table, edit.id));
        case EditOp::Move:
            return QStringLiteral("%1 %2 %3 → %4").arg(op, table).arg(edit.from).arg(edit.to);
        case EditOp::CommandMode:
            return QStringLiteral("%1 %2").arg(op).arg(edit.number64);
        case EditOp::TableTag:
            return QStringLiteral("%1 %2 %3").arg(op, table).arg(edit.number64);
        case EditOp::BeginUpdate:
        case EditOp::EndUpdate:
        case EditOp::CancelUpdate:
            break;
    }
    // The update edits name no table, so the operation's name is the whole line.
    return op;
}

RecordedEdit recordEdit(const Edit& edit, const EditOutcome& outcome, Trace& trace) {
    RecordedEdit recorded;
    recorded.number = edit.number;
    recorded.op = edit.op;
    recorded.summary = editSummary(edit);
    recorded.outcome = outcome;
    // This moves the tree out, so a second call for the same edit would get an empty one.
    recorded.tree = trace.takeTree();
    return recorded;
}

// A refused or failed edit is kept too and the replay goes on, since apply reports failures
// instead of throwing.
std::vector<RecordedEdit> replayEdits(Runner& runner, Trace& trace,
                                      const std::vector<Edit>& edits) {
    std::vector<RecordedEdit> recorded;
    recorded.reserve(edits.size());
    for (const Edit& edit : edits) {
        const EditOutcome outcome = runner.apply(edit);
        recorded.push_back(recordEdit(edit, outcome, trace));
    }
    return recorded;
}

}  // namespace zorhost
