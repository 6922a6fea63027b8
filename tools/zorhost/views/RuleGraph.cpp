/*
 * Builds a directed graph of which handlers listen to which tables and fields, and what those
 * handlers changed in recorded edits, then writes it as DOT text with its cycles in red. Bindings
 * give edges from a table or field to a handler; recorded changes give edges from a handler back
 * to a table or field. A cycle therefore needs both, and bindings alone cannot make one. Nodes are
 * shared by key, so the two kinds of edge meet at the same node, and dot() runs last, once
 * everything has been added.
 */
#include "views/RuleGraph.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <variant>

#include "run/Trace.h"
#include "views/Graphviz.h"

namespace zorhost {

namespace {

// The platform's name of the table a trace address names: "BidNode[2].PrjInfo" is a record's
// nested table of BidNode.PrjInfo.
QString tableName(const QString& address) {
    static const QRegularExpression ids(QStringLiteral("\\[\\d+\\]"));
    return QString(address).remove(ids);
}

// Nodes and edges are kept in the order they were added and are never removed. Edges and index_
// refer to nodes by position in nodes_, so reordering or erasing nodes would break them.
class RuleGraph {
  public:
    struct Node {
        QString id;
        QString label;
        QString kind;  // handler, field, table
    };
    struct Edge {
        // Positions in nodes_, not the ids written to the DOT text, which count from 1.
        int from;
        int to;
        QString label;
        QString kind;  // listens, writes, inserts, deletes, moves
    };

    // The key's prefix keeps a handler, a field and a table apart even when their names are equal.
    // Handler names are matched with their case, table and field names without.
    int handler(const QString& name) {
        return node(QStringLiteral("h ") + name, name, QStringLiteral("handler"));
    }
    // The key is lower-cased but the label is not, so the first spelling met is the one drawn. A
    // field's node is separate from its table's: an insert into a table does not lead to a handler
    // that listens to one of its fields.
    int field(const QString& table, const QString& field) {
        const QString label = table + QLatin1Char('.') + field;
        return node(QStringLiteral("f ") + label.toLower(), label, QStringLiteral("field"));
    }
    int table(const QString& table) {
        return node(QStringLiteral("t ") + table.toLower(), table, QStringLiteral("table"));
    }
    void edge(int from, int to, const QString& label, const QString& kind) {
        // A handler that writes one field fifty times gets one edge. The label is part of the key,
        // so two different events between the same pair remain two edges.
        const QString key = QStringLiteral("%1 %2 %3").arg(from).arg(to).arg(label);
        if (edgeKeys_.contains(key)) return;
        edgeKeys_.insert(key);
        edges_.push_back({from, to, label, kind});
    }

