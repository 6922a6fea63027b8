// The pictures and the question "why": zorhost run --trace-format dot|svg, bindings --format
// dot|svg, demo --pictures and why, as a user runs them. DOT is checked for its structure (the
// nodes, edges and marks, read back from the text), never for its layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "ZorhostProcess.h"

namespace {

using Result = zorhosttest::ZorhostResult;

Result zorhost(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return zorhosttest::runZorhost(arguments, {}, environment);
}

// An environment whose PATH holds no Graphviz.
QProcessEnvironment withoutGraphviz(const QString& emptyDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), emptyDir);
    return environment;
}

// The DOT that zorhost writes, read back: one statement a line, every attribute quoted.
struct Dot {
    struct Node {
        QString label;
        QString mark;  // the class attribute
        int cluster;
    };
    struct Edge {
        QString from, to, label, mark;
        int cluster;
    };
    QString label;
    QHash<QString, QString> fonts;  // the fontname of "graph", "node" and "edge"
    QStringList named;              // node ids named before any is drawn, in order
    QStringList clusters;           // their labels
    QHash<QString, Node> nodes;
    QStringList order;  // node ids in order
    std::vector<Edge> edges;
    QStringList faults;  // what is not well formed
};

QHash<QString, QString> attributes(const QString& text) {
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

Dot readDot(const QString& text) {
    static const QRegularExpression open(QStringLiteral(R"re(^\s*subgraph cluster_\d+ \{$)re"));
    static const QRegularExpression label(QStringLiteral(R"re(^\s*label="(.*)";$)re"));
    static const QRegularExpression node(QStringLiteral(R"re(^\s*(\w+) \[(.*)\];$)re"));
    static const QRegularExpression edge(QStringLiteral(R"re(^\s*(\w+) -> (\w+) \[(.*)\];$)re"));
    static const QRegularExpression names(QStringLiteral(R"re(^\s*(\w+;\s*)+$)re"));
    Dot dot;
    int cluster = -1;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("digraph ")) ||
        lines.last() != QLatin1String("}"))
        dot.faults << QStringLiteral("not one digraph");
    for (const QString& line : lines.mid(1, lines.size() - 2)) {
        QRegularExpressionMatch m;
        if (open.match(line).hasMatch()) {
            dot.clusters << QString();
            cluster = dot.clusters.size() - 1;
        } else if (line.trimmed() == QLatin1String("}")) {
            cluster = -1;
        } else if ((m = label.match(line)).hasMatch()) {
            const QString value =
                attributes(QStringLiteral("l=\"%1\"").arg(m.captured(1)))[QStringLiteral("l")];
            (cluster < 0 ? dot.label : dot.clusters[cluster]) = value;
        } else if ((m = edge.match(line)).hasMatch()) {
            const auto a = attributes(m.captured(3));
            dot.edges.push_back({m.captured(1), m.captured(2), a.value(QStringLiteral("label")),
                                 a.value(QStringLiteral("class")), cluster});
        } else if (names.match(line).hasMatch()) {
            for (const QString& name : line.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!name.trimmed().isEmpty()) dot.named << name.trimmed();
        } else if ((m = node.match(line)).hasMatch()) {
            const auto a = attributes(m.captured(2));
            const QString id = m.captured(1);
            if (id == QLatin1String("graph") || id == QLatin1String("node") ||
                id == QLatin1String("edge")) {
                dot.fonts.insert(id, a.value(QStringLiteral("fontname")));
            } else {
                dot.nodes.insert(m.captured(1), {a.value(QStringLiteral("label")),
                                                 a.value(QStringLiteral("class")), cluster});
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
    for (const Dot::Edge& e : dot.edges)
        if (!dot.nodes.contains(e.from) || !dot.nodes.contains(e.to))
            dot.faults
                << QStringLiteral("an edge to an undeclared node: %1 -> %2").arg(e.from, e.to);
    return dot;
}

// The first line of a node's label, with its marks beyond the node's kind.
QString nodeName(const Dot& dot, const QString& id) {
    const Dot::Node& node = dot.nodes[id];
    const QString name = node.label.section(QLatin1Char('\n'), 0, 0);
    const QStringList marks = node.mark.split(QLatin1Char(' ')).mid(1);
    return marks.isEmpty() ? name
                           : name + QStringLiteral(" (") + marks.join(QLatin1Char(' ')) + ")";
}

// A graph as text: the graph's or each cluster's label, then its edges, one a line:
// "FROM -> TO: LABEL [kind]". Nodes that no edge reaches are listed on their own.
QString rendering(const Dot& dot) {
    QString out;
    if (!dot.faults.isEmpty()) out += QStringLiteral("faults: ") + dot.faults.join("; ") + "\n";
    if (!dot.label.isEmpty()) out += dot.label + "\n";
    for (int c = -1; c < dot.clusters.size(); ++c) {
        if (c >= 0) out += QStringLiteral("[%1]\n").arg(dot.clusters[c]);
        QSet<QString> linked;
        for (const Dot::Edge& e : dot.edges) {
            if (e.cluster != c) continue;
            linked << e.from << e.to;
            out += QStringLiteral("  %1 -> %2: %3 [%4]\n")
                       .arg(nodeName(dot, e.from), nodeName(dot, e.to), e.label, e.mark);
        }
        for (const QString& id : dot.order)
            if (dot.nodes[id].cluster == c && !linked.contains(id))
                out += QStringLiteral("  %1\n").arg(nodeName(dot, id));
    }
    return out;
}

// The lines of a rendering that name the sub-letting rules, and its first line.
QString subLetting(const QString& rendering) {
    QStringList lines = rendering.split(QLatin1Char('\n'));
    QStringList kept{lines.takeFirst()};
    for (const QString& line : lines)
        if (line.contains(QLatin1String("SubLetting"))) kept << line;
    return kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

const QByteArray kBidProject = zorhosttest::bidAndSummaryProject();

// A norm item tree 1 > 2 > 3 > 4, and 5 on its own: the sub-letting mark travels down it one
// level per nested event.
const char* const kTreeProject = R"({"tables": [
  {"name": "CSXM:NormItem", "fields": [{"name": "Code", "type": "string"},
                                       {"name": "PID", "type": "int", "link": "CSXM:NormItem"},
                                       {"name": "IsSubLettingItem", "type": "bool"}],
   "indexes": ["PID"],
   "records": [{"$id": 1, "Code": "N1", "IsSubLettingItem": false}, {"$id": 2, "Code": "N2", "PID": 1, "IsSubLettingItem": false},
               {"$id": 3, "Code": "N3", "PID": 2, "IsSubLettingItem": false}, {"$id": 4, "Code": "N4", "PID": 3, "IsSubLettingItem": false},
               {"$id": 5, "Code": "N5", "IsSubLettingItem": false}]}]})";

