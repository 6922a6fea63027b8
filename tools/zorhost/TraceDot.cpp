/*
 * Turns recorded edits into DOT text by walking each edit's trace tree from the top and appending
 * lines for clusters, nodes and edges to a shared list. cascadeDot makes a single CascadeWriter
 * and hands it the edits in order; writeEdit opens a cluster, draws the edit's own node and lets
 * walk descend, passing along the id of the node the next edges start from. The step limit and the
 * count of steps left out run on across edits, while node numbering and the table of changed
 * targets start afresh for each one.
 */
#include "TraceDot.h"

#include <QHash>
#include <QStringList>

#include "Address.h"
#include "Graphviz.h"

namespace zorhost {

namespace {

const QString kRefusedColour = QStringLiteral("darkorange");
const QString kFailedColour = QStringLiteral("red3");

// Long routine arguments would make a node as wide as the picture.
QString elided(const QString& text, int width = 90) {
    // The ellipsis takes one place of the width: 91 characters become the first 89 plus "…", 90 in
    // all. The width must be at least 1, since left() with a negative count returns the whole
    // text.
    return text.size() <= width ? text : text.left(width - 1) + QStringLiteral("…");
}

class CascadeWriter {
  public:
    CascadeWriter(QStringList& lines, int maxSteps) : lines_(lines), maxSteps_(maxSteps) {}
    int leftOut() const { return leftOut_; }

