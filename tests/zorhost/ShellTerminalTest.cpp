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
        // The -f /dev/null keeps the user's tmux configuration from changing keys or the screen.
        process.start(tmux_,
                      QStringList{QStringLiteral("-S"), dir_.filePath(QStringLiteral("tmux")),
                                  QStringLiteral("-f"), QStringLiteral("/dev/null")} +
                          arguments);
        const bool finished = process.waitForFinished(kWaitMs);
        // The exit code means something only after a normal exit, so the other two conditions are
        // tested first.
        if (ok)
            *ok =
                finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // Starts the shell in a new terminal of 100 by 30, with the home in the temporary folder.
    void start() {
        // The shell is the session's own command, so the session ends when the shell does;
        // running() depends on this. Passing the three texts to one arg call keeps a % in a path
        // from being taken for a placeholder.
        const QString command =
            QStringLiteral("env HOME=%1 LANG=C.UTF-8 %2 shell %3")
                .arg(quoted(dir_.path()), quoted(QStringLiteral(ZORHOST_PROGRAM)),
                     quoted(dir_.filePath(QStringLiteral("p.json"))));
        bool ok = false;
        tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
              QStringLiteral("shell"), QStringLiteral("-x"), QStringLiteral("100"),
              QStringLiteral("-y"), QStringLiteral("30"), command},
             &ok);
        // Being fatal, this leaves start() but not the test that called it; the wait for the
        // prompt then fails there.
        ASSERT_TRUE(ok) << "tmux could not start the shell";
    }
    QString screen() {
        return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"),
                     QStringLiteral("shell")});
    }
    // The last line of the screen that is not blank.
    QString lastLine() {
        // The pane has 30 rows and output fills it from the top, so unused rows come back as blank
        // lines below the prompt.
        QStringList lines = screen().split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Waits until the condition holds, at most kWaitMs; false when it never did.
    bool waitFor(const std::function<bool()>& condition) {
        // The condition is tried before the deadline is looked at, so one that already holds
        // returns without sleeping.
        QDeadlineTimer deadline(kWaitMs);
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(50);
        }
        return true;
    }
    // The -l sends the text literally; without it a text that is also a key name, such as Tab,
    // would be sent as that key.
    void type(const QString& text) {
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("shell"),
              QStringLiteral("-l"), text});
    }
    void key(const QString& name) {
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("shell"), name});
    }
    // The command fails both when the session is gone and when the server has exited with its last
    // session, and either means the shell has ended.
    bool running() {
        bool ok = false;
        tmux({QStringLiteral("has-session"), QStringLiteral("-t"), QStringLiteral("shell")}, &ok);
        return ok;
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

}  // namespace
