// The zorhost program as a user runs it: commands, exit codes, messages, outputs and files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "ZorhostProcess.h"

namespace {

using Result = zorhosttest::ZorhostResult;

// Defaults for the two arguments that most tests leave alone: empty standard input and the
// environment of the test process. A test that needs another environment starts from a copy of
// that one and changes single variables, so that the program still finds its libraries.
Result zorhost(const QStringList& arguments, const QByteArray& input = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return zorhosttest::runZorhost(arguments, input, environment);
}

// Gives an empty array for a file that cannot be opened, just as for an empty file. Two missing
// files would therefore compare equal, which is why the tests comparing a model before and after,
// or written twice, also check that one side is not empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kProject = zorhosttest::bidAndSummaryProject();

// A whole script with one edit. The trace test cuts off the first and the last character to put
// the edit inside a longer script, so the text has to begin with the bracket and end with it, with
// no space around.
const char* const kRemarkEdit =
    R"([{"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2"}])";

// The temporary folder with write() and path(), under this suite's name; BadFiles below builds on
// it too.
class CommandLine : public zorhosttest::TempFiles {};

TEST_F(CommandLine, EveryCommandHasHelpAndVersion) {
    for (const QString& command :
         {QStringLiteral("run"), QStringLiteral("demo"), QStringLiteral("scenario"),
          QStringLiteral("triggers"), QStringLiteral("bindings"), QStringLiteral("why")}) {
        // Help and version are asked for with no file arguments, so they have to be answered
        // before the arguments are counted; otherwise "run", which takes two files, would exit
        // with 2.
        const Result help = zorhost({command, QStringLiteral("--help")});
        EXPECT_EQ(help.code, 0) << command.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: zorhost %1 [options]").arg(command)))
            << help.out.toStdString();
        const Result version = zorhost({command, QStringLiteral("--version")});
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out.toStdString(), "zorhost 0.1.0\n");
    }
    const Result help = zorhost({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("run PROJECT.json EDITS.json")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("scenario SCENARIO.json")))
        << "the usage left out a command";
    EXPECT_EQ(zorhost({QStringLiteral("--version")}).out.toStdString(), "zorhost 0.1.0\n");
}

TEST_F(CommandLine, AWrongCommandLineExitsWithTwo) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    // The message is matched as a prefix, since some rows give just the start of a long text, such
    // as the usage or the list of accepted routines. Several rows pass the project as the edits as
    // well. It is no edit script, so getting the message about the option shows that options are
    // judged before the edits are read.
    struct Case {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{}, "Usage: zorhost COMMAND"},
        {{QStringLiteral("play")}, "zorhost: unknown command \"play\" (see zorhost --help)\n"},
        {{QStringLiteral("run"), project},
         "zorhost run: expected 2 file arguments, got 1 (see zorhost run --help)\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--fast")},
         "zorhost run: Unknown option 'fast'.\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--trace-format"),
          QStringLiteral("xml")},
         "zorhost run: unknown trace format \"xml\" (expected text, json, dot or svg)\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--fail-routine"),
          QStringLiteral("calc")},
         "zorhost: --fail-routine takes \"Family::routine\", not \"calc\"\n"},
        {{QStringLiteral("run"), QStringLiteral("-"), QStringLiteral("-")},
         "zorhost: the project and the edits cannot both come from standard input\n"},
        // Values that the plug-in and the journal would ignore without a word.
        {{QStringLiteral("run"), project, project, QStringLiteral("--init"),
          QStringLiteral("MaxEventDepth=abc")},
         "zorhost: --init: MaxEventDepth takes a whole number from 1, not \"abc\" (accepted: "
         "MaxEventDepth=N, N a whole number from 1)\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--init"),
          QStringLiteral("MaxEventDepth=0")},
         "zorhost: --init: MaxEventDepth takes a whole number from 1, not \"0\""},
        {{QStringLiteral("run"), project, project, QStringLiteral("--init"),
          QStringLiteral("MaxEventDepth=-5")},
         "zorhost: --init: MaxEventDepth takes a whole number from 1, not \"-5\""},
        // A depth past what the stack holds once overflowed it (exit 139).
        {{QStringLiteral("run"), project, project, QStringLiteral("--init"),
          QStringLiteral("MaxEventDepth=4001")},
         "zorhost: --init: MaxEventDepth is at most 4000, what the stack holds, not 4001\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--init"),
          QStringLiteral("MaxEventDepth=2147483647")},
         "zorhost: --init: MaxEventDepth is at most 4000, what the stack holds, not 2147483647\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--init"),
          QStringLiteral("MaxEvenDepth=20")},
         "zorhost: --init: unknown setting \"MaxEvenDepth=20\" (accepted: MaxEventDepth=N, N a "
         "whole number from 1)\n"},
        {{QStringLiteral("run"), project, project, QStringLiteral("--fail-routine"),
          QStringLiteral("No::such")},
         "zorhost: --fail-routine: unknown routine \"No::such\" (accepted: "
         "ZorDynCostTriggerCommonFunction::checkSummaryCode, ZorExprReplacer::replaceVar, "},
        {{QStringLiteral("triggers"), project},
         "zorhost triggers: expected 0 file arguments, got 1 (see zorhost triggers --help)\n"},
    };
    // Each wrong command line must exit with 2, explain itself on standard error and leave
    // standard output empty. The depth rows sit at the edges of the accepted range, 1 to 4000: 0
    // is the nearest value refused below it and 4001 the nearest above.
    for (const Case& c : cases) {
        const Result result = zorhost(c.arguments);
        EXPECT_EQ(result.code, 2) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(c.message)))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

