/*
 * Turns recorded edits into the DOT text of one picture, with a cluster for each edit.
 * cascadeDot() passes the edits in order to one CascadeWriter, whose walk() merges like steps into
 * groups, draws a group, and goes on with all its members together as the source of the next
 * steps. Changes get no node of their own: they become the labels of edges, which lead to the
 * handlers they raised or to a node for what they changed. The limit on steps is shared by all
 * edits, so early ones can use it up. Node ids are collected apart from the lines, because
 * dotTopFirst() needs them all before the clusters are written out.
 */
#include "views/TraceDot.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <variant>

#include "base/PrintableText.h"
#include "input/Address.h"
#include "views/Graphviz.h"

namespace zorhost {

namespace {

const QString kRefusedColour = QStringLiteral("darkorange");
const QString kFailedColour = QStringLiteral("red3");

// Long routine arguments would make a node as wide as the picture.
QString elided(const QString& text, int width = 90) {
    // The ellipsis takes one place of the width: 91 characters become 89 and "…", which makes 90.
    return text.size() <= width ? text : text.left(width - 1) + QStringLiteral("…");
}

// Steps drawn as one: the calls of one handler for one event, the calls of one routine, or the
// changes of one field (or of the records) of one table, that one drawn step set off. A handler
// that fires for 200 records is one box, not 200.
using Group = std::vector<const TraceNode*>;

// What steps must share to be drawn as one, by their kind.
struct GroupKeyOf {
    QStringList operator()(const RootNode&) const { return {}; }
    // The event kind, table and field are part of the key, so one class that handles two events
    // gets two boxes.
    QStringList operator()(const HandlerCall& call) const {
        return {call.kind, call.table, call.field, call.handlerClass};
    }
    // The record id is left out on purpose: writes to one field of 200 records share a key, and
    // recordsOf() lists their ids.
    QStringList operator()(const FieldWrite& write) const { return {write.table, write.field}; }
    QStringList operator()(const RecordInsert& insert) const { return {insert.table}; }
    QStringList operator()(const RecordDelete& deleted) const { return {deleted.table}; }
    QStringList operator()(const TableMove& move) const { return {move.table}; }
    // The arguments are not part of the key, so calls with different ones merge; callNode() checks
    // whether it can show them.
    QStringList operator()(const RoutineCall& call) const { return {call.family, call.routine}; }
    QStringList operator()(const Note& note) const { return {note.topic}; }
};

// The variant's index comes first because an insert, a delete and a move all give just their
// table, and would otherwise merge. The separator keeps neighbouring parts distinct: table "AB"
// with field "C" is not "A" with "BC".
QString groupKey(const TraceNode& node) {
    const QChar separator(0x1f);
    return QString::number(node.data.index()) + separator +
           std::visit(GroupKeyOf{}, node.data).join(separator);
}

// The table of a change: a write, an insert, a delete or a move.
const QString& changedTable(const TraceNode& change) {
    // The node must be a change: whatever is neither a write nor a record change is taken for a
    // move, and that pointer is not checked.
    if (const auto* write = change.as<FieldWrite>()) return write->table;
    if (const RecordChange* record = recordChange(change)) return record->table;
    return change.as<TableMove>()->table;
}

// The record of a write, an insert or a delete.
int changedRecord(const TraceNode& change) {
    if (const auto* write = change.as<FieldWrite>()) return write->id;
    // A move must not get here, as recordChange() is followed unchecked; changedOf() returns for
    // moves before it asks for records.
    return recordChange(change)->id;
}

// The groups of what the members set off (filter picks the nodes), in the order each first came.
template <typename Filter>
std::vector<Group> groupsOf(const Group& members, Filter filter) {
    // The hash finds a group by key, but only the vector keeps the order of first arrival:
    // children A, B, A give the groups [A, A] and [B]. It stores positions and not pointers, since
    // the vector may move its groups as it grows. The children of all members are pooled, so two
    // merged handlers that both write T.F yield one group. Groups only borrow the nodes, which
    // must outlive them.
    std::vector<Group> groups;
    QHash<QString, size_t> index;
    for (const TraceNode* member : members)
        for (const auto& child : member->children) {
            if (!filter(*child)) continue;
            const QString key = groupKey(*child);
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                // The size is read before the push, which makes it the position the new group is
                // about to take.
                index.insert(key, groups.size());
                groups.push_back({child.get()});
            } else {
                groups[*found].push_back(child.get());
            }
        }
    return groups;
}

// " ×N" for a group of several.
QString times(const Group& group) {
    return group.size() > 1 ? QStringLiteral(" ×%1").arg(group.size()) : QString();
}

// The records of changes, as the first few ids and a count: "T[2, 3, 4, 5, 6, … 200 records]".
QString recordsOf(const Group& changes) {
    constexpr int kShown = 5;
    std::vector<int> ids;
    for (const TraceNode* change : changes) ids.push_back(changedRecord(*change));
    // std::unique drops only neighbours that are equal, so the sort has to come first. The count
    // is of distinct records, while times() counts changes: writes to records 3, 2 and 3 read "×3"
    // beside "T[2, 3]".
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList shown;
    for (size_t i = 0; i < ids.size() && i < kShown; ++i) shown << QString::number(ids[i]);
    if (ids.size() > kShown) shown << QStringLiteral("… %1 records").arg(ids.size());
    return QStringLiteral("%1[%2]").arg(printableName(changedTable(*changes.front())),
                                        shown.join(QStringLiteral(", ")));
}

// What a group of changes changed: a field, records or a table ("T[1, 2].F", "T[4]", "T").
QString changedOf(const Group& changes) {
    // The members share kind, table and field, so the first can speak for all of them; only the
    // record ids differ.
    const TraceNode& first = *changes.front();
    const auto* write = first.as<FieldWrite>();
    if (first.is<TableMove>()) return printableName(changedTable(first));
    if (changes.size() == 1) {
        if (write) return fieldAddress(write->table, write->id, write->field);
        const RecordChange& record = *recordChange(first);
        return recordAddress(record.table, record.id);
    }
    if (write) return recordsOf(changes) + QLatin1Char('.') + printableName(write->field);
    return recordsOf(changes);
}

// A group of changes as its edge's label: the trace's line for one change; for several the
// verb, their count and records, and the values when every change had the same.
QString changesLine(const Group& changes) {
    const TraceNode& first = *changes.front();
    if (changes.size() == 1) return traceNodeLine(first);
    // The verb is the first word of the trace's line, so the picture follows the wording of the
    // trace.
    const QString verb = traceNodeLine(first).section(QLatin1Char(' '), 0, 0);
    QString line = verb + times(changes) + QLatin1Char(' ') + changedOf(changes);
    if (!first.is<FieldWrite>()) return line;
    // A write's line is "write ADDRESS: OLD → NEW"; its values are what follows the address.
    const auto values = [](const TraceNode& node) {
        const FieldWrite& write = *node.as<FieldWrite>();
        const QString address =
            QStringLiteral("write ") + fieldAddress(write.table, write.id, write.field);
        // Cuts by length alone, so the trace's line for a write must begin with exactly "write "
        // and this address. The address has to go before lines are compared, because it differs
        // from record to record.
        return traceNodeLine(node).mid(address.size());
    };
    // Two writes that both turn 1 into 5 keep their values, as in "write ×2 T[1, 2].F: 1 → 5"; if
    // one of them wrote 6, the label would end after the address.
    const QString shared = values(first);
    for (const TraceNode* change : changes)
        if (values(*change) != shared) return line;
    return line + shared;
}

// Collects the clusters of all edits. lines_, ids_, drawn_ and leftOut_ run on from edit to edit,
// while edit_, next_ and targets_ belong to the edit being written and are set anew by
// writeEdit(), which must therefore run before any of the private methods.
class CascadeWriter {
  public:
    explicit CascadeWriter(int maxSteps) : maxSteps_(maxSteps) {}
    int leftOut() const { return leftOut_; }
    // The clusters written so far, and every node id in the order drawn.
    const QStringList& lines() const { return lines_; }
    const QStringList& ids() const { return ids_; }

