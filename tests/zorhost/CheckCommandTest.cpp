// `zorhost check`: the report and exit codes, --format json, edits replayed first, --repair
// through the rules, the shell's .check, and the sample project consistent before and after its
// edits.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ZorhostProcess.h"

namespace {

using zorhosttest::runZorhost;

// ZOR_SOURCE_DIR has to be a string literal: it is joined to the path at compile time by standing
// next to it. The tests read the samples in place and send repaired output to the temporary
// folder, so the samples stay as they are.
const QString kSample = QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-project.json");
const QString kSampleEdits = QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-edits.json");

// Two bill items under one title: item 1's zero flag and the title's lock are out of step.
const QByteArray kStale = R"j({"tables":[
  {"name":"FBFX:BQItemTitle","fields":[{"name":"PID","type":"int","link":"FBFX:BQItemTitle"},
                                        {"name":"BQRateLocked","type":"bool"}],
   "records":[{"$id":1,"BQRateLocked":true}]},
  {"name":"FBFX:BQItem","fields":[{"name":"PID","type":"int","link":"FBFX:BQItemTitle"},
     {"name":"Rate","type":"float"},{"name":"LockedBQRate","type":"float"},
     {"name":"BQRateLocked","type":"bool"},{"name":"Quantity","type":"float"},
     {"name":"QuantityIsZero","type":"bool"}],
   "records":[{"$id":1,"PID":1,"BQRateLocked":true,"Quantity":0,"QuantityIsZero":false},
              {"$id":2,"PID":1,"BQRateLocked":false,"Quantity":3,"QuantityIsZero":false}]}]})j";

// Adds nothing to TempFiles, which brings write() and path(); the class of its own gives these
// tests their suite name.
class CheckCommand : public zorhosttest::TempFiles {};

TEST_F(CheckCommand, SampleProjectIsConsistentBeforeAndAfterItsEdits) {
    // The first round checks the project as it is stored, the second after the sample edits have
    // been replayed on it. Both must end with exit code 0.
    for (const QStringList& files : {QStringList{kSample}, QStringList{kSample, kSampleEdits}}) {
        const auto result = runZorhost(QStringList{QStringLiteral("check")} + files);
        EXPECT_EQ(result.code, 0) << result.out.toStdString() << result.err.toStdString();
        // The text is matched up to the end of its first line. The count of 10 is part of it, so a
        // check added to the command or taken from it changes this line and the one in the repair
        // test.
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("consistent: 10 checks, no violation\n")))
            << result.out.toStdString();
    }
}

TEST_F(CheckCommand, ReportsViolationsGroupedByRuleAndExitsOne) {
    const QString project = write(QStringLiteral("stale.json"), kStale);
    const auto result = runZorhost({QStringLiteral("check"), project});
    EXPECT_EQ(result.code, 1);
    // section() with 0, 0 returns what stands before the first "inconsistent", so the report body
    // is compared in full and the summary apart from it. One item is locked and the other is not,
    // hence null for the title; item 1 has quantity 0, hence true for its flag. Item 2, with
    // quantity 3 and a false flag, is not reported.
    EXPECT_EQ(result.out.section(QStringLiteral("inconsistent"), 0, 0),
              QStringLiteral("title lock state (ZorBQRateLockedTrigger)\n"
                             "  FBFX:BQItemTitle[1].BQRateLocked: true, the rule keeps null\n"
                             "zero-quantity flag (ZorQuantityIsZeroTrigger)\n"
                             "  FBFX:BQItem[1].QuantityIsZero: false, the rule keeps true\n"));
    EXPECT_TRUE(
        result.out.contains(QStringLiteral("inconsistent: 2 violations\n     1 title lock "
                                           "state\n")));
}

TEST_F(CheckCommand, JsonGivesEveryCheckWithItsViolationsAndRepairs) {
    const QString project = write(QStringLiteral("stale.json"), kStale);
    const auto result =
        runZorhost({QStringLiteral("check"), project, QStringLiteral("--format"), "json"});
    EXPECT_EQ(result.code, 1);
    const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
    // Compared as a QJsonValue because toBool() would also give false for a missing key; an
    // undefined value is not equal to false.
    EXPECT_EQ(report.value("consistent"), QJsonValue(false));
    EXPECT_EQ(report.value("violations").toInt(), 2);
    // The checks stand in a fixed order, with the zero-quantity flag at index 7, the eighth. If
    // the order shifts, this picks another check and the text below differs. QJsonObject keeps its
    // keys sorted, so the expected text lists them alphabetically, whatever order the program
    // printed them in.
    const QJsonObject zero = report.value("checks").toArray().at(7).toObject();
    EXPECT_EQ(
        QJsonDocument(zero).toJson(QJsonDocument::Compact),
        QByteArray(
            R"j({"count":1,"name":"zero-quantity flag","trigger":"ZorQuantityIsZeroTrigger","violations":[{"field":"QuantityIsZero","found":false,"kept":true,"record":"FBFX:BQItem[1]","repair":{"field":"QuantityIsZero","id":1,"op":"set","table":"FBFX:BQItem","value":true}}]})j"));
}