struct BadFile {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits, as GoogleTest requires.
    const char* name;
    const char* project;  // null: the good project
    // Has no fallback, unlike project: the pointer goes to write() as it is, so each row has to
    // give a text, "[]" where the edits do not matter.
    const char* edits;
    const char* message;  // the whole of standard error, with FILE for the file's path
};

// CommandLine is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base class with it.
class BadFiles : public CommandLine, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, ExitWithTwoAndRunAndWriteNothing) {
    const QString project = write(QStringLiteral("p.json"),
                                  GetParam().project ? QByteArray(GetParam().project) : kProject);
    // The edits are written even where the project is the bad file, so that the run has both its
    // arguments and the message can be about the contents alone.
    const QString edits = write(QStringLiteral("e.json"), GetParam().edits);
    const Result result = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                   path(QStringLiteral("out.json"))});
    EXPECT_EQ(result.code, 2);
    // The rows hold the words PROJECT and EDITS, since the temporary paths are known only at run
    // time. They are replaced before the comparison, which covers the whole of standard error: a
    // second message or a missing line end fails the test.
    EXPECT_EQ(result.err.toStdString(), QString::fromUtf8(GetParam().message)
                                            .replace(QStringLiteral("PROJECT"), project)
                                            .replace(QStringLiteral("EDITS"), edits)
                                            .toStdString());
    // The script of UnknownOp begins with a good edit, yet no outcome is printed for it. So the
    // script is read to its end before the first edit runs.
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.json"))));
}

// Lines and columns count from 1: the broken project and the broken edits are 13 characters long
// each, and both errors are given at column 14, just past the end. The paths after $ count from 0,
// so $.tables[0].records[1] is the second record of the first table and $[1] the second edit.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadFiles,
    ::testing::Values(
        BadFile{"ProjectNotJson", "{\"tables\": [}", "[]",
                "zorhost: PROJECT: line 1, column 14: object is missing after a comma\n"},
        BadFile{"EditsNotJson", nullptr, "[{\"op\": \"set\"",
                "zorhost: EDITS: line 1, column 14: unterminated string\n"},
        BadFile{
            "WrongType",
            R"({"tables": [{"name": "T", "fields": [{"name": "N", "type": "int"}], "records": [{"N": "2"}]}]})",
            "[]",
            "zorhost: PROJECT: $.tables[0].records[0].N: field N of table T takes a whole number "
            "or null, not \"2\"\n"},
        BadFile{
            "UnknownLinkTarget",
            R"({"tables": [{"name": "T", "fields": [{"name": "PID", "type": "int", "link": "U"}]}]})",
            "[]",
            "zorhost: PROJECT: $.tables[0].fields[0].link: the link names unknown table \"U\" "
            "(database BusinessDB has "
            "no such table)\n"},
        BadFile{
            "DuplicateIds",
            R"({"tables": [{"name": "T", "fields": [{"name": "N", "type": "int"}], "records": [{"$id": 4}, {"$id": 4}]}]})",
            "[]",
            "zorhost: PROJECT: $.tables[0].records[1].$id: duplicate id 4 in table T (also "
            "records[0])\n"},
        BadFile{"UnknownOp", nullptr, R"([{"op": "endUpdate"}, {"op": "rename"}])",
                "zorhost: EDITS: $[1].op: unknown op \"rename\" (expected set, setExpr, insert, "
                "delete, move, commandMode, "
                "tableTag, beginUpdate, endUpdate, cancelUpdate)\n"},
        BadFile{"EditMissingField", nullptr,
                R"([{"op": "set", "table": "Summary", "id": 1, "value": 2}])",
                "zorhost: EDITS: $[0]: a set edit needs \"field\"\n"},
        BadFile{"ProjectMissingType", R"({"tables": [{"name": "T", "fields": [{"name": "N"}]}]})",
                "[]",
                "zorhost: PROJECT: $.tables[0].fields[0]: field N of table T has no \"type\"\n"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(CommandLine, FilesThatCannotBeReadOrWrittenExitWithTwo) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), kRemarkEdit);
    // Compared up to "cannot read: " only; the reason that follows is left open here.
    const Result missing =
        zorhost({QStringLiteral("run"), path(QStringLiteral("none.json")), edits});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.startsWith(
        QStringLiteral("zorhost: %1: cannot read: ").arg(path(QStringLiteral("none.json")))))
        << missing.err.toStdString();
    // The folder "no" does not exist. The edit itself is good and would print "edit 1: ok", so the
    // empty output checked below shows that the place to write is tried before the edits run.
    // Otherwise a long run could be lost to a mistyped path.
    const Result nowhere = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                    path(QStringLiteral("no/out.json"))});
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_EQ(nowhere.err.toStdString(),
              QStringLiteral("zorhost: %1: cannot write there: No such file or directory\n")
                  .arg(path(QStringLiteral("no/out.json")))
                  .toStdString());
    EXPECT_TRUE(nowhere.out.isEmpty());
}

