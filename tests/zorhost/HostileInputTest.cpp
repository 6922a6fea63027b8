// The runner and the shell under hostile and careless input: links planted where files are
// written, signals during a save, names holding terminal controls, text that Graphviz would
// read as its own markup, a runaway cascade drawn, and the smaller faults found beside them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <chrono>
#include <thread>

#include "NeedsGraphviz.h"
#include "ZorhostProcess.h"
#include "base/RunnerError.h"
#include "run/Interruption.h"
#include "views/Graphviz.h"
#include "views/OutputFile.h"

using namespace zorhost;
using namespace zorhosttest;

namespace {

const char* const kProject = R"({"tables": [{"name": "T", "fields": [{"name": "N", "type": "int"}],
                                  "records": [{"$id": 1, "N": 0}]}]})";
const char* const kEdits = R"([{"op": "set", "table": "T", "id": 1, "field": "N", "value": 7}])";

class HostileInput : public TempFiles {
  protected:
    QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // The shell on a project with these lines on standard input.
    ZorhostResult shell(
        const QString& project, const QStringList& lines,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        return runZorhost({QStringLiteral("shell"), project},
                          (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                          environment);
    }
};

// The output files once resolved a link by hand and renamed over the file it pointed to, in
// another folder: a link planted where a file is written made the runner overwrite any file its
// user may write. A link is now replaced itself; what it pointed to is left alone.
TEST_F(HostileInput, APlantedLinkIsReplacedNotFollowedByOutAndSave) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), kEdits);
    const QString victim = write(QStringLiteral("elsewhere/victim.json"), "precious\n");
    struct Case {
        const char* name;
        std::function<ZorhostResult(const QString& out)> run;
    };
    const std::vector<Case> cases = {
        {"run --out",
         [&](const QString& out) {
             return runZorhost(
                 {QStringLiteral("run"), project, edits, QStringLiteral("--out"), out});
         }},
        {"shell .save",
         [&](const QString& out) {
             return shell(project,
                          {QStringLiteral("set T[1].N 7"), QStringLiteral(".save ") + out});
         }},
        {"shell .script",
         [&](const QString& out) {
             return shell(project,
                          {QStringLiteral("set T[1].N 7"), QStringLiteral(".script ") + out});
         }},
    };
    for (const Case& c : cases) {
        const QString link = path(QStringLiteral("out.json"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(victim, link));
        const ZorhostResult result = c.run(link);
        EXPECT_EQ(result.code, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(read(victim), QByteArray("precious\n")) << c.name;
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << c.name;
        EXPECT_TRUE(read(link).contains("\"N\": 7") || read(link).contains("\"value\": 7"))
            << c.name << ": " << read(link).toStdString();
        EXPECT_EQ(QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("victim.json")})
            << c.name;
    }
}

// .picture without a name once wrote /tmp/zorhost-PID-edit-N.svg, a name anyone could plant a
// link at. Each picture is now a new file under a random name, made exclusively, mode 0600.
TEST_F(HostileInput, APictureWithoutANameIsANewPrivateFileUnderARandomName) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    QDir().mkpath(path(QStringLiteral("tmp")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    const ZorhostResult result = shell(
        project,
        {QStringLiteral("set T[1].N 7"), QStringLiteral(".picture"), QStringLiteral(".picture")},
        environment);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QRegularExpression line(
        QStringLiteral("picture of edit 1: (%1/zorhost-edit-1-\\w{6}\\.(dot|svg))\n")
            .arg(QRegularExpression::escape(path(QStringLiteral("tmp")))));
    QStringList files;
    for (auto match = line.globalMatch(result.out); match.hasNext();) {
        const QString file = match.next().captured(1);
        files << file;
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        EXPECT_TRUE(S_ISREG(info.st_mode)) << file.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.toStdString();
        EXPECT_TRUE(read(file).contains("digraph cascade") || read(file).contains("<svg"));
    }
    ASSERT_EQ(files.size(), 2) << result.out.toStdString();
    EXPECT_NE(files[0], files[1]) << "each picture is a file of its own";
}

// Ctrl-C or SIGTERM during a save of a large model once left its partial temporary file
// (.NAME.XXXXXX) beside the target. The signal removes it, then ends the program as it would.
TEST_F(HostileInput, ASignalDuringASaveRemovesItsTemporaryFile) {
    const QByteArray text(256 << 20, ' ');  // long enough to be written while the signal comes
    for (const int signal : {SIGINT, SIGTERM}) {
        const QString folder = path(QStringLiteral("save-%1").arg(signal));
        QDir().mkpath(folder);
        const int watch = inotify_init();
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                saveFile(folder + QStringLiteral("/out.json"), text);
            } catch (const RunnerError&) {
                _exit(3);
            }
            _exit(0);
        }
        char event[sizeof(inotify_event) + 256];
        ASSERT_GT(::read(watch, event, sizeof event), 0);  // the temporary file is made
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::close(watch);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "signal " << signal;
    }
}

