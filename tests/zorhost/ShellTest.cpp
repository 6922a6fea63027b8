// The shell driven through standard input, as scripts and tests drive it: edits, looking, errors,
// undo, and the session written as a script that `zorhost run` replays.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "NeedsGraphviz.h"
#include "ZorhostProcess.h"
#include "front/Shell.h"

namespace {

// Bid nodes and summary rows, and a table with nested records.
const QByteArray kProject = zorhosttest::bidAndSummaryProject(R"(,
  {"name": "Note", "fields": [{"name": "Title", "type": "string"}, {"name": "Done", "type": "bool"},
                              {"name": "Lines", "kind": "table", "fields": [{"name": "Text", "type": "string"}]}],
   "records": [{"$id": 1, "Title": "t", "Lines": [{"$id": 1, "Text": "x"}]}]})");

using Result = zorhosttest::ZorhostResult;

// The text goes in as UTF-8 bytes, so a command line can carry names such as 1#楼. A call without
// input passes an empty byte array.
Result zorhost(const QStringList& arguments, const QString& input = QString()) {
    return zorhosttest::runZorhost(arguments, input.toUtf8());
}

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary
// directory with a fresh p.json. That is why the tests can reuse names such as s.json without
// seeing one another's files, and why a test that edits the model cannot disturb the next one.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile file(path(QStringLiteral("p.json")));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // project that was never written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes reach the disk when the local QFile is destroyed at the end of SetUp. A QFile
        // kept open as a member could leave them in its buffer while the shell opens the project.
        file.write(kProject);
    }
    // This joins names and creates nothing, which the exit code test relies on: it asks for a file
    // under no/such/dir to get a path that cannot be written.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A file the session wrote; one that is missing fails the test.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        if (file.open(QIODevice::ReadOnly)) return file.readAll();
        // The failure has to be recorded here because the caller gets an empty array. Two missing
        // files would otherwise compare equal, and the comparisons of saved models would pass with
        // nothing saved. It is not an ASSERT, since those cannot be used in a function that
        // returns a value.
        ADD_FAILURE() << name.toStdString() << " was not written";
        return QByteArray();
    }
    // The shell on the project with these command lines on standard input.
    Result shell(const QStringList& lines, const QStringList& options = {}) {
        // Options follow the project path, as in "shell p.json --trace". The lines are joined by
        // newlines and the last gets one too, so the n-th list entry is line n in the shell's
        // messages.
        return zorhost(
            QStringList{QStringLiteral("shell"), path(QStringLiteral("p.json"))} + options,
            lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    QTemporaryDir dir_;
};

// The whole output is compared as one text, so the order of the lines, the column widths and the
// silence of some commands are under test together. The comment line and the blank line print
// nothing and take no edit number: the three edits are numbered 1 to 3 around them.
TEST_F(ShellTest, EditsPrintTheirOutcomesAndLookingShowsTheModel) {
    const Result result = shell({
        QStringLiteral("show BidNode[2]"),
        QStringLiteral("expr Summary[3].BaseAmount F1+F2"),
        QStringLiteral("show Summary[3]"),
        QStringLiteral("# a comment, then a blank line"),
        QString(),
        QStringLiteral(".trace on"),
        QStringLiteral("set BidNode[3].NodeName A"),
        QStringLiteral("set BidNode[3].NodeName 1#楼 (高层)"),
        QStringLiteral("show BidNode where NodeType = 1"),
        QStringLiteral("show Summary where Remark = null"),
        QStringLiteral("show Note[1].Lines"),
        QStringLiteral("show Note[1]"),
        QStringLiteral(".tables"),
        QStringLiteral(".fields Summary"),
    });
    // Edit 1 prints no cascade because .trace on comes after it, though it did set off a write:
    // Remark now holds the descriptions of F1 and F2 joined by a plus. That write also keeps
    // Summary[3] out of the Remark = null table. Edit 2 is refused because BidNode[2] under the
    // same parent is already named A. Widths count a Chinese character as two columns, so 1#楼 (高层)
    // takes 11 and its column is ruled with 13 dashes. Double is BaseAmount*2, hence 200 for 100
    // and 40 for 20, and 0 where BaseAmount is null.
    EXPECT_EQ(result.out.toStdString(), R"OUT(BidNode[2]
  NodeName = "A"
  NodeType = 1
  PID      = 1
edit 1: ok
Summary[3]
  CostCode    = "F3"
  Description = "合计"
  BaseAmount  = "F1+F2" (null)
  Remark      = "分部分项+措施项目"
  Double      = 0
trace on
edit 2: refused: 项目 P 下已存在同名的单项工程 (code -1)
  before-update BidNode.NodeName ZorBeforeNodeNameUpdateEvent (threw)
edit 3: ok
  before-update BidNode.NodeName ZorBeforeNodeNameUpdateEvent
  write BidNode[3].NodeName: "B" → "1#楼 (高层)"
    after-update BidNode.NodeName ZorAfterBidNodeNameUpdateEvent
$id | NodeName    | NodeType | PID
----+-------------+----------+----
2   | A           | 1        | 1
3   | 1#楼 (高层) | 1        | 1
(2 records)
$id | CostCode | Description | BaseAmount | Remark | Double
----+----------+-------------+------------+--------+-------
1   | F1       | 分部分项    | 100        | null   | 200
2   | F2       | 措施项目    | 20         | null   | 40
(2 records)
$id | Text
----+-----
1   | x
(1 record)
Note[1]
  Title = "t"
  Done  = null
  Lines = 1 records (Note[1].Lines)
table   | records
--------+--------
BidNode | 3
Summary | 3
Note    | 1
field       | type   | kind       | formula, link or fields
------------+--------+------------+------------------------
CostCode    | string | data       |
Description | string | data       |
BaseAmount  | float  | expression |
Remark      | string | data       |
Double      | float  | calculated | BaseAmount*2
)OUT");
    EXPECT_EQ(result.err.toStdString(), "");
    // Edit 2 was refused and the code is still 0. A refusal is an outcome the model's handlers
    // decide on, while a failed edit gives 1, as the next test shows.
    EXPECT_EQ(result.code, 0);
}

// The same typing applies to set and to the value after where: the bare 12 is stored as a text,
// and Title = 12 finds it. A bare null is the exception for a text field, since it empties the
// field and does not store the word.
TEST_F(ShellTest, ValuesAreTypedByTheirField) {
    // A text field takes a bare text as it stands, a quoted one as JSON; other fields read JSON.
    const Result result = shell({
        QStringLiteral("set Note[1].Title 12"),
        QStringLiteral("show Note where Title = 12"),
        QStringLiteral("set Note[1].Title \"a \\\"b\\\"\""),
        QStringLiteral("set Note[1].Done true"),
        QStringLiteral("show Note[1]"),
        QStringLiteral("set Note[1].Done yes"),
        QStringLiteral("set Note[1].Title null"),
        QStringLiteral("show Note where Title = null"),
    });
    // After C++ escaping, the third line gives the shell the JSON text "a \"b\"", which decodes to
    // a "b", and show encodes it again on the way out. Edit 4 fails but still uses up its number,
    // so the next edit is 5. It also leaves Done as edit 3 set it, which the last table confirms
    // with true.
    EXPECT_EQ(result.out.toStdString(), R"OUT(edit 1: ok
$id | Title | Done
----+-------+-----
1   | 12    | null
(1 record)
edit 2: ok
edit 3: ok
Note[1]
  Title = "a \"b\""
  Done  = true
  Lines = 1 records (Note[1].Lines)
edit 4: failed: field Done of table Note takes true, false or null, not "yes"
edit 5: ok
$id | Title | Done
----+-------+-----
1   | null  | true
(1 record)
)OUT");
    EXPECT_EQ(result.code, 1) << "a failed edit fails the session, as it fails a run";
}

// These lines are stopped before they become edits: their messages go to standard error with a
// line number, and they take no edit number. An edit that is understood and then fails is reported
// on standard output instead, as in the test above.
TEST_F(ShellTest, AnErrorNamesTheCommandAndLineAndTheShellGoesOn) {
    struct Case {
        const char* line;
        // This is the start of the message after the "zorhost shell: line N: " part, which the
        // loop below adds. A case can therefore be inserted anywhere without renumbering the
        // others.
        const char* message;
    } cases[] = {
        {"sett x", "sett: no such command (.help lists them)"},
        {"set BidNode[x].NodeName A",
         "set: cannot read field address \"BidNode[x].NodeName\": a record id in brackets must be "
         "a positive whole number (expected \"TABLE[ID].FIELD\")"},
        {"set BidNode.NodeName A",
         "set: cannot read field address \"BidNode.NodeName\": it names no record"},
        {"set BidNode[2]",
         "set: cannot read field address \"BidNode[2]\": \"[ID]\" must be followed by \".FIELD\""},
        {"set BidNode[2].NodeName", "set: it needs a value after the field"},
        {"delete BidNode[2].NodeName",
         "delete: cannot read record address \"BidNode[2].NodeName\": nothing may follow "
         "\"[ID]\" (expected \"TABLE[ID]\")"},
        {".why Summary[x]", ".why: cannot read field address \"Summary[x]\""},
        {"insert BidNode at x", "insert: a position is a whole number from 0, not \"x\""},
        {"insert BidNode NodeName=C",
         "insert: the values are a JSON object ({\"Code\": \"01\"}), not \"NodeName=C\""},
        {"insert BidNode {\"NodeName\": }", "insert: the values: line 1, column 15:"},
        {"move BidNode 1", "move: it takes TABLE P Q, positions from 0"},
        {"command 1.5", "command: the value is a whole number of 32 bits, not \"1.5\""},
        {"begin now", "begin: it takes nothing, not now"},
        {"show Nope[1]", "show: there is no table Nope"},
        {"show BidNode[9]", "show: table BidNode has no record 9"},
        {"show BidNode where Nope = 1", "show: table BidNode has no field Nope"},
        {"show BidNode where NodeType = x",
         "show: field NodeType takes a whole number or null, not \"x\""},
        {"show BidNode NodeType = 1",
         "show: a table is followed by \"where FIELD = VALUE\", not \"NodeType = 1\""},
        {".fields", ".fields: it needs a table"},
        {".bindings Nope", ".bindings: there is no table Nope"},
        {".trace maybe", ".trace: it takes on or off, not \"maybe\""},
        {".help nope", ".help: no such command \"nope\""},
        {".undo", ".undo: there is no edit to take back"},
        {".save", ".save: it needs a file name"},
    };
    QStringList lines;
    QString expected;
    for (const Case& c : cases) {
        lines << QString::fromUtf8(c.line);
        expected += QStringLiteral("zorhost shell: line %1: %2\n")
                        .arg(lines.size())
                        .arg(QString::fromUtf8(c.message));
    }
    // A valid command after the bad ones shows that the shell is still reading and that the model
    // still answers.
    lines << QStringLiteral("show BidNode[1]");
    const Result result = shell(lines);
    // Each message starts as expected; a message may go on with the reader's own words.
    const QStringList got = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList want = expected.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // This has to be fatal, because the loop below indexes got by the positions of want. It also
    // catches a line that printed two messages or none, which would shift the rest against their
    // cases.
    ASSERT_EQ(got.size(), want.size()) << result.err.toStdString();
    for (int i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i].startsWith(want[i])) << got[i].toStdString();
    // The project's first record must be the last thing printed and must read as opened: none of
    // the rejected lines changed it or ended the session.
    EXPECT_TRUE(
        result.out.endsWith(QStringLiteral("BidNode[1]\n  NodeName = \"P\"\n  NodeType = "
                                           "0\n  PID      = null\n")))
        << "the shell stopped after an error:\n"
        << result.out.toStdString();
    // One bad command is enough for exit code 1, even though the last command succeeded.
    EXPECT_EQ(result.code, 1);
}