TEST_F(CommandLine, FindsThePluginByOptionEnvironmentOrBesideTheProgram) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), "[]");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Neither env.so nor opt.so exists. The run has to fail, and the path in its message tells
    // which setting was followed.
    environment.insert(QStringLiteral("ZORHOST_PLUGIN"), path(QStringLiteral("env.so")));
    const Result fromEnvironment =
        zorhost({QStringLiteral("run"), project, edits}, {}, environment);
    EXPECT_EQ(fromEnvironment.code, 2);
    EXPECT_TRUE(
        fromEnvironment.err.startsWith(QStringLiteral("zorhost: cannot load the plug-in %1: ")
                                           .arg(path(QStringLiteral("env.so")))))
        << fromEnvironment.err.toStdString();
    // The variable is still set in this environment, so a message that names opt.so shows that the
    // option goes before the variable.
    const Result fromOption = zorhost({QStringLiteral("run"), project, edits,
                                       QStringLiteral("--plugin"), path(QStringLiteral("opt.so"))},
                                      {}, environment);
    EXPECT_TRUE(fromOption.err.startsWith(QStringLiteral("zorhost: cannot load the plug-in %1: ")
                                              .arg(path(QStringLiteral("opt.so")))))
        << fromOption.err.toStdString();
    // Removed, not just left unset, because the environment began as a copy of the tester's own,
    // which may hold the variable. With neither setting the program must find a working plug-in by
    // itself, hence exit code 0.
    environment.remove(QStringLiteral("ZORHOST_PLUGIN"));
    EXPECT_EQ(zorhost({QStringLiteral("run"), project, edits}, {}, environment).code, 0);
}

TEST_F(CommandLine, AnInputOverTheSizeLimitIsRefusedAndSaysSo) {
    // A sparse file: over the limit without taking the space.
    const QString big = path(QStringLiteral("big.json"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2^30 + 1 = 1073741825 bytes, one more than 1 GiB and so the smallest size that must be
    // refused.
    ASSERT_TRUE(file.resize((qint64(1) << 30) + 1));
    file.close();
    const Result result =
        zorhost({QStringLiteral("run"), write(QStringLiteral("p.json"), kProject), big});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err.toStdString(),
              QStringLiteral("zorhost: %1: the input is larger than 1 GiB, the limit of an input "
                             "file\n")
                  .arg(big)
                  .toStdString());
}

TEST_F(CommandLine, AnEditRoutineThatDoesNotExistIsRefused) {
    // The routine is named in the edit and not on the command line, so the message gives the file
    // and the place in it. The exit code is 2, as for other bad input, and not the 1 of an edit
    // that ran and failed. The list of accepted routines follows and is not compared.
    const Result result = zorhost(
        {QStringLiteral("run"), write(QStringLiteral("p.json"), kProject),
         write(QStringLiteral("e.json"), R"([{"op": "endUpdate", "failRoutine": "No::such"}])")});
    EXPECT_EQ(result.code, 2);
    EXPECT_TRUE(result.err.startsWith(
        QStringLiteral("zorhost: %1: $[0].failRoutine: unknown routine \"No::such\" (accepted: ")
            .arg(path(QStringLiteral("e.json")))))
        << result.err.toStdString();
}

TEST_F(CommandLine, OutOntoAPipeIsWrittenThroughNotReplaced) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    // An ordinary run without edits gives the text that the pipe must deliver. It also writes
    // e.json, which the second run uses again.
    ASSERT_EQ(zorhost({QStringLiteral("run"), project, write(QStringLiteral("e.json"), "[]"),
                       QStringLiteral("--out"), path(QStringLiteral("plain.json"))})
                  .code,
              0);
    const QString pipe = path(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The reader has to be running before zorhost opens the pipe: opening a FIFO for writing
    // normally waits until someone opens it for reading. cat ends when the writer closes its end,
    // so waitForFinished() below also shows that the pipe was closed.
    QProcess reader;
    reader.start(QStringLiteral("cat"), {pipe});
    ASSERT_TRUE(reader.waitForStarted());
    const Result result = zorhost({QStringLiteral("run"), project, path(QStringLiteral("e.json")),
                                   QStringLiteral("--out"), pipe});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(reader.readAllStandardOutput().toStdString(),
              readFile(path(QStringLiteral("plain.json"))).toStdString());
    // Writing to a temporary file and renaming it over the target would leave a regular file here.
    // isFile() is false for a FIFO.
    EXPECT_FALSE(QFileInfo(pipe).isFile()) << "the pipe was replaced by a file";
}

TEST_F(CommandLine, AWriteFailureAfterTheEditsGivesTheSystemsReasonAndItsOwnCode) {
    // /dev/full takes nothing: every write fails with "no space left", as on a full disk.
    const QString project = write(QStringLiteral("p.json"), kProject);
    // The first edit fails because there is no record 9, the second goes through. The run thus has
    // two things to report at its end: a failed edit and a failed write.
    const QString edits = write(QStringLiteral("e.json"), R"([
        {"op": "delete", "table": "Summary", "id": 9},
        {"op": "set", "table": "BidNode", "id": 2, "field": "NodeName", "value": "C"}])");
    const Result result = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                   QStringLiteral("/dev/full")});
    // A failed edit alone gives 1. The failed write has a code of its own, 3, which wins when both
    // happen, so a caller can tell that no output was saved. Standard error names the write first
    // and then still counts the failed edits.
    EXPECT_EQ(result.code, 3);
    // Unlike a folder that does not exist, the full device shows itself only on writing, so the
    // outcomes are already printed. They also show that a failed edit does not stop the ones after
    // it.
    EXPECT_EQ(result.out.toStdString(),
              "edit 1: failed: table Summary has no record 9\nedit 2: ok\n");
    EXPECT_EQ(result.err.toStdString(),
              "zorhost: /dev/full: cannot write: No space left on device\n"
              "zorhost: 1 of 2 edits failed\n");
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

