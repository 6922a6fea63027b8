/*
 * Turns the events of a model and the calls reported by the journal into a tree of what an edit
 * set off, then renders that tree as text or JSON and answers questions about it. beginEdit
 * empties the tree; from then on each change, note or call is added under current_, the beginning
 * of a handler or routine moves current_ down and its end moves it up again. Beside the tree,
 * running_ and routines_ hold how many exceptions were in flight when each call began. They are
 * kept even when nothing is recorded, because the runner asks whether an exception left a
 * before-handler.
 */
#include "run/Trace.h"

#include "input/Address.h"

#include <QJsonDocument>
#include <exception>

#include "base/PrintableText.h"
#include "input/JsonInput.h"
#include "run/Interruption.h"
#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

namespace zorhost {

namespace {

// The events raised ahead of a change, where a handler can still prevent it. An exception out of
// one of these may be a refusal; out of another kind it is not.
bool isBefore(VelEventKind kind) {
    return kind == VelEventKind::BeforeUpdate || kind == VelEventKind::BeforeInsert ||
           kind == VelEventKind::BeforeMove;
}

// The field's kind, read from the record's schema.
bool isExpressionField(const VelRecord& record, const QString& field) {
    return record.findField(field).fieldKind() == vfkExpression;
}

QString valueText(const QJsonValue& value) {
    return jsonText(value);
}

// One side of a write's arrow. For an expression field with the text 2*QDL and the value 6 this
// gives "2*QDL" in quotes, then (6); when that side has no expression, just the value.
QString sideText(const FieldWrite& write, bool after) {
    const QJsonValue& value = after ? write.after : write.before;
    if (!write.expression) return valueText(value);
    const QString& expr = after ? write.afterExpr : write.beforeExpr;
    if (expr.isEmpty()) return valueText(value);
    return QStringLiteral("%1 (%2)").arg(jsonText(QJsonValue(expr)), valueText(value));
}

// A node's line, by its kind; a call's line says when an exception left it.
struct LineOf {
    // Either " (threw)" or empty, prepared by lineOf. Only handler and routine lines use it.
    QString threw;

    // Needed so that the visit covers every kind; the root's line is not printed, as appendText
    // starts with the children.
    QString operator()(const RootNode&) const { return QString(); }
    QString operator()(const HandlerCall& call) const {
        // One arg call with all the texts fills the places in a single pass, so a name that itself
        // holds something like %2 is not expanded again.
        return QStringLiteral("%1 %2%3 %4%5")
            .arg(call.kind, printableName(call.table),
                 call.field.isEmpty() ? QString() : QLatin1Char('.') + printableName(call.field),
                 printableName(call.handlerClass), threw);
    }
    QString operator()(const FieldWrite& write) const {
        return QStringLiteral("write %1: %2 → %3")
            .arg(fieldAddress(write.table, write.id, write.field), sideText(write, false),
                 sideText(write, true));
    }
    QString operator()(const RecordInsert& insert) const {
        return QStringLiteral("insert %1 at %2")
            .arg(recordAddress(insert.table, insert.id))
            .arg(insert.position);
    }
    QString operator()(const RecordDelete& deleted) const {
        return QStringLiteral("delete %1 at %2")
            .arg(recordAddress(deleted.table, deleted.id))
            .arg(deleted.position);
    }
    QString operator()(const TableMove& move) const {
        return QStringLiteral("move %1 %2 → %3")
            .arg(printableName(move.table))
            .arg(move.from)
            .arg(move.to);
    }
    QString operator()(const RoutineCall& call) const {
        return QStringLiteral("call %1::%2(%3)%4")
            .arg(printableName(call.family), printableName(call.routine),
                 printableName(call.args.join(QStringLiteral(", "))), threw);
    }
    QString operator()(const Note& note) const {
        return QStringLiteral("note %1: %2")
            .arg(printableName(note.topic), printableName(note.text));
    }
};

QString lineOf(const TraceNode& node) {
    return std::visit(LineOf{node.threw ? QStringLiteral(" (threw)") : QString()}, node.data);
}

// Depth first, so a node is followed by all it set off before its next sibling. The node passed in
// is not printed itself. Each level is two spaces: at level 1 the children are indented by 2 and
// theirs by 4.
void appendText(const TraceNode& node, int level, QString& out) {
    for (const auto& child : node.children) {
        out += QString(level * 2, QLatin1Char(' ')) + lineOf(*child) + QLatin1Char('\n');
        appendText(*child, level + 1, out);
    }
}

// Declared ahead because nodeJson and childrenJson call each other.
QJsonArray childrenJson(const TraceNode& node);

// A node's JSON fields, by its kind.
struct JsonOf {
    // Refers to the object nodeJson is building, so the visitor must not outlive it.
    QJsonObject& object;