// The codes covered are 0 for a session without failures, 1 for a failed edit or a batch left
// open, 2 for a project that cannot be opened and 3 for a file that cannot be written.
TEST_F(ShellTest, ExitCodesAreThoseOfRun) {
    struct Case {
        QStringList lines;
        int code;
        // An empty text means standard error must be empty; any other text is the start of what it
        // must hold. The .save case needs the looser check, since the rest of its message is the
        // reason the file could not be opened.
        const char* err;
    } cases[] = {
        {{QStringLiteral("set BidNode[2].NodeName X")}, 0, ""},
        {{QStringLiteral("set BidNode[2].NodeName B")}, 0, ""},  // refused
        {{QStringLiteral("set Nope[1].X 1")}, 1, ""},
        {{QStringLiteral("begin"), QStringLiteral("set BidNode[2].NodeName X")},
         1,
         "zorhost shell: the session ends inside the update that edit 1 began (no end or cancel "
         "closes it)\n"},
        {{QStringLiteral("begin"), QStringLiteral("end")}, 0, ""},
        {{QStringLiteral("set BidNode[2].NodeName X"), QStringLiteral(".quit"),
          QStringLiteral("set Nope[1].X 1")},
         0,
         ""},
        {{QStringLiteral(".save %1").arg(path(QStringLiteral("no/such/dir/m.json")))},
         3,
         "zorhost shell: line 1: .save: "},
    };
    // Three cases are easy to misread. Naming a record B is refused because BidNode[3] has that
    // name, and it still gives 0. The edit of table Nope gives 1 with nothing on standard error,
    // as a failed edit is told on standard output. The same edit after .quit gives 0, which proves
    // the line was not run.
    for (const Case& c : cases) {
        const Result result = shell(c.lines);
        EXPECT_EQ(result.code, c.code) << c.lines.join(QStringLiteral("; ")).toStdString();
        if (*c.err)
            EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(c.err)))
                << result.err.toStdString();
        else
            EXPECT_EQ(result.err.toStdString(), "");
    }
    const Result missing = zorhost({QStringLiteral("shell"), path(QStringLiteral("none.json"))});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("zorhost: ")));
    // For run, a dash stands for standard input, as the undo test uses it for its script. The
    // shell needs that stream for its commands, so a dash as the project is turned down with the
    // same code as a missing file.
    const Result fromInput = zorhost({QStringLiteral("shell"), QStringLiteral("-")});
    EXPECT_EQ(fromInput.err.toStdString(),
              "zorhost: the project cannot come from standard input: the shell reads its commands "
              "there\n");
    EXPECT_EQ(fromInput.code, 2);
}

