// What an edit set off: the observer of the model and the sink of the common-core journal,
// building the tree of handler calls, writes, inserts, deletes, moves and routine calls, nested
// as they happened.
//
// Nesting: a handler call or routine call holds what happens until it ends. An after-update
// handler that follows a write of its table and field is placed under that write, and an
// after-insert (after-delete) handler under the insert (delete) of its table, so that the tree
// reads as cause and effect; the events the platform raises next to each other are siblings.
//
// Whether or not a tree is kept, the trace tells the runner whether an exception left a
// before-handler during the edit: that is how a refusal with a message is told from a failure.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

#include "vel/VelModel.h"
#include "vel/VelObserver.h"
#include "zorshare/ZorShareJournal.h"

namespace zorhost {

// The root of a tree: it holds what an edit set off.
struct RootNode {};

// A handler's call: its kind text ("after-update", "after-update-delayed"), table address,
// field ("" for a record event) and class.
struct HandlerCall {
    QString kind;
    QString table;
    QString field;
    QString handlerClass;
};

// A field's write: the old and new values, and the expression texts of an expression field.
struct FieldWrite {
    QString table;
    int id = 0;
    QString field;
    QJsonValue before;
    QJsonValue after;
    QString beforeExpr;
    QString afterExpr;
    bool expression = false;  // the written field is an expression field
};

// A record inserted or deleted, at its position in the table.
struct RecordChange {
    QString table;
    int id = 0;
    int position = 0;
};
struct RecordInsert : RecordChange {};
struct RecordDelete : RecordChange {};

// A record moved from one position of its table to another.
struct TableMove {
    QString table;
    int from = 0;
    int to = 0;
};

// A common-core routine's call: its family, name and arguments.
struct RoutineCall {
    QString family;
    QString routine;
    QStringList args;
};

// What a handler noted on the way: a topic and a text.
struct Note {
    QString topic;
    QString text;
};

// One node of the tree: what happened, by its kind, and its place in the tree.
struct TraceNode {
    using Data = std::variant<RootNode, HandlerCall, FieldWrite, RecordInsert, RecordDelete,
                              TableMove, RoutineCall, Note>;

    explicit TraceNode(Data what = RootNode{}) : data(std::move(what)) {}

    // The node's data when it is of that kind, else null.
    template <typename Kind>
    const Kind* as() const {
        return std::get_if<Kind>(&data);
    }
    template <typename Kind>
    bool is() const {
        return std::holds_alternative<Kind>(data);
    }

    Data data;
    bool threw = false;  // an exception left this handler or routine
    TraceNode* parent = nullptr;
    std::vector<std::unique_ptr<TraceNode>> children;
};

// The record an insert or a delete changed, or null for other nodes.
const RecordChange* recordChange(const TraceNode& node);
// True for the changes of the model: a write, an insert, a delete or a move.
bool isChange(const TraceNode& node);

class Trace : public VelObserver, public ZorShareJournalSink {
  public:
    // recording: keep the tree (else only what the runner needs to tell outcomes apart).
    explicit Trace(bool recording = false);

    // Starts the trace of a new edit, dropping the last one.
    void beginEdit();
    // While suspended nothing is recorded (the runner's own filling of a new record).
    void setSuspended(bool suspended) { suspended_ = suspended; }
    // True when, since beginEdit, an exception left a before-handler (or a handler still open
    // is a before-handler) and no handler began after it.
    bool exceptionLeftBeforeHandler() const;

    // What to attach as the common-core journal's sink: the trace while it keeps a tree, else
    // none, so that routine calls cost nothing in an edit that is not traced.
    ZorShareJournalSink* journalSink() { return recording_ ? this : nullptr; }

    const TraceNode& root() const { return root_; }
    // The tree as text, one node a line, two spaces of indent per level starting at indent.
    QString toText(int indent = 1) const;
    // The tree as JSON nodes ({"type": "write", ..., "children": [...]}).
    QJsonArray toJson() const;
    // Hands over the tree of the edit so far (a root holding what happened) and starts an
    // empty one; the runner's outcome flags are kept.
    std::unique_ptr<TraceNode> takeTree();

    // VelObserver. A trace that keeps no tree wants only the handler calls' kinds, which tell
    // refusals from failures.
    unsigned wantedCalls() const override { return recording_ ? vocAll : vocHandlerKinds; }
    void onWrite(const VelRecord& record, const QString& field, const VelFieldValue& before,
                 const VelFieldValue& after) override;
    void onInsert(const VelRecord& record, int position) override;
    void onDelete(const VelRecord& record, int position) override;
    void onMove(const VelTable& table, int from, int to) override;
    void onHandlerBegin(VelEventKind kind, const VelTable& table, const QString& field,
                        const QString& handlerClass, bool delayed) override;
    void onHandlerEnd(VelEventKind kind, const QString& handlerClass) override;
    void onNote(const QString& topic, const QString& text) override;

    // ZorShareJournalSink.
    void onRoutineBegin(const QString& family, const QString& routine,
                        const QStringList& args) override;
    void onRoutineEnd(const QString& family, const QString& routine) override;

  private:
    TraceNode* add(std::unique_ptr<TraceNode> node);
    void open(TraceNode* node) { current_ = node; }
    // Closes the innermost open call (a HandlerCall or a RoutineCall) of that name, and any
    // left open above it.
    template <typename Call>
    void close(const QString& name);

    bool recording_;
    bool suspended_ = false;
    TraceNode root_;
    TraceNode* current_ = &root_;
    // The handlers and routines now running, innermost last, each with the number of
    // exceptions already in flight when it began: it ends by an exception only when more are.
    struct Running {
        VelEventKind kind;
        int exceptions;
    };
    std::vector<Running> running_;
    std::vector<int> routines_;
    bool beforeThrew_ = false;
};

// One node's line of the text form, without its children: "write T[1].A: 1 → 3".
QString traceNodeLine(const TraceNode& node);
// One node as JSON, without its children.
QJsonObject traceNodeJson(const TraceNode& node);

// Reading a tree. A before-handler's node precedes the change it guards, as a sibling, after
// the other before-handlers of that event.
bool isBeforeHandler(const TraceNode& node);
// The write, insert or move that a before-handler guarded, or null when it did not happen (a
// before-handler of the event refused it, or one threw).
const TraceNode* guardedChange(const TraceNode& handler);
// True for the before-handler that refused its change: the change did not happen and no other
// before-handler of the event ran after it.
bool refusedItsChange(const TraceNode& handler);
// The innermost handler call that holds the node, or null when none does (the user's edit made
// the change); the routine calls in between are added to calls, innermost first.
const TraceNode* enclosingHandler(const TraceNode& node,
                                  std::vector<const TraceNode*>* calls = nullptr);

// The kind text of a binding or handler call: "after-update", "after-update-delayed", ...
QString eventKindText(VelEventKind kind, bool delayed);

// One binding as `bindings` prints it, tab-separated: kind, database, table, field ("-" for a
// record event), handler class and description, each with its control characters escaped.
QString bindingLine(const VelBindingInfo& binding);

// A stored value as JSON: null, boolean, number or string.
QJsonValue variantToJson(const QVariant& value);

}  // namespace zorhost
