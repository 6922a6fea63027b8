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

QString sideText(const TraceNode& node, bool after) {
    const QJsonValue& value = after ? node.after : node.before;
    if (!node.expression) return valueText(value);
    const QString& expr = after ? node.afterExpr : node.beforeExpr;
    if (expr.isEmpty()) return valueText(value);
    return QStringLiteral("%1 (%2)").arg(jsonText(QJsonValue(expr)), valueText(value));
}

QString lineOf(const TraceNode& node) {
    const QString threw = node.threw ? QStringLiteral(" (threw)") : QString();
    switch (node.type) {
        case TraceNode::Type::Handler:
            return QStringLiteral("%1 %2%3 %4%5")
                .arg(
                    node.kind, printableName(node.table),
                    node.field.isEmpty() ? QString() : QLatin1Char('.') + printableName(node.field),
                    printableName(node.name), threw);
        case TraceNode::Type::Write:
            return QStringLiteral("write %1: %2 → %3")
                .arg(fieldAddress(node.table, node.id, node.field), sideText(node, false),
                     sideText(node, true));
        case TraceNode::Type::Insert:
            return QStringLiteral("insert %1 at %2")
                .arg(recordAddress(node.table, node.id))
                .arg(node.position);
        case TraceNode::Type::Delete:
            return QStringLiteral("delete %1 at %2")
                .arg(recordAddress(node.table, node.id))
                .arg(node.position);
        case TraceNode::Type::Move:
            return QStringLiteral("move %1 %2 → %3")
                .arg(printableName(node.table))
                .arg(node.position)
                .arg(node.to);
        case TraceNode::Type::Call:
            return QStringLiteral("call %1::%2(%3)%4")
                .arg(printableName(node.family), printableName(node.name),
                     printableName(node.args.join(QStringLiteral(", "))), threw);
        case TraceNode::Type::Note:
            return QStringLiteral("note %1: %2")
                .arg(printableName(node.name), printableName(node.text));
        case TraceNode::Type::Root:
            break;
    }
    return QString();
}

void appendText(const TraceNode& node, int level, QString& out) {
    for (const auto& child : node.children) {
        out += QString(level * 2, QLatin1Char(' ')) + lineOf(*child) + QLatin1Char('\n');
        appendText(*child, level + 1, out);
    }
}

QJsonArray childrenJson(const TraceNode& node);

QJsonObject nodeJson(const TraceNode& node, bool withChildren) {
    QJsonObject object;
    switch (node.type) {
        case TraceNode::Type::Handler:
            object.insert(QStringLiteral("type"), QStringLiteral("handler"));
            object.insert(QStringLiteral("kind"), node.kind);
            object.insert(QStringLiteral("table"), node.table);
            if (!node.field.isEmpty()) object.insert(QStringLiteral("field"), node.field);
            object.insert(QStringLiteral("handler"), node.name);
            break;
        case TraceNode::Type::Write:
            object.insert(QStringLiteral("type"), QStringLiteral("write"));
            object.insert(QStringLiteral("table"), node.table);
            object.insert(QStringLiteral("id"), node.id);
            object.insert(QStringLiteral("field"), node.field);
            object.insert(QStringLiteral("old"), node.before);
            object.insert(QStringLiteral("new"), node.after);
            if (node.expression) {
                object.insert(QStringLiteral("oldExpr"), node.beforeExpr);
                object.insert(QStringLiteral("newExpr"), node.afterExpr);
            }
            break;
        case TraceNode::Type::Insert:
        case TraceNode::Type::Delete:
            object.insert(QStringLiteral("type"), node.type == TraceNode::Type::Insert
                                                      ? QStringLiteral("insert")
                                                      : QStringLiteral("delete"));
            object.insert(QStringLiteral("table"), node.table);
            object.insert(QStringLiteral("id"), node.id);
            object.insert(QStringLiteral("position"), node.position);
            break;
        case TraceNode::Type::Move:
            object.insert(QStringLiteral("type"), QStringLiteral("move"));
            object.insert(QStringLiteral("table"), node.table);
            object.insert(QStringLiteral("from"), node.position);
            object.insert(QStringLiteral("to"), node.to);
            break;
        case TraceNode::Type::Call:
            object.insert(QStringLiteral("type"), QStringLiteral("call"));
            object.insert(QStringLiteral("family"), node.family);
            object.insert(QStringLiteral("routine"), node.name);
            object.insert(QStringLiteral("args"), QJsonArray::fromStringList(node.args));
            break;
        case TraceNode::Type::Note:
            object.insert(QStringLiteral("type"), QStringLiteral("note"));
            object.insert(QStringLiteral("topic"), node.name);
            object.insert(QStringLiteral("text"), node.text);
            break;
        case TraceNode::Type::Root:
            break;
    }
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
    return std::uncaught_exceptions() > exceptionsAtBegin;
}

}  // namespace