    void type(const QString& name) const { object.insert(QStringLiteral("type"), name); }
    void operator()(const RootNode&) const {}
    void operator()(const HandlerCall& call) const {
        type(QStringLiteral("handler"));
        object.insert(QStringLiteral("kind"), call.kind);
        object.insert(QStringLiteral("table"), call.table);
        if (!call.field.isEmpty()) object.insert(QStringLiteral("field"), call.field);
        object.insert(QStringLiteral("handler"), call.handlerClass);
    }
    void operator()(const FieldWrite& write) const {
        type(QStringLiteral("write"));
        object.insert(QStringLiteral("table"), write.table);
        object.insert(QStringLiteral("id"), write.id);
        object.insert(QStringLiteral("field"), write.field);
        object.insert(QStringLiteral("old"), write.before);
        object.insert(QStringLiteral("new"), write.after);
        // Expression texts are written just for expression fields, even when empty, so their
        // presence tells a reader of the JSON which kind of field it was.
        if (write.expression) {
            object.insert(QStringLiteral("oldExpr"), write.beforeExpr);
            object.insert(QStringLiteral("newExpr"), write.afterExpr);
        }
    }
    void operator()(const RecordInsert& insert) const {
        type(QStringLiteral("insert"));
        record(insert);
    }
    void operator()(const RecordDelete& deleted) const {
        type(QStringLiteral("delete"));
        record(deleted);
    }
    // Inserts and deletes share these fields through their common base; only the type differs.
    void record(const RecordChange& change) const {
        object.insert(QStringLiteral("table"), change.table);
        object.insert(QStringLiteral("id"), change.id);
        object.insert(QStringLiteral("position"), change.position);
    }
    void operator()(const TableMove& move) const {
        type(QStringLiteral("move"));
        object.insert(QStringLiteral("table"), move.table);
        object.insert(QStringLiteral("from"), move.from);
        object.insert(QStringLiteral("to"), move.to);
    }
    void operator()(const RoutineCall& call) const {
        type(QStringLiteral("call"));
        object.insert(QStringLiteral("family"), call.family);
        object.insert(QStringLiteral("routine"), call.routine);
        object.insert(QStringLiteral("args"), QJsonArray::fromStringList(call.args));
    }
    void operator()(const Note& note) const {
        type(QStringLiteral("note"));
        object.insert(QStringLiteral("topic"), note.topic);
        object.insert(QStringLiteral("text"), note.text);
    }
};

// "threw" and "children" are left out when there is nothing to say, so a missing key means false
// or none.
QJsonObject nodeJson(const TraceNode& node, bool withChildren) {
    QJsonObject object;
    std::visit(JsonOf{object}, node.data);
    if (node.threw) object.insert(QStringLiteral("threw"), true);
    if (withChildren && !node.children.empty())
        object.insert(QStringLiteral("children"), childrenJson(node));
    return object;
}

QJsonArray childrenJson(const TraceNode& node) {
    QJsonArray array;
    for (const auto& child : node.children) array.append(nodeJson(*child, true));
    return array;
}

// True when an exception that began after the call is on its way out of it: the platform ends
// a handler call from a destructor, so an end during unwinding is an end by exception, unless
// the call itself ran while an older exception was unwinding (from a destructor).
bool unwinding(int exceptionsAtBegin) {
    // Begun with 0 in flight and ended with 1 means an exception is leaving the call. Begun with 1
    // from a destructor and ended with 1 means that it ended normally, which a plain test for any
    // exception would get wrong.
    return std::uncaught_exceptions() > exceptionsAtBegin;
}

}  // namespace

// Gives the shared part of an insert or delete, and null for any other node.
const RecordChange* recordChange(const TraceNode& node) {
    if (const auto* insert = node.as<RecordInsert>()) return insert;
    return node.as<RecordDelete>();
}

bool isChange(const TraceNode& node) {
    return node.is<FieldWrite>() || node.is<RecordInsert>() || node.is<RecordDelete>() ||
           node.is<TableMove>();
}

bool isBeforeHandler(const TraceNode& node) {
    const auto* call = node.as<HandlerCall>();
    // Relies on the texts from eventKindText, where "-delayed" goes at the end and so leaves the
    // prefix alone.
    return call && call->kind.startsWith(QLatin1String("before-"));
}

namespace {

// True when the other node is a before-handler of the same event as the handler.
bool sameBeforeEvent(const HandlerCall& handler, const TraceNode& other) {
    // Checked first, since the dereference below needs a handler node.
    if (!isBeforeHandler(other)) return false;
    const HandlerCall& call = *other.as<HandlerCall>();
    return call.kind == handler.kind && call.table == handler.table &&
           call.field.compare(handler.field, Qt::CaseInsensitive) == 0;
}

// The sibling after the node that is not a before-handler of its event, or null.
const TraceNode* nextAfterItsEvent(const TraceNode& node, const HandlerCall& handler) {
    if (!node.parent) return nullptr;
    const auto& siblings = node.parent->children;
    // Finds the node by address, as two handlers may have equal contents. The second loop starts
    // one past it.
    size_t i = 0;
    while (i < siblings.size() && siblings[i].get() != &node) ++i;
    for (++i; i < siblings.size(); ++i)
        if (!sameBeforeEvent(handler, *siblings[i])) return siblings[i].get();
    return nullptr;
}

}  // namespace

// Before-handlers and the change they guard are siblings, in the order they ran. For before-update
// of T.A by two handlers followed by a write of T.A, either handler gives that write. If a write
// of T.B follows instead, or nothing, the change was not made and the result is null.
const TraceNode* guardedChange(const TraceNode& node) {
    if (!isBeforeHandler(node)) return nullptr;
    const HandlerCall& handler = *node.as<HandlerCall>();
    const TraceNode* next = nextAfterItsEvent(node, handler);
    if (!next) return nullptr;
    if (handler.kind == QLatin1String("before-update")) {
        const auto* write = next->as<FieldWrite>();
        return write && write->table == handler.table &&
                       write->field.compare(handler.field, Qt::CaseInsensitive) == 0
                   ? next
                   : nullptr;
    }
    if (handler.kind == QLatin1String("before-insert")) {
        const auto* insert = next->as<RecordInsert>();
        return insert && insert->table == handler.table ? next : nullptr;
    }
    // Update and insert are dealt with above, so what remains is a before-move.
    const auto* move = next->as<TableMove>();
    return move && move->table == handler.table ? next : nullptr;
}

// Blames one handler for a change that did not happen. When two handlers of the same event ran and
// no change followed, the first let it through, as the second was still asked, so only the second
// refused. A handler that threw is to blame wherever it stands. The node must be part of a tree,
// since its siblings are read through its parent.
bool refusedItsChange(const TraceNode& node) {
    if (!isBeforeHandler(node) || guardedChange(node)) return false;
    if (node.threw) return true;
    const HandlerCall& handler = *node.as<HandlerCall>();
    const auto& siblings = node.parent->children;
    // The last sibling is not visited, which also keeps i + 1 in range; for it the answer is the
    // true below.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == &node) return !sameBeforeEvent(handler, *siblings[i + 1]);
    return true;
}

// Climbs to the nearest handler above the node, leaving out the node itself. Routines passed on
// the way are added to calls, innermost first; calls may be null. Without a handler the result is
// null, but the routines up to the root have been added.
const TraceNode* enclosingHandler(const TraceNode& node, std::vector<const TraceNode*>* calls) {
    for (const TraceNode* up = node.parent; up; up = up->parent) {
        if (up->is<HandlerCall>()) return up;
        if (up->is<RoutineCall>() && calls) calls->push_back(up);
    }
    return nullptr;
}

QString traceNodeLine(const TraceNode& node) {
    return lineOf(node);
}

QJsonObject traceNodeJson(const TraceNode& node) {
    return nodeJson(node, false);
}

QString eventKindText(VelEventKind kind, bool delayed) {
    return velEventKindName(kind) + (delayed ? QStringLiteral("-delayed") : QString());
}

// A binding without a field gets "-", so that each line keeps its six columns.
QString bindingLine(const VelBindingInfo& b) {
    return QStringList{eventKindText(b.kind, b.delayed),
                       printableName(b.database),
                       printableName(b.table),
                       b.field.isEmpty() ? QStringLiteral("-") : printableName(b.field),
                       printableName(b.handlerClass),
                       printableName(b.description)}
        .join(QLatin1Char('\t'));
}

// An invalid variant becomes null, and a type not listed becomes its text.
QJsonValue variantToJson(const QVariant& value) {
    if (!value.isValid()) return QJsonValue(QJsonValue::Null);
    switch (static_cast<QMetaType::Type>(value.userType())) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return QJsonValue(static_cast<qint64>(value.toLongLong()));  // exactly
        // An unsigned 64-bit value may be too large for qint64, so it goes as a double, which is
        // exact for whole numbers up to 2^53.
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        default:
            return value.toString();
    }
}