    void writeEdit(const RecordedEdit& edit) {
        edit_ = &edit;
        // Numbering can restart because ids contain the edit's number: edit 3 has the node e3 and
        // the steps e3_1, e3_2 and so on. Clearing targets_ gives a field changed in two edits a
        // node in each cluster, instead of an edge from one cluster into another.
        next_ = 0;
        targets_.clear();
        // Graphviz draws a subgraph as a framed box only when its name begins with "cluster".
        lines_ << QStringLiteral("  subgraph cluster_%1 {").arg(edit.number);
        lines_ << QStringLiteral("    label=%1;").arg(dotQuoted(edit.outcome.line(edit.number)));
        // The number is filled in before the summary, so a "%1" within the summary's own text is
        // left as it is.
        DotAttributes attributes{
            {QStringLiteral("label"),
             QStringLiteral("edit %1\n%2").arg(edit.number).arg(elided(edit.summary))},
            {QStringLiteral("shape"), QStringLiteral("box")},
            {QStringLiteral("style"), QStringLiteral("bold")}};
        QString mark = QStringLiteral("edit");
        if (edit.outcome.kind == EditOutcome::Kind::Refused) {
            mark += QStringLiteral(" refused");
            attributes.push_back({QStringLiteral("color"), kRefusedColour});
        } else if (edit.outcome.kind == EditOutcome::Kind::Failed) {
            mark += QStringLiteral(" failed");
            attributes.push_back({QStringLiteral("color"), kFailedColour});
        }
        attributes.push_back({QStringLiteral("class"), mark});
        const QString id = QStringLiteral("e%1").arg(edit.number);
        node(id, attributes);
        // leftOut_ is a total over all edits, so the note needs the difference: 10 before and 14
        // after means 4 steps of this edit. When earlier edits have used up the limit, an edit
        // with steps still gets its box and this note.
        const int before = leftOut_;
        // The root is the only member and is not drawn; its children hang from the edit's box. The
        // tree must not be null, as groupsOf() follows it unchecked.
        walk({edit.tree.get()}, id);
        if (leftOut_ > before)
            node(newId(),
                 {{QStringLiteral("label"),
                   QStringLiteral("%1 more steps are not drawn: a picture holds at most %2.\nThe "
                                  "text trace (--trace, .trace on) or why tells them all.")
                       .arg(leftOut_ - before)
                       .arg(maxSteps_)},
                  {QStringLiteral("shape"), QStringLiteral("note")},
                  {QStringLiteral("class"), QStringLiteral("left-out")}});
        lines_ << QStringLiteral("  }");
    }