bool isBeforeHandler(const TraceNode& node) {
    return node.type == TraceNode::Type::Handler && node.kind.startsWith(QLatin1String("before-"));
}

namespace {

// True when the other node is a before-handler of the same event as the handler.
bool sameBeforeEvent(const TraceNode& handler, const TraceNode& other) {
    return isBeforeHandler(other) && other.kind == handler.kind && other.table == handler.table &&
           other.field.compare(handler.field, Qt::CaseInsensitive) == 0;
}

// The sibling after the node that is not a before-handler of its event, or null.
const TraceNode* nextAfterItsEvent(const TraceNode& handler) {
    if (!handler.parent) return nullptr;
    const auto& siblings = handler.parent->children;
    size_t i = 0;
    while (i < siblings.size() && siblings[i].get() != &handler) ++i;
    for (++i; i < siblings.size(); ++i)
        if (!sameBeforeEvent(handler, *siblings[i])) return siblings[i].get();
    return nullptr;
}

}  // namespace

const TraceNode* guardedChange(const TraceNode& handler) {
    if (!isBeforeHandler(handler)) return nullptr;
    const TraceNode* next = nextAfterItsEvent(handler);
    if (!next || next->table != handler.table) return nullptr;
    if (handler.kind == QLatin1String("before-update"))
        return next->type == TraceNode::Type::Write &&
                       next->field.compare(handler.field, Qt::CaseInsensitive) == 0
                   ? next
                   : nullptr;
    if (handler.kind == QLatin1String("before-insert"))
        return next->type == TraceNode::Type::Insert ? next : nullptr;
    return next->type == TraceNode::Type::Move ? next : nullptr;
}

bool refusedItsChange(const TraceNode& handler) {
    if (!isBeforeHandler(handler) || guardedChange(handler)) return false;
    if (handler.threw) return true;
    const auto& siblings = handler.parent->children;
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == &handler) return !sameBeforeEvent(handler, *siblings[i + 1]);
    return true;
}

