/*
 * Runs a session of edits on one project, typed at a terminal or piped in: runShell reads the
 * lines, and execute looks up the first word in the command table and calls the member function
 * listed there. The edits made are held in two parallel lists, edits_ and recorded_; undo moves
 * their last entries to undone_, redo moves them back, and script writes out what edits_ holds. A
 * command that cannot be done throws RunnerError, which execute prints and remembers for the exit
 * code while the session goes on. finish comes last, since it detaches the session.
 */
#include "front/Shell.h"

#include <unistd.h>

#include <QDir>
#include <QJsonObject>
#include <iostream>
#include <string>

#include "base/PrintableText.h"
#include "base/RunnerError.h"
#include "front/LineEditor.h"
#include "front/ShellCommand.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/Interruption.h"
#include "vel/VelException.h"
#include "vel/VelModel.h"
#include "vel/VelObserver.h"
#include "views/OutputFile.h"
#include "views/ProjectWriter.h"

namespace zorhost {

namespace {

// The trigger classes of the registry's walk, from its notes to the observer.
class AttachNotes : public VelObserver {
  public:
    // Notes on other topics are dropped. The classes stay in the order in which the notes arrive,
    // and their number is what the banner shows.
    void onNote(const QString& topic, const QString& text) override {
        if (topic == QLatin1String("attach")) classes << text;
    }
    QStringList classes;
};

// One edit as a script holds it, "op" first.
QString editJson(const Edit& edit) {
    // The object is put together as text because a QJsonObject sorts its keys, and "op" would not
    // stay first. An edit of record 3 in Note reads {"op": ..., "table": "Note", "id": 3}, with
    // "database" after "op" when the edit names one.
    QStringList parts{QStringLiteral("\"op\": ") + jsonText(QJsonValue(editOpName(edit.op)))};
    auto add = [&](const char* key, const QJsonValue& value) {
        parts << QStringLiteral("\"%1\": %2").arg(QLatin1String(key), jsonText(value));
    };
    if (!edit.database.isEmpty()) add("database", edit.database);
    switch (edit.op) {
        case EditOp::Set:
        case EditOp::SetExpr:
            add("table", edit.table.toString());
            add("id", edit.id);
            add("field", edit.field);
            add("value", edit.value);
            // Written only when it is off, so an edit without the key is one whose flag is true.
            if (!edit.flag) add("flag", false);
            break;
        case EditOp::Insert:
            add("table", edit.table.toString());
            if (!edit.values.isEmpty()) add("values", edit.values.toObject());
            // A negative position means that none was given, and the record is appended. Position
            // 0 is a real one, before the first record, and is written.
            if (edit.at >= 0) add("at", edit.at);
            break;
        case EditOp::Delete:
            add("table", edit.table.toString());
            add("id", edit.id);
            break;
        case EditOp::Move:
            add("table", edit.table.toString());
            add("from", edit.from);
            add("to", edit.to);
            break;
        case EditOp::TableTag:
            add("table", edit.table.toString());
            add("value", QJsonValue(edit.number64));
            break;
        case EditOp::CommandMode:
            add("value", QJsonValue(edit.number64));
            break;
        // These act on the update as a whole, so "op" and perhaps "database" are all they carry.
        case EditOp::BeginUpdate:
        case EditOp::EndUpdate:
        case EditOp::CancelUpdate:
            break;
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// The list can be empty while the model still reports an update; the text then names edit 0
// instead of reading the front of an empty list.
QString openUpdateText(const std::vector<int>& openedBy) {
    return QStringLiteral(
               "the session ends inside the update that edit %1 began (no end or cancel "
               "closes it)")
        .arg(openedBy.empty() ? 0 : openedBy.front());
}

}  // namespace

const std::vector<ShellCommand>& Shell::commands() {
    using C = ShellCommand::Completes;
    // Built at the first call and kept until the program ends. The order matters: .help prints it
    // as it stands and starts its second group at "show", so edit commands belong before that
    // entry. Commands may share a function, as set and expr do, because the function is also given
    // the name that was typed. The entry for .quit has no function, so execute must deal with that
    // name before it searches here.
    static const std::vector<ShellCommand> table = {
        {"set", "TABLE[ID].FIELD VALUE", "write a value",
         "A number, true, false, null or a JSON string. A text field takes the rest of the line\n"
         "as it stands; quote a text that reads as something else (\"12\", \"null\").",
         &Shell::editSet, C::Table},
        {"expr", "TABLE[ID].FIELD TEXT", "set an expression",
         "The expression text is the rest of the line, or a quoted JSON string.", &Shell::editSet,
         C::Table},
        {"insert", "TABLE [at P] [{VALUES}]", "insert a record",
         "The values are a JSON object as in an edit script, \"$id\" and the records of table\n"
         "fields included; the record is appended, or inserted at position P.",
         &Shell::editInsert, C::Table},
        {"delete", "TABLE[ID]", "remove a record", "", &Shell::editDelete, C::Table},
        {"move", "TABLE P Q", "move a record", "Moves the record at position P to position Q.",
         &Shell::editMove, C::Table},
        {"begin", "", "open a host batch", "Opens the model's update; end or cancel closes it.",
         &Shell::editUpdate, C::Nothing},
        {"end", "", "end the innermost batch", "", &Shell::editUpdate, C::Nothing},
        {"cancel", "", "cancel the innermost batch",
         "The batch's changes are undone without events.", &Shell::editUpdate, C::Nothing},
        {"command", "N", "set the command mode",
         "While it is not 0, the rules' command-mode guard keeps them from acting.",
         &Shell::editNumber, C::Nothing},
        {"tag", "TABLE N", "set a table's tag", "", &Shell::editNumber, C::Table},
        {"show", "TABLE[ID] | TABLE [where F = V]", "show a record, or records as a table",
         "A record shows every field, an expression field as its text and value. A table shows\n"
         "its records (those whose field F has the value V, typed as for set) with $id and the\n"
         "fields that are not table fields.",
         &Shell::show, C::Table},
        {".tables", "", "list the tables and their record counts", "", &Shell::tables, C::Nothing},
        {".fields", "TABLE", "list a table's fields", "Type, kind, formula, link or nested fields.",
         &Shell::fields, C::Table},
        {".bindings", "[TABLE]", "list the bindings the triggers made",
         "As `zorhost bindings` prints them, those of the table only when one is named.",
         &Shell::bindings, C::Table},
        {".triggers", "", "list the trigger classes in registry order", "", &Shell::triggers,
         C::Nothing},
        {".why", "TABLE[ID].FIELD", "tell what made a field's value",
         "The answer of `zorhost why` for the session's edits so far: every change of the field,\n"
         "each with the chain of handlers and events back to the edit that set it off.",
         &Shell::why, C::Table},
        {".check", "", "check the derived data against the rules",
         "As `zorhost check` prints it: each record where a rule's relation does not hold,\n"
         "grouped by rule, with a count per rule last.",
         &Shell::check, C::Nothing},
        {".picture", "[FILE]", "draw the last edit's cascade",
         "SVG for a FILE ending in .svg (Graphviz needed), else DOT; without FILE, in the\n"
         "temporary folder. Prints the path.",
         &Shell::picture, C::Nothing},
        {".undo", "", "take the last edit back",
         "Undoes what the edit changed, without events, so that the model is exactly what the\n"
         "edits before it made of it. The next edit takes its number again.",
         &Shell::undo, C::Nothing},
        {".redo", "", "make the last edit taken back again",
         "Makes it again exactly as it was made, without events. A new edit ends what can be\n"
         "made again.",
         &Shell::redo, C::Nothing},
        {".save", "FILE", "write the model as a project file", "As `run --out` writes it.",
         &Shell::save, C::Nothing},
        {".script", "FILE", "write the session's edits as an edit script",
         "`zorhost run PROJECT FILE` replays it to the same model, with the same outcome lines.",
         &Shell::script, C::Nothing},
        {".trace", "[on|off]", "show or hide each edit's trace tree", "", &Shell::traceSwitch,
         C::Words},
        {".help", "[COMMAND]", "list the commands, or tell about one", "", &Shell::help, C::Words},
        {".quit", "", "end the session", "So do Ctrl-D and the end of input.", nullptr, C::Nothing},
    };
    return table;
}

// session_ is built from settings_, not from the parameter, which has been moved from by then.
// That holds only while settings_ is declared before session_ in the class, since members are
// initialised in the order of their declaration.
Shell::Shell(ShellSettings settings, QTextStream& out, QTextStream& err)
    : settings_(std::move(settings)),
      out_(out),
      err_(err),
      session_(settings_.pluginPath, settings_.init),
      trace_(true) {
    // The project is opened before the runner is made, because the runner works on the session's
    // model, and before attach, so the triggers meet a model that is already loaded.
    session_.open(readProject(readJsonRoot(settings_.project),
                              JsonSource(displayName(settings_.project)), JsonPlace()));
    runner_ = std::make_unique<Runner>(session_.model(), trace_);
    runner_->keepEditRecords(true);
    AttachNotes notes;
    session_.attach(&notes, &trace_);
    // From here on the events go to trace_. The switch has to be made before the constructor
    // returns, as notes is a local object that ends with it.
    VelModel(session_.model()).setObserver(&trace_);
    triggerClasses_ = notes.classes;
}

Shell::~Shell() {
    // The trace goes before the session: no event may reach it after.
    if (!session_.model().isEmpty()) VelModel(session_.model()).setObserver(nullptr);
}

// True when the session may end. With 2 unsaved edits on a terminal the first call warns and
// returns false, and the next returns true. Piped input is never held back, since nobody is there
// to ask again.
bool Shell::mayEnd() {
    // On a terminal, edits that are not saved are told once; asking again ends the session.
    if (!settings_.terminal || unsaved_ == 0 || warnedUnsaved_) return true;
    warnedUnsaved_ = true;
    // Flushed before err_ is written, so that the warning comes after the output of earlier
    // commands when both streams show on one terminal.
    out_.flush();
    err_ << "zorhost shell: " << unsaved_ << (unsaved_ == 1 ? " edit" : " edits")
         << " not saved (.save FILE keeps them); Ctrl-D or .quit again ends the session\n";
    err_.flush();
    return false;
}

QString Shell::banner() const {
    return QStringLiteral("zorhost shell: %1, %2 triggers attached; .help lists the commands\n")
        .arg(displayName(settings_.project))
        .arg(triggerClasses_.size());
}

// Returns false only when the session is to end. A blank line, a comment and a command that failed
// all return true, so one mistake does not stop the lines after it.
bool Shell::execute(const QString& text, int number) {
    line_ = number;
    QString rest;
    const QString name = firstWord(text, rest);
    if (name.isEmpty() || name.startsWith(QLatin1Char('#'))) return true;
    // Has to come before the search, as the table's .quit entry holds a null function. The result
    // is turned round: mayEnd says true for ending, while this function says false. The name .exit
    // works too but is not in the table, so .help does not list it.
    if (name == QLatin1String(".quit") || name == QLatin1String(".exit")) return !mayEnd();
    try {
        for (const ShellCommand& command : commands()) {
            if (name != QLatin1String(command.name)) continue;
            (this->*command.run)(name, rest);
            return true;
        }
        // Reached only when no entry matched, since a match returns from inside the loop. The
        // error thrown here is caught just below and printed like that of any other command.
        wrong(name, QStringLiteral("no such command (.help lists them)"));
    } catch (const RunnerError& e) {
        out_.flush();
        // Kept apart from failed_ because finish gives a failed write an exit code of its own,
        // which comes before the general one.
        if (e.exitCode() == kExitWriteFailed) writeFailed_ = true;
        failed_ = true;
        // Every message names its command first.
        const QString prefix = name + QStringLiteral(": ");
        // Keeps the name from appearing twice. For .save, "no space" becomes ".save: no space",
        // while a message that already begins with ".save: " is left as it is.
        const QString message =
            printableLines(e.message().startsWith(prefix) ? e.message() : prefix + e.message());
        // Someone at a terminal has just typed the line and needs no number; for piped input the
        // number is what leads back to it.
        if (settings_.terminal)
            err_ << "error: " << message << "\n";
        else
            err_ << "zorhost shell: line " << number << ": " << message << "\n";
        err_.flush();
    }
    return true;
}

// Gives the exit code for the whole session. One failed command is enough for kExitFailed, however
// many succeeded after it, and a failed write outranks that. An open update and a failed detach
// count as failures too, and the first does not keep the detach from being tried.
int Shell::finish() {
    if (!runner_->openUpdates().empty() || session_.model().inUpdate()) {
        err_ << "zorhost shell: " << openUpdateText(runner_->openUpdates()) << "\n";
        failed_ = true;
    }
    try {
        session_.detach();
    } catch (const RunnerError& e) {
        err_ << "zorhost: " << e.message() << "\n";
        failed_ = true;
    }
    err_.flush();
    return writeFailed_ ? kExitWriteFailed : failed_ ? kExitFailed : kExitOk;
}

int runShell(ShellSettings settings, QTextStream& out, QTextStream& err) {
    // Both the project and the commands would be read from the same stream, so this is refused
    // before a session is opened.
    if (settings.project == QLatin1String("-"))
        throw RunnerError(QStringLiteral(
            "the project cannot come from standard input: the shell reads its commands there"));
    // Set before the shell is built, as the shell works from its own settings_ and would not see a
    // later change.
    settings.terminal = isatty(STDIN_FILENO);
    Shell shell(settings, out, err);
    int number = 0;
    if (settings.terminal) {
        out << shell.banner();
        // The completion function holds a reference to shell, which is declared earlier and
        // therefore outlives the editor.
        LineEditor editor(QDir::homePath() + QStringLiteral("/.zorhost_history"),
                          [&shell](const QString& line, const QString& word) {
                              return shell.complete(line, word);
                          });
        // Ctrl-C drops the line being typed, and stops a running edit at its next safe point.
        const InterruptCatcher catcher;
        for (;;) {
            out.flush();
            err.flush();
            // An interrupt that stopped the last edit may still be pending. Without clearing it,
            // an end of input at the next prompt would be taken for Ctrl-C.
            clearInterrupt();
            const std::optional<QString> line = editor.readLine(QStringLiteral("zorhost> "));
            // No line can mean two things: Ctrl-C, which drops the line and prompts again, or the
            // end of input, which asks mayEnd below. The pending interrupt tells them apart.
            if (!line && interruptPending()) {
                out << "^C\n";
                continue;
            }
            if (!line) {
                out << "\n";
                if (shell.mayEnd()) break;
                continue;
            }
            // The number goes up only for a line that is executed, so lines dropped with Ctrl-C
            // are not counted.
            if (!shell.execute(*line, ++number)) break;
        }
    } else {
        std::string line;
        // A last line without a newline is still executed. The end of the input ends the session
        // with no word about unsaved edits.
        while (std::getline(std::cin, line))
            if (!shell.execute(QString::fromStdString(line), ++number)) break;
    }
    // finish writes to err, so what the commands printed has to go out first.
    out.flush();
    return shell.finish();
}

// ---- undo and saving ----

void Shell::reportStep(const char* step, const SessionEdit& edit, EditOutcome::Kind kind) {
    // For an edit that went through, the line is like "undone: edit 3 (COMMAND)". Otherwise it
    // also says whether the edit failed or was refused, to explain why taking it back changed
    // nothing.
    out_ << step << ": edit " << edit.edit.number << " (" << edit.command;
    if (kind != EditOutcome::Kind::Ok)
        out_ << "; it was " << (kind == EditOutcome::Kind::Failed ? "failed" : "refused")
             << ", so the model is as it was";
    out_ << ")\n";
    out_.flush();
}

// Takes back the last entry of edits_ and recorded_, which must stay equally long, as the same
// place in both stands for the same edit. Refused and failed edits are entries as well, so each
// takes one .undo of its own.
void Shell::undo(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    if (edits_.empty()) wrong(name, QStringLiteral("there is no edit to take back"));
    SessionEdit& last = edits_.back();
    const EditOutcome::Kind kind = recorded_.back().outcome.kind;
    // A refused or failed edit left the model as it was: only an ok one has changes to undo.
    if (kind == EditOutcome::Kind::Ok) {
        VelModel model = session_.model();
        try {
            // Nothing has been moved between the lists yet, so if this throws, the edit is still
            // the last one made and the error goes out under the command's name.
            model.undoEdit(last.change);
        } catch (const VelException& e) {
            wrong(name, e.message());
        }
        // The runner keeps its own list of open updates, which must go back along with the model.
        // After a begin is undone, for example, the list must no longer hold that edit, or save
        // would refuse to write and finish would report an open batch.
        runner_->setOpenUpdates(last.openBefore);
        ++unsaved_;  // the model is not the one saved
    }
    // Reported before the move below, because last refers to the entry in edits_ that is about to
    // be emptied.
    reportStep("undone", last, kind);
    undone_.push_back({std::move(last), std::move(recorded_.back())});
    edits_.pop_back();
    recorded_.pop_back();
}

// The mirror of undo, working from the end of undone_. After edits 1, 2 and 3 and two undos,
// undone_ holds 3 and then 2, so edit 2 is made again first, on the state it was first made on.
void Shell::redo(const QString& name, const QString& rest) {
    if (!rest.isEmpty()) wrong(name, QStringLiteral("it takes nothing"));
    if (undone_.empty()) wrong(name, QStringLiteral("there is no edit taken back to make again"));
    UndoneEdit& next = undone_.back();
    const EditOutcome::Kind kind = next.recorded.outcome.kind;
    if (kind == EditOutcome::Kind::Ok) {
        VelModel model = session_.model();
        try {
            model.redoEdit(next.edit.change);
        } catch (const VelException& e) {
            wrong(name, e.message());
        }
        // The list as it was just after this edit: redoing a begin opens its batch again for the
        // runner, and redoing an end closes it.
        runner_->setOpenUpdates(next.edit.openAfter);
        ++unsaved_;
    }
    reportStep("redone", next.edit, kind);
    edits_.push_back(std::move(next.edit));
    recorded_.push_back(std::move(next.recorded));
    // Removed last, since next refers to this entry and is read until both of its halves have been
    // moved out.
    undone_.pop_back();
}

QString Shell::fileArgument(const QString& name, const QString& rest) const {
    // A name as it stands, or quoted as a JSON string (for one that begins or ends with a blank).
    QString file = rest;
    // Only a leading quote makes the argument JSON. A name with blanks inside, such as my
    // model.json, needs no quotes, because the rest of the line is taken whole.
    if (rest.startsWith(QLatin1Char('"'))) {
        const QJsonValue quoted = jsonScalar(rest);
        if (!quoted.isString())
            wrong(name, QStringLiteral("cannot read the file name %1 as a JSON string")
                            .arg(jsonText(QJsonValue(rest))));
        file = quoted.toString();
    }
    // The callers turn away a missing argument with their own message, so what is caught here is a
    // quoted empty name.
    if (file.isEmpty()) wrong(name, QStringLiteral("it needs a file name, and \"\" names none"));
    return file;
}

void Shell::save(const QString& name, const QString& rest) {
    if (rest.isEmpty()) wrong(name, QStringLiteral("it needs a file name"));
    const QString file = fileArgument(name, rest);
    // Inside a batch the model holds changes that a cancel would still take back, so it is not
    // written. The edit number is 0 when the model is in an update that the runner has no record
    // of.
    if (!runner_->openUpdates().empty() || session_.model().inUpdate())
        wrong(name, QStringLiteral("the model holds a half-applied batch (edit %1 began it): end "
                                   "or cancel it first")
                        .arg(runner_->openUpdates().empty() ? 0 : runner_->openUpdates().front()));
    saveProjectFile(session_.model(), file);
    // Reached only when the write did not throw: after a failed save the edits still count as
    // unsaved, and mayEnd still warns about them.
    unsaved_ = 0;
    out_ << "saved " << file << "\n";
}

// Writes the edits in the order they were made, refused and failed ones included, but not those
// taken back with .undo. An open batch is no obstacle, unlike in save. The count of unsaved edits
// stays as it is, because the model itself has not been written.
void Shell::script(const QString& name, const QString& rest) {
    if (rest.isEmpty()) wrong(name, QStringLiteral("it needs a file name"));
    const QString file = fileArgument(name, rest);
    QStringList lines;
    for (const SessionEdit& done : edits_) lines << QStringLiteral("  ") + editJson(done.edit);
    // Without edits the file holds an empty array, not an array with a blank line in it, so it is
    // a valid script either way.
    const QString text = lines.isEmpty()
                             ? QStringLiteral("[]\n")
                             : QStringLiteral("[\n%1\n]\n").arg(lines.join(QStringLiteral(",\n")));
    saveFile(file, text.toUtf8());
    out_ << "wrote " << edits_.size() << (edits_.size() == 1 ? " edit" : " edits") << " to " << file
         << "\n";
}

// With no argument nothing changes and the present state is printed, so a bare .trace serves as a
// question.
void Shell::traceSwitch(const QString& name, const QString& rest) {
    if (rest == QLatin1String("on"))
        settings_.trace = true;
    else if (rest == QLatin1String("off"))
        settings_.trace = false;
    else if (!rest.isEmpty())
        wrong(name, QStringLiteral("it takes on or off, not %1").arg(jsonText(QJsonValue(rest))));
    out_ << "trace " << (settings_.trace ? "on" : "off") << "\n";
}

void Shell::help(const QString& name, const QString& rest) {
    // Trimmed because some commands have no synopsis, which would leave a blank after the name and
    // make the column one wider than it needs to be.
    auto head = [](const ShellCommand& c) {
        return (QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(c.synopsis)).trimmed();
    };
    if (!rest.isEmpty()) {
        // A command that begins with a dot is also found without it, so .help undo tells about
        // .undo. The search stops at the first match, and the error after the loop is for names
        // that match nothing.
        for (const ShellCommand& c : commands())
            if (rest == QLatin1String(c.name) ||
                (c.name[0] == '.' && rest == QLatin1String(c.name + 1))) {
                out_ << head(c) << "\n  " << c.summary << "\n";
                // Skipping empty parts means that a command with no detail prints its summary
                // alone, with no blank line after it.
                for (const QString& line :
                     QString::fromUtf8(c.detail).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    out_ << "  " << line << "\n";
                return;
            }
        wrong(name, QStringLiteral("no such command %1").arg(jsonText(QJsonValue(rest))));
    }
    int width = 0;
    // The widest entry has to be known before the first line is printed, so that all summaries
    // start in the same column.
    for (const ShellCommand& c : commands()) width = qMax(width, head(c).size());
    out_ << "Edits, each with its outcome line (and its trace with .trace on):\n";
    for (const ShellCommand& c : commands()) {
        // The second heading hangs on the entry named show: if that command were renamed, the
        // heading would no longer be printed.
        if (QLatin1String(c.name) == QLatin1String("show")) out_ << "Looking and saving:\n";
        out_ << "  " << head(c).leftJustified(width) << "  " << c.summary << "\n";
    }
    out_ << "TABLE may be nested: Note[1].Lines holds the records of table field Lines of Note 1.\n"
            "Tab completes; # starts a comment; .help COMMAND tells more.\n";
}

}  // namespace zorhost
