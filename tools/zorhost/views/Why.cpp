/*
 * Replays the recorded edits' traces to explain one field's current value. A Replay is built first
 * from all the edits: it lays their trace trees out as one list and works out which edits no
 * longer count. The function answer() then reads the field from the model, asks the Replay for the
 * field's changes with their chains, and picks the change that made the value. The text report and
 * the JSON object are two renderings of that one Answer, so they agree on the maker and the
 * summary. Trace nodes are held by pointer throughout, so the recorded edits must outlive
 * everything built here.
 */
#include "views/Why.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include "base/RunnerError.h"
#include "input/JsonInput.h"
#include "run/Trace.h"

namespace zorhost {

namespace {

// One link of a chain.
struct Link {
    // Node is a step of the trace. The other three kinds have no node: UserEdit and Unknown end a
    // chain, while Refused stands in the middle of one, for a guarded change that the trace does
    // not hold.
    enum class Kind { Node, UserEdit, Refused, Unknown };
    Kind kind = Kind::Node;
    // Set for Kind::Node only, and points into the recorded edit's tree.
    const TraceNode* node = nullptr;
    int edit = 0;  // index into the recorded edits
};

// A write of the field or an insert of its record. The chain is never empty, because the walk adds
// a link on its first step; answer() relies on this when it takes the last link.
struct Change {
    const TraceNode* node = nullptr;
    int edit = 0;    // index into the recorded edits
    QString undone;  // why it no longer counts, or ""
    std::vector<Link> chain;
};

// What both renderings need. The changes are in the order they happened, undone ones included, and
// maker is an index into them.
struct Answer {
    QString address;
    QString valueText;
    QJsonValue value;
    QString expression;
    bool isExpression = false;
    QString formula;  // of a calculated field
    std::vector<Change> changes;
    int maker = -1;  // the change that made the value, or -1
    QString madeBy;
    QString summary;
};

// The edits as one sequence of steps. The constructor must fill the item list and the undone
// reasons before any question is asked; after that the object is only read.
class Replay {
  public:
    explicit Replay(const std::vector<RecordedEdit>& edits) : edits_(edits) {
        for (int i = 0; i < static_cast<int>(edits.size()); ++i) flatten(*edits[i].tree, i);
        undone_.resize(edits.size());
        // Batches nest, so this is a stack: an end or a cancel closes the innermost batch still
        // open.
        std::vector<int> open;  // the beginUpdate edits still open, innermost last
        for (int i = 0; i < static_cast<int>(edits.size()); ++i) {
            const RecordedEdit& edit = edits[i];
            if (edit.outcome.kind == EditOutcome::Kind::Refused)
                undone_[i] = QStringLiteral("edit %1 was refused and rolled back").arg(edit.number);
            else if (edit.outcome.kind == EditOutcome::Kind::Failed)
                undone_[i] = QStringLiteral("edit %1 failed and was rolled back").arg(edit.number);
            // A refused or failed begin, end or cancel had no effect, so it must neither open nor
            // close a batch here.
            if (edit.outcome.kind != EditOutcome::Kind::Ok) continue;
            if (edit.op == EditOp::BeginUpdate) open.push_back(i);
            if (edit.op == EditOp::EndUpdate && !open.empty()) open.pop_back();
            if (edit.op == EditOp::CancelUpdate && !open.empty()) {
                // Marks the edits strictly between begin and cancel. With begin at index 0, a
                // write at 1, an inner begin at 2, a write at 3 and its cancel at 4, index 3 is
                // marked first; an outer cancel at 5 then marks 1, 2 and 4 and leaves the reason
                // already given to 3.
                for (int j = open.back() + 1; j < i; ++j)
                    if (undone_[j].isEmpty())
                        undone_[j] = QStringLiteral(
                                         "the host batch that edit %1 began was "
                                         "cancelled by edit %2")
                                         .arg(edits[open.back()].number)
                                         .arg(edit.number);
                open.pop_back();
            }
        }
    }

    const RecordedEdit& edit(int index) const { return edits_[index]; }