TEST_F(CommandLine, AScriptEndingInsideAnUpdateFailsAndWritesNothing) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    // The depth of open updates after edits 1 to 6 is 1, 0, 1, 1, 2, 1. The one left open was
    // begun by edit 3, although edit 5 is the last beginUpdate; the message has to pair each end
    // with its begin to name the right one.
    const QString edits = write(QStringLiteral("e.json"), R"([
        {"op": "beginUpdate"}, {"op": "endUpdate"},
        {"op": "beginUpdate"}, {"op": "set", "table": "BidNode", "id": 2, "field": "NodeName", "value": "C"},
        {"op": "beginUpdate"}, {"op": "endUpdate"}])");
    const Result result = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                   path(QStringLiteral("out.json"))});
    EXPECT_EQ(result.code, 1);
    // Six lines with "ok" mean that the whole script ran: the open update is noticed at the end,
    // not while the edits run.
    EXPECT_EQ(result.out.count(QStringLiteral(": ok\n")), 6);
    EXPECT_EQ(result.err.toStdString(),
              QStringLiteral("zorhost: %1: the script ends inside the update that edit 3 began "
                             "(no endUpdate or cancelUpdate closes it); %2 was not written\n")
                  .arg(edits, path(QStringLiteral("out.json")))
                  .toStdString());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.json"))));

    // kProject is JSON text, so it is set into the scenario as it stands. The scenario expects
    // nothing, yet the open update counts as one failed check, "1 of 1", and is reported on
    // standard output like other checks.
    const QString scenario =
        write(QStringLiteral("s.json"),
              QByteArray(R"({"project": )") + kProject + R"(, "edits": [{"op": "beginUpdate"}]})");
    const Result checked = zorhost({QStringLiteral("scenario"), scenario});
    EXPECT_EQ(checked.code, 1);
    EXPECT_EQ(checked.out.toStdString(),
              QStringLiteral("%1: edit 1: the script ends inside the update that edit 1 began (no "
                             "endUpdate or cancelUpdate closes it)\n"
                             "%1: 1 of 1 checks failed\n")
                  .arg(scenario)
                  .toStdString());
}

TEST_F(CommandLine, ABrokenPluginIsReportedTheSameWayByEveryCommand) {
    // The scenario command used to print the failure on standard output, as if it were a check.
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), "[]");
    const QString scenario = write(QStringLiteral("s.json"),
                                   QByteArray(R"({"project": )") + kProject + R"(, "edits": []})");
    const QStringList plugin{QStringLiteral("--plugin"), QStringLiteral(ZORHOST_FAILING_PLUGIN)};
    // Each row names the step at which the plug-in fails; it goes into ZORHOST_FAIL below.
    // SCENARIO in the expected output stands for the scenario's path. In the detach row of the
    // scenario the summary is already printed when the failure comes, and the exit code must be 1
    // all the same.
    const struct {
        QStringList arguments;
        const char* phase;
        const char* out;
    } cases[] = {
        {{QStringLiteral("run"), project, edits}, "attach", ""},
        {{QStringLiteral("scenario"), scenario}, "attach", ""},
        {{QStringLiteral("bindings"), project}, "attach", ""},
        {{QStringLiteral("triggers")}, "attach", ""},
        {{QStringLiteral("run"), project, edits}, "detach", ""},
        {{QStringLiteral("scenario"), scenario}, "detach", "SCENARIO: 0 edits, 0 checks passed\n"},
        {{QStringLiteral("triggers")}, "detach", ""},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZORHOST_FAIL"), QLatin1String(c.phase));
        const Result result = zorhost(c.arguments + plugin, {}, environment);
        const std::string what = (c.arguments.first() + QLatin1Char(' ') + c.phase).toStdString();
        EXPECT_EQ(result.code, 1) << what;
        EXPECT_EQ(
            result.out.toStdString(),
            QString::fromUtf8(c.out).replace(QStringLiteral("SCENARIO"), scenario).toStdString())
            << what;
        // arg() replaces both places marked %1, so "attach" gives "attaching the triggers failed:
        // attach is broken (code 7)".
        EXPECT_EQ(result.err.toStdString(),
                  QStringLiteral("zorhost: %1ing the triggers failed: %1 is broken (code 7)\n")
                      .arg(QLatin1String(c.phase))
                      .toStdString())
            << what;
    }
}