Trace::Trace(bool recording) : recording_(recording) {}

// current_ may still point into the old tree, and the two stacks may hold calls whose end was not
// reported, so all are reset together.
void Trace::beginEdit() {
    root_.children.clear();
    current_ = &root_;
    running_.clear();
    routines_.clear();
    beforeThrew_ = false;
}

// An open entry in running_ counts as well: the end of that before-handler has not been reported,
// so the exception is taken to have come through it.
bool Trace::exceptionLeftBeforeHandler() const {
    if (beforeThrew_) return true;
    for (const Running& handler : running_)
        if (isBefore(handler.kind)) return true;
    return false;
}

// Does not move current_; a call is opened separately. The pointer returned stays good while the
// list of children grows, because the list holds pointers and the nodes stay where they are.
TraceNode* Trace::add(std::unique_ptr<TraceNode> node) {
    node->parent = current_;
    current_->children.push_back(std::move(node));
    return current_->children.back().get();
}

namespace {

// The two overloads let openCall and close work alike for handlers and routines.
const QString& callName(const HandlerCall& call) {
    return call.handlerClass;
}
const QString& callName(const RoutineCall& call) {
    return call.routine;
}

// The node's call when it is a call of that kind and name, else null.
template <typename Call>
const Call* openCall(const TraceNode* node, const QString& name) {
    const Call* call = node->as<Call>();
    return call && callName(*call) == name ? call : nullptr;
}

}  // namespace

