// The pictures: zorhost run --trace-format dot|svg, bindings --format dot|svg and demo
// --pictures, as a user runs them. DOT is checked for its structure (the nodes, edges and marks,
// read back from the text), and for its layout only where the layout is the point: which way the
// picture reads, as dot -Tplain places it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "NeedsGraphviz.h"
#include "PicturesFixture.h"
#include "ZorhostProcess.h"
#include "run/Recording.h"
#include "support/QtPrinters.h"
#include "views/TraceDot.h"

namespace {

// The fixture, the projects and the run of zorhost shared with the other command-line tests.
using namespace zorhosttest;
using zorhosttest::zorhost;  // before the namespace of the same name

// An environment whose PATH holds no Graphviz.
QProcessEnvironment withoutGraphviz(const QString& emptyDir) {
    // The child keeps every other variable of this process; PATH is replaced whole, so a program
    // looked up by name is found only if it stands in the given directory. The test of a failing
    // Graphviz uses that: it puts its own dot there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), emptyDir);
    return environment;
}

// The DOT that zorhost writes, read back: one statement a line, every attribute quoted.
struct Dot {
    struct Node {
        QString label;
        // The kind comes first, then any further marks, split by blanks: "handler" alone, or a
        // kind followed by "cycle" or "refused". nodeName relies on that order.
        QString mark;  // the class attribute
        // An index into clusters, or -1 for a node drawn outside any cluster.
        int cluster;
    };
    struct Edge {
        QString from, to, label, mark;
        // The cluster whose braces hold the edge's statement, whatever clusters its two ends stand
        // in.
        int cluster;
    };
    QString label;
    QHash<QString, QString> fonts;  // the fontname of "graph", "node" and "edge"
    // Empty when the text has no such line; readDot then leaves out the comparison with the nodes
    // drawn.
    QStringList named;              // node ids named before any is drawn, in order
    // In order of appearance, so the index is a count kept by readDot and not the number in
    // "cluster_N".
    QStringList clusters;           // their labels
    QHash<QString, Node> nodes;
    // The hash has no order of its own, so whatever must list nodes in a steady order goes through
    // this list.
    QStringList order;  // node ids in order
    std::vector<Edge> edges;
    // readDot collects these and reads on, so that a test shows them all at once, through
    // rendering or by checking that the list is empty.
    QStringList faults;  // what is not well formed
};

// Reads an attribute list such as label="A\nB", class="handler" into names and unescaped values.
// What lies between the pairs is passed over, and so is an attribute without quotes: it is simply
// absent from the result.
QHash<QString, QString> attributes(const QString& text) {
    // A value is a run of plain characters or of a backslash with the character after it, so an
    // escaped quote does not end the value: label="a\"b" is captured as a\"b and becomes a"b.
    static const QRegularExpression pair(QStringLiteral(R"re((\w+)="((?:[^"\\]|\\.)*)")re"));
    QHash<QString, QString> result;
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QString value = match.captured(2);
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\\\""), QStringLiteral("\""))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        result.insert(match.captured(1), value);
    }
    return result;
}

// Reads the text a line at a time, with one piece of state, the cluster now open. A line must
// match one of the known forms whole; whatever matches none becomes a fault, so a new kind of
// statement in the output cannot go by unnoticed.
Dot readDot(const QString& text) {
    static const QRegularExpression open(QStringLiteral(R"re(^\s*subgraph cluster_\d+ \{$)re"));
    // This form, without brackets, is the label of the graph or of a cluster; the labels of nodes
    // and edges stand inside their attribute lists.
    static const QRegularExpression label(QStringLiteral(R"re(^\s*label="(.*)";$)re"));
    static const QRegularExpression node(QStringLiteral(R"re(^\s*(\w+) \[(.*)\];$)re"));
    // The attribute list is required: a bare "a -> b;" matches none of the forms and is reported
    // as an unread line.
    static const QRegularExpression edge(QStringLiteral(R"re(^\s*(\w+) -> (\w+) \[(.*)\];$)re"));
    // One or more ids, each closed by its semicolon, such as "e1; e2;".
    static const QRegularExpression names(QStringLiteral(R"re(^\s*(\w+;\s*)+$)re"));
    Dot dot;
    int cluster = -1;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The test for an empty list comes first, since first() and last() need an element. The
    // reading goes on after this fault, so that later ones are reported with it.
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("digraph ")) ||
        lines.last() != QLatin1String("}"))
        dot.faults << QStringLiteral("not one digraph");
    // The opening and the closing line of the digraph are left out, so a lone brace met in the
    // loop closes a subgraph.
    for (const QString& line : lines.mid(1, lines.size() - 2)) {
        QRegularExpressionMatch m;
        if (open.match(line).hasMatch()) {
            // An empty label is added at once, so the index is valid even if the cluster never
            // gets a label line.
            dot.clusters << QString();
            cluster = dot.clusters.size() - 1;
        } else if (line.trimmed() == QLatin1String("}")) {
            // One level is tracked: after a closing brace, statements belong to the graph itself
            // again.
            cluster = -1;
        } else if ((m = label.match(line)).hasMatch()) {
            // The captured text is wrapped as a made-up attribute "l", so that labels are
            // unescaped by the same code as all the other attributes.
            const QString value =
                attributes(QStringLiteral("l=\"%1\"").arg(m.captured(1)))[QStringLiteral("l")];
            (cluster < 0 ? dot.label : dot.clusters[cluster]) = value;
        } else if ((m = edge.match(line)).hasMatch()) {
            const auto a = attributes(m.captured(3));
            // Attributes that are not there come back as empty strings, so an edge without a label
            // is kept and shows as one in the rendering.
            dot.edges.push_back({m.captured(1), m.captured(2), a.value(QStringLiteral("label")),
                                 a.value(QStringLiteral("class")), cluster});
        } else if (names.match(line).hasMatch()) {
            // The pieces between semicolons still carry indentation or a last blank; they are
            // trimmed, and empty ones dropped, so that the ids compare equal to those of the drawn
            // nodes.
            for (const QString& name : line.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!name.trimmed().isEmpty()) dot.named << name.trimmed();
        } else if ((m = node.match(line)).hasMatch()) {
            const auto a = attributes(m.captured(2));
            const QString id = m.captured(1);
            // The defaults, such as node [fontname="..."], have the same form as a drawn node.
            // Without this branch "graph", "node" and "edge" would be counted as nodes and would
            // turn up in every rendering.
            if (id == QLatin1String("graph") || id == QLatin1String("node") ||
                id == QLatin1String("edge")) {
                dot.fonts.insert(id, a.value(QStringLiteral("fontname")));
            } else {
                dot.nodes.insert(m.captured(1), {a.value(QStringLiteral("label")),
                                                 a.value(QStringLiteral("class")), cluster});
                // Kept in step with the hash, as rendering and standing walk this list to find the
                // nodes of a cluster.
                dot.order << m.captured(1);
            }
        } else if (!line.trimmed().startsWith(QLatin1String("//")) &&
                   !line.trimmed().startsWith(QLatin1String("rankdir"))) {
            dot.faults << QStringLiteral("unread line: ") + line;
        }
    }
    // A node named first but never drawn stands in the picture as a stray ellipse.
    if (!dot.named.isEmpty() && QSet<QString>(dot.named.begin(), dot.named.end()) !=
                                    QSet<QString>(dot.order.begin(), dot.order.end()))
        dot.faults << QStringLiteral("the nodes named first are not the nodes drawn");
    // Checked after the whole text is read, because an edge may be written before the nodes it
    // joins.
    for (const Dot::Edge& e : dot.edges)
        if (!dot.nodes.contains(e.from) || !dot.nodes.contains(e.to))
            dot.faults
                << QStringLiteral("an edge to an undeclared node: %1 -> %2").arg(e.from, e.to);
    // The result is returned even with faults in it; it is for the caller to look at them.
    return dot;
}