TEST_F(CommandLine, RefusedAndFailedEditsLeaveTheModelAsItWas) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    // The starting model is taken from a run with no edits and not from p.json, because the
    // program lays out its output in its own way. Both sides of the comparison then come from the
    // same writer and can be compared byte for byte.
    ASSERT_EQ(zorhost({QStringLiteral("run"), project, write(QStringLiteral("none.json"), "[]"),
                       QStringLiteral("--out"), path(QStringLiteral("before.json"))})
                  .code,
              0);
    const QByteArray before = readFile(path(QStringLiteral("before.json")));
    ASSERT_FALSE(before.isEmpty());

    // A refused edit leaves the exit code at 0, a failed one makes it 1. The failure is injected
    // in two ways, for the whole run through --fail-routine and for a single edit through
    // failRoutine, and both must give the same outcome and the same untouched model.
    struct Case {
        const char* edits;
        QStringList options;
        int code;
        const char* out;
    } cases[] = {
        {R"([{"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "a"}])",
         {},
         0,
         "edit 1: refused: 项目 P 下已存在同名的单项工程 (code -1)\n"},
        {kRemarkEdit,
         {QStringLiteral("--fail-routine"), QStringLiteral("ZorExprReplacer::replaceVar")},
         1,
         "edit 1: failed: injected failure\n"},
        {R"([{"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2",
              "failRoutine": "ZorExprReplacer::replaceVar"}])",
         {},
         1,
         "edit 1: failed: injected failure\n"},
        {R"([{"op": "set", "table": "Summary", "id": 3, "field": "Double", "value": 1}])",
         {},
         1,
         "edit 1: failed: field Summary.Double is calculated and cannot be written\n"},
    };
    for (const Case& c : cases) {
        // Takes away the file of the row before. Otherwise a run that wrote nothing would be
        // compared with that older file and pass.
        QFile::remove(path(QStringLiteral("after.json")));
        const Result result = zorhost(
            QStringList{QStringLiteral("run"), project, write(QStringLiteral("e.json"), c.edits),
                        QStringLiteral("--out"), path(QStringLiteral("after.json"))} +
            c.options);
        EXPECT_EQ(result.code, c.code) << c.edits;
        EXPECT_EQ(result.out.toStdString(), c.out);
        // The file has to be written even when the edit failed: a missing one reads as empty, and
        // "before" is known not to be empty.
        EXPECT_EQ(readFile(path(QStringLiteral("after.json"))).toStdString(), before.toStdString())
            << c.edits;
    }
    // Without the failure, the same edit changes the model: the comparison above can tell.
    const Result ok =
        zorhost({QStringLiteral("run"), project, write(QStringLiteral("e.json"), kRemarkEdit),
                 QStringLiteral("--out"), path(QStringLiteral("after.json"))});
    EXPECT_EQ(ok.out.toStdString(), "edit 1: ok\n");
    EXPECT_NE(readFile(path(QStringLiteral("after.json"))), before);
}

// The plain lines of a long run are written in blocks, the others through the stream: a failed
// and a refused edit past the first block, and one at the end, stay in their places.
TEST_F(CommandLine, TheOutcomesOfALongScriptKeepTheirOrder) {
    const int count = 7000;  // about 90 KB of lines, past several blocks
    // The two stand next to each other, so a failed line is followed directly by a refused one
    // with plain lines on both sides. The last edit, number 7000, fails too.
    const int failed = 6000, refused = 6001;
    QByteArray edits = "[";
    std::string expected;
    // The script and the expected output grow in the same loop, so edit i and line i belong
    // together. Edits are numbered from 1, as the program prints them.
    for (int i = 1; i <= count; ++i) {
        if (i > 1) edits += ",\n";
        const std::string number = std::to_string(i);
        if (i == failed || i == count) {
            edits +=
                R"({"op": "set", "table": "Summary", "id": 99, "field": "Remark", "value": "x"})";
            expected += "edit " + number + ": failed: table Summary has no record 99\n";
        } else if (i == refused) {
            edits +=
                R"({"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "A"})";
            expected += "edit " + number + ": refused: 项目 P 下已存在同名的单项工程 (code -1)\n";
        } else {
            // The value carries the edit's number, r1, r2 and so on, so that each of these edits
            // changes the field and none repeats the value already there.
            edits +=
                QByteArray(
                    R"({"op": "set", "table": "Summary", "id": 1, "field": "Remark", "value": "r)") +
                QByteArray::number(i) + "\"}";
            expected += "edit " + number + ": ok\n";
        }
    }
    edits += "]";
    const Result result = zorhost({QStringLiteral("run"), write(QStringLiteral("p.json"), kProject),
                                   write(QStringLiteral("e.json"), edits)});
    // The code comes from the failed edits; the refused one would leave it at 0.
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out.toStdString(), expected);
}

