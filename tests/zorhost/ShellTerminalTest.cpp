// The shell as a person uses it, in a terminal: tmux runs it, keys are sent and the screen is
// read. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace {

// Starts the shell in a detached tmux session, types into it and polls the captured screen until
// the expected text appears. Keys take effect some time after they are sent, so after a Tab, Enter
// or Ctrl-D the test waits for a visible result before it goes on. The project file, the tmux
// socket and the shell's home share one temporary folder, which keeps the user's own sessions and
// history out. Because that folder outlives the first session, the second one can recall its
// commands.
const char* const kProject = R"({"tables": [
  {"name": "BidNode", "fields": [{"name": "NodeName", "type": "string"}, {"name": "NodeType", "type": "int"}],
   "records": [{"$id": 1, "NodeName": "P", "NodeType": 0}]},
  {"name": "Summary", "fields": [{"name": "CostCode", "type": "string"}], "records": []}]})";

// This also limits a single tmux call. A wait whose condition calls tmux can therefore last longer
// than this in total.
constexpr int kWaitMs = 15000;  // the most any step waits for the screen

// Quotes a text for the POSIX shell that runs the command line. A single quote cannot be escaped
// inside single quotes, so the quoting is closed, an escaped quote added and the quoting opened
// again: it's becomes 'it'\''s'.
QString quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

class ShellTerminal : public ::testing::Test {
  protected:
    // A skip or a fatal failure here keeps the test body from running, but TearDown still runs,
    // which is why it looks at tmux_ again.
    void SetUp() override {
        tmux_ = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        if (tmux_.isEmpty()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath(QStringLiteral("p.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kProject);
    }
    void TearDown() override {
        // Ends a shell that is still running because an assertion left the test early. It must
        // come before dir_ is destroyed, since the server's socket lies there.
        if (!tmux_.isEmpty()) tmux({QStringLiteral("kill-server")});
    }

    // Runs tmux on this test's own server; returns its standard output.
    QString tmux(const QStringList& arguments, bool* ok = nullptr) {
        QProcess process;
        process.start(tmux_,
                      QStringList{QStringLiteral("-S"), dir_.filePath(QStringLiteral("tmux")),
                                  QStringLiteral("-f"), QStringLiteral("/dev/null")} +
                          arguments);
        const bool finished = process.waitForFinished(kWaitMs);
        if (ok)
            *ok =
                finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // Starts the shell in a new terminal of 100 by 30, with the home in the temporary folder;
    // more: what goes before the program on the env line, and the shell's options after it.
    void start(const QString& environment = QString(), const QString& options = QString()) {
        const QString command =
            QStringLiteral("env HOME=%1 LANG=C.UTF-8 %2 %3 shell %4 %5")
                .arg(quoted(dir_.path()), environment, quoted(QStringLiteral(ZORHOST_PROGRAM)),
                     quoted(dir_.filePath(QStringLiteral("p.json"))), options);
        bool ok = false;
        tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
              QStringLiteral("shell"), QStringLiteral("-x"), QStringLiteral("100"),
              QStringLiteral("-y"), QStringLiteral("30"), command},
             &ok);
        ASSERT_TRUE(ok) << "tmux could not start the shell";
    }
    QString screen() {
        return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"),
                     QStringLiteral("shell")});
    }
    // The last line of the screen that is not blank.
    QString lastLine() {
        QStringList lines = screen().split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Waits until the condition holds, at most kWaitMs; false when it never did.
    bool waitFor(const std::function<bool()>& condition) {
        QDeadlineTimer deadline(kWaitMs);
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(50);
        }
        return true;
    }
    void type(const QString& text) {
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("shell"),
              QStringLiteral("-l"), text});
    }
    void key(const QString& name) {
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("shell"), name});
    }
    bool running() {
        bool ok = false;
        tmux({QStringLiteral("has-session"), QStringLiteral("-t"), QStringLiteral("shell")}, &ok);
        return ok;
    }

    // Types a line and Enter.
    void enter(const QString& line) {
        type(line);
        key(QStringLiteral("Enter"));
    }
    bool prompting() {
        return waitFor([&] { return lastLine() == QLatin1String("zorhost>"); });
    }

    QString tmux_;
    QTemporaryDir dir_;
};