TEST_F(ShellTest, UndoTakesEachEditBackToTheModelBeforeItAndRedoMakesItAgain) {
    // Each edit's model is saved; undoing the edits one by one gives those models back, the last
    // the project as opened, and redoing them gives each edit's model again.
    const QStringList edits = {
        QStringLiteral("insert BidNode {\"NodeName\": \"C\", \"NodeType\": 1, \"PID\": 1}"),
        QStringLiteral("expr Summary[3].BaseAmount F1+F2"),
        QStringLiteral("set BidNode[3].NodeName A"),  // refused
        QStringLiteral("move BidNode 3 0"),
        QStringLiteral("begin"),
        QStringLiteral("set BidNode[2].NodeName X"),
        QStringLiteral("cancel"),
        QStringLiteral("insert Note[1].Lines at 0 {\"Text\": \"y\"}"),
        QStringLiteral("tag BidNode 7"),
        QStringLiteral("delete BidNode[2]"),
    };
    // after0.json is saved before any edit, so the last undo has something to be compared with.
    QStringList lines{QStringLiteral(".save %1").arg(path(QStringLiteral("after0.json")))};
    for (int i = 0; i < edits.size(); ++i)
        lines << edits[i]
              << QStringLiteral(".save %1").arg(path(QStringLiteral("after%1.json").arg(i + 1)));
    // Undo takes the latest edit first, so this loop counts down. After it the session stands at
    // the opened project, from where the next loop can redo the edits in their first order.
    for (int i = edits.size() - 1; i >= 0; --i)
        lines << QStringLiteral(".undo")
              << QStringLiteral(".save %1").arg(path(QStringLiteral("undone%1.json").arg(i)));
    for (int i = 0; i < edits.size(); ++i)
        lines << QStringLiteral(".redo")
              << QStringLiteral(".save %1").arg(path(QStringLiteral("redone%1.json").arg(i + 1)));
    const Result result = shell(lines);
    // The .save lines at steps 5 and 6 fail on the way forward, on the way back and again on redo,
    // and one failed command is enough for code 1.
    EXPECT_EQ(result.code, 1) << "saving inside the open batch is refused";
    for (int i = 0; i < edits.size(); ++i) {
        // Edit 5 is begin and edit 6 the set inside it, so files 5 and 6 would hold a model with
        // the batch open. Edit 7, cancel, closes it, and file 7 exists again. Without the skip,
        // read would report the missing files as failures.
        if (i == 5 || i == 6) continue;  // inside the batch: nothing was saved
        EXPECT_EQ(read(QStringLiteral("undone%1.json").arg(i)).toStdString(),
                  read(QStringLiteral("after%1.json").arg(i)).toStdString())
            << "undoing " << edits[i].toStdString();
    }
    for (int i = 1; i <= edits.size(); ++i) {
        if (i == 5 || i == 6) continue;
        EXPECT_EQ(read(QStringLiteral("redone%1.json").arg(i)).toStdString(),
                  read(QStringLiteral("after%1.json").arg(i)).toStdString())
            << "redoing " << edits[i - 1].toStdString();
    }
    // A refused edit changed nothing but still takes one .undo, so the number of undo steps
    // matches the number of edits made.
    EXPECT_TRUE(result.out.contains(
        QStringLiteral("undone: edit 3 (set BidNode[3].NodeName A; it was refused, so the model "
                       "is as it was)\n")))
        << result.out.toStdString();
    EXPECT_TRUE(
        result.err.contains(QStringLiteral(".save: the model holds a half-applied batch (edit 5 "
                                           "began it): end or cancel it first")))
        << result.err.toStdString();

    // Running an empty script writes the project as opened through the run command. Comparing with
    // this file, and not with the text of p.json, keeps differences in layout out of the test. It
    // also ties the undo files to something the shell itself did not write.
    const Result opened =
        zorhost({QStringLiteral("run"), path(QStringLiteral("p.json")), QStringLiteral("-"),
                 QStringLiteral("--out"), path(QStringLiteral("opened.json"))},
                QStringLiteral("[]"));
    EXPECT_EQ(opened.code, 0) << opened.err.toStdString();
    EXPECT_EQ(read(QStringLiteral("undone0.json")).toStdString(),
              read(QStringLiteral("opened.json")).toStdString());
}