TEST_F(CommandLine, TheWrittenModelReadsBack) {
    const QString examples = QStringLiteral(ZOR_SOURCE_DIR "/examples/");
    const Result first =
        zorhost({QStringLiteral("run"), examples + QStringLiteral("sample-project.json"),
                 examples + QStringLiteral("sample-edits.json"), QStringLiteral("--out"),
                 path(QStringLiteral("a.json"))});
    EXPECT_EQ(first.code, 0) << first.out.toStdString() << first.err.toStdString();
    // Reads the written model and writes it again without edits. What the writer puts out the
    // reader must accept, and the second file must equal the first byte for byte, so neither order
    // nor number format may drift from one save to the next.
    const Result second = zorhost({QStringLiteral("run"), path(QStringLiteral("a.json")),
                                   write(QStringLiteral("e.json"), "[]"), QStringLiteral("--out"),
                                   path(QStringLiteral("b.json"))});
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    const QByteArray a = readFile(path(QStringLiteral("a.json")));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(readFile(path(QStringLiteral("b.json"))).toStdString(), a.toStdString());
}

TEST_F(CommandLine, ReadsStandardInput) {
    // A dash in place of a file name means standard input. Here the project comes from there; the
    // run below takes the edits from it.
    const Result fromInput = zorhost(
        {QStringLiteral("run"), QStringLiteral("-"), write(QStringLiteral("e.json"), kRemarkEdit)},
        kProject);
    EXPECT_EQ(fromInput.code, 0) << fromInput.err.toStdString();
    EXPECT_EQ(fromInput.out.toStdString(), "edit 1: ok\n");
    // Messages call the input <stdin> where a path would stand. The script holds a number in place
    // of an edit, found at $[0].
    const Result bad = zorhost(
        {QStringLiteral("run"), write(QStringLiteral("p.json"), kProject), QStringLiteral("-")},
        "[1]");
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err.toStdString(),
              "zorhost: <stdin>: $[0]: an edit must be an object, not a number\n");
}

TEST_F(CommandLine, TracesTheCascadeAsTextOrJson) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    // Skips the opening bracket of kRemarkEdit, and chop() takes off its closing one. The result
    // is a script of three edits: beginUpdate, the setExpr and endUpdate.
    QByteArray script = QByteArray(R"([{"op": "beginUpdate"},)") + (kRemarkEdit + 1);
    script.chop(1);
    const QString edits = write(QStringLiteral("e.json"), script + R"(, {"op": "endUpdate"}])");
    // Indentation shows what caused what: the write, the handler it set off, and under that the
    // handler's call and its own write. The codes F1 and F2 become the names at the same places in
    // the second list. The handler runs with edit 2, inside the open update, so edit 3 has no
    // trace lines of its own.
    const Result text = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--trace")});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out.toStdString(),
              "edit 1: ok\n"
              "edit 2: ok\n"
              "  write Summary[3].BaseAmount: \"F1\" (null) → \"F1+F2\" (null)\n"
              "    after-update Summary.BaseAmount ZorBaseAmountRemarkTrigger::Handler\n"
              "      call ZorExprReplacer::replaceVar(F1+F2, F1,F2,F3, 分部分项,措施项目,合计)\n"
              "      write Summary[3].Remark: null → \"分部分项+措施项目\"\n"
              "edit 3: ok\n");

    const Result json = zorhost({QStringLiteral("run"), project, edits,
                                 QStringLiteral("--trace-format"), QStringLiteral("json")});
    EXPECT_EQ(json.code, 0);
    // The JSON trace is one object to a line for each edit and not one array, so the output is
    // split into lines and these are parsed one by one. An edit that sets nothing off still has
    // its line, with an empty trace.
    const QStringList lines = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), R"({"edit":1,"op":"beginUpdate","outcome":"ok","trace":[]})");
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(second.value(QStringLiteral("edit")).toInt(), 2);
    EXPECT_EQ(second.value(QStringLiteral("trace"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("newExpr"))
                  .toString(),
              QStringLiteral("F1+F2"));
}