// The first line of a node's label, with its marks beyond the node's kind.
QString nodeName(const Dot& dot, const QString& id) {
    // For an id that was never declared the const lookup gives an empty node, so the name is empty
    // and nothing fails here; readDot has by then listed the edge as a fault.
    const Dot::Node& node = dot.nodes[id];
    const QString name = node.label.section(QLatin1Char('\n'), 0, 0);
    // The first word is the kind and is dropped: "handler cycle" leaves "cycle", and a handler H
    // is then named "H (cycle)". A mark of one word leaves nothing, and the name stands alone.
    const QStringList marks = node.mark.split(QLatin1Char(' ')).mid(1);
    return marks.isEmpty() ? name
                           : name + QStringLiteral(" (") + marks.join(QLatin1Char(' ')) + ")";
}

// A graph as text: the graph's or each cluster's label, then its edges, one a line:
// "FROM -> TO: LABEL [kind]". Nodes that no edge reaches are listed on their own.
QString rendering(const Dot& dot) {
    QString out;
    // Faults go into the text itself, so that a test which compares the whole rendering fails on a
    // malformed graph and shows why.
    if (!dot.faults.isEmpty()) out += QStringLiteral("faults: ") + dot.faults.join("; ") + "\n";
    if (!dot.label.isEmpty()) out += dot.label + "\n";
    // Index -1 stands for what is drawn outside the clusters. It goes first and has no heading, so
    // a graph without clusters is rendered by this one pass.
    for (int c = -1; c < dot.clusters.size(); ++c) {
        if (c >= 0) out += QStringLiteral("[%1]\n").arg(dot.clusters[c]);
        // Collected anew for each cluster: a node counts as reached only if an edge written in the
        // same cluster touches it.
        QSet<QString> linked;
        for (const Dot::Edge& e : dot.edges) {
            if (e.cluster != c) continue;
            linked << e.from << e.to;
            // The four texts are filled in by one call, so a percent sign with a digit inside a
            // label is not taken for a place to fill.
            out += QStringLiteral("  %1 -> %2: %3 [%4]\n")
                       .arg(nodeName(dot, e.from), nodeName(dot, e.to), e.label, e.mark);
        }
        // Without this a box that lost its edges would vanish from the text and the comparison
        // would not notice it.
        for (const QString& id : dot.order)
            if (dot.nodes[id].cluster == c && !linked.contains(id))
                out += QStringLiteral("  %1\n").arg(nodeName(dot, id));
    }
    return out;
}

// The lines of a rendering that name the sub-letting rules, and its first line.
QString subLetting(const QString& rendering) {
    // The first line is taken off before the filter, as the label with the number of cycles names
    // no rule and would be dropped. The test of the rule graph needs it to tell "no cycles" from
    // "1 cycle".
    QStringList lines = rendering.split(QLatin1Char('\n'));
    QStringList kept{lines.takeFirst()};
    for (const QString& line : lines)
        if (line.contains(QLatin1String("SubLetting"))) kept << line;
    // join sets newlines only between the lines, so the last one is added here to match expected
    // texts in which every line ends with one.
    return kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// What dot -v -Tplain makes of a graph: where each node stands (points, y upwards), and the
// fonts it resolved ("FONTNAME → FACE", one a line).
struct Layout {
    // Keyed by node id, the same ids as in Dot::nodes, so that standing can look up each drawn
    // node.
    QHash<QString, QPointF> at;
    QStringList fonts;
    // Empty when dot ran and ended with code 0. The callers test it before they trust the
    // positions.
    QString error;
};

// Feeds the text to dot on its standard input and reads two streams: the places from the plain
// output, and the fonts from what -v reports on the error stream.
Layout layOut(const QString& dotText) {
    QProcess dot;
    dot.start(QStringLiteral("dot"), {QStringLiteral("-v"), QStringLiteral("-Tplain")});
    Layout layout;
    // Tells a dot that could not be started, with the system's reason, from one that ran and
    // failed, which is noticed at the end by its exit code.
    if (!dot.waitForStarted()) {
        layout.error = dot.errorString();
        return layout;
    }
    dot.write(dotText.toUtf8());
    // dot reads its input to the end before it draws; without closing the channel it would go on
    // waiting, and so would the call below until its 60 seconds were over.
    dot.closeWriteChannel();
    dot.waitForFinished(60000);
    const QString out = QString::fromUtf8(dot.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        // A node line reads "node ID X Y ..." with the size and label after that. Blanks inside a
        // label split into further parts, but only behind the four that are used.
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() > 3 && parts[0] == QLatin1String("node"))
            layout.at.insert(parts[1], {parts[2].toDouble(), parts[3].toDouble()});
    }
    // The pattern fits only the lines of the Pango and fontconfig back end. If dot reports its
    // fonts in another form, the list stays empty and the test that expects one font fails.
    static const QRegularExpression resolved(
        QStringLiteral(R"re(fontname: "([^"]*)" resolved to: .*\(PangoCairoFcFont\) "([^"]*)")re"));
    QStringList fonts;
    for (auto it = resolved.globalMatch(QString::fromUtf8(dot.readAllStandardError()));
         it.hasNext();) {
        const auto match = it.next();
        fonts << match.captured(1) + QStringLiteral(" → ") + match.captured(2);
    }
    // dot can report the same font again and again. With repeats gone, the length of the list is
    // the number of different fonts in the picture.
    fonts.removeDuplicates();
    layout.fonts = fonts;
    // Set last, so whatever places and fonts were read before the failure stay in the result.
    if (dot.exitCode() != 0) layout.error = QStringLiteral("dot failed");
    return layout;
}