    QString dot() const {
        const std::vector<int> component = components();
        // A component is a cycle when it has several nodes, or one with an edge to itself.
        QHash<int, int> sizes;
        // A missing entry starts at 0, so this counts the nodes of each component.
        for (int c : component) ++sizes[c];
        QSet<int> cyclic;
        for (const Edge& e : edges_)
            if (component[e.from] == component[e.to] &&
                (e.from == e.to || sizes[component[e.from]] > 1))
                cyclic.insert(component[e.from]);

        QStringList lines = dotOpening(QStringLiteral("rules"));
        // The cycles in order of their first node.
        QList<int> order;
        // Component numbers follow the order in which the search finishes, which says little to a
        // reader. Going through the nodes numbers the cycles by where they first appear in the
        // picture's source.
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (cyclic.contains(component[i]) && !order.contains(component[i]))
                order << component[i];
        lines << QStringLiteral("  label=%1;")
                     .arg(dotQuoted(
                         order.isEmpty()
                             ? QStringLiteral("no cycles between the rules")
                             : QStringLiteral("%1 cycle%2 between the rules (in red)")
                                   .arg(order.size())
                                   .arg(order.size() == 1 ? QString() : QStringLiteral("s"))));
        // The numbering from 1 exists only in these DOT comments, which list the members of each
        // cycle for someone reading the text.
        for (int c = 0; c < order.size(); ++c) {
            QStringList members;
            for (size_t i = 0; i < nodes_.size(); ++i)
                if (component[i] == order[c]) members << nodes_[i].label;
            lines << QStringLiteral("  // cycle %1: %2")
                         .arg(c + 1)
                         .arg(members.join(QStringLiteral(", ")));
        }
        QStringList ids;
        for (const Node& n : nodes_) ids << n.id;
        lines << dotTopFirst(ids);
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            const bool onCycle = cyclic.contains(component[i]);
            DotAttributes attributes{{QStringLiteral("label"), n.label}};
            attributes.push_back({QStringLiteral("shape"),
                                  n.kind == QLatin1String("handler") ? QStringLiteral("box")
                                  : n.kind == QLatin1String("table") ? QStringLiteral("folder")
                                                                     : QStringLiteral("ellipse")});
            if (onCycle) {
                attributes.push_back({QStringLiteral("color"), QStringLiteral("red3")});
                attributes.push_back({QStringLiteral("penwidth"), QStringLiteral("2")});
            }
            // dot copies the class into the SVG, where a style sheet or script can select by it.
            attributes.push_back(
                {QStringLiteral("class"), n.kind + (onCycle ? QStringLiteral(" cycle") : "")});
            // Both texts go in with a single arg call. Chained calls would search the text already
            // inserted, and a %1 inside a label would be taken for a place to fill.
            lines << QStringLiteral("  %1 %2;").arg(n.id, dotAttributeList(attributes));
        }
        for (const Edge& e : edges_) {
            // Two red nodes are not enough: an edge that leads from one cycle into another joins
            // different components and is not part of either, so it keeps its ordinary colour.
            const bool onCycle =
                component[e.from] == component[e.to] && cyclic.contains(component[e.from]);
            DotAttributes attributes{{QStringLiteral("label"), e.label}};
            if (e.kind != QLatin1String("listens"))
                attributes.push_back({QStringLiteral("style"), QStringLiteral("bold")});
            if (onCycle)
                attributes.push_back({QStringLiteral("color"), QStringLiteral("red3")});
            else if (e.kind != QLatin1String("listens"))
                attributes.push_back({QStringLiteral("color"), QStringLiteral("blue4")});
            attributes.push_back(
                {QStringLiteral("class"), e.kind + (onCycle ? QStringLiteral(" cycle") : "")});
            lines << QStringLiteral("  %1 -> %2 %3;")
                         .arg(nodes_[e.from].id, nodes_[e.to].id, dotAttributeList(attributes));
        }
        lines << QStringLiteral("}");
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

  private:
    // Returns the position of the node with this key, adding it on first sight. For a known key
    // the label and kind passed in are ignored.
    int node(const QString& key, const QString& label, const QString& kind) {
        auto found = index_.constFind(key);
        if (found != index_.constEnd()) return *found;
        const int i = static_cast<int>(nodes_.size());
        nodes_.push_back({QStringLiteral("n%1").arg(i + 1), label, kind});
        index_.insert(key, i);
        return i;
    }