TEST_F(CommandLine, ShowsNoProgressWhenStandardErrorIsNotATerminal) {
    QByteArray edits = "[";
    // Each of these 250 edits ends in a comma; the one after the loop does not, since JSON allows
    // no comma before the closing bracket. That makes 251 edits and as many lines of output.
    for (int i = 0; i < 250; ++i) edits += R"({"op": "commandMode", "value": 0},)";
    edits += R"({"op": "commandMode", "value": 0}])";
    const Result result = zorhost({QStringLiteral("run"), write(QStringLiteral("p.json"), kProject),
                                   write(QStringLiteral("e.json"), edits)});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out.count(QLatin1Char('\n')), 251);
    // The test captures standard error, so the program does not see a terminal there. Progress
    // text would end up in the logs of scripts that keep this stream.
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
}

TEST_F(CommandLine, ListsTheTriggersInRegistryOrder) {
    const Result result = zorhost({QStringLiteral("triggers")});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // Not const, because removeDuplicates() below changes the list. It returns how many names it
    // took out, so 0 means that there were no repeats.
    QStringList classes = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(classes.isEmpty());
    // The common-core library's trigger is registered last; no class is registered twice.
    EXPECT_EQ(classes.last(), QStringLiteral("ZorBaseAmountRemarkTrigger"));
    EXPECT_EQ(classes.removeDuplicates(), 0);
    for (const QString& name : classes)
        EXPECT_TRUE(name.startsWith(QStringLiteral("Zor"))) << name.toStdString();
}

TEST_F(CommandLine, ListsTheBindingsThatAttachingMakes) {
    const Result result =
        zorhost({QStringLiteral("bindings"), write(QStringLiteral("p.json"), kProject)});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList kinds = {
        QStringLiteral("after-update"),  QStringLiteral("after-update-delayed"),
        QStringLiteral("before-update"), QStringLiteral("after-insert"),
        QStringLiteral("before-insert"), QStringLiteral("after-delete"),
        QStringLiteral("before-move")};
    for (const QString& line : lines) {
        // Empty cells are kept here, unlike empty lines above: the sixth cell is often the empty
        // text after the last tab, as in the line compared below, and dropping it would leave
        // five.
        const QStringList cells = line.split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 6) << line.toStdString();
        EXPECT_TRUE(kinds.contains(cells[0])) << line.toStdString();
        EXPECT_EQ(cells[1], QStringLiteral("BusinessDB"));
        // The fourth cell is the field. Update bindings, the delayed and the before ones included,
        // name a field; insert, delete and move bindings concern the whole record and show a dash.
        // The comparison demands both directions at once.
        EXPECT_EQ(cells[3] == QStringLiteral("-"), !cells[0].contains(QStringLiteral("update")))
            << line.toStdString();
    }
    // The common-core trigger binds last, and only where the summary table has all its fields.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(
        lines.last().toStdString(),
        "after-update\tBusinessDB\tSummary\tBaseAmount\tZorBaseAmountRemarkTrigger::Handler\t");
    // With this option the trigger's class follows as one more cell, after the sixth. p.json is
    // the file written at the start of this test.
    const Result byTrigger = zorhost({QStringLiteral("bindings"), QStringLiteral("--with-trigger"),
                                      path(QStringLiteral("p.json"))});
    EXPECT_TRUE(byTrigger.out.endsWith(
        QStringLiteral("\tZorBaseAmountRemarkTrigger::Handler\t\tZorBaseAmountRemarkTrigger\n")))
        << byTrigger.out.toStdString();
    EXPECT_TRUE(byTrigger.out.contains(QStringLiteral(
        "before-"
        "update\tBusinessDB\tBidNode\tNodeName\tZorBeforeNodeNameUpdateEvent\t\tZorBidTrigger\n")))
        << byTrigger.out.toStdString();

    // This Summary has no Remark field, which the trigger writes to, so it must not be bound. The
    // list therefore depends on the project that is given, and the command still succeeds.
    const Result without =
        zorhost({QStringLiteral("bindings"), write(QStringLiteral("q.json"), R"({"tables": [
        {"name": "Summary", "fields": [{"name": "CostCode", "type": "string"}, {"name": "BaseAmount", "type": "float"}]}]})")});
    EXPECT_EQ(without.code, 0);
    EXPECT_FALSE(without.out.contains(QStringLiteral("ZorBaseAmountRemarkTrigger")));
}

TEST_F(CommandLine, RunsTheDemo) {
    const Result result = zorhost({QStringLiteral("demo")});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // The two spaces after the first line are the indentation of a trace line, so the demo shows
    // its trace without being asked to. It also contains a refused edit, which leaves the exit
    // code at 0.
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("edit 1: ok\n  ")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(
        QStringLiteral("refused: 项目 城南安置房项目 下已存在同名的单项工程 (code -1)")));
}