// The nodes of one cluster as they stand: a line per rank, left to right, each rank's first
// label lines from the top down.
QString standing(const Dot& dot, const Layout& layout, int cluster) {
    // QMap walks its keys in rising order, which does the sorting: smaller x first, then smaller
    // -y, that is greater y. Two nodes of a rank at y 2.5 and 1 get the keys -250 and -100, and
    // the one at 2.5, the upper one, is listed first.
    QMap<qint64, QMap<qint64, QString>> ranks;  // x, then -y: the top first
    for (const QString& id : dot.order) {
        if (dot.nodes[id].cluster != cluster) continue;
        // A node that dot did not place counts as standing at (0, 0).
        const QPointF p = layout.at.value(id);
        // Rounding to hundredths makes whole numbers of the coordinates, so that nodes of a rank
        // share a key in spite of tiny differences: x 1.389 and 1.391 both give 139.
        ranks[qRound64(p.x() * 100)][qRound64(-p.y() * 100)] = nodeName(dot, id);
    }
    QString out;
    for (const auto& rank : ranks) out += QStringList(rank.values()).join(", ") + "\n";
    return out;
}

TEST_F(Pictures, TheCascadeShowsHandlersWritesEventsAndMarks) {
    const QString project = write(QStringLiteral("p.json"), kBidProject);
    // One list with an edit for each outcome: the first goes through, the second is refused by a
    // before-update handler, and the third has a failure injected into the routine that
    // failRoutine names.
    const QString edits = write(QStringLiteral("e.json"), R"([
        {"op": "set", "table": "BidNode", "id": 2, "field": "NodeName", "value": "C"},
        {"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "c"},
        {"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2",
         "failRoutine": "ZorExprReplacer::replaceVar"}])");
    const Result result = zorhost({QStringLiteral("run"), project, edits,
                                   QStringLiteral("--trace-format"), QStringLiteral("dot")});
    // A refused or failed edit makes the exit code 1, yet the picture is written in full and can
    // be read back.
    EXPECT_EQ(result.code, 1) << result.err.toStdString();
    // In edit 3 the mark "threw" stands on the routine and also on the handler that called it,
    // which shows the way the failure took. The edge of a call has no label, hence the two blanks
    // before "[call]".
    EXPECT_EQ(rendering(readDot(result.out)).toStdString(),
              "[edit 1: ok]\n"
              "  edit 1 -> ZorBeforeNodeNameUpdateEvent: before-update BidNode.NodeName [event]\n"
              "  edit 1 -> ZorAfterBidNodeNameUpdateEvent: write BidNode[2].NodeName: \"A\" → "
              "\"C\" [write]\n"
              "[edit 2: refused: 项目 P 下已存在同名的单项工程 (code -1)]\n"
              "  edit 2 (refused) -> ZorBeforeNodeNameUpdateEvent (refused): before-update "
              "BidNode.NodeName [event]\n"
              "[edit 3: failed: injected failure]\n"
              "  edit 3 (failed) -> ZorBaseAmountRemarkTrigger::Handler (threw): write "
              "Summary[3].BaseAmount: \"F1\" (null) → \"F1+F2\" (null) [write]\n"
              "  ZorBaseAmountRemarkTrigger::Handler (threw) -> ZorExprReplacer::replaceVar(F1+F2, "
              "F1,F2,F3, 分部分项,措施项目,合计) (threw):  [call]\n");
}

TEST_F(Pictures, TheRuleGraphShowsListenersAndFromARunWritesAndCycles) {
    const QString project = write(QStringLiteral("p.json"), kTreeProject);
    const QString edits = write(QStringLiteral("e.json"), kMarkTree);
    // Without --edits nothing is run, so the graph holds only what the rules listen on, and no
    // cycle can show: a cycle needs a write that leads back.
    const Result bound = zorhost(
        {QStringLiteral("bindings"), project, QStringLiteral("--format"), QStringLiteral("dot")});
    EXPECT_EQ(bound.code, 0) << bound.err.toStdString();
    EXPECT_EQ(subLetting(rendering(readDot(bound.out))).toStdString(),
              "no cycles between the rules\n"
              "  FBFX:NormItem -> ZorAfterSubLettingNormItemInsertEvent: after-insert [listens]\n"
              "  CSXM:NormItem -> ZorAfterSubLettingNormItemInsertEvent: after-insert [listens]\n"
              "  FBFX:NormItem.IsSubLettingItem -> ZorAfterNormItemIsSubLettingFieldUpdateEvent: "
              "after-update [listens]\n"
              "  CSXM:NormItem.IsSubLettingItem -> ZorAfterNormItemIsSubLettingFieldUpdateEvent: "
              "after-update [listens]\n"
              "  FBFX:NormItem.PID -> ZorAfterSubLettingNormItemPIDFieldUpdateEvent: after-update "
              "[listens]\n"
              "  CSXM:NormItem.PID -> ZorAfterSubLettingNormItemPIDFieldUpdateEvent: after-update "
              "[listens]\n");
    // The same graph with the writes seen while the edits ran. The run touches the CSXM table, so
    // that field, the handler and the two edges between them are marked. The FBFX field keeps its
    // plain edge to the marked handler, since nothing wrote to it.
    const Result ran = zorhost({QStringLiteral("bindings"), project, QStringLiteral("--format"),
                                QStringLiteral("dot"), QStringLiteral("--edits"), edits});
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
    // The mark handler writes the field it listens on: a cycle of one rule.
    EXPECT_EQ(subLetting(rendering(readDot(ran.out))).toStdString(),
              "1 cycle between the rules (in red)\n"
              "  FBFX:NormItem -> ZorAfterSubLettingNormItemInsertEvent: after-insert [listens]\n"
              "  CSXM:NormItem -> ZorAfterSubLettingNormItemInsertEvent: after-insert [listens]\n"
              "  FBFX:NormItem.IsSubLettingItem -> ZorAfterNormItemIsSubLettingFieldUpdateEvent "
              "(cycle): after-update [listens]\n"
              "  CSXM:NormItem.IsSubLettingItem (cycle) -> "
              "ZorAfterNormItemIsSubLettingFieldUpdateEvent (cycle): after-update [listens "
              "cycle]\n"
              "  FBFX:NormItem.PID -> ZorAfterSubLettingNormItemPIDFieldUpdateEvent: after-update "
              "[listens]\n"
              "  CSXM:NormItem.PID -> ZorAfterSubLettingNormItemPIDFieldUpdateEvent: after-update "
              "[listens]\n"
              "  ZorAfterNormItemIsSubLettingFieldUpdateEvent (cycle) -> "
              "CSXM:NormItem.IsSubLettingItem (cycle): writes [writes cycle]\n");
}