const char* const kMarkTree =
    R"([{"op": "set", "table": "CSXM:NormItem", "id": 1, "field": "IsSubLettingItem", "value": true}])";

class Pictures : public zorhosttest::TempFiles {
  protected:
    QString emptyDir() {
        QDir(dir.path()).mkpath(QStringLiteral("empty"));
        return dir.filePath(QStringLiteral("empty"));
    }
};

TEST_F(Pictures, TheCascadeShowsHandlersWritesEventsAndMarks) {
    const QString project = write(QStringLiteral("p.json"), kBidProject);
    const QString edits = write(QStringLiteral("e.json"), R"([
        {"op": "set", "table": "BidNode", "id": 2, "field": "NodeName", "value": "C"},
        {"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "c"},
        {"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2",
         "failRoutine": "ZorExprReplacer::replaceVar"}])");
    const Result result = zorhost({QStringLiteral("run"), project, edits,
                                   QStringLiteral("--trace-format"), QStringLiteral("dot")});
    EXPECT_EQ(result.code, 1) << result.err.toStdString();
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
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    const Dot dot = readDot(result.out);
    EXPECT_TRUE(dot.faults.isEmpty()) << dot.faults.join("\n").toStdString();
    QStringList onCycles;
    for (const QString& id : dot.order)
        if (dot.nodes[id].mark.endsWith(QLatin1String(" cycle"))) onCycles << dot.nodes[id].label;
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

TEST_F(Pictures, SvgIsDrawnByGraphvizAndItsAbsenceSaysHowToInstallIt) {
    const QString project = write(QStringLiteral("p.json"), kTreeProject);
    const QString edits = write(QStringLiteral("e.json"), kMarkTree);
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
        const Result missing = zorhost(c.arguments, bare);
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(missing.code, 2) << what;
        EXPECT_EQ(missing.err.toStdString(), c.message) << what;
        EXPECT_TRUE(missing.out.isEmpty()) << what;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty())
        GTEST_SKIP() << "Graphviz is not installed: SVG is not drawn here";
    for (const auto& c : cases) {
        const Result drawn = zorhost(c.arguments);
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(drawn.code, 0) << what << drawn.err.toStdString();
        EXPECT_TRUE(drawn.out.contains(QLatin1String("<svg"))) << what;
        // dot carries the marks into the SVG as classes.
        EXPECT_TRUE(drawn.out.contains(QLatin1String("class=\"node handler\""))) << what;
        EXPECT_TRUE(
            drawn.out.contains(QLatin1String("ZorAfterNormItemIsSubLettingFieldUpdateEvent")))
            << what;
    }
}

