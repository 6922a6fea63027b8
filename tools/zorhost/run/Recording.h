// Edits as they ran, kept for the pictures and for asking why a value is what it is: each
// edit with its outcome and the tree of what it set off.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "input/EditScript.h"
#include "run/Runner.h"
#include "run/Trace.h"

namespace zorhost {

struct RecordedEdit {
    int number = 0;
    EditOp op = EditOp::Set;
    QString summary;  // what the user did: editSummary()
    EditOutcome outcome;
    std::unique_ptr<TraceNode> tree;  // a root holding what the edit set off
};

// What an edit does, in one line: "set T[1].A = 3", "setExpr T[2].E = \"2*QDL\"", "insert T",
// "delete T[4]", "move T 6 → 2", "beginUpdate".
QString editSummary(const Edit& edit);

// The edit, its outcome and the trace's tree, which it takes (the trace must record).
RecordedEdit recordEdit(const Edit& edit, const EditOutcome& outcome, Trace& trace);

// Applies every edit with the runner and keeps each as it ran. The trace must record and be
// the model's observer and the journal's sink.
std::vector<RecordedEdit> replayEdits(Runner& runner, Trace& trace, const std::vector<Edit>& edits);

}  // namespace zorhost