// Numbers are given out again after an undo. begin, set and end are edits 1 to 3; two undos leave
// edit 1, and the redo brings back the set as edit 2. The new set is therefore edit 3, in place of
// the end that was taken back.
TEST_F(ShellTest, RedoMakesTheLastEditTakenBackAgainUntilANewEdit) {
    // Taken back in a batch, made again, then a new edit (refused, yet an edit of the session):
    // nothing is left to make again, and the batch that the undone end leaves open is the
    // session's.
    const Result steps = shell({
        QStringLiteral(".redo"),
        QStringLiteral("begin"),
        QStringLiteral("set BidNode[2].NodeName X"),
        QStringLiteral("end"),
        QStringLiteral(".undo"),
        QStringLiteral(".undo"),
        QStringLiteral(".redo"),
        QStringLiteral("set BidNode[3].NodeName X"),
        QStringLiteral(".redo"),
        QStringLiteral("show BidNode[2]"),
    });
    // The new edit is refused because the redone edit 2 gave BidNode[2] the name X, so this line
    // also proves that the redo changed the model. The show at the end reads X while the batch is
    // still open: looking is allowed there, though saving is not.
    EXPECT_EQ(steps.out.toStdString(),
              "edit 1: ok\nedit 2: ok\nedit 3: ok\nundone: edit 3 (end)\nundone: edit 2 (set "
              "BidNode[2].NodeName X)\nredone: edit 2 (set BidNode[2].NodeName X)\nedit 3: "
              "refused: 项目 P 下已存在同名的单项工程 (code -1)\nBidNode[2]\n  NodeName = "
              "\"X\"\n  NodeType = 1\n  PID      = 1\n");
    EXPECT_EQ(steps.err.toStdString(),
              "zorhost shell: line 1: .redo: there is no edit taken back to make again\n"
              "zorhost shell: line 9: .redo: there is no edit taken back to make again\n"
              "zorhost shell: the session ends inside the update that edit 1 began (no end or "
              "cancel closes it)\n");
}