TEST_F(Pictures, TheRuleGraphOfTheSampleMarksTheCyclesOfItsRules) {
    const QString examples = QStringLiteral(ZOR_SOURCE_DIR "/examples/");
    const Result result =
        zorhost({QStringLiteral("bindings"), examples + QStringLiteral("sample-project.json"),
                 QStringLiteral("--format"), QStringLiteral("dot"), QStringLiteral("--edits"),
                 examples + QStringLiteral("sample-edits.json")});
    // An assertion, not an expectation: if the command failed there would be no graph, and the
    // long comparison below would only hide the message.
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    const Dot dot = readDot(result.out);
    EXPECT_TRUE(dot.faults.isEmpty()) << dot.faults.join("\n").toStdString();
    // Both lists follow the order of the statements in the DOT text, so the expected text pins
    // that order as well as the members.
    QStringList onCycles;
    // The blank in " cycle" asks for a kind before the mark, so only a node with "cycle" as a
    // further mark, in last place, is taken.
    for (const QString& id : dot.order)
        if (dot.nodes[id].mark.endsWith(QLatin1String(" cycle"))) onCycles << dot.nodes[id].label;
    // Each field on a cycle has one edge to its rule and one back, so 11 fields give 22 edges.
    // There are only 10 cycles because ZorAfterRateUpdateEvent listens on and writes two fields,
    // Resource._MarketRate and Resource.TaxRatio, and its two loops count as one.
    QStringList cycleEdges;
    for (const Dot::Edge& e : dot.edges)
        if (e.mark.endsWith(QLatin1String(" cycle")))
            cycleEdges << QStringLiteral("%1 -> %2: %3")
                              .arg(dot.nodes[e.from].label, dot.nodes[e.to].label, e.label);
    // A title's lock goes down to its sub-titles, and a measure item's lock rolls up to its
    // title, whose lock goes down again (a bill item title's push-down writes each record once
    // and follows up once from the top, so its items' roll-ups write nothing in this run); the
    // rest are rules that write the field they listen on (a norm
    // item's quantity expression back in the macro's case, a cost code in upper case, a link
    // or mark passed down a norm item tree, a rate carried across a group, a before-adjustment
    // total, a trade summary passed down the titles).
    EXPECT_EQ(
        (dot.label + "\n" + onCycles.join("\n") + "\n" + cycleEdges.join("\n")).toStdString(),
        "10 cycles between the rules (in red)\n"
        "FBFX:BQItemTitle.BQRateLocked\n"
        "ZorAfterBQItemTitleUpdateEvent\n"
        "ZorAfterSummaryCodeFieldChangeEvent\n"
        "FBFX:BQItem.SummaryCode\n"
        "FBFX:LMMDetail.Factor1\n"
        "ZorAfterFactor1FieldUpdateEvent\n"
        "Resource._MarketRate\n"
        "ZorAfterRateUpdateEvent\n"
        "Resource.TaxRatio\n"
        "CSXM:MeasureItemTitle.BQRateLocked\n"
        "ZorAfterMeasureItemTitleUpdateEvent\n"
        "FBFX:NormItem.BQItemID\n"
        "ZorAfterBQMeasureItemIDChangeEvent\n"
        "ZorAfterQuantityExprUpdateEvent\n"
        "FBFX:NormItem.QuantityExpr\n"
        "FBFX:NormItem.IsSubLettingItem\n"
        "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
        "Summary.BeforeAdjustAmount\n"
        "ZorAfterAmountUpdateEvent\n"
        "ZorAfterTitleTradeSummaryUpdateEvent\n"
        "FBFX:BQItemTitle.TradeSummaryID\n"
        "FBFX:BQItemTitle.BQRateLocked -> ZorAfterBQItemTitleUpdateEvent: after-update\n"
        "FBFX:BQItem.SummaryCode -> ZorAfterSummaryCodeFieldChangeEvent: after-update\n"
        "FBFX:LMMDetail.Factor1 -> ZorAfterFactor1FieldUpdateEvent: after-update\n"
        "Resource._MarketRate -> ZorAfterRateUpdateEvent: after-update\n"
        "Resource.TaxRatio -> ZorAfterRateUpdateEvent: after-update\n"
        "CSXM:MeasureItemTitle.BQRateLocked -> ZorAfterMeasureItemTitleUpdateEvent: after-update\n"
        "FBFX:NormItem.BQItemID -> ZorAfterBQMeasureItemIDChangeEvent: after-update\n"
        "FBFX:NormItem.QuantityExpr -> ZorAfterQuantityExprUpdateEvent: after-update-delayed\n"
        "FBFX:NormItem.IsSubLettingItem -> ZorAfterNormItemIsSubLettingFieldUpdateEvent: "
        "after-update\n"
        "Summary.BeforeAdjustAmount -> ZorAfterAmountUpdateEvent: after-update\n"
        "FBFX:BQItemTitle.TradeSummaryID -> ZorAfterTitleTradeSummaryUpdateEvent: after-update\n"
        "ZorAfterQuantityExprUpdateEvent -> FBFX:NormItem.QuantityExpr: writes\n"
        "ZorAfterBQItemTitleUpdateEvent -> FBFX:BQItemTitle.BQRateLocked: writes\n"
        "ZorAfterBQMeasureItemIDChangeEvent -> FBFX:NormItem.BQItemID: writes\n"
        "ZorAfterNormItemIsSubLettingFieldUpdateEvent -> FBFX:NormItem.IsSubLettingItem: writes\n"
        "ZorAfterMeasureItemTitleUpdateEvent -> CSXM:MeasureItemTitle.BQRateLocked: writes\n"
        "ZorAfterFactor1FieldUpdateEvent -> FBFX:LMMDetail.Factor1: writes\n"
        "ZorAfterRateUpdateEvent -> Resource._MarketRate: writes\n"
        "ZorAfterRateUpdateEvent -> Resource.TaxRatio: writes\n"
        "ZorAfterAmountUpdateEvent -> Summary.BeforeAdjustAmount: writes\n"
        "ZorAfterTitleTradeSummaryUpdateEvent -> FBFX:BQItemTitle.TradeSummaryID: writes\n"
        "ZorAfterSummaryCodeFieldChangeEvent -> FBFX:BQItem.SummaryCode: writes");
}