  private:
    QString newId() { return QStringLiteral("e%1_%2").arg(edit_->number).arg(++next_); }

    void node(const QString& id, const DotAttributes& attributes) {
        ids_ << id;
        // Both texts go in with a single arg() call, so a percent sign in a label is not taken for
        // a placeholder.
        lines_ << QStringLiteral("    %1 %2;").arg(id, dotAttributeList(attributes));
    }

    void edge(const QString& from, const QString& to, const DotAttributes& attributes) {
        lines_ << QStringLiteral("    %1 -> %2 %3;").arg(from, to, dotAttributeList(attributes));
    }

    // Draws one box for calls that share class, event kind, table and field, and returns its id
    // for the edges to and from it. The colour tells the most notable thing that happened in the
    // group, so one refusing call among 200 marks the whole box.
    QString handlerNode(const Group& calls) {
        const HandlerCall& handler = *calls.front()->as<HandlerCall>();
        const QString id = newId();
        QString label = handler.handlerClass + times(calls) + QLatin1Char('\n') + handler.kind +
                        QLatin1Char(' ') + handler.table;
        if (!handler.field.isEmpty()) label += QLatin1Char('.') + handler.field;
        DotAttributes attributes{{QStringLiteral("label"), label},
                                 {QStringLiteral("shape"), QStringLiteral("box")}};
        QString mark = QStringLiteral("handler");
        // A call that refused its change and also threw counts as refused only if the edit itself
        // ended as refused; otherwise it is drawn as one that threw. Refusal is tested first below
        // and wins over a throw by another call in the group.
        const bool refusedEdit = edit_->outcome.kind == EditOutcome::Kind::Refused;
        const bool refused = std::any_of(calls.begin(), calls.end(), [&](const TraceNode* call) {
            return refusedItsChange(*call) && (!call->threw || refusedEdit);
        });
        const bool threw = std::any_of(calls.begin(), calls.end(),
                                       [](const TraceNode* call) { return call->threw; });
        if (refused) {
            mark += QStringLiteral(" refused");
            attributes.push_back({QStringLiteral("color"), kRefusedColour});
            attributes.push_back({QStringLiteral("penwidth"), QStringLiteral("2")});
        } else if (threw) {
            mark += QStringLiteral(" threw");
            attributes.push_back({QStringLiteral("color"), kFailedColour});
            attributes.push_back({QStringLiteral("penwidth"), QStringLiteral("2")});
        }
        attributes.push_back({QStringLiteral("class"), mark});
        node(id, attributes);
        return id;
    }