TEST_F(CommandLine, ChecksScenarios) {
    // Leaves the scenario object open after "edits": the scripts below add the array and the
    // closing brace.
    const QByteArray project = QByteArray(R"({"project": )") + kProject + R"(, "edits": )";
    // One edit gives two checks here, one for the outcome and one for the single field listed
    // under "expect".
    const QString passing = write(QStringLiteral("pass.json"), project + R"([
        {"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2",
         "expect": {"outcome": "ok", "fields": [{"table": "Summary", "id": 3, "field": "Remark", "value": "分部分项+措施项目"}]}}]})");
    const Result pass = zorhost({QStringLiteral("scenario"), passing});
    EXPECT_EQ(pass.code, 0) << pass.out.toStdString();
    EXPECT_EQ(pass.out.toStdString(),
              QStringLiteral("%1: 1 edits, 2 checks passed\n").arg(passing).toStdString());

    // Edit 1 expects the wrong outcome and the wrong Remark, two failed checks. Edit 2 has no
    // "expect", and an edit that fails without being expected to counts as a check as well, which
    // makes 3 of 3.
    const QString failing = write(QStringLiteral("fail.json"), project + R"([
        {"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2",
         "expect": {"outcome": "refused", "fields": [{"table": "Summary", "id": 3, "field": "Remark", "value": "F1+F2"}]}},
        {"op": "delete", "table": "Summary", "id": 9}]})");
    const Result fail = zorhost({QStringLiteral("scenario"), failing});
    EXPECT_EQ(fail.code, 1);
    EXPECT_EQ(
        fail.out.toStdString(),
        QStringLiteral(
            "%1: edit 1: outcome: expected refused, got ok\n"
            "%1: edit 1: Summary[3].Remark: expected \"F1+F2\", got \"分部分项+措施项目\"\n"
            "%1: edit 2: outcome: the edit failed unexpectedly: table Summary has no record 9\n"
            "%1: 3 of 3 checks failed\n")
            .arg(failing)
            .toStdString());

    // "failRoutines" at the top of the scenario injects the failure. Since the edit is expected to
    // fail, the scenario passes. The message given is just a part of the real one, "injected
    // failure", and the expression F1 shows that the new one was not kept.
    const QString routines =
        write(QStringLiteral("routines.json"),
              QByteArray(R"({"failRoutines": ["ZorExprReplacer::replaceVar"], "project": )") +
                  kProject + R"(, "edits": [
        {"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2",
         "expect": {"outcome": "failed", "message": "injected", "fields": [{"table": "Summary", "id": 3, "field": "BaseAmount", "expression": "F1"}]}}]})");
    const Result injected = zorhost({QStringLiteral("scenario"), routines});
    EXPECT_EQ(injected.code, 0) << injected.out.toStdString();

    // The project is embedded, so its error path starts at $.project. A malformed scenario exits
    // with 2, as opposed to the 1 of a scenario whose checks fail.
    const Result bad =
        zorhost({QStringLiteral("scenario"),
                 write(QStringLiteral("bad.json"), R"({"project": {"tables": 1}, "edits": []})")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(
        bad.err.toStdString(),
        QStringLiteral("zorhost: %1: $.project.tables: \"tables\" must be an array, not a number\n")
            .arg(path(QStringLiteral("bad.json")))
            .toStdString());
}

}  // namespace

// A calculated field whose formula reaches itself has no value: the saved file gives it null
// (calculated values are derived and not read back) and a scenario check of it fails with the
// platform's reason; neither may end the program.
TEST_F(CommandLine, ACalculatedFieldThatReachesItselfIsSavedAsNullAndFailsItsCheck) {
    // A is computed from A + Q, so working it out needs A again. The text is shared by both halves
    // of the test: as a project file, and embedded in the scenario.
    const QByteArray cyclic = R"({"tables": [{"name": "T", "fields": [
        {"name": "Q", "type": "float"},
        {"name": "A", "type": "float", "kind": "calculated", "expr": "A+Q"}],
        "records": [{"$id": 1, "Q": 1}]}]})";
    const QString project = write(QStringLiteral("p.json"), cyclic);
    const QString edits =
        write(QStringLiteral("e.json"),
              R"([{"op": "set", "table": "T", "id": 1, "field": "Q", "value": 2}])");
    const Result saved = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                  path(QStringLiteral("out.json"))});
    // The edit of Q succeeds, and saving must succeed too, although the value of A cannot be
    // worked out.
    EXPECT_EQ(saved.code, 0) << saved.err.toStdString();
    QFile out(path(QStringLiteral("out.json")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Matches the raw text of the file, spaces included, so a change in how records are laid out
    // fails this line as well. Q must show the edited value, 2.
    EXPECT_TRUE(out.readAll().contains(R"({ "$id": 1, "Q": 2, "A": null })"));

    // The expected value 4 can never be met, since A has no value. The check must fail with the
    // reason, exit code 1, and not report a plain difference of values.
    const QString scenario =
        write(QStringLiteral("s.json"),
              QByteArray(R"({"project": )") + cyclic +
                  R"(, "edits": [{"op": "set", "table": "T", "id": 1, "field": "Q", "value": 2,
                "expect": {"fields": [{"table": "T", "id": 1, "field": "A", "value": 4}]}}]})");
    const Result checked = zorhost({QStringLiteral("scenario"), scenario});
    EXPECT_EQ(checked.code, 1);
    EXPECT_TRUE(checked.out.contains(
        QStringLiteral("edit 1: the model cannot be read: calculated field T.A depends on itself")))
        << checked.out.toStdString();
}