// A norm item with 200 below it: the sub-letting mark goes down to all 200 at once.
QByteArray fanOutProject() {
    // Record 1 is the top of the tree and has no PID.
    QJsonArray records{QJsonObject{{"$id", 1}, {"Code", "N1"}, {"IsSubLettingItem", false}}};
    // Ids 2 to 201 make 200 records, each a direct child of record 1, so the fan-out is one level
    // deep.
    for (int id = 2; id <= 201; ++id)
        records.append(QJsonObject{{"$id", id},
                                   {"Code", QStringLiteral("N%1").arg(id)},
                                   {"PID", 1},
                                   {"IsSubLettingItem", false}});
    // Only the records of the first table are replaced; the rest of the tree project, with its
    // table definitions, is used as it stands, so the same edits fit both projects.
    QJsonDocument project = QJsonDocument::fromJson(kTreeProject);
    QJsonObject root = project.object();
    QJsonArray tables = root[QStringLiteral("tables")].toArray();
    // The JSON classes hand out copies. The changed table must therefore be put back into the
    // array, and the array into the root; leave out either step and the project keeps its old
    // records.
    QJsonObject table = tables[0].toObject();
    table[QStringLiteral("records")] = records;
    tables[0] = table;
    root[QStringLiteral("tables")] = tables;
    return QJsonDocument(root).toJson();
}

// Every write in a JSON trace's nodes, as "T[ID].F".
void jsonWrites(const QJsonArray& nodes, QStringList& writes) {
    // Goes depth first and adds a write before those it set off, so record 1 comes before its 200
    // children, as in the text trace. A node without children yields an empty array, which ends
    // the recursion.
    for (const QJsonValue& value : nodes) {
        const QJsonObject node = value.toObject();
        if (node[QStringLiteral("type")] == QLatin1String("write"))
            writes << QStringLiteral("%1[%2].%3")
                          .arg(node[QStringLiteral("table")].toString())
                          .arg(node[QStringLiteral("id")].toInt())
                          .arg(node[QStringLiteral("field")].toString());
        jsonWrites(node[QStringLiteral("children")].toArray(), writes);
    }
}

// One edit that set a mark on 200 records drew 200 boxes of the same handler and 200 edge
// labels. The picture draws the handler once, with the count and the records; the text and
// JSON traces still hold every write.
TEST_F(Pictures, AFanOutOfTwoHundredRecordsIsOneBoxAndTheTracesKeepEveryWrite) {
    const QString project = write(QStringLiteral("p.json"), fanOutProject());
    const QString edits = write(QStringLiteral("e.json"), kMarkTree);
    const Result dot = zorhost({QStringLiteral("run"), project, edits,
                                QStringLiteral("--trace-format"), QStringLiteral("dot")});
    EXPECT_EQ(dot.code, 0) << dot.err.toStdString();
    // Record 1 keeps a box of its own because its handler is the parent of the 200 others. The
    // merged label names the first five ids and then the total. The values still show, as all 200
    // went from false to true.
    EXPECT_EQ(rendering(readDot(dot.out)).toStdString(),
              "[edit 1: ok]\n"
              "  edit 1 -> ZorAfterNormItemIsSubLettingFieldUpdateEvent: write "
              "CSXM:NormItem[1].IsSubLettingItem: false → true [write]\n"
              "  ZorAfterNormItemIsSubLettingFieldUpdateEvent -> "
              "ZorAfterNormItemIsSubLettingFieldUpdateEvent ×200: write ×200 CSXM:NormItem[2, 3, "
              "4, 5, 6, … 200 records].IsSubLettingItem: false → true [write]\n");

    QStringList expected;
    // 201 writes: the one made by the edit and the 200 it set off, in the order of their ids. Both
    // traces are compared with this list, so a missing, doubled or misplaced write is noticed.
    for (int id = 1; id <= 201; ++id)
        expected << QStringLiteral("CSXM:NormItem[%1].IsSubLettingItem").arg(id);
    const Result text = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--trace")});
    QStringList textWrites;
    // Multiline, so that the start anchor fits each line of the trace. The greedy \S+ runs to the
    // last colon before a blank, so the colon inside "CSXM:NormItem[1].IsSubLettingItem:" does not
    // cut the name short.
    static const QRegularExpression writeLine(QStringLiteral(R"re(^\s+write (\S+):)re"),
                                              QRegularExpression::MultilineOption);
    for (auto it = writeLine.globalMatch(text.out); it.hasNext();)
        textWrites << it.next().captured(1);
    EXPECT_EQ(textWrites, expected);
    const Result json = zorhost({QStringLiteral("run"), project, edits,
                                 QStringLiteral("--trace-format"), QStringLiteral("json")});
    QStringList jsonWritten;
    jsonWrites(
        QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("trace")].toArray(),
        jsonWritten);
    EXPECT_EQ(jsonWritten, expected);
}