    QString callNode(const Group& calls) {
        const RoutineCall& call = *calls.front()->as<RoutineCall>();
        // Arguments are shown only when all calls had the same ones; otherwise "…" stands in for
        // them, since those of the first call would be wrong for the rest.
        const bool sameArgs = std::all_of(calls.begin(), calls.end(), [&](const TraceNode* other) {
            return other->as<RoutineCall>()->args == call.args;
        });
        const bool threw = std::any_of(calls.begin(), calls.end(),
                                       [](const TraceNode* other) { return other->threw; });
        const QString id = newId();
        // The count is added after the text is shortened, so long arguments can't cut off the
        // "×N".
        DotAttributes attributes{{QStringLiteral("label"),
                                  elided(QStringLiteral("%1::%2(%3)")
                                             .arg(call.family, call.routine,
                                                  sameArgs ? call.args.join(QStringLiteral(", "))
                                                           : QStringLiteral("…"))) +
                                      times(calls)},
                                 {QStringLiteral("shape"), QStringLiteral("box")},
                                 {QStringLiteral("style"), QStringLiteral("rounded,dashed")}};
        if (threw) attributes.push_back({QStringLiteral("color"), kFailedColour});
        attributes.push_back({QStringLiteral("class"),
                              threw ? QStringLiteral("call threw") : QStringLiteral("call")});
        node(id, attributes);
        return id;
    }

    // The node of what changes that raised no handler changed, one per field, records or table
    // in an edit.
    QString targetNode(const Group& changes) {
        const QString label = changedOf(changes);
        const TraceNode& first = *changes.front();
        const QString mark = first.is<FieldWrite>() ? QStringLiteral("field")
                             : recordChange(first)  ? QStringLiteral("record")
                                                    : QStringLiteral("table");
        // Within an edit, a later step that changes the same thing finds the node here and gets an
        // edge to it, so several edges can meet in one ellipse. The mark in the key keeps fields,
        // records and tables apart whatever their labels.
        const QString key = mark + QLatin1Char(' ') + label;
        auto found = targets_.constFind(key);
        if (found != targets_.constEnd()) return *found;
        const QString id = newId();
        node(id, {{QStringLiteral("label"), label},
                  {QStringLiteral("shape"), QStringLiteral("ellipse")},
                  {QStringLiteral("class"), mark}});
        targets_.insert(key, id);
        return id;
    }

    // Counts the node and everything below it, so a step with two childless children makes 3.
    // Unlike the limit, which counts groups, this counts single steps, notes among them.
    static int stepsIn(const TraceNode& node) {
        int steps = 1;
        for (const auto& child : node.children) steps += stepsIn(*child);
        return steps;
    }