    // Goes through the steps of all edits, oldest first. The table text is compared exactly, so
    // the caller must pass it in the form the trace uses; the field name is compared without
    // regard to case.
    std::vector<Change> changesOf(const QString& table, int id, const QString& field) const {
        std::vector<Change> changes;
        for (const Item& item : items_) {
            const TraceNode& node = *item.node;
            const auto* write = node.as<FieldWrite>();
            const RecordChange* record = recordChange(node);
            const bool ofRecord = record && record->table == table && record->id == id;
            const bool ofField = write && write->table == table && write->id == id &&
                                 write->field.compare(field, Qt::CaseInsensitive) == 0;
            if (!ofRecord && !ofField) continue;
            // A delete is not listed as a change itself. One in an undone edit clears nothing, so
            // the changes before it stay in the answer.
            if (node.is<RecordDelete>()) {
                // What came before the record's last delete was deleted with it.
                if (undone_[item.edit].isEmpty()) changes.clear();
                continue;
            }
            changes.push_back({&node, item.edit, undone_[item.edit], chainOf(node, item.edit)});
        }
        return changes;
    }

  private:
    struct Item {
        const TraceNode* node;
        int edit;
    };

    // Adds a parent before its children, and siblings in their order, so a smaller index means an
    // earlier step, across edits too. The root of each tree is not added. The recorded position is
    // where the backward search for a delayed handler's event begins.
    void flatten(const TraceNode& node, int edit) {
        for (const auto& child : node.children) {
            position_.insert(child.get(), static_cast<int>(items_.size()));
            items_.push_back({child.get(), edit});
            flatten(*child, edit);
        }
    }

    // The event that called a handler, with the index of its edit; null when the trace does
    // not hold it.
    std::pair<const TraceNode*, int> eventOf(const TraceNode& handler, int edit) const {
        // An after-handler is nested directly under the change that raised it, so the parent is
        // the event.
        if (handler.parent && isChange(*handler.parent)) return {handler.parent, edit};
        if (isBeforeHandler(handler)) return {guardedChange(handler), edit};
        // A delayed handler: the last write of its field before it, maybe in an earlier edit of
        // the batch.
        const HandlerCall& call = *handler.as<HandlerCall>();
        // Whether a step could have raised the delayed call. Inserts and deletes are matched by
        // table alone; a kind that is neither is taken to follow a write and must match the field
        // as well.
        const auto raised = [&](const TraceNode& node) {
            if (call.kind.startsWith(QLatin1String("after-insert"))) {
                const auto* insert = node.as<RecordInsert>();
                return insert && insert->table == call.table;
            }
            if (call.kind.startsWith(QLatin1String("after-delete"))) {
                const auto* deleted = node.as<RecordDelete>();
                return deleted && deleted->table == call.table;
            }
            const auto* write = node.as<FieldWrite>();
            return write && write->table == call.table &&
                   write->field.compare(call.field, Qt::CaseInsensitive) == 0;
        };
        // Searches backwards from just before the handler, across edit boundaries, so the nearest
        // match wins. A handler in edit 5 whose field was last written in edit 3 gets that write
        // together with the index of edit 3.
        for (int i = position_.value(&handler) - 1; i >= 0; --i)
            if (raised(*items_[i].node)) return {items_[i].node, items_[i].edit};
        return {nullptr, edit};
    }

    // Climbs from the change outwards: the calls around the step, the handler that holds them, the
    // event behind that handler, then the same again from the event. It ends at a step no handler
    // encloses, which is the user's own, or at an event that cannot be found.
    std::vector<Link> chainOf(const TraceNode& change, int edit) const {
        std::vector<Link> chain;
        const TraceNode* node = &change;
        // Each step moves to an earlier node, so the walk ends; the bound only guards that.
        for (size_t steps = 0; steps <= items_.size(); ++steps) {
            std::vector<const TraceNode*> calls;
            const TraceNode* handler = enclosingHandler(*node, &calls);
            for (const TraceNode* call : calls) chain.push_back({Link::Kind::Node, call, edit});
            if (!handler) {
                chain.push_back({Link::Kind::UserEdit, nullptr, edit});
                return chain;
            }
            chain.push_back({Link::Kind::Node, handler, edit});
            const auto [event, eventEdit] = eventOf(*handler, edit);
            if (event) {
                chain.push_back({Link::Kind::Node, event, eventEdit});
                node = event;
                // The event may lie in an earlier edit, and the links that follow belong to that
                // edit.
                edit = eventEdit;
            } else if (isBeforeHandler(*handler)) {
                // The change it guarded did not happen; whoever proposed it holds the handler.
                chain.push_back({Link::Kind::Refused, nullptr, edit});
                // Climbing on from the handler itself finds what encloses it. Staying on the old
                // node would find the same handler again on each step.
                node = handler;
            } else {
                chain.push_back({Link::Kind::Unknown, nullptr, edit});
                return chain;
            }
        }
        return chain;
    }