// Climbs from current_ to the nearest open call of this type and name and continues at its parent.
// Calls still open below it are closed with it: ending handler H while its routine R is current
// leaves both. If none matches, current_ stays as it was.
template <typename Call>
void Trace::close(const QString& name) {
    for (TraceNode* node = current_; node && node != &root_; node = node->parent) {
        if (openCall<Call>(node, name)) {
            current_ = node->parent;
            return;
        }
    }
}

// Suspended writes return before the check for Ctrl-C, as do all writes when not recording; the
// edit is then stopped at the runner's check before the commit.
void Trace::onWrite(const VelRecord& record, const QString& field, const VelFieldValue& before,
                    const VelFieldValue& after) {
    if (!recording_ || suspended_) return;
    add(std::make_unique<TraceNode>(
        FieldWrite{tableAddress(record.table()), record.id(), field, variantToJson(before.data),
                   variantToJson(after.data), before.expression, after.expression,
                   isExpressionField(record, field)}));
    // A safe point for Ctrl-C in the shell: the write is stored and journaled, and nothing of its
    // events has run yet, so the edit can be rolled back from here.
    stopIfInterrupted();
}

void Trace::onInsert(const VelRecord& record, int position) {
    if (!recording_ || suspended_) return;
    add(std::make_unique<TraceNode>(
        RecordInsert{{tableAddress(record.table()), record.id(), position}}));
}

void Trace::onDelete(const VelRecord& record, int position) {
    if (!recording_ || suspended_) return;
    add(std::make_unique<TraceNode>(
        RecordDelete{{tableAddress(record.table()), record.id(), position}}));
}

void Trace::onMove(const VelTable& table, int from, int to) {
    if (!recording_ || suspended_) return;
    add(std::make_unique<TraceNode>(TableMove{tableAddress(table), from, to}));
}