// Trees built by hand, for the forms of steps that are drawn as one.
using zorhost::TraceNode;
using Step = std::unique_ptr<TraceNode>;

// Each kind of step converts to TraceNode::Data, so the helpers below only fill in their own kind
// and leave the node's making to this one.
Step step(TraceNode::Data data) {
    return std::make_unique<TraceNode>(std::move(data));
}

// The top of an edit's tree. It is drawn as the box "edit N", and its direct children hang on that
// box.
Step root() {
    return step(zorhost::RootNode{});
}

template <typename... Children>
Step with(Step node, Children... children) {
    // A braced list copies its elements and a unique_ptr cannot be copied, so the list holds the
    // addresses of the parameters. At least one child is needed, as an empty pack would leave the
    // list without a type.
    for (Step* child : {&children...}) {
        (*child)->parent = node.get();
        // The parent is set before this move, which leaves the child's pointer null. Children keep
        // the order of the arguments, which is the order of the steps in the trace.
        node->children.push_back(std::move(*child));
    }
    // Returning moves the pointer, not the node, so the parent addresses stored in the children
    // stay valid while trees are nested.
    return node;
}

Step handler(const QString& kind, const QString& name, const QString& table,
             const QString& field = QString(), bool threw = false) {
    // HandlerCall takes its name last, while this helper takes it second; table and field move up
    // by one place.
    Step node = step(zorhost::HandlerCall{kind, table, field, name});
    // Says that an exception left the handler. Whether the box then reads "refused" or "threw"
    // goes with the outcome of the edit, which the test sets apart from the tree.
    node->threw = threw;
    return node;
}

Step written(const QString& table, int id, const QString& field, int before, int after) {
    return step(zorhost::FieldWrite{table, id, field, before, after, QString(), QString(), false});
}

Step inserted(const QString& table, int id) {
    // The third value also differs from record to record, 5 and 6 for the records 6 and 7, yet the
    // expected label names only the table and the ids.
    return step(zorhost::RecordInsert{{table, id, id - 1}});
}

Step called(const QString& routine, const QStringList& args) {
    // The class is "R" for each call, so whether two calls are drawn as one turns on the routine;
    // their arguments may differ, as the case with r(1) and r(2) shows.
    return step(zorhost::RoutineCall{QStringLiteral("R"), routine, args});
}

struct GroupCase {
    // Becomes the end of the test's name, so it must be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    // A function and not a tree, because gtest copies its parameters and a Step can only be moved.
    // Each call builds a new tree for the test to give away.
    std::function<Step()> tree;  // the root of an edit
    zorhost::EditOutcome::Kind outcome;
    // The whole rendering, compared as it is, with the two leading blanks and the last newline.
    const char* drawn;
};

// Does not derive from Pictures: it needs no project files and starts no process, since cascadeDot
// is called directly.
class StepsDrawnAsOne : public ::testing::TestWithParam<GroupCase> {};

TEST_P(StepsDrawnAsOne, ShowTheirCountRecordsAndSharedValues) {
    const GroupCase& c = GetParam();
    std::vector<zorhost::RecordedEdit> edits(1);
    // The picture names the edit by its number, "edit 1"; the summary does not show in the
    // expected texts.
    edits[0].number = 1;
    edits[0].summary = QStringLiteral("set T[1].A = 1");
    edits[0].outcome.kind = c.outcome;
    // The edit takes over the tree, which the parameter's function built for this run alone.
    edits[0].tree = c.tree();
    EXPECT_EQ(rendering(readDot(zorhost::cascadeDot(edits))).toStdString(), c.drawn);
}

// At namespace scope, so that the lambdas of the cases, which capture nothing, can use them.
const QString kDelayed = QStringLiteral("after-update-delayed");
const QString kAfter = QStringLiteral("after-update");
const QString kBefore = QStringLiteral("before-update");