    // A reference, not a copy: the caller's vector must stay alive and unchanged.
    const std::vector<RecordedEdit>& edits_;
    std::vector<Item> items_;
    QHash<const TraceNode*, int> position_;
    // One entry per edit, with the reason its changes no longer count; empty when they do.
    std::vector<QString> undone_;
};

// The handler that made a change, or null for the user's own change.
const HandlerCall* makerHandler(const Change& change) {
    // The chain runs from the inside out, so the first handler met is the one closest to the
    // change. Routine calls before it are passed over.
    for (const Link& link : change.chain)
        if (link.kind == Link::Kind::Node)
            if (const auto* handler = link.node->as<HandlerCall>()) return handler;
    return nullptr;
}

// Resolves the address in the model first, then uses the names found there rather than the user's
// spelling to search the trace.
Answer answer(const Replay& replay, const VelModel& model, const FieldTarget& target) {
    const VelTable table = resolveTable(model, QString(), target.table);
    const VelRecord record = resolveRecord(table, target.id);
    const VelField field = resolveField(record, target.field);
    Answer a;
    const QString tableText = tableAddress(table);
    a.address = fieldAddress(tableText, target.id, field.fieldName());
    const VelFieldValue value = field.value();
    a.value = variantToJson(value.data);
    a.valueText = jsonText(a.value);
    a.isExpression = field.fieldKind() == vfkExpression;
    a.expression = value.expression;
    // The expression goes in front and its result in brackets, so 1+2 is shown together with 3.
    if (a.isExpression && !a.expression.isEmpty())
        a.valueText =
            QStringLiteral("%1 (%2)").arg(jsonText(QJsonValue(a.expression)), a.valueText);
    if (field.fieldKind() == vfkCalculated) a.formula = field.schema().calcExpression();

    a.changes = replay.changesOf(tableText, target.id, field.fieldName());
    // The last change that was not undone made the value. With changes in edits 2, 5 and 7, and
    // edit 7 refused, maker becomes 1, the change in edit 5.
    for (int i = static_cast<int>(a.changes.size()) - 1; i >= 0 && a.maker < 0; --i)
        if (a.changes[i].undone.isEmpty()) a.maker = i;

    // Undone changes are looked at too, so the summary says that no rule wrote the field only when
    // no listed change has a handler in its chain.
    bool anyRule = false;
    for (const Change& change : a.changes) anyRule = anyRule || makerHandler(change);
    const QString noRule = anyRule ? QString() : QStringLiteral(" No rule wrote it.");
    // Tested before the maker, because a formula decides the value whatever changes were recorded.
    if (!a.formula.isEmpty()) {
        a.madeBy = QStringLiteral("formula");
        a.summary = QStringLiteral(
                        "It is calculated from its formula %1 whenever it is read; "
                        "nothing stores it.")
                        .arg(jsonText(QJsonValue(a.formula)));
    } else if (a.maker < 0) {
        a.madeBy = QStringLiteral("project");
        // The extra sentence is joined to the second text only; the first already says that no
        // rule changed the value.
        a.summary = a.changes.empty() ? QStringLiteral(
                                            "The value is the project file's: no edit and no rule "
                                            "changed it.")
                                      : QStringLiteral(
                                            "The value is the project file's: every change of it "
                                            "was undone.") +
                                            noRule;
    } else {
        const Change& maker = a.changes[a.maker];
        const RecordedEdit& edit = replay.edit(maker.edit);
        // The last link's edit can be earlier than the maker's own: a delayed handler may write in
        // edit 5 because of a change the user made in edit 3.
        const RecordedEdit& origin = replay.edit(maker.chain.back().edit);
        const HandlerCall* handler = makerHandler(maker);
        // Tested before the handler, since an inserted record brings the value with it whether a
        // rule or the user inserted it.
        if (maker.node->is<RecordInsert>()) {
            a.madeBy = QStringLiteral("insert");
            a.summary =
                handler ? QStringLiteral(
                              "The value came with the record that %1 inserted in "
                              "edit %2, set off by the user's edit %3.")
                              .arg(handler->handlerClass)
                              .arg(edit.number)
                              .arg(origin.number)
                        : QStringLiteral("The value came with the record that edit %1 inserted.")
                              .arg(edit.number);
            // Adds nothing when a handler did the insert, because that handler has already made
            // anyRule true.
            a.summary += noRule;
        } else if (!handler) {
            a.madeBy = QStringLiteral("edit");
            // The milder wording is for a field that a rule did write at some point, though not
            // this value.
            a.summary = QStringLiteral("The value is the one the user's edit %1 gave it; %2.")
                            .arg(edit.number)
                            .arg(anyRule ? QStringLiteral("no rule made it")
                                         : QStringLiteral("no rule wrote it at all"));
        } else {
            a.madeBy = QStringLiteral("rule");
            a.summary = QStringLiteral(
                            "The value is the one %1 wrote in edit %2, set off by the "
                            "user's edit %3.")
                            .arg(handler->handlerClass)
                            .arg(edit.number)
                            .arg(origin.number);
        }
    }
    return a;
}

// changeEdit is the edit of the change being explained; a trace step from another edit gets that
// edit's number at the end of its line.
QString linkLine(const Link& link, const Replay& replay, int changeEdit) {
    switch (link.kind) {
        case Link::Kind::UserEdit: {
            const RecordedEdit& edit = replay.edit(link.edit);
            // The number is filled in before the summary, so a percent sign in the user's text is
            // not taken for a placeholder.
            return QStringLiteral("from the user's edit %1: %2").arg(edit.number).arg(edit.summary);
        }
        case Link::Kind::Refused:
            return QStringLiteral("guarding a change that did not happen");
        case Link::Kind::Unknown:
            return QStringLiteral("on an event that the recorded edits do not show");
        case Link::Kind::Node:
            break;
    }
    const TraceNode& node = *link.node;
    QString line = traceNodeLine(node);
    if (node.is<RoutineCall>())
        line = QStringLiteral("by ") + line;
    else if (node.is<HandlerCall>())
        line = QStringLiteral("in ") + line;
    else
        line = QStringLiteral("on ") + line;
    if (link.edit != changeEdit)
        line += QStringLiteral(" (edit %1)").arg(replay.edit(link.edit).number);
    return line;
}

QJsonObject linkJson(const Link& link, const Replay& replay) {
    const RecordedEdit& edit = replay.edit(link.edit);
    QJsonObject object;
    switch (link.kind) {
        case Link::Kind::UserEdit:
            object.insert(QStringLiteral("type"), QStringLiteral("edit"));
            object.insert(QStringLiteral("op"), editOpName(edit.op));
            object.insert(QStringLiteral("summary"), edit.summary);
            break;
        case Link::Kind::Refused:
            object.insert(QStringLiteral("type"), QStringLiteral("refused"));
            break;
        case Link::Kind::Unknown:
            object.insert(QStringLiteral("type"), QStringLiteral("unknown"));
            break;
        case Link::Kind::Node:
            // Replaces the whole object, so the edit number must be inserted after the switch.
            object = traceNodeJson(*link.node);
            break;
    }
    object.insert(QStringLiteral("edit"), edit.number);
    return object;
}

}  // namespace

// Works from the last bracket pair outwards. For "BidNode[2].PrjInfo[1].Content" the last "[" is
// at 18 and its "]" at 20, which gives id 1, field "Content" and table "BidNode[2].PrjInfo".
FieldTarget parseFieldTarget(const QString& text) {
    // Always throws; the return type only lets each check be written as a single return statement.
    auto bad = [&](const QString& why) -> FieldTarget {
        throw RunnerError(
            QStringLiteral("cannot read field address %1: %2 (expected \"TABLE[ID].FIELD\")")
                .arg(jsonText(QJsonValue(text)), why));
    };
    const int open = text.lastIndexOf(QLatin1Char('['));
    if (open < 0) return bad(QStringLiteral("it names no record"));
    const int close = text.indexOf(QLatin1Char(']'), open);
    if (close < 0) return bad(QStringLiteral("\"[\" without \"]\""));
    bool ok = false;
    FieldTarget target;
    target.id = text.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    // Empty brackets, text and numbers too large for an int all leave ok false; zero and negative
    // ids are turned down by the second test. Spaces inside the brackets are accepted.
    if (!ok || target.id < 1)
        return bad(QStringLiteral("a record id in brackets must be a positive whole number"));
    if (close + 1 >= text.size() || text[close + 1] != QLatin1Char('.'))
        return bad(QStringLiteral("\"[ID]\" must be followed by \".FIELD\""));
    target.field = text.mid(close + 2).trimmed();
    // A "]" can still turn up here, as in "T[1].F]", because only the first one after the last "["
    // was used.
    if (target.field.isEmpty() || target.field.contains(QLatin1Char(']')))
        return bad(QStringLiteral("\"[ID].\" must be followed by a field name"));
    QString error;
    // The table part has its own parser, whose message is thrown as it stands, without the wording
    // of bad().
    target.table = TableAddress::parse(text.left(open), error);
    if (!error.isEmpty()) throw RunnerError(error);
    return target;
}

QString whyReport(const std::vector<RecordedEdit>& edits, const VelModel& model,
                  const FieldTarget& target) {
    const Replay replay(edits);
    const Answer a = answer(replay, model, target);
    // All three texts are filled in by one call, so a percent sign inside the value or the summary
    // is left alone.
    QString out = QStringLiteral("%1 = %2\n%3\n").arg(a.address, a.valueText, a.summary);
    for (size_t i = 0; i < a.changes.size(); ++i) {
        const Change& change = a.changes[i];
        out += QStringLiteral("\nedit %1: %2")
                   .arg(replay.edit(change.edit).number)
                   .arg(traceNodeLine(*change.node));
        if (!change.undone.isEmpty()) out += QStringLiteral(" (undone: %1)").arg(change.undone);
        // With no maker the index is -1, which matches no change, so no line gets the mark.
        if (static_cast<int>(i) == a.maker) out += QStringLiteral(" (made the value)");
        out += QLatin1Char('\n');
        for (const Link& link : change.chain)
            out += QStringLiteral("  ") + linkLine(link, replay, change.edit) + QLatin1Char('\n');
    }
    return out;
}

QJsonObject whyJson(const std::vector<RecordedEdit>& edits, const VelModel& model,
                    const FieldTarget& target) {
    const Replay replay(edits);
    const Answer a = answer(replay, model, target);
    QJsonObject object{{QStringLiteral("field"), a.address}, {QStringLiteral("value"), a.value}};
    // Tested by the field's kind and not by its text, so an expression field with an empty
    // expression still has the key.
    if (a.isExpression) object.insert(QStringLiteral("expression"), a.expression);
    if (!a.formula.isEmpty()) object.insert(QStringLiteral("formula"), a.formula);
    object.insert(QStringLiteral("madeBy"), a.madeBy);
    // Without a counting change the "edit" and "handler" keys are left out; a change the user made
    // directly has "edit" alone.
    if (a.maker >= 0) {
        const Change& maker = a.changes[a.maker];
        object.insert(QStringLiteral("edit"), replay.edit(maker.edit).number);
        if (const HandlerCall* handler = makerHandler(maker))
            object.insert(QStringLiteral("handler"), handler->handlerClass);
    }
    object.insert(QStringLiteral("summary"), a.summary);
    QJsonArray changes;
    for (const Change& change : a.changes) {
        QJsonObject item{{QStringLiteral("edit"), replay.edit(change.edit).number},
                         {QStringLiteral("change"), traceNodeJson(*change.node)}};
        if (!change.undone.isEmpty()) item.insert(QStringLiteral("undone"), change.undone);
        QJsonArray chain;
        for (const Link& link : change.chain) chain.append(linkJson(link, replay));
        item.insert(QStringLiteral("chain"), chain);
        changes.append(item);
    }
    object.insert(QStringLiteral("changes"), changes);
    return object;
}

}  // namespace zorhost