TEST_F(ShellTerminal, PromptCompletionErrorsAndHistoryAcrossARestart) {
    start();
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost>"); }))
        << screen().toStdString();
    EXPECT_TRUE(screen().contains(QStringLiteral("triggers attached; .help lists the commands")))
        << screen().toStdString();

    // A table name completes from its first letters.
    type(QStringLiteral(".fields Bi"));
    key(QStringLiteral("Tab"));
    // Only the beginning is compared, so whatever the completion puts after the name does not
    // matter.
    ASSERT_TRUE(waitFor([&] {
        return lastLine().startsWith(QLatin1String("zorhost> .fields BidNode"));
    })) << screen().toStdString();
    key(QStringLiteral("Enter"));
    ASSERT_TRUE(waitFor([&] { return screen().contains(QStringLiteral("NodeType | int")); }))
        << screen().toStdString();

    // An error is told, and the shell goes on.
    type(QStringLiteral("sett x"));
    key(QStringLiteral("Enter"));
    ASSERT_TRUE(waitFor([&] {
        return screen().contains(QStringLiteral("error: sett: no such command (.help lists them)"));
    })) << screen().toStdString();
    type(QStringLiteral(".tables"));
    key(QStringLiteral("Enter"));
    ASSERT_TRUE(waitFor([&] { return screen().contains(QStringLiteral("Summary | 0")); }))
        << screen().toStdString();
    EXPECT_TRUE(running());

    // Ctrl-D ends the session; the history outlives it.
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost>"); }));
    // Sent at an empty prompt, which the wait above made sure of, so it means end of input.
    key(QStringLiteral("C-d"));
    ASSERT_TRUE(waitFor([&] { return !running(); })) << "the shell did not end on Ctrl-D";
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral(".zorhost_history"))));

    start();
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost>"); }))
        << screen().toStdString();
    // The newest command comes first. The mistyped one follows, so commands that ended in an error
    // are kept in the history as well.
    key(QStringLiteral("Up"));
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost> .tables"); }))
        << screen().toStdString();
    key(QStringLiteral("Up"));
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost> sett x"); }))
        << screen().toStdString();
    key(QStringLiteral("Enter"));
    // Waiting for the bare prompt makes sure that the recalled command has finished before Ctrl-D
    // is sent.
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost>"); }))
        << screen().toStdString();
    key(QStringLiteral("C-d"));
    EXPECT_TRUE(waitFor([&] { return !running(); }));
}

// Ctrl-C once ended the shell (exit 130) and lost every edit that was not saved.
TEST_F(ShellTerminal, CtrlCClearsTheLineOrStopsTheEditAndTheSessionGoesOn) {
    QFile project(dir_.filePath(QStringLiteral("p.json")));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write(R"({"tables": [{"name": "T", "fields": [{"name": "N", "type": "int"}],
                      "records": [{"$id": 1, "N": 0}]}]})");
    project.close();
    // The rule writes N again and again, 5 ms a level: its cascade runs for seconds.
    start(QStringLiteral("ZORHOST_RUNAWAY_MS=5"),
          QStringLiteral("--plugin ") + quoted(QStringLiteral(ZORHOST_RUNAWAY_PLUGIN)));
    ASSERT_TRUE(prompting()) << screen().toStdString();

    // On a line being typed: the line is dropped, a new prompt shows.
    // Each key waits for the shell to have read what came before, as a person's would.
    type(QStringLiteral("set T[1].N 5"));
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost> set T[1].N 5"); }))
        << screen().toStdString();
    key(QStringLiteral("C-c"));
    ASSERT_TRUE(prompting()) << screen().toStdString();
    key(QStringLiteral("Enter"));
    ASSERT_TRUE(prompting());
    EXPECT_FALSE(screen().contains(QStringLiteral("edit 1"))) << screen().toStdString();

    // During a running cascade: stopped, rolled back and told; the session goes on.
    type(QStringLiteral("set T[1].N 1"));
    ASSERT_TRUE(waitFor([&] { return lastLine() == QLatin1String("zorhost> set T[1].N 1"); }))
        << screen().toStdString();
    key(QStringLiteral("Enter"));
    QThread::msleep(500);
    key(QStringLiteral("C-c"));
    ASSERT_TRUE(waitFor([&] {
        return screen().contains(
            QStringLiteral("edit 1: failed: interrupted (Ctrl-C): the edit was rolled back"));
    })) << screen().toStdString();
    ASSERT_TRUE(prompting()) << screen().toStdString();
    enter(QStringLiteral("show T[1]"));
    ASSERT_TRUE(waitFor([&] { return screen().contains(QStringLiteral("N = 0")); }))
        << screen().toStdString();
    EXPECT_TRUE(running());
}

// Ctrl-D and .quit warn once when edits are not saved; asked again, they end the session.
TEST_F(ShellTerminal, CtrlDAndQuitWarnOnceAboutEditsNotSaved) {
    const QString warning = QStringLiteral(
        "zorhost shell: 1 edit not saved (.save FILE keeps them); Ctrl-D or .quit again ends the "
        "session");
    for (const QString& way : {QStringLiteral("C-d"), QStringLiteral(".quit")}) {
        start();
        ASSERT_TRUE(prompting()) << screen().toStdString();
        enter(QStringLiteral("set BidNode[1].NodeName Q"));
        ASSERT_TRUE(waitFor([&] { return screen().contains(QStringLiteral("edit 1: ok")); }));
        ASSERT_TRUE(prompting());
        auto quit = [&] { way.startsWith(QLatin1Char('.')) ? enter(way) : key(way); };
        quit();
        ASSERT_TRUE(waitFor([&] { return screen().contains(warning); }))
            << way.toStdString() << "\n"
            << screen().toStdString();
        ASSERT_TRUE(prompting());
        EXPECT_TRUE(running());
        quit();
        EXPECT_TRUE(waitFor([&] { return !running(); })) << way.toStdString();
    }
    // Saved, the session ends at once.
    start();
    ASSERT_TRUE(prompting());
    enter(QStringLiteral("set BidNode[1].NodeName Q"));
    enter(QStringLiteral(".save ") + dir_.filePath(QStringLiteral("saved.json")));
    ASSERT_TRUE(waitFor([&] { return screen().contains(QStringLiteral("saved ")); }));
    ASSERT_TRUE(prompting());
    key(QStringLiteral("C-d"));
    EXPECT_TRUE(waitFor([&] { return !running(); })) << screen().toStdString();
}

}  // namespace