void Trace::onHandlerBegin(VelEventKind kind, const VelTable& table, const QString& field,
                           const QString& handlerClass, bool delayed) {
    // A handler that begins after an exception left a before-handler shows that the exception
    // was dealt with on the way.
    beforeThrew_ = false;
    // Pushed ahead of the recording test, so that onHandlerEnd, which pops ahead of its own, stays
    // in step.
    running_.push_back({kind, std::uncaught_exceptions()});
    if (!recording_ || suspended_) return;
    HandlerCall call{eventKindText(kind, delayed), tableAddress(table), field, handlerClass};
    // The after-event of a change belongs under the change that raised it.
    if (!delayed && !current_->children.empty()) {
        // Only the latest child is looked at. Two after-handlers of one write both find it there,
        // because onHandlerEnd steps back out of the write, and so they become siblings beneath
        // it. A delayed handler runs later and is not matched to any change.
        TraceNode* last = current_->children.back().get();
        // Accepts the null that as gives for another kind of node, so each line below tests type
        // and table in one go.
        const auto ofTable = [&](const auto* change) {
            return change && change->table == call.table;
        };
        const auto* write = last->as<FieldWrite>();
        const bool matches =
            (kind == VelEventKind::AfterUpdate && ofTable(write) &&
             write->field.compare(field, Qt::CaseInsensitive) == 0) ||
            (kind == VelEventKind::AfterInsert && ofTable(last->as<RecordInsert>())) ||
            (kind == VelEventKind::AfterDelete && ofTable(last->as<RecordDelete>()));
        if (matches) {
            auto node = std::make_unique<TraceNode>(std::move(call));
            // Linked by hand, since add would put the node under current_ instead of under the
            // change.
            node->parent = last;
            last->children.push_back(std::move(node));
            open(last->children.back().get());
            return;
        }
    }
    open(add(std::make_unique<TraceNode>(std::move(call))));
}

// The count taken at the beginning is compared before it is popped, and the exception is noted
// before the recording test, as the runner needs it either way.
void Trace::onHandlerEnd(VelEventKind kind, const QString& handlerClass) {
    bool byException = false;
    if (!running_.empty()) {
        byException = unwinding(running_.back().exceptions);
        running_.pop_back();
    }
    if (byException && isBefore(kind)) beforeThrew_ = true;
    if (!recording_ || suspended_) return;
    // The mark has to be set before close moves current_ away from the call.
    if (byException && current_ != &root_ && openCall<HandlerCall>(current_, handlerClass))
        current_->threw = true;
    close<HandlerCall>(handlerClass);
    // close() leaves the write or insert that holds an after-handler open: step out of it.
    if (current_ != &root_ && !current_->is<HandlerCall>() && !current_->is<RoutineCall>())
        current_ = current_->parent;
}

void Trace::onNote(const QString& topic, const QString& text) {
    if (!recording_ || suspended_) return;
    add(std::make_unique<TraceNode>(Note{topic, text}));
}

// The count serves only to mark the call as thrown. An exception from a routine matters to the
// runner only once it leaves a handler, which onHandlerEnd notes.
void Trace::onRoutineBegin(const QString& family, const QString& routine, const QStringList& args) {
    routines_.push_back(std::uncaught_exceptions());
    if (!recording_ || suspended_) return;
    open(add(std::make_unique<TraceNode>(RoutineCall{family, routine, args})));
}

void Trace::onRoutineEnd(const QString& family, const QString& routine) {
    (void)family;
    bool byException = false;
    if (!routines_.empty()) {
        byException = unwinding(routines_.back());
        routines_.pop_back();
    }
    if (!recording_ || suspended_) return;
    // Calls are matched by routine name alone; the family is not compared.
    if (byException && current_ != &root_ && openCall<RoutineCall>(current_, routine))
        current_->threw = true;
    close<RoutineCall>(routine);
}

// The indent is in levels of two spaces, not in characters.
QString Trace::toText(int indent) const {
    QString out;
    appendText(root_, indent, out);
    return out;
}

QJsonArray Trace::toJson() const {
    return childrenJson(root_);
}

// Hands over the tree and leaves the trace empty. The top nodes still point to root_, a member of
// the trace, so they are given the new root as parent; otherwise climbing from them would end in
// the trace. Deeper nodes keep their parents, as those have not moved.
std::unique_ptr<TraceNode> Trace::takeTree() {
    auto tree = std::make_unique<TraceNode>();
    tree->children = std::move(root_.children);
    // A vector that was moved from has no promised contents, so it is emptied explicitly.
    root_.children.clear();
    for (auto& child : tree->children) child->parent = tree.get();
    current_ = &root_;
    return tree;
}

}  // namespace zorhost