    // Draws what the members set off, from the node source; each group is one step.
    void walk(const Group& members, const QString& source) {
        const auto drawn = [](const TraceNode& node) {
            return !node.is<Note>() && !node.is<RootNode>();
        };
        for (const Group& group : groupsOf(members, drawn)) {
            // The loop goes on instead of stopping, so that the remaining groups are counted as
            // left out too. The walk is depth first: with a limit of 2, a step A, its child and a
            // second step B, the first two are drawn and B is left out.
            if (drawn_ >= maxSteps_) {
                for (const TraceNode* member : group) leftOut_ += stepsIn(*member);
                continue;
            }
            // A group costs one however many members it has, and a group of changes also costs one
            // whatever number of boxes drawChanges() adds for it.
            ++drawn_;
            const TraceNode& first = *group.front();
            if (const auto* handler = first.as<HandlerCall>()) {
                // A before-handler or a delayed one: its edge is the event.
                const QString id = handlerNode(group);
                QString label = handler->kind + QLatin1Char(' ') + handler->table;
                if (!handler->field.isEmpty()) label += QLatin1Char('.') + handler->field;
                edge(source, id,
                     {{QStringLiteral("label"), label},
                      {QStringLiteral("style"), QStringLiteral("dashed")},
                      {QStringLiteral("class"), QStringLiteral("event")}});
                // Passing the whole group on is what merges the next level as well: writes to one
                // field by 200 merged calls become one step.
                walk(group, id);
            } else if (first.is<RoutineCall>()) {
                const QString id = callNode(group);
                edge(source, id,
                     {{QStringLiteral("style"), QStringLiteral("dotted")},
                      {QStringLiteral("class"), QStringLiteral("call")}});
                walk(group, id);
            } else if (isChange(first)) {
                // There is no walk() from here, since a change has no node to start from;
                // drawChanges() goes on from the handlers' boxes.
                drawChanges(group, source);
            }
        }
    }

    // An edge from source to each group of the after-handlers the changes raised, labelled with
    // the changes that raised it, and one to what the changes that raised none changed.
    void drawChanges(const Group& changes, const QString& source) {
        const TraceNode& change = *changes.front();
        const QString mark = change.is<FieldWrite>()
                                 ? QStringLiteral("write")
                                 : traceNodeLine(change).section(QLatin1Char(' '), 0, 0);
        const auto isHandler = [](const TraceNode& node) { return node.is<HandlerCall>(); };
        for (const Group& handlers : groupsOf(changes, isHandler)) {
            // The changes behind this box, each once. groupsOf() takes the children change by
            // change, so handlers with the same parent are neighbours and comparing with the last
            // entry is enough. If one change raised the handler twice and another once, the box
            // says "×3" and the edge "×2".
            Group raising;
            for (const TraceNode* handler : handlers)
                if (raising.empty() || raising.back() != handler->parent)
                    raising.push_back(handler->parent);
            const QString id = handlerNode(handlers);
            edge(
                source, id,
                {{QStringLiteral("label"), changesLine(raising)}, {QStringLiteral("class"), mark}});
            walk(handlers, id);
        }
        // One group can have both kinds of edge: if writes to records 1 and 2 raised a handler and
        // that to record 3 did not, the first two label the handler's edge and the third leads to
        // an ellipse.
        Group quiet;
        for (const TraceNode* change : changes)
            if (std::none_of(change->children.begin(), change->children.end(),
                             [&](const auto& child) { return isHandler(*child); }))
                quiet.push_back(change);
        if (!quiet.empty())
            edge(source, targetNode(quiet),
                 {{QStringLiteral("label"), changesLine(quiet)}, {QStringLiteral("class"), mark}});
    }

    QStringList lines_;
    QStringList ids_;
    int maxSteps_;
    int drawn_ = 0;
    int leftOut_ = 0;
    const RecordedEdit* edit_ = nullptr;
    int next_ = 0;
    QHash<QString, QString> targets_;
};

}  // namespace

// Gives an empty text when nothing was left out, so a caller can test either the count or the
// text.
QString leftOutText(int stepsLeftOut, int maxSteps) {
    if (stepsLeftOut <= 0) return QString();
    return QStringLiteral(
               "the picture leaves out %1 steps of the cascade, since it holds at most "
               "%2; the text trace (--trace, .trace on) or why tells them all")
        .arg(stepsLeftOut)
        .arg(maxSteps);
}

QString cascadeDot(const std::vector<RecordedEdit>& edits, int* stepsLeftOut, int maxSteps) {
    CascadeWriter writer(maxSteps);
    for (const RecordedEdit& edit : edits) writer.writeEdit(edit);
    // The caller may pass null when it has no use for the count; otherwise it is set even when it
    // is 0.
    if (stepsLeftOut) *stepsLeftOut = writer.leftOut();
    QStringList lines = dotOpening(QStringLiteral("cascade"));
    // The ids are complete only now that all edits are written, yet their lines go ahead of the
    // clusters. The brace closes the graph that dotOpening() began.
    lines << dotTopFirst(writer.ids()) << writer.lines() << QStringLiteral("}");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace zorhost