INSTANTIATE_TEST_SUITE_P(
    Pictures, StepsDrawnAsOne,
    ::testing::Values(
        GroupCase{"ARecordWrittenTwiceAndValuesThatDiffer",
                  [] {
                      // The two writes to T[1].F count as 2 though there is one record, and 1 → 0
                      // and 0 → 1 differ, so the label leaves the values out. The writes to G come
                      // in the order 9, 2, 3 and are listed as 2, 3, 9, also without values.
                      return with(root(),
                                  with(handler(kDelayed, "H", "T", "A"), written("T", 1, "F", 1, 0),
                                       written("T", 1, "F", 0, 1), written("T", 9, "G", 7, 8),
                                       written("T", 2, "G", 1, 2), written("T", 3, "G", 5, 6)));
                  },
                  zorhost::EditOutcome::Kind::Ok,
                  "[edit 1: ok]\n"
                  "  edit 1 -> H: after-update-delayed T.A [event]\n"
                  "  H -> T[1].F: write ×2 T[1].F [write]\n"
                  "  H -> T[2, 3, 9].G: write ×3 T[2, 3, 9].G [write]\n"},
        GroupCase{"RoutinesWithTheirOwnArgumentsOrTheSameAndWhatTheyInserted",
                  [] {
                      // The calls of r have the arguments 1 and 2 and share one box with "…" in
                      // their place; both calls of s have x, so x is shown. The inserts of records
                      // 6 and 7 were made under different calls of r, but those calls are one box
                      // now, so the inserts merge too.
                      return with(root(), with(handler(kDelayed, "H", "T", "A"),
                                               with(called("r", {"1"}), inserted("T", 6)),
                                               with(called("r", {"2"}), inserted("T", 7)),
                                               called("s", {"x"}), called("s", {"x"})));
                  },
                  zorhost::EditOutcome::Kind::Ok,
                  "[edit 1: ok]\n"
                  "  edit 1 -> H: after-update-delayed T.A [event]\n"
                  "  H -> R::r(…) ×2:  [call]\n"
                  "  R::r(…) ×2 -> T[6, 7]: insert ×2 T[6, 7] [insert]\n"
                  "  H -> R::s(x) ×2:  [call]\n"},
        // What the merged calls set off merges in turn; a change that raised no handler goes
        // to what it changed.
        GroupCase{
            "AFanOutTwoLevelsDeepAndAChangeThatRaisedNothing",
            [] {
                // U[1] and U[2] both led to H2 and merge, and so do the writes to V below them,
                // without values because 1 → 0 and 2 → 0 differ. U[3] has the same field and the
                // same 0 → 1, but no handler followed, so it is drawn apart with its own label.
                return with(
                    root(),
                    with(written("T", 1, "F", 0, 1),
                         with(handler(kAfter, "H1", "T", "F"),
                              with(written("U", 1, "G", 0, 1), with(handler(kAfter, "H2", "U", "G"),
                                                                    written("V", 1, "K", 1, 0))),
                              with(written("U", 2, "G", 0, 1), with(handler(kAfter, "H2", "U", "G"),
                                                                    written("V", 2, "K", 2, 0))),
                              written("U", 3, "G", 0, 1))));
            },
            zorhost::EditOutcome::Kind::Ok,
            "[edit 1: ok]\n"
            "  edit 1 -> H1: write T[1].F: 0 → 1 [write]\n"
            "  H1 -> H2 ×2: write ×2 U[1, 2].G: 0 → 1 [write]\n"
            "  H2 ×2 -> V[1, 2].K: write ×2 V[1, 2].K [write]\n"
            "  H1 -> U[3].G: write U[3].G: 0 → 1 [write]\n"},
        // The before-handler let record 1 change and refused record 2.
        GroupCase{"ARefusalAmongTheCallsMarksTheirBox",
                  [] {
                      // Only the second call of B threw, and the write between the two does not
                      // keep them from merging. The box of both is marked as refused, so a refusal
                      // does not get lost in a count.
                      return with(root(), handler(kBefore, "B", "T", "F"),
                                  written("T", 1, "F", 0, 1),
                                  handler(kBefore, "B", "T", "F", true));
                  },
                  zorhost::EditOutcome::Kind::Refused,
                  "[edit 1: refused]\n"
                  "  edit 1 (refused) -> B ×2 (refused): before-update T.F [event]\n"
                  "  edit 1 (refused) -> T[1].F: write T[1].F: 0 → 1 [write]\n"}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// The cascade picture stood on its head (ranks from left to right stack the first edit lowest)
// and drew its cluster labels in a serif font that holds no Chinese. Edits and siblings now
// read from the top, in one font, for the graph, its nodes and edges, that holds Chinese.
TEST_F(Pictures, TheSampleReadsFromTheTopInAFontThatHoldsChinese) {
    const QString examples = QStringLiteral(ZOR_SOURCE_DIR "/examples/");
    // The first four edits of the sample are enough to show the order, and they keep the picture
    // small. They are written to a file of their own, as the command reads its edits from a path.
    QJsonArray firstEdits;
    {
        QFile file(examples + QStringLiteral("sample-edits.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray all = QJsonDocument::fromJson(file.readAll()).array();
        for (int i = 0; i < 4; ++i) firstEdits.append(all[i]);
    }
    const QString project = examples + QStringLiteral("sample-project.json");
    const QString edits = write(QStringLiteral("e.json"), QJsonDocument(firstEdits).toJson());
    const Result cascade = zorhost({QStringLiteral("run"), project, edits,
                                    QStringLiteral("--trace-format"), QStringLiteral("dot")});
    const Result rules = zorhost({QStringLiteral("bindings"), project, QStringLiteral("--format"),
                                  QStringLiteral("dot"), QStringLiteral("--edits"), edits});
    // Both commands must have succeeded, or the checks of fonts and layout below would look at
    // empty text.
    ASSERT_EQ(cascade.code, 0) << cascade.err.toStdString();
    ASSERT_EQ(rules.code, 0) << rules.err.toStdString();
    const Dot drawn = readDot(cascade.out);
    EXPECT_TRUE(drawn.faults.isEmpty()) << drawn.faults.join("\n").toStdString();
    // A list in order of preference: the face for Chinese first, and a general one where it is not
    // installed.
    const QString font = QStringLiteral("Noto Sans CJK SC,sans-serif");
    // Gives a line for each of the three defaults even if one has no font, so a mismatch shows by
    // name which of them lacks it.
    const auto fontsOf = [](const Dot& dot) {
        QStringList named;
        for (const char* what : {"graph", "node", "edge"})
            named << QString::fromLatin1(what) + QStringLiteral(": ") + dot.fonts.value(what);
        return named;
    };
    const QStringList fonts{QStringLiteral("graph: ") + font, QStringLiteral("node: ") + font,
                            QStringLiteral("edge: ") + font};
    EXPECT_EQ(fontsOf(drawn), fonts);
    EXPECT_EQ(fontsOf(readDot(rules.out)), fonts);

    // Up to here the DOT text is enough; what follows depends on where dot puts the nodes and on
    // which fonts it finds.
    ZOR_NEEDS_GRAPHVIZ();
    const Layout layout = layOut(cascade.out);
    ASSERT_TRUE(layout.error.isEmpty()) << layout.error.toStdString();
    // The ids that the cascade gives to the boxes of the edits, in the order in which the edits
    // ran.
    QStringList topDown{QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3"),
                        QStringLiteral("e4")};
    QStringList stacked = topDown;
    // In the plain output y grows upwards, so the greatest y comes first. If the edits stand in
    // their order from the top down, sorting changes nothing.
    std::sort(stacked.begin(), stacked.end(), [&](const QString& a, const QString& b) {
        return layout.at.value(a).y() > layout.at.value(b).y();
    });
    EXPECT_EQ(stacked, topDown) << "the edits from the top down";
    // Cluster 0 is the first edit. Each line is a column of the picture, from left to right: the
    // edit, the handlers it raised, and what those changed; inside a line the upper box comes
    // first.
    EXPECT_EQ(standing(drawn, layout, 0).toStdString(),
              "edit 1\n"
              "ZorBeforeNodeNameUpdateEvent, ZorAfterBidNodeNameUpdateEvent\n"
              "BidNode[2].PrjInfo[1, 2].Content, Summary[1].Description\n");
    // Every label, the cluster's too, is set in the one font; where it resolves to a face that
    // holds Chinese, the names show.
    const Layout ruleLayout = layOut(rules.out);
    for (const QStringList& resolved : {layout.fonts, ruleLayout.fonts}) {
        // More than one entry means that some label, such as a cluster's, fell back to another
        // font than the one asked for.
        ASSERT_EQ(resolved.size(), 1) << resolved.join("\n").toStdString();
        EXPECT_TRUE(resolved[0].startsWith(font + QStringLiteral(" → ")))
            << resolved[0].toStdString();
    }
    // Comes last, so the order of the boxes and the name of the font are checked even on a machine
    // without the Chinese face.
    ZOR_SKIP_UNLESS(layout.fonts[0].contains(QLatin1String("Noto Sans CJK")),
                    "no CJK font is installed, and Chinese names are drawn as boxes (on Debian: "
                    "sudo apt-get install fonts-noto-cjk)");
}

TEST_F(Pictures, SvgIsDrawnByGraphvizAndItsAbsenceSaysHowToInstallIt) {
    const QString project = write(QStringLiteral("p.json"), kTreeProject);
    const QString edits = write(QStringLiteral("e.json"), kMarkTree);
    // The message names the option as the user typed it, which differs between the two commands,
    // so each case carries its own text.
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{QStringLiteral("run"), project, edits, QStringLiteral("--trace-format"),
          QStringLiteral("svg")},
         "zorhost: --trace-format svg needs Graphviz's dot program, which is not installed (on "
         "Debian: sudo apt-get install graphviz)\n"},
        {{QStringLiteral("bindings"), project, QStringLiteral("--format"), QStringLiteral("svg")},
         "zorhost: --format svg needs Graphviz's dot program, which is not installed (on "
         "Debian: sudo apt-get install graphviz)\n"},
    };
    const QProcessEnvironment bare = withoutGraphviz(emptyDir());
    for (const auto& c : cases) {
        // Code 2 and nothing on standard output: a user who redirects the picture into a file gets
        // no half-made SVG, only the message.
        const Result missing = zorhost(c.arguments, bare);
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(missing.code, 2) << what;
        EXPECT_EQ(missing.err.toStdString(), c.message) << what;
        EXPECT_TRUE(missing.out.isEmpty()) << what;
    }
    ZOR_NEEDS_GRAPHVIZ();
    // The same arguments again, now with the normal environment, so that only the presence of dot
    // differs between the two rounds.
    for (const auto& c : cases) {
        const Result drawn = zorhost(c.arguments);
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(drawn.code, 0) << what << drawn.err.toStdString();
        EXPECT_TRUE(drawn.out.contains(QLatin1String("<svg"))) << what;
        // dot carries the marks into the SVG as classes.
        EXPECT_TRUE(drawn.out.contains(QLatin1String("class=\"node handler\""))) << what;
        // This handler is in both pictures: the rule graph shows it as a listener, and in the
        // cascade the edit that sets the mark raises it.
        EXPECT_TRUE(
            drawn.out.contains(QLatin1String("ZorAfterNormItemIsSubLettingFieldUpdateEvent")))
            << what;
    }
}

TEST_F(Pictures, AGraphvizThatFailsLeavesTheEditsRunAndExitsWithThree) {
    // The directory becomes the whole PATH of the child, so the script written here is the only
    // dot that can be found.
    const QString bin = emptyDir();
    const QString fake = QDir(bin).filePath(QStringLiteral("dot"));
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The shell is named by its full path, and echo and exit are built into it, so the script
        // runs although PATH leads to nothing else.
        file.write("#!/bin/sh\necho 'syntax error in line 1' >&2\nexit 1\n");
    }
    // A newly written file may not be run until this is set. The block above has closed it by
    // then, which matters as Linux refuses to run a file that is still open for writing.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Result result =
        zorhost({QStringLiteral("run"), write(QStringLiteral("p.json"), kTreeProject),
                 write(QStringLiteral("e.json"), kMarkTree), QStringLiteral("--trace-format"),
                 QStringLiteral("svg")},
                withoutGraphviz(bin));
    // 3 sets a dot that ran and failed apart from one that is missing, which gives 2.
    EXPECT_EQ(result.code, 3);
    // The message holds the full path of the program that was found and what it wrote to its error
    // stream, so the user can tell which dot failed and why.
    EXPECT_EQ(result.err.toStdString(),
              QStringLiteral("zorhost: %1 failed to draw the picture: syntax error in line 1\n")
                  .arg(fake)
                  .toStdString());
    EXPECT_TRUE(result.out.isEmpty());
}

TEST_F(Pictures, TheDemoLeavesItsPicturesAndSaysWhere) {
    // The test only names the folder; making it is left to the command.
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    const Result result = zorhost({QStringLiteral("demo"), QStringLiteral("--pictures"), folder},
                                  withoutGraphviz(emptyDir()));
    // The demo succeeds without Graphviz: the DOT pictures are written all the same, and only the
    // hint about SVG is added. Compare run and bindings, which exit with 2 when an SVG was asked
    // for and dot is missing.
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QLatin1String("edit 1: ok\n")));
    // Both places marked %1 are filled by the one argument. The messages go to the error stream,
    // so standard output holds the demo's own text from its first line.
    EXPECT_EQ(result.err.toStdString(),
              QStringLiteral("zorhost: the pictures of the demo: %1/cascade.dot, %1/rules.dot\n"
                             "zorhost: for SVG pictures install Graphviz (on Debian: sudo apt-get "
                             "install graphviz)\n")
                  .arg(folder)
                  .toStdString());
    for (const QString& name : {QStringLiteral("cascade.dot"), QStringLiteral("rules.dot")}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const Dot dot = readDot(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(dot.faults.isEmpty()) << dot.faults.join("\n").toStdString();
        // A digraph with nothing in it would be read without faults, so the edges are asked for
        // separately.
        EXPECT_FALSE(dot.edges.empty()) << name.toStdString();
    }
}

}  // namespace