TEST_F(CheckCommand, EditsAreReplayedBeforeTheCheck) {
    // Written in command mode, the rules stand still: the flag is left out of step.
    const QString edits = write(QStringLiteral("edits.json"),
                                R"j([{"op":"commandMode","value":1},
             {"op":"set","table":"FBFX:BQItem","id":2,"field":"Quantity","value":0}])j");
    // The sample alone is consistent, so the violation found here can come only from the replayed
    // edits.
    const auto result = runZorhost({QStringLiteral("check"), kSample, edits});
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.out.contains(
        QStringLiteral("  FBFX:BQItem[2].QuantityIsZero: false, the rule keeps true\n")))
        << result.out.toStdString();
}

TEST_F(CheckCommand, RepairWritesThroughTheRulesAndTheRepairedFilePasses) {
    const QString project = write(QStringLiteral("stale.json"), kStale);
    const QString out = path(QStringLiteral("repaired.json"));
    // A repair run that leaves the model consistent exits with 0, although it found 2 violations
    // at the start. The repairs follow the order of the report: the title's lock is edit 1, the
    // item's flag edit 2.
    const auto result =
        runZorhost({QStringLiteral("check"), project, QStringLiteral("--repair"), "--out", out});
    EXPECT_EQ(result.code, 0) << result.out.toStdString() << result.err.toStdString();
    // Each repair is an edit with its trace; the title's write goes through its rule.
    EXPECT_TRUE(result.out.startsWith(
        QStringLiteral("edit 1: ok\n  write FBFX:BQItemTitle[1].BQRateLocked: true → null\n"
                       "    after-update FBFX:BQItemTitle.BQRateLocked "
                       "ZorAfterBQItemTitleUpdateEvent\n")))
        << result.out.toStdString();
    EXPECT_TRUE(
        result.out.contains(QStringLiteral("edit 2: ok\n  write FBFX:BQItem[1]."
                                           "QuantityIsZero: false → true\n")));
    EXPECT_TRUE(result.out.contains(
        QStringLiteral("repaired: 2 violations found, 2 edits applied\nconsistent: 10 checks")));
    // A second process reads the repaired file, so the repairs must have reached the disk and not
    // just the model in memory.
    const auto again = runZorhost({QStringLiteral("check"), out});
    EXPECT_EQ(again.code, 0) << again.out.toStdString();
}

TEST_F(CheckCommand, BadInputExitsTwo) {
    const QString project = write(QStringLiteral("stale.json"), kStale);
    // One wrong command line, without the leading "check", and the start of its message. An empty
    // message means that only the exit code and the empty standard output are compared.
    struct Row {
        QStringList arguments;
        const char* message;
    };
    const Row rows[] = {
        {{project, "--repair"}, "zorhost check: --repair needs --out FILE\n"},
        {{project, "--out", path("x.json")}, "zorhost check: --out goes with --repair\n"},
        {{project, "--format", "xml"},
         "zorhost check: unknown format \"xml\" (expected text or json)\n"},
        {{path("missing.json")}, ""},
        {{}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const auto result = runZorhost(QStringList{QStringLiteral("check")} + row.arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, QString());
        if (*row.message) {
            EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(row.message)))
                << result.err.toStdString();
        }
    }
}

TEST_F(CheckCommand, ShellCheckReportsOnTheOpenModel) {
    // The second argument is the shell's standard input, one command to a line. Nothing is saved
    // and the sample on disk is consistent, so the violation shows that .check looks at the model
    // in memory.
    const auto result = runZorhost({QStringLiteral("shell"), kSample},
                                   "command 1\nset FBFX:BQItem[2].Quantity 0\n.check\n");
    EXPECT_TRUE(
        result.out.contains(QStringLiteral("zero-quantity flag (ZorQuantityIsZeroTrigger)\n"
                                           "  FBFX:BQItem[2].QuantityIsZero: false, the rule keeps "
                                           "true\ninconsistent: 1 violation\n")))
        << result.out.toStdString();
}

}  // namespace
