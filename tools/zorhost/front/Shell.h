// The shell: a project opened with the plug-in attached, edits typed in a short form and applied
// by the runner one at a time (as `run` applies a script's edits), commands to look at the
// model, and commands to take edits back and make them again and to save the model or the session.
//
// The session's edits are kept as edit-script edits, refused and failed ones too, numbered as
// their outcome lines are: `.script` writes them as a script that `zorhost run` replays to the
// same model with the same outcome lines. `.undo` takes the last edit back through the
// platform's record of it (its changes undone in reverse, silently, as a rollback undoes them),
// so that the model is exactly what the edits before it made of it, in time that follows what
// the edit changed; `.redo` makes an edit taken back again the same way. A new edit drops the
// edits taken back.
//
// Errors of a command (one that cannot be read, or names what the model lacks) are printed on
// the error stream, naming the command and, from a script, its line; the shell goes on.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <vector>

#include "input/EditScript.h"
#include "run/PluginSession.h"
#include "run/Recording.h"
#include "run/Runner.h"
#include "run/Trace.h"

namespace zorhost {

struct ShellSettings {
    QString project;        // the project file
    QString pluginPath;     // the plug-in to load
    QString init;           // the text for initEngine, already checked
    bool trace = false;     // print each edit's trace tree (.trace switches it)
    bool terminal = false;  // a person types: errors without line numbers
};

struct ShellCommand;

class Shell {
  public:
    // Reads the project, loads the plug-in and attaches the triggers. Throws RunnerError: exit
    // code 2 for a project that cannot be read or a plug-in that cannot be loaded, 1 when
    // attaching throws.
    Shell(ShellSettings settings, QTextStream& out, QTextStream& err);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Runs one command line (number: its line of input, for messages). Returns false when the
    // command ends the session (.quit). Never throws.
    bool execute(const QString& line, int number);

    // The words that may stand in place of word, the last word of line: commands first, then
    // table names, TABLE[ID].FIELD field names and the words a command takes.
    QStringList complete(const QString& line, const QString& word) const;

    // Ends the session: a session that ends inside an open update fails, then the triggers are
    // detached. Returns the exit code as `run` gives it: 3 when a .save or .script could not be
    // written, else 1 when an edit or a command failed, else 0.
    int finish();

    // The greeting on a terminal: the project, the triggers attached, where help is.
    QString banner() const;

    // Whether the session may end now (Ctrl-D, .quit): on a terminal, the first time there are
    // edits that are not saved, it says so on the error stream and returns false.
    bool mayEnd();

  private:
    struct SessionEdit {
        Edit edit;
        QString command;       // as typed, for the reports of .undo and .redo
        VelEditRecord change;  // what an ok edit changed; empty for a refused or failed one
        std::vector<int> openBefore, openAfter;  // the runner's open updates around it
    };
    struct UndoneEdit {
        SessionEdit edit;
        RecordedEdit recorded;
    };
    using Handler = void (Shell::*)(const QString& name, const QString& rest);
    static const std::vector<ShellCommand>& commands();
    friend struct ShellCommand;

    void apply(Edit edit, const QString& command);
    // Says that the edit is undone or redone ("undone: edit 3 (COMMAND)").
    void reportStep(const char* step, const SessionEdit& edit, EditOutcome::Kind kind);
    VelTable table(const QString& address) const;
    QJsonValue typedValue(const TableAddress& table, const QString& field,
                          const QString& text) const;
    QStringList addressCompletions(const QString& word) const;
    // A command's file name: as typed, or a quoted JSON string; an empty one is refused.
    QString fileArgument(const QString& name, const QString& rest) const;

    void editSet(const QString& name, const QString& rest);
    void editInsert(const QString& name, const QString& rest);
    void editDelete(const QString& name, const QString& rest);
    void editMove(const QString& name, const QString& rest);
    void editUpdate(const QString& name, const QString& rest);
    void editNumber(const QString& name, const QString& rest);
    void show(const QString& name, const QString& rest);
    void tables(const QString& name, const QString& rest);
    void fields(const QString& name, const QString& rest);
    void bindings(const QString& name, const QString& rest);
    void triggers(const QString& name, const QString& rest);
    void why(const QString& name, const QString& rest);
    void check(const QString& name, const QString& rest);
    void picture(const QString& name, const QString& rest);
    void undo(const QString& name, const QString& rest);
    void redo(const QString& name, const QString& rest);
    void save(const QString& name, const QString& rest);
    void script(const QString& name, const QString& rest);
    void traceSwitch(const QString& name, const QString& rest);
    void help(const QString& name, const QString& rest);

    ShellSettings settings_;
    QTextStream& out_;
    QTextStream& err_;
    PluginSession session_;
    Trace trace_;  // after the session: destroyed before it
    std::unique_ptr<Runner> runner_;
    QStringList triggerClasses_;
    std::vector<SessionEdit> edits_;
    std::vector<RecordedEdit> recorded_;  // each edit of edits_ as it ran, for .why and .picture
    std::vector<UndoneEdit> undone_;      // taken back; the last is the first to make again
    int line_ = 0;
    bool failed_ = false;
    bool writeFailed_ = false;
    int unsaved_ = 0;  // edits that changed the model since it was opened or saved
    bool warnedUnsaved_ = false;
};

// Runs the shell on standard input: on a terminal with a prompt, line editing, completion and
// the history in ~/.zorhost_history; otherwise line by line without prompts. Returns the exit
// code (Shell::finish). Throws RunnerError when the shell cannot start.
int runShell(ShellSettings settings, QTextStream& out, QTextStream& err);

}  // namespace zorhost