// The session and the run are compared twice, by the saved model and by the printed lines. The
// model alone would not show that a refused edit was lost from the script, since it changes
// nothing.
TEST_F(ShellTest, TheScriptOfASessionReplaysToTheSameModelAndLines) {
    // The list varies how arguments are written, because the script has to carry each form over:
    // bare and quoted texts, a quoted 12 that must stay a text, bare and quoted expressions, an
    // insert with its own $id and a position, one without values and one into a nested table.
    const QStringList lines = {
        QStringLiteral("set BidNode[2].NodeName 1#楼"),
        QStringLiteral("set BidNode[3].NodeName 1#楼"),  // refused
        QStringLiteral("set Note[1].Title \"12\""),
        QStringLiteral("set Note[1].Done false"),
        QStringLiteral("expr Summary[3].BaseAmount \"F1+F2\""),
        QStringLiteral("expr Summary[2].BaseAmount 20*3"),
        QStringLiteral("insert BidNode at 1 {\"$id\": 9, \"NodeName\": \"C\", \"NodeType\": 1, "
                       "\"PID\": 1}"),
        QStringLiteral("insert Note"),
        QStringLiteral("insert Note[1].Lines {\"Text\": \"z\"}"),
        QStringLiteral("move BidNode 0 2"),
        QStringLiteral("command 1"),
        QStringLiteral("set BidNode[3].NodeName 1#楼"),  // no guard in command mode
        QStringLiteral("command 0"),
        QStringLiteral("tag Summary 3"),
        QStringLiteral("begin"),
        QStringLiteral("set Summary[1].CostCode F9"),
        QStringLiteral("end"),
        QStringLiteral("delete Summary[2]"),
        QStringLiteral("set Note[1].Title gone"),
        QStringLiteral(".undo"),  // not in the script
        QStringLiteral(".script %1").arg(path(QStringLiteral("s.json"))),
        QStringLiteral(".save %1").arg(path(QStringLiteral("m.json"))),
    };
    // With --trace on both sides, the cascades are printed too, so the comparison of output covers
    // what each edit set off and not just its outcome.
    const Result session = shell(lines, {QStringLiteral("--trace")});
    EXPECT_EQ(session.code, 0) << session.err.toStdString();
    const Result replay = zorhost({QStringLiteral("run"), path(QStringLiteral("p.json")),
                                   path(QStringLiteral("s.json")), QStringLiteral("--trace"),
                                   QStringLiteral("--out"), path(QStringLiteral("r.json"))});
    EXPECT_EQ(replay.code, 0) << replay.err.toStdString();
    // m.json was saved after the .undo and s.json was written after it as well, so both leave out
    // edit 19.
    EXPECT_EQ(read(QStringLiteral("r.json")).toStdString(),
              read(QStringLiteral("m.json")).toStdString());
    // The session printed what the run prints, then its own lines.
    const int tail = session.out.indexOf(QStringLiteral("edit 19: ok\n"));
    // A search that found nothing gives -1, which is no place to cut at, so the test must stop
    // here.
    ASSERT_GE(tail, 0) << session.out.toStdString();
    EXPECT_EQ(session.out.left(tail).toStdString(), replay.out.toStdString());
    EXPECT_TRUE(session.out.contains(
        QStringLiteral("wrote 18 edits to %1\n").arg(path(QStringLiteral("s.json")))));
}