    // The strongly connected component of every node (Tarjan's algorithm, iterative so that a
    // long chain of rules does not exhaust the stack).
    std::vector<int> components() const {
        const int count = static_cast<int>(nodes_.size());
        std::vector<std::vector<int>> out(count);
        for (const Edge& e : edges_) out[e.from].push_back(e.to);
        // An index of -1 marks a node not yet visited. low holds the smallest index the node is
        // known to reach among those still on the stack.
        std::vector<int> index(count, -1), low(count, 0), component(count, -1);
        std::vector<bool> onStack(count, false);
        std::vector<int> stack;
        int next = 0;
        int components = 0;
        for (int start = 0; start < count; ++start) {
            if (index[start] >= 0) continue;
            // Stands in for the call stack: each entry is a node and the position of its next edge
            // to follow.
            std::vector<std::pair<int, size_t>> work{{start, 0}};
            index[start] = low[start] = next++;
            stack.push_back(start);
            onStack[start] = true;
            while (!work.empty()) {
                // These are references into the last entry of work. The push_back below may move
                // the entries, so the edge is advanced before it and neither name is used after it
                // in that round.
                auto& [v, edge] = work.back();
                if (edge < out[v].size()) {
                    const int w = out[v][edge++];
                    if (index[w] < 0) {
                        index[w] = low[w] = next++;
                        stack.push_back(w);
                        onStack[w] = true;
                        work.push_back({w, 0});
                    } else if (onStack[w]) {
                        low[v] = std::min(low[v], index[w]);
                    }
                    continue;
                }
                // Copied because pop_back ends the life of the entry v refers to.
                const int done = v;
                work.pop_back();
                // The step a recursive version takes on return: the parent reaches whatever its
                // finished child reaches.
                if (!work.empty())
                    low[work.back().first] = std::min(low[work.back().first], low[done]);
                // Equal values mean that nothing earlier can be reached, so this node is the first
                // of its component. For edges 0 to 1 and 1 to 0, node 1 ends with index 1 and low
                // 0 and stays on the stack; node 0 ends with 0 and 0, and both are popped as one
                // component.
                if (low[done] != index[done]) continue;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component[w] = components;
                } while (w != done);
                ++components;
            }
        }
        return component;
    }

    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    QHash<QString, int> index_;
    QSet<QString> edgeKeys_;
};

// What a change did to what, as the rule graph draws it: the edge's label and the table's node,
// or the field's for a write.
struct ChangeEdge {
    // Must outlive the visitor, which is made for a single change and then dropped.
    RuleGraph& graph;
    int from;

    void operator()(const FieldWrite& write) const {
        graph.edge(from, graph.field(tableName(write.table), write.field), QStringLiteral("writes"),
                   QStringLiteral("writes"));
    }
    void operator()(const RecordInsert& insert) const { toTable(insert.table, "inserts"); }
    void operator()(const RecordDelete& deleted) const { toTable(deleted.table, "deletes"); }
    void operator()(const TableMove& move) const { toTable(move.table, "moves"); }
    // Catches the alternatives of the variant that have no edge to draw; std::visit needs a call
    // for each of them. A new kind of change would land here and go undrawn until it gets an
    // overload of its own.
    template <typename Other>
    void operator()(const Other&) const {}

    void toTable(const QString& table, const char* verb) const {
        const QString label = QString::fromLatin1(verb);
        graph.edge(from, graph.table(tableName(table)), label, label);
    }
};

// Walks the whole tree below node, depth first. The node passed in is not looked at itself, only
// its descendants, so a change at the root would be passed over.
void addChanges(RuleGraph& graph, const TraceNode& node) {
    for (const auto& child : node.children) {
        const TraceNode& change = *child;
        // A change with no handler around it, such as one the edit made directly, has no rule to
        // start from and gives no edge. A handler absent from the bindings still gets a node here.
        if (isChange(change))
            if (const TraceNode* handler = enclosingHandler(change))
                std::visit(
                    ChangeEdge{graph, graph.handler(handler->as<HandlerCall>()->handlerClass)},
                    change.data);
        addChanges(graph, change);
    }
}

}  // namespace

QString ruleGraphDot(const std::vector<VelBindingInfo>& bindings,
                     const std::vector<RecordedEdit>& recorded) {
    RuleGraph graph;
    for (const VelBindingInfo& b : bindings) {
        // A binding without a field listens to the table as a whole. Its table name must equal,
        // apart from case, what tableName gives for the traced changes, or the two ends would
        // become separate nodes and a cycle would not close.
        const int source = b.field.isEmpty() ? graph.table(b.table) : graph.field(b.table, b.field);
        const int handler = graph.handler(b.handlerClass);
        graph.edge(source, handler, eventKindText(b.kind, b.delayed), QStringLiteral("listens"));
    }
    // Bindings go first, so their nodes get the lowest numbers. Each tree is dereferenced and must
    // not be null. With nothing recorded the picture shows only listeners and reports no cycles.
    for (const RecordedEdit& edit : recorded) addChanges(graph, *edit.tree);
    return graph.dot();
}

}  // namespace zorhost
