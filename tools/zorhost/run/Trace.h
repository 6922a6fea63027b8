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
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "vel/VelModel.h"
#include "vel/VelObserver.h"
#include "zorshare/ZorShareJournal.h"

namespace zorhost {

struct TraceNode {
    enum class Type { Root, Handler, Write, Insert, Delete, Move, Call, Note };
    Type type = Type::Root;
    // Handler: kind text ("after-update", "after-update-delayed"), table address, field, class.
    // Write: table address, record id, field, old and new values (expression texts for
    // expression fields). Insert and delete: table address, record id, position. Move: table,
    // from, to. Call: family, routine, arguments. Note: topic, text.
    QString kind;
    QString table;
    QString field;
    QString name;  // handler class, routine, note topic
    QString text;  // note text
    QString family;
    QStringList args;
    int id = 0;
    int position = 0;
    int to = 0;
    QJsonValue before;
    QJsonValue after;
    QString beforeExpr;
    QString afterExpr;
    bool expression = false;  // the written field is an expression field
    bool threw = false;       // an exception left this handler or routine
    TraceNode* parent = nullptr;
    std::vector<std::unique_ptr<TraceNode>> children;
};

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
    // Closes the innermost open node of that type and name, and any left open above it.
    void close(TraceNode::Type type, const QString& name);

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