// The field asked about is not set by either edit directly. Its value follows from the expression
// given to BaseAmount in the same record, so the answer has to come from the recorded cascade.
TEST_F(ShellTest, WhyAnswersAsZorhostWhyDoesForTheEditsSoFar) {
    const QString field = QStringLiteral("Summary[3].Remark");
    const QString script = path(QStringLiteral("s.json"));
    // The question is put twice in one session, once after both edits and once after both are
    // undone. The second answer must no longer mention the edits, which shows that .undo takes
    // back the history behind .why along with the model.
    const Result session = shell({
        QStringLiteral("expr Summary[3].BaseAmount F1+F2"),
        QStringLiteral("set BidNode[3].NodeName A"),
        QStringLiteral(".why ") + field,
        QStringLiteral(".script ") + script,
        QStringLiteral(".undo"),
        QStringLiteral(".undo"),
        QStringLiteral(".why ") + field,
    });
    const QStringList why{QStringLiteral("why"), path(QStringLiteral("p.json"))};
    // s.json was written by the session above, so that process must have finished before this one
    // reads it.
    const Result afterEdits = zorhost(why + QStringList{script, field});
    // An empty script stands for the project as opened, the state the session is in after its two
    // undos.
    const Result opened = zorhost(why + QStringList{QStringLiteral("-"), field}, "[]");
    ASSERT_EQ(afterEdits.code, 0) << afterEdits.err.toStdString();
    // This pins down what the answer without edits says. Without it, two equal but meaningless
    // outputs would satisfy the comparison below.
    ASSERT_TRUE(opened.out.contains(QStringLiteral("The value is the project file's")))
        << opened.out.toStdString();
    EXPECT_EQ(
        session.out.toStdString(),
        (QStringLiteral("edit 1: ok\nedit 2: refused: 项目 P 下已存在同名的单项工程 (code -1)\n") +
         afterEdits.out + QStringLiteral("wrote 2 edits to %1\n").arg(script) +
         QStringLiteral("undone: edit 2 (set BidNode[3].NodeName A; it was refused, so the "
                        "model is as it was)\nundone: edit 1 (expr Summary[3].BaseAmount "
                        "F1+F2)\n") +
         opened.out)
            .toStdString());
    EXPECT_EQ(session.code, 0) << session.err.toStdString();
}