TEST_F(Pictures, AGraphvizThatFailsLeavesTheEditsRunAndExitsWithThree) {
    const QString bin = emptyDir();
    const QString fake = QDir(bin).filePath(QStringLiteral("dot"));
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho 'syntax error in line 1' >&2\nexit 1\n");
    }
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Result result =
        zorhost({QStringLiteral("run"), write(QStringLiteral("p.json"), kTreeProject),
                 write(QStringLiteral("e.json"), kMarkTree), QStringLiteral("--trace-format"),
                 QStringLiteral("svg")},
                withoutGraphviz(bin));
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err.toStdString(),
              QStringLiteral("zorhost: %1 failed to draw the picture: syntax error in line 1\n")
                  .arg(fake)
                  .toStdString());
    EXPECT_TRUE(result.out.isEmpty());
}

TEST_F(Pictures, TheDemoLeavesItsPicturesAndSaysWhere) {
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    const Result result = zorhost({QStringLiteral("demo"), QStringLiteral("--pictures"), folder},
                                  withoutGraphviz(emptyDir()));
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QLatin1String("edit 1: ok\n")));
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
        EXPECT_FALSE(dot.edges.empty()) << name.toStdString();
    }
}

struct WhyCase {
    const char* name;
    const char* project;
    const char* edits;
    const char* field;
    int code;
    const char* out;  // standard output, or standard error when the code is not 0
};

class Why : public Pictures, public ::testing::WithParamInterface<WhyCase> {};