// Whole numbers were read through a double, in scripts and the shell alike: 9007199254740993
// was stored as ...992, and a number past 64 bits was refused showing another number.
TEST_F(HostileInput, WholeNumbersOfScriptsAndTheShellAreExactOrRefusedAsWritten) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), R"([
        {"op": "set", "table": "T", "id": 1, "field": "N", "value": 9007199254740993},
        {"op": "set", "table": "T", "id": 1, "field": "N", "value": 18446744073709551617},
        {"op": "set", "table": "T", "id": 1, "field": "N", "value": 1e-400}])");
    const ZorhostResult run =
        runZorhost({QStringLiteral("run"), project, edits, QStringLiteral("--trace")});
    EXPECT_EQ(run.out.toStdString(),
              "edit 1: ok\n"
              "  write T[1].N: 0 → 9007199254740993\n"
              "edit 2: failed: field N of table T takes a whole number or null, not "
              "18446744073709551617\n"
              "edit 3: ok\n"
              "  write T[1].N: 9007199254740993 → 0\n");
    const ZorhostResult typed = shell(
        project, {QStringLiteral("set T[1].N 9007199254740993"),
                  QStringLiteral("set T[1].N 18446744073709551617"), QStringLiteral("show T[1]")});
    EXPECT_EQ(typed.out.toStdString(),
              "edit 1: ok\n"
              "edit 2: failed: field N of table T takes a whole number or null, not "
              "18446744073709551617\n"
              "T[1]\n"
              "  N = 9007199254740993\n");
}

// Names reached the terminal raw: a table named T<ESC>c reset it, a field named
// "A<CR>edit 9: ok" forged an outcome line. Every name is printed with its controls escaped, in
// the trace, the shell's tables and the errors alike.
TEST_F(HostileInput, NamesHoldingControlCharactersReachTheTerminalEscaped) {
    const QString project = write(QStringLiteral("p.json"), R"({"tables": [
        {"name": "T\u001bc", "fields": [{"name": "A\redit 9: ok", "type": "int"}],
         "records": [{"$id": 1}]}]})");
    const QString edits = write(QStringLiteral("e.json"), R"([
        {"op": "set", "table": "T\u001bc", "id": 1, "field": "A\redit 9: ok", "value": 1},
        {"op": "set", "table": "X\u001b2J", "id": 1, "field": "F", "value": 1},
        {"op": "set", "table": "T\u001bc", "id": 1, "field": "B\n\u0007", "value": 1}])");
    const ZorhostResult run =
        runZorhost({QStringLiteral("run"), project, edits, QStringLiteral("--trace")});
    EXPECT_EQ(run.out.toStdString(),
              "edit 1: ok\n"
              "  write T\\u001bc[1].A\\redit 9: ok: null → 1\n"
              "edit 2: failed: there is no table X\\u001b2J\n"
              "edit 3: failed: table T\\u001bc has no field B\\n\\u0007\n");
    const ZorhostResult looked =
        shell(project, {QStringLiteral(".tables"), QStringLiteral(".fields T\u001bc"),
                        QStringLiteral("show T\u001bc[1]"), QStringLiteral(".fields X\u001b")});
    EXPECT_EQ(looked.out.toStdString(),
              "table    | records\n"
              "---------+--------\n"
              "T\\u001bc | 1\n"
              "field         | type | kind | formula, link or fields\n"
              "--------------+------+------+------------------------\n"
              "A\\redit 9: ok | int  | data |\n"
              "T\\u001bc[1]\n"
              "  A\\redit 9: ok = null\n");
    EXPECT_EQ(looked.err.toStdString(),
              "zorhost shell: line 4: .fields: there is no table X\\u001b\n");
    for (const QString& text : {run.out, run.err, looked.out, looked.err})
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x00-\\x09\\x0b-\\x1f]"))))
            << text.toStdString();
}