const TraceNode* enclosingHandler(const TraceNode& node, std::vector<const TraceNode*>* calls) {
    for (const TraceNode* up = node.parent; up; up = up->parent) {
        if (up->type == TraceNode::Type::Handler) return up;
        if (up->type == TraceNode::Type::Call && calls) calls->push_back(up);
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

QString bindingLine(const VelBindingInfo& b) {
    return QStringList{eventKindText(b.kind, b.delayed),
                       printableName(b.database),
                       printableName(b.table),
                       b.field.isEmpty() ? QStringLiteral("-") : printableName(b.field),
                       printableName(b.handlerClass),
                       printableName(b.description)}
        .join(QLatin1Char('\t'));
}

QJsonValue variantToJson(const QVariant& value) {
    if (!value.isValid()) return QJsonValue(QJsonValue::Null);
    switch (static_cast<QMetaType::Type>(value.userType())) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return QJsonValue(static_cast<qint64>(value.toLongLong()));  // exactly
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        default:
            return value.toString();
    }
}

Trace::Trace(bool recording) : recording_(recording) {}

void Trace::beginEdit() {
    root_.children.clear();
    current_ = &root_;
    running_.clear();
    routines_.clear();
    beforeThrew_ = false;
}

bool Trace::exceptionLeftBeforeHandler() const {
    if (beforeThrew_) return true;
    for (const Running& handler : running_)
        if (isBefore(handler.kind)) return true;
    return false;
}

TraceNode* Trace::add(std::unique_ptr<TraceNode> node) {
    node->parent = current_;
    current_->children.push_back(std::move(node));
    return current_->children.back().get();
}

void Trace::close(TraceNode::Type type, const QString& name) {
    for (TraceNode* node = current_; node && node != &root_; node = node->parent) {
        if (node->type == type && node->name == name) {
            current_ = node->parent;
            return;
        }
    }
}

void Trace::onWrite(const VelRecord& record, const QString& field, const VelFieldValue& before,
                    const VelFieldValue& after) {
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Write;
    node->table = tableAddress(record.table());
    node->id = record.id();
    node->field = field;
    node->before = variantToJson(before.data);
    node->after = variantToJson(after.data);
    node->expression = isExpressionField(record, field);
    node->beforeExpr = before.expression;
    node->afterExpr = after.expression;
    add(std::move(node));
    // A safe point for Ctrl-C in the shell: the write is stored and journaled, and nothing of its
    // events has run yet, so the edit can be rolled back from here.
    stopIfInterrupted();
}

void Trace::onInsert(const VelRecord& record, int position) {
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Insert;
    node->table = tableAddress(record.table());
    node->id = record.id();
    node->position = position;
    add(std::move(node));
}

void Trace::onDelete(const VelRecord& record, int position) {
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Delete;
    node->table = tableAddress(record.table());
    node->id = record.id();
    node->position = position;
    add(std::move(node));
}

void Trace::onMove(const VelTable& table, int from, int to) {
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Move;
    node->table = tableAddress(table);
    node->position = from;
    node->to = to;
    add(std::move(node));
}

void Trace::onHandlerBegin(VelEventKind kind, const VelTable& table, const QString& field,
                           const QString& handlerClass, bool delayed) {
    // A handler that begins after an exception left a before-handler shows that the exception
    // was dealt with on the way.
    beforeThrew_ = false;
    running_.push_back({kind, std::uncaught_exceptions()});
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Handler;
    node->kind = eventKindText(kind, delayed);
    node->table = tableAddress(table);
    node->field = field;
    node->name = handlerClass;
    // The after-event of a change belongs under the change that raised it.
    if (!delayed && !current_->children.empty()) {
        TraceNode* last = current_->children.back().get();
        const bool matches =
            last->table == node->table &&
            ((kind == VelEventKind::AfterUpdate && last->type == TraceNode::Type::Write &&
              last->field.compare(field, Qt::CaseInsensitive) == 0) ||
             (kind == VelEventKind::AfterInsert && last->type == TraceNode::Type::Insert) ||
             (kind == VelEventKind::AfterDelete && last->type == TraceNode::Type::Delete));
        if (matches) {
            node->parent = last;
            last->children.push_back(std::move(node));
            open(last->children.back().get());
            return;
        }
    }
    open(add(std::move(node)));
}

void Trace::onHandlerEnd(VelEventKind kind, const QString& handlerClass) {
    bool byException = false;
    if (!running_.empty()) {
        byException = unwinding(running_.back().exceptions);
        running_.pop_back();
    }
    if (byException && isBefore(kind)) beforeThrew_ = true;
    if (!recording_ || suspended_) return;
    if (byException && current_ != &root_ && current_->type == TraceNode::Type::Handler &&
        current_->name == handlerClass)
        current_->threw = true;
    close(TraceNode::Type::Handler, handlerClass);
    // close() leaves the write or insert that holds an after-handler open: step out of it.
    if (current_ != &root_ && current_->type != TraceNode::Type::Handler &&
        current_->type != TraceNode::Type::Call)
        current_ = current_->parent;
}

void Trace::onNote(const QString& topic, const QString& text) {
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Note;
    node->name = topic;
    node->text = text;
    add(std::move(node));
}

void Trace::onRoutineBegin(const QString& family, const QString& routine, const QStringList& args) {
    routines_.push_back(std::uncaught_exceptions());
    if (!recording_ || suspended_) return;
    auto node = std::make_unique<TraceNode>();
    node->type = TraceNode::Type::Call;
    node->family = family;
    node->name = routine;
    node->args = args;
    open(add(std::move(node)));
}

void Trace::onRoutineEnd(const QString& family, const QString& routine) {
    (void)family;
    bool byException = false;
    if (!routines_.empty()) {
        byException = unwinding(routines_.back());
        routines_.pop_back();
    }
    if (!recording_ || suspended_) return;
    if (byException && current_ != &root_ && current_->type == TraceNode::Type::Call &&
        current_->name == routine)
        current_->threw = true;
    close(TraceNode::Type::Call, routine);
}

QString Trace::toText(int indent) const {
    QString out;
    appendText(root_, indent, out);
    return out;
}

QJsonArray Trace::toJson() const {
    return childrenJson(root_);
}

std::unique_ptr<TraceNode> Trace::takeTree() {
    auto tree = std::make_unique<TraceNode>();
    tree->children = std::move(root_.children);
    root_.children.clear();
    for (auto& child : tree->children) child->parent = tree.get();
    current_ = &root_;
    return tree;
}

}  // namespace zorhost