TEST_P(Why, TellsWhatMadeTheValue) {
    const WhyCase& c = GetParam();
    const Result result =
        zorhost({QStringLiteral("why"), write(QStringLiteral("p.json"), c.project),
                 write(QStringLiteral("e.json"), c.edits), QString::fromUtf8(c.field)});
    EXPECT_EQ(result.code, c.code) << result.err.toStdString();
    EXPECT_EQ((c.code == 0 ? result.out : result.err).toStdString(), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Why,
    ::testing::Values(
        WhyCase{
            "ThreeHandlersDown", kTreeProject, kMarkTree, "CSXM:NormItem[4].IsSubLettingItem", 0,
            "CSXM:NormItem[4].IsSubLettingItem = true\n"
            "The value is the one ZorAfterNormItemIsSubLettingFieldUpdateEvent wrote in edit 1, "
            "set off by the user's edit 1.\n"
            "\n"
            "edit 1: write CSXM:NormItem[4].IsSubLettingItem: false → true (made the value)\n"
            "  in after-update CSXM:NormItem.IsSubLettingItem "
            "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
            "  on write CSXM:NormItem[3].IsSubLettingItem: false → true\n"
            "  in after-update CSXM:NormItem.IsSubLettingItem "
            "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
            "  on write CSXM:NormItem[2].IsSubLettingItem: false → true\n"
            "  in after-update CSXM:NormItem.IsSubLettingItem "
            "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
            "  on write CSXM:NormItem[1].IsSubLettingItem: false → true\n"
            "  from the user's edit 1: set CSXM:NormItem[1].IsSubLettingItem = true\n"},
        WhyCase{"NoRuleTouchedIt", kTreeProject, kMarkTree, "CSXM:NormItem[4].Code", 0,
                "CSXM:NormItem[4].Code = \"N4\"\n"
                "The value is the project file's: no edit and no rule changed it.\n"},
        WhyCase{
            "OnlyTheUserWroteIt", kTreeProject,
            R"([{"op": "set", "table": "CSXM:NormItem", "id": 5, "field": "Code", "value": "M5"}])",
            "CSXM:NormItem[5].code", 0,
            "CSXM:NormItem[5].Code = \"M5\"\n"
            "The value is the one the user's edit 1 gave it; no rule wrote it at all.\n"
            "\n"
            "edit 1: write CSXM:NormItem[5].Code: \"N5\" → \"M5\" (made the value)\n"
            "  from the user's edit 1: set CSXM:NormItem[5].Code = \"M5\"\n"},
        WhyCase{"ARefusalAndACancelledBatchLeaveTheFilesValue", kBidProject, R"([
            {"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "a"},
            {"op": "beginUpdate"},
            {"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "D"},
            {"op": "cancelUpdate"}])",
                "BidNode[3].NodeName", 0,
                "BidNode[3].NodeName = \"B\"\n"
                "The value is the project file's: every change of it was undone. No rule wrote "
                "it.\n"
                "\n"
                "edit 3: write BidNode[3].NodeName: \"B\" → \"D\" (undone: the host batch that "
                "edit 2 began was cancelled by edit 4)\n"
                "  from the user's edit 3: set BidNode[3].NodeName = \"D\"\n"},
        WhyCase{"ARecordAnEditInserted", kTreeProject, R"([
            {"op": "insert", "table": "CSXM:NormItem", "values": {"$id": 6, "Code": "N6", "PID": 4}}])",
                "CSXM:NormItem[6].IsSubLettingItem", 0,
                "CSXM:NormItem[6].IsSubLettingItem = false\n"
                "The value is the one ZorAfterSubLettingNormItemInsertEvent wrote in edit 1, set "
                "off by the user's edit 1.\n"
                "\n"
                "edit 1: insert CSXM:NormItem[6] at 5\n"
                "  from the user's edit 1: insert CSXM:NormItem\n"
                "\n"
                "edit 1: write CSXM:NormItem[6].IsSubLettingItem: null → false (made the value)\n"
                "  in after-insert CSXM:NormItem ZorAfterSubLettingNormItemInsertEvent\n"
                "  on insert CSXM:NormItem[6] at 5\n"
                "  from the user's edit 1: insert CSXM:NormItem\n"},
        WhyCase{
            "ADelayedHandlerAtTheEndOfABatch",
            R"({"tables": [{"name": "CSXM:MeasureItem", "fields": [{"name": "Quantity", "type": "float"},
                                {"name": "QuantityIsZero", "type": "bool"}],
                    "records": [{"$id": 2, "Quantity": 3, "QuantityIsZero": false}]}]})",
            R"([{"op": "beginUpdate"},
                    {"op": "set", "table": "CSXM:MeasureItem", "id": 2, "field": "Quantity", "value": 0},
                    {"op": "endUpdate"}])",
            "CSXM:MeasureItem[2].QuantityIsZero", 0,
            "CSXM:MeasureItem[2].QuantityIsZero = true\n"
            "The value is the one ZorAfterQuantityUpdateEvent wrote in edit 3, set off by the "
            "user's edit 2.\n"
            "\n"
            "edit 3: write CSXM:MeasureItem[2].QuantityIsZero: false → true (made the value)\n"
            "  in after-update-delayed CSXM:MeasureItem.Quantity ZorAfterQuantityUpdateEvent\n"
            "  on write CSXM:MeasureItem[2].Quantity: 3 → 0 (edit 2)\n"
            "  from the user's edit 2: set CSXM:MeasureItem[2].Quantity = 0\n"},
        WhyCase{
            "ABeforeHandlerAndTheChangeItGuarded",
            R"({"tables": [{"name": "FBFX:BQItem", "fields": [{"name": "Rate", "type": "float"},
                                {"name": "BQRateLocked", "type": "bool"}, {"name": "LockedBQRate", "type": "float"}],
                    "records": [{"$id": 1, "Rate": 12.5, "BQRateLocked": false}]}]})",
            R"([{"op": "set", "table": "FBFX:BQItem", "id": 1, "field": "BQRateLocked", "value": true}])",
            "FBFX:BQItem[1].LockedBQRate", 0,
            "FBFX:BQItem[1].LockedBQRate = 12.5\n"
            "The value is the one ZorBeforeBQRateLockedChangeEvent wrote in edit 1, set off by "
            "the user's edit 1.\n"
            "\n"
            "edit 1: write FBFX:BQItem[1].LockedBQRate: null → 12.5 (made the value)\n"
            "  in before-update FBFX:BQItem.BQRateLocked ZorBeforeBQRateLockedChangeEvent\n"
            "  on write FBFX:BQItem[1].BQRateLocked: false → true\n"
            "  from the user's edit 1: set FBFX:BQItem[1].BQRateLocked = true\n"},
        WhyCase{"AMalformedAddress", kTreeProject, "[]", "CSXM:NormItem[4]", 2,
                "zorhost: cannot read field address \"CSXM:NormItem[4]\": \"[ID]\" must be "
                "followed by \".FIELD\" (expected \"TABLE[ID].FIELD\")\n"},
        WhyCase{"AFieldThatIsNotThere", kTreeProject, "[]", "CSXM:NormItem[9].Code", 1,
                "zorhost: table CSXM:NormItem has no record 9 after the edits (nothing to "
                "explain)\n"}),
    [](const ::testing::TestParamInfo<WhyCase>& info) { return std::string(info.param.name); });

