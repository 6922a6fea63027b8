// Why a field holds its value: every change of it in the recorded edits, and for each the
// chain that made it, back to the user's edit.
//
// A change is a write of the field, or the insert of its record (which brings the record's
// values). Its chain, innermost first: the routine calls that made it, the handler that ran
// them, the event that called that handler (the write, insert or delete it followed, the
// change a before-handler guarded, or for a delayed handler the last write of its field
// before it), then who made that event, and so on to the user's edit. A change in an edit that
// was refused or failed, or inside a host batch that was cancelled, is listed as undone. Only
// changes since the record's last delete count.
#pragma once

#include <QJsonObject>
#include <QString>
#include <vector>

#include "input/Address.h"
#include "run/Recording.h"
#include "vel/VelModel.h"

namespace zorhost {

// A field as edits address it: "T[I].F", the table possibly nested
// ("BidNode[2].PrjInfo[1].Content").
struct FieldTarget {
    TableAddress table;
    int id = 0;
    QString field;
};

// Reads "T[I].F". Throws RunnerError (exit code 2) saying what is malformed.
FieldTarget parseFieldTarget(const QString& text);

// The answer as text: the field and its value, one sentence saying what made the value (the
// project file, the user's edit with no rule, a rule, an insert, or the field's formula), then
// every change with its chain, one link a line. model is the model after the edits. Throws
// RunnerError (exit code 1) when the field is not there.
QString whyReport(const std::vector<RecordedEdit>& edits, const VelModel& model,
                  const FieldTarget& target);

// The same as JSON: {"field", "value", "expression"?, "formula"?, "madeBy":
// "project|edit|rule|insert|formula", "edit"?, "handler"?, "summary", "changes": [{"edit",
// "change": NODE, "undone"?, "chain": [NODE with "edit", ..., {"type": "edit", "edit", "op",
// "summary"}]}]}, where a NODE is as in the JSON trace, without children.
QJsonObject whyJson(const std::vector<RecordedEdit>& edits, const VelModel& model,
                    const FieldTarget& target);

}  // namespace zorhost