// Values Graphviz reads as its own: "&" began an entity (the value "&#55296;" made an SVG that
// XML readers refuse, "a &lt;b&gt;" was drawn as "a <b>"), a backslash an escape. Each label
// now shows the stored text exactly; control characters, which XML cannot hold, as escapes.
TEST(Graphviz, EveryLabelShowsItsTextExactlyInValidSvg) {
    ZOR_NEEDS_GRAPHVIZ();
    struct Case {
        QString stored;
        QString shown;  // what the SVG's text says
    };
    const std::vector<Case> cases = {
        {QStringLiteral("&#55296;"), QStringLiteral("&#55296;")},
        {QStringLiteral("a &lt;b&gt;"), QStringLiteral("a &lt;b&gt;")},
        {QStringLiteral("a & b"), QStringLiteral("a & b")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {QStringLiteral("x\\ny \\N \\G \\l"), QStringLiteral("x\\ny \\N \\G \\l")},
        {QStringLiteral("\"quoted\""), QStringLiteral("\"quoted\"")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;")},
        {QStringLiteral("bell\u0007 esc\u001b del\u007f"),
         QStringLiteral("bell\\u0007 esc\\u001b del\\u007f")},
        {QStringLiteral("住宅楼 ]]> <!-- x -->"), QStringLiteral("住宅楼 ]]> <!-- x -->")},
        {QString(QChar(0xD800)) + QStringLiteral("lone"), QStringLiteral("\\ud800lone")},
    };
    for (const Case& c : cases) {
        const QString graph =
            QStringLiteral("digraph g { n [label=%1, class=%1]; }").arg(dotQuoted(c.stored));
        const QByteArray svg = renderSvg(graph);
        QXmlStreamReader xml(svg);
        QString shown;
        bool inText = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("text")) inText = true;
            if (xml.isEndElement() && xml.name() == QLatin1String("text")) inText = false;
            if (inText && xml.isCharacters()) shown += xml.text();
        }
        EXPECT_FALSE(xml.hasError())
            << c.stored.toStdString() << ": " << xml.errorString().toStdString() << "\n"
            << svg.toStdString();
        EXPECT_EQ(shown.toStdString(), c.shown.toStdString()) << c.stored.toStdString();
    }
}