TEST_F(ShellTest, PictureDrawsTheLastEditsCascade) {
    // Drawing the SVG needs the dot program, while the text in c.dot does not. The test therefore
    // checks the text on any machine and picks its check of the SVG by what is installed.
    const bool graphviz = !QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty();
    // On a developer's machine a missing Graphviz is accepted; in CI it fails the test, so the SVG
    // branch cannot go unchecked there unnoticed.
    EXPECT_TRUE(graphviz || !zorhosttest::inCi()) << "Graphviz is not installed, and CI's set-up "
                                                     "installs it: the SVG goes undrawn";
    const QString dot = path(QStringLiteral("c.dot"));
    const QString svg = path(QStringLiteral("c.svg"));
    const Result session = shell({
        QStringLiteral(".picture ") + dot,
        QStringLiteral("set BidNode[3].NodeName C"),
        QStringLiteral("expr Summary[3].BaseAmount F1+F2"),
        QStringLiteral(".picture ") + dot,
        QStringLiteral(".picture ") + svg,
    });
    // Only the start is compared, because without Graphviz a second message follows for the SVG.
    EXPECT_TRUE(session.err.startsWith(
        QStringLiteral("zorhost shell: line 1: .picture: there is no edit to draw yet\n")))
        << session.err.toStdString();
    EXPECT_TRUE(session.out.contains(QStringLiteral("picture of edit 2: %1\n").arg(dot)));
    const QString text = QString::fromUtf8(read(QStringLiteral("c.dot")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("digraph cascade {"))) << text.toStdString();
    // The cluster carries the number of the edit it draws. Two edits were made, so cluster_2 must
    // be there and cluster_1 must not.
    EXPECT_TRUE(text.contains(QStringLiteral("subgraph cluster_2 {")));
    EXPECT_FALSE(text.contains(QStringLiteral("cluster_1"))) << "only the last edit is drawn";
    EXPECT_TRUE(text.contains(QStringLiteral("ZorBaseAmountRemarkTrigger::Handler")));
    if (graphviz) {
        EXPECT_TRUE(read(QStringLiteral("c.svg")).contains("<svg"));
        EXPECT_EQ(session.code, 1) << "the first .picture had nothing to draw";
    } else {
        EXPECT_TRUE(session.err.contains(QStringLiteral("needs Graphviz's dot program")))
            << session.err.toStdString();
    }
}