    // Everything for one edit is written between the opening and closing brace of its cluster, so
    // its nodes belong to that cluster. The edit must stay alive for the whole call, because the
    // helpers read it through edit_.
    void writeEdit(const RecordedEdit& edit) {
        edit_ = &edit;
        next_ = 0;
        // A target node kept from the previous edit would draw this edit's edges into the other
        // cluster, so the table is emptied. Restarting next_ is harmless, as each id also holds
        // the edit's number.
        targets_.clear();
        // Graphviz draws a box round a subgraph only when its name begins with "cluster".
        lines_ << QStringLiteral("  subgraph cluster_%1 {").arg(edit.number);
        lines_ << QStringLiteral("    label=%1;").arg(dotQuoted(edit.outcome.line(edit.number)));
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
        // leftOut_ is a running total, so this edit's share is the difference: 4 before the walk
        // and 11 after it gives a note about 7 steps.
        const int before = leftOut_;
        walk(*edit.tree, id);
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
    // Ids are unique in the whole digraph: edit 3 itself is e3 and its further nodes are e3_1,
    // e3_2 and so on.
    QString newId() { return QStringLiteral("e%1_%2").arg(edit_->number).arg(++next_); }

    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%2" inside a label or name would be taken for a marker.
    void node(const QString& id, const DotAttributes& attributes) {
        lines_ << QStringLiteral("    %1 %2;").arg(id, dotAttributeList(attributes));
    }

    void edge(const QString& from, const QString& to, const DotAttributes& attributes) {
        lines_ << QStringLiteral("    %1 -> %2 %3;").arg(from, to, dotAttributeList(attributes));
    }

    QString handlerNode(const TraceNode& handler) {
        const QString id = newId();
        QString label =
            handler.name + QLatin1Char('\n') + handler.kind + QLatin1Char(' ') + handler.table;
        if (!handler.field.isEmpty()) label += QLatin1Char('.') + handler.field;
        DotAttributes attributes{{QStringLiteral("label"), label},
                                 {QStringLiteral("shape"), QStringLiteral("box")}};
        QString mark = QStringLiteral("handler");
        const bool refusedEdit = edit_->outcome.kind == EditOutcome::Kind::Refused;
        // A handler that refused by throwing is marked as refused only when the whole edit ended
        // as refused. If the edit ended in another way, the exception counts and the handler falls
        // to the "threw" branch. A refusal without an exception is marked as refused whatever the
        // edit's outcome.
        if (refusedItsChange(handler) && (!handler.threw || refusedEdit)) {
            mark += QStringLiteral(" refused");
            attributes.push_back({QStringLiteral("color"), kRefusedColour});
            attributes.push_back({QStringLiteral("penwidth"), QStringLiteral("2")});
        } else if (handler.threw) {
            mark += QStringLiteral(" threw");
            attributes.push_back({QStringLiteral("color"), kFailedColour});
            attributes.push_back({QStringLiteral("penwidth"), QStringLiteral("2")});
        }
        attributes.push_back({QStringLiteral("class"), mark});
        node(id, attributes);
        return id;
    }

    QString callNode(const TraceNode& call) {
        const QString id = newId();
        DotAttributes attributes{
            {QStringLiteral("label"),
             elided(QStringLiteral("%1::%2(%3)")
                        .arg(call.family, call.name, call.args.join(QStringLiteral(", "))))},
            {QStringLiteral("shape"), QStringLiteral("box")},
            {QStringLiteral("style"), QStringLiteral("rounded,dashed")}};
        if (call.threw) attributes.push_back({QStringLiteral("color"), kFailedColour});
        attributes.push_back({QStringLiteral("class"),
                              call.threw ? QStringLiteral("call threw") : QStringLiteral("call")});
        node(id, attributes);
        return id;
    }

    // The node of what a change that raised no handler changed, one per field, record or table
    // in an edit.
    QString targetNode(const TraceNode& change) {
        QString label;
        QString mark;
        switch (change.type) {
            case TraceNode::Type::Write:
                label = fieldAddress(change.table, change.id, change.field);
                mark = QStringLiteral("field");
                break;
            case TraceNode::Type::Insert:
            case TraceNode::Type::Delete:
                label = recordAddress(change.table, change.id);
                mark = QStringLiteral("record");
                break;
            default:
                label = change.table;
                mark = QStringLiteral("table");
                break;
        }
        // The mark is part of the key, so a record and a table whose labels read alike still get
        // separate nodes. Two writes to one field in an edit share a key, and the second returns
        // the first one's id without writing another node.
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

    // Counts the node itself and everything below it: a write with two handlers, one of which
    // makes a single write, is 4 steps.
    static int stepsIn(const TraceNode& node) {
        int steps = 1;
        for (const auto& child : node.children) steps += stepsIn(*child);
        return steps;
    }
    // Draws the children of parent with edges leaving source, the node already written for the
    // parent. Handlers and calls become the source for their own children, so the recursion
    // follows the cascade depth first.
    void walk(const TraceNode& parent, const QString& source) {
        for (const auto& child : parent.children) {
            const TraceNode& node = *child;
            // drawn_ never goes down, so once the limit is reached each later sibling is counted
            // with its whole subtree and not entered. Later edits still get their cluster and
            // first node, but their steps go into the count too.
            if (drawn_ >= maxSteps_) {
                leftOut_ += stepsIn(node);
                continue;
            }
            ++drawn_;
            switch (node.type) {
                case TraceNode::Type::Handler: {
                    // A before-handler or a delayed one: its edge is the event.
                    const QString id = handlerNode(node);
                    QString label = node.kind + QLatin1Char(' ') + node.table;
                    if (!node.field.isEmpty()) label += QLatin1Char('.') + node.field;
                    edge(source, id,
                         {{QStringLiteral("label"), label},
                          {QStringLiteral("style"), QStringLiteral("dashed")},
                          {QStringLiteral("class"), QStringLiteral("event")}});
                    walk(node, id);
                    break;
                }
                case TraceNode::Type::Call: {
                    const QString id = callNode(node);
                    edge(source, id,
                         {{QStringLiteral("style"), QStringLiteral("dotted")},
                          {QStringLiteral("class"), QStringLiteral("call")}});
                    walk(node, id);
                    break;
                }
                case TraceNode::Type::Write:
                case TraceNode::Type::Insert:
                case TraceNode::Type::Delete:
                case TraceNode::Type::Move: {
                    const QString label = traceNodeLine(node);
                    // For the other changes the class is the first word of the trace line, the
                    // text before its first space. The class therefore follows the wording of
                    // traceNodeLine.
                    const QString mark = node.type == TraceNode::Type::Write
                                             ? QStringLiteral("write")
                                             : label.section(QLatin1Char(' '), 0, 0);
                    bool raised = false;
                    // The change has no node of its own: it is the label of an edge. When it
                    // raised two handlers, two edges with the same label leave source, and each
                    // handler's cascade goes on from that handler's node.
                    for (const auto& grandchild : node.children) {
                        if (grandchild->type != TraceNode::Type::Handler) continue;
                        raised = true;
                        const QString id = handlerNode(*grandchild);
                        edge(source, id,
                             {{QStringLiteral("label"), label}, {QStringLiteral("class"), mark}});
                        walk(*grandchild, id);
                    }
                    // targetNode runs before the body of edge, so a new target's node line comes
                    // before the edge that names it.
                    if (!raised)
                        edge(source, targetNode(node),
                             {{QStringLiteral("label"), label}, {QStringLiteral("class"), mark}});
                    break;
                }
                // These draw nothing and their children are not walked, though the step has
                // already been counted in drawn_.
                case TraceNode::Type::Note:
                case TraceNode::Type::Root:
                    break;
            }
        }
    }

    // The caller's list, which must outlive the writer.
    QStringList& lines_;
    int maxSteps_;
    int drawn_ = 0;
    int leftOut_ = 0;
    const RecordedEdit* edit_ = nullptr;
    int next_ = 0;
    // Maps a mark and label to the id of the node drawn for it in the current edit.
    QHash<QString, QString> targets_;
};

}  // namespace

// Returns an empty string when nothing was left out, so a caller can test the result to decide
// whether to print it.
QString leftOutText(int stepsLeftOut, int maxSteps) {
    if (stepsLeftOut <= 0) return QString();
    return QStringLiteral(
               "the picture leaves out %1 steps of the cascade, since it holds at most "
               "%2; the text trace (--trace, .trace on) or why tells them all")
        .arg(stepsLeftOut)
        .arg(maxSteps);
}

QString cascadeDot(const std::vector<RecordedEdit>& edits, int* stepsLeftOut, int maxSteps) {
    QStringList lines{
        QStringLiteral("digraph cascade {"),
        QStringLiteral("  rankdir=LR;"),
        QStringLiteral("  node [fontname=\"sans-serif\", fontsize=10];"),
        QStringLiteral("  edge [fontname=\"sans-serif\", fontsize=9];"),
    };
    // One writer serves all the edits, which makes maxSteps a limit for the whole picture and not
    // for each edit.
    CascadeWriter writer(lines, maxSteps);
    for (const RecordedEdit& edit : edits) writer.writeEdit(edit);
    // The total is complete only after the last edit is written. A caller that does not need it
    // may pass null.
    if (stepsLeftOut) *stepsLeftOut = writer.leftOut();
    lines << QStringLiteral("}");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace zorhost