// .picture once waited as long as dot took (minutes over a large cascade). dot is given a time
// limit, and Ctrl-C in the shell stops it too. A dot of this test's own, which never finishes,
// stands in for Graphviz.
TEST_F(HostileInput, DotIsStoppedAtItsTimeLimitOrByCtrlC) {
    const QString fake = write(QStringLiteral("bin/dot"), "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QFileInfo(fake).absolutePath()) + ':' + path);
    QElapsedTimer clock;
    clock.start();
    try {
        renderSvg(QStringLiteral("digraph g { a; }"), 500);
        ADD_FAILURE() << "dot was not stopped";
    } catch (const RunnerError& e) {
        EXPECT_EQ(e.message().toStdString(),
                  (fake + QStringLiteral(" did not finish drawing the picture in 0.5 s (the text "
                                         "trace shows the same cascade)"))
                      .toStdString());
        EXPECT_EQ(e.exitCode(), kExitWriteFailed);
    }
    EXPECT_LT(clock.elapsed(), 10000);
    {
        const InterruptCatcher catcher;
        std::thread ctrlC([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(::getpid(), SIGINT);
        });
        clock.restart();
        try {
            renderSvg(QStringLiteral("digraph g { a; }"), kShellDotTimeLimitMs);
            ADD_FAILURE() << "dot was not stopped";
        } catch (const RunnerError& e) {
            EXPECT_EQ(e.message().toStdString(), "drawing the picture was interrupted (Ctrl-C)");
        }
        ctrlC.join();
        EXPECT_LT(clock.elapsed(), 10000);
    }
    qputenv("PATH", path);
}

// The picture of a runaway cascade (thousands of writes) once took Graphviz minutes. A picture
// holds at most kPictureSteps steps and says what it left out, in the picture and on standard
// error, pointing to the text trace.
TEST_F(HostileInput, APictureOfARunawayCascadeIsBoundedAndSaysSo) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), kEdits);
    const QStringList arguments{QStringLiteral("run"),
                                project,
                                edits,
                                QStringLiteral("--plugin"),
                                QStringLiteral(ZORHOST_RUNAWAY_PLUGIN),
                                QStringLiteral("--init"),
                                QStringLiteral("MaxEventDepth=4000"),
                                QStringLiteral("--trace-format")};
    const ZorhostResult dot = runZorhost(arguments + QStringList{QStringLiteral("dot")});
    EXPECT_EQ(dot.code, 1) << dot.err.toStdString();
    const QRegularExpression told(QStringLiteral(
        "^zorhost: the picture leaves out (\\d+) steps of the cascade, since it holds at most "
        "1500; the text trace \\(--trace, \\.trace on\\) or why tells them all\n$"));
    const QRegularExpressionMatch match = told.match(dot.err);
    ASSERT_TRUE(match.hasMatch()) << dot.err.toStdString();
    EXPECT_GT(match.captured(1).toInt(), 1500);
    EXPECT_TRUE(dot.out.contains(QStringLiteral("%1 more steps are not drawn: a picture holds at "
                                                "most 1500.")
                                     .arg(match.captured(1))));
    EXPECT_LT(dot.out.count(QStringLiteral(" -> ")), 1600);
    ZOR_NEEDS_GRAPHVIZ();
    const ZorhostResult svg = runZorhost(arguments + QStringList{QStringLiteral("svg")});
    EXPECT_EQ(svg.code, 1) << svg.err.toStdString();
    EXPECT_TRUE(svg.out.contains(QStringLiteral("<svg")));
}

// The smaller points: "--out -" made a file named "-"; ".save \"\"" a file named "\"\"";
// ".save /proc/version" said "No such file or directory"; "cannot write there" gave no reason.
TEST_F(HostileInput, OutputNamesMeanWhatTheySayAndRefusalsGiveTheSystemsReason) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), kEdits);
    ZorhostRun toStdout;
    toStdout.arguments = QStringList{QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                     QStringLiteral("-")};
    toStdout.workingDir = dir.path();
    const ZorhostResult out = runZorhost(toStdout);
    EXPECT_EQ(out.code, 0) << out.err.toStdString();
    EXPECT_TRUE(out.out.startsWith(QStringLiteral("edit 1: ok\n{\n  \"databases\"")))
        << out.out.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("-"))));

    const ZorhostResult saved =
        shell(project, {QStringLiteral(".save \"\""), QStringLiteral(".save /proc/version"),
                        QStringLiteral(".script \"\"")});
    EXPECT_EQ(saved.err.toStdString(),
              "zorhost shell: line 1: .save: it needs a file name, and \"\" names none\n"
              "zorhost shell: line 2: .save: /proc/version: cannot write: " +
                  std::string(getuid() == 0
                                  // Root may open it; the folder takes no new file.
                                  ? "cannot make a temporary file in /proc: No such file or "
                                    "directory"
                                  : "Permission denied") +
                  "\n"
                  "zorhost shell: line 3: .script: it needs a file name, and \"\" names none\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("\"\""))));

    const ZorhostResult there =
        runZorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                    QStringLiteral("/proc/no/out.json")});
    EXPECT_EQ(there.code, 2);
    EXPECT_EQ(there.err.toStdString(),
              "zorhost: /proc/no/out.json: cannot write there: No such file or directory\n");
}

}  // namespace