TEST_F(Pictures, WhyAnswersToolsInJson) {
    const Result result =
        zorhost({QStringLiteral("why"), write(QStringLiteral("p.json"), kTreeProject),
                 write(QStringLiteral("e.json"), kMarkTree),
                 QStringLiteral("CSXM:NormItem[3].IsSubLettingItem"), QStringLiteral("--format"),
                 QStringLiteral("json")});
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(
        result.out.toStdString(),
        R"({"changes":[{"chain":[)"
        R"({"edit":1,"field":"IsSubLettingItem","handler":"ZorAfterNormItemIsSubLettingFieldUpdateEvent","kind":"after-update","table":"CSXM:NormItem","type":"handler"},)"
        R"({"edit":1,"field":"IsSubLettingItem","id":2,"new":true,"old":false,"table":"CSXM:NormItem","type":"write"},)"
        R"({"edit":1,"field":"IsSubLettingItem","handler":"ZorAfterNormItemIsSubLettingFieldUpdateEvent","kind":"after-update","table":"CSXM:NormItem","type":"handler"},)"
        R"({"edit":1,"field":"IsSubLettingItem","id":1,"new":true,"old":false,"table":"CSXM:NormItem","type":"write"},)"
        R"({"edit":1,"op":"set","summary":"set CSXM:NormItem[1].IsSubLettingItem = true","type":"edit"}],)"
        R"("change":{"field":"IsSubLettingItem","id":3,"new":true,"old":false,"table":"CSXM:NormItem","type":"write"},"edit":1}],)"
        R"("edit":1,"field":"CSXM:NormItem[3].IsSubLettingItem","handler":"ZorAfterNormItemIsSubLettingFieldUpdateEvent",)"
        R"("madeBy":"rule","summary":"The value is the one ZorAfterNormItemIsSubLettingFieldUpdateEvent wrote in edit 1, set off by the user's edit 1.","value":true})"
        "\n");
}

}  // namespace