// The names are read from the list that .help prints, so a command added to it is checked here
// without a change to the test.
TEST_F(ShellTest, HelpTellsAboutEveryCommandItLists) {
    const Result list = shell({QStringLiteral(".help")});
    QStringList names;
    // An entry is a line indented by two spaces, and its first word is the command's name. Lines
    // without the indent are passed over.
    for (const QString& line : list.out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")))
            names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    // This guards the parsing above: if the layout of the list changed and no names were found,
    // the loops below would have nothing to check and would pass.
    for (const char* edit : {"set", "expr", "insert", "delete", "move", "begin", "end", "cancel",
                             "command", "show", ".why", ".picture", ".undo", ".save", ".script"})
        EXPECT_TRUE(names.contains(QLatin1String(edit))) << edit;
    QStringList lines;
    for (const QString& name : names) lines << QStringLiteral(".help ") + name;
    const Result each = shell(lines);
    EXPECT_EQ(each.err.toStdString(), "");
    // Each text must begin a line with the command's name. The first one printed has no newline
    // before it, hence the second condition.
    for (const QString& name : names)
        EXPECT_TRUE(each.out.contains(QLatin1Char('\n') + name) || each.out.startsWith(name))
            << name.toStdString();
}

// The shell is asked for summary in lower case while the expected lines are picked by the exact
// name Summary, so the test also shows that table names are matched without regard to case.
TEST_F(ShellTest, BindingsAndTriggersAreThoseOfTheirCommands) {
    const Result session =
        shell({QStringLiteral(".bindings summary"), QStringLiteral(".triggers")});
    const Result bindings = zorhost({QStringLiteral("bindings"), path(QStringLiteral("p.json"))});
    const Result triggers = zorhost({QStringLiteral("triggers")});
    QString expected;
    // The bindings command prints tab-separated columns for the whole project. The third, index 2,
    // is the table, and keeping its Summary lines gives what .bindings should print for that
    // table.
    for (const QString& line : bindings.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.section(QLatin1Char('\t'), 2, 2) == QLatin1String("Summary"))
            expected += line + QLatin1Char('\n');
    // An empty selection would mean the column layout had changed, and the comparison would then
    // expect no bindings from the shell.
    ASSERT_FALSE(expected.isEmpty()) << bindings.out.toStdString();
    EXPECT_EQ(session.out.toStdString(), (expected + triggers.out).toStdString());
}

// ---- completion ----

class ShellCompletion : public ShellTest {
  protected:
    // Completion is called directly on a Shell object inside the test program, since a session fed
    // through standard input has no half-typed word. The base SetUp must come first, as it writes
    // the project named in the settings.
    void SetUp() override {
        ShellTest::SetUp();
        zorhost::ShellSettings settings;
        settings.project = path(QStringLiteral("p.json"));
        settings.pluginPath = QStringLiteral(ZOR_PLUGIN_PATH);
        shell_ = std::make_unique<zorhost::Shell>(settings, out_, err_);
    }
    // The shell is finished and destroyed while the streams it was constructed with still exist.
    void TearDown() override {
        shell_->finish();
        shell_.reset();
    }
    QString outText_;
    QString errText_;
    // A QTextStream on a QString keeps a pointer to it, so the strings are declared before the
    // streams and outlive them.
    QTextStream out_{&outText_};
    QTextStream err_{&errText_};
    std::unique_ptr<zorhost::Shell> shell_;
};

// A candidate replaces the whole word, so for an address it repeats the part already typed:
// Summary[3].re gives Summary[3].Remark. Matching ignores case, as show b gives BidNode. An
// unclosed bracket, an unknown table, an unknown command or a command without arguments gives no
// candidates.
TEST_F(ShellCompletion, OffersCommandsTablesFieldsAndWords) {
    struct Case {
        // This is the line typed so far, and word is its last piece, the one to complete. It is
        // empty after a space, where whatever fits next is offered.
        const char* line;
        const char* word;
        const char* expected;
    } cases[] = {
        {"se", "se", "set"},
        {".t", ".t", ".tables .triggers .trace"},
        {"set ", "", "BidNode Summary Note"},
        {"show b", "b", "BidNode"},
        {"set Summary[3].", "Summary[3].",
         "Summary[3].CostCode Summary[3].Description "
         "Summary[3].BaseAmount Summary[3].Remark "
         "Summary[3].Double"},
        {"set Summary[3].re", "Summary[3].re", "Summary[3].Remark"},
        {"set Note[1].Lines[1].T", "Note[1].Lines[1].T", "Note[1].Lines[1].Text"},
        {"set Summary[3", "Summary[3", ""},
        {"set Nope[1].", "Nope[1].", ""},
        {"show BidNode ", "", "where"},
        {"show BidNode where Node", "Node", "NodeName NodeType"},
        {".trace o", "o", "on off"},
        {".help .u", ".u", ".undo"},
        {"begin ", "", ""},
        {"sett ", "", ""},
    };
    // The candidates are joined in the order they are returned, so the order is part of what is
    // checked: tables and fields come as the project declares them.
    for (const Case& c : cases)
        EXPECT_EQ(shell_->complete(QString::fromUtf8(c.line), QString::fromUtf8(c.word))
                      .join(QLatin1Char(' '))
                      .toStdString(),
                  c.expected)
            << c.line;
}

}  // namespace
