// The edit script: the user's edits that the runner replays, one after the other.
//
// Parsing checks the form of every edit (its op, the keys it needs and their types) before
// anything runs, and throws RunnerError naming the file, the JSON path and what is wrong. What
// an edit names in the model (a table, record or field) is looked up only when it runs: an edit
// that names something missing fails there, like any other failed edit.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

#include "input/Address.h"
#include "input/JsonInput.h"
#include "input/RecordValues.h"

namespace zorhost {

enum class EditOp {
    Set,
    SetExpr,
    Insert,
    Delete,
    Move,
    CommandMode,
    TableTag,
    BeginUpdate,
    EndUpdate,
    CancelUpdate,
};

// The op's name as scripts spell it ("setExpr").
QString editOpName(EditOp op);

// An edit's JSON path, for messages ("$[3]", "$.edits[0]"), written out only when one needs
// it: the path of its script's array and its index there, or a path given whole ("$").
class EditPlace {
  public:
    EditPlace() = default;
    EditPlace(QString text) : script_(std::move(text)) {}  // NOLINT: a path is a place
    EditPlace(QString script, int index) : script_(std::move(script)), index_(index) {}
    QString toString() const;
    // The place as the root of the places of the edit's keys, written out only on demand.
    JsonPlace jsonPlace() const { return JsonPlace(script_, index_); }
    operator QString() const { return toString(); }  // NOLINT: read as the path's text

  private:
    QString script_;
    int index_ = -1;
};

struct Edit {
    int number = 0;  // from 1, in script order
    EditOp op = EditOp::Set;
    EditPlace place;  // the edit's JSON path, for messages ("$[3]")
    QString source;   // the file's display name, for messages

    // Optional: the database to look the table up in (else the first that has it).
    QString database;
    TableAddress table;   // set, setExpr, insert, delete, move, tableTag
    int id = 0;           // set, setExpr, delete
    QString field;        // set, setExpr
    QJsonValue value;     // set: the value (null: make the field null); setExpr: the text
    bool flag = true;     // set, setExpr: the flag the events receive
    RecordValues values;  // insert: field values, with "$id" if given
    int at = -1;          // insert: the position, -1 to append
    int from = 0;         // move
    int to = 0;           // move
    qint64 number64 = 0;  // commandMode, tableTag: the value

    QString failRoutine;  // a common-core routine made to fail during this edit only
    QJsonValue expect;    // what a scenario checks after the edit (undefined when absent)
};

// Reads an array of edits. Throws RunnerError.
std::vector<Edit> readEdits(const QJsonValue& edits, const JsonSource& source,
                            const JsonPlace& place);

// Reads an edit script's text: the plainest scripts straight from the text, any other through
// its parsed document, with the same edits and the same messages either way. Throws RunnerError.
std::vector<Edit> readEditText(const QByteArray& text, const JsonSource& source);

// Reads an edit script file ("-": standard input). Throws RunnerError.
std::vector<Edit> loadEditFile(const QString& fileName);

}  // namespace zorhost
