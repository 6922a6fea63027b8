/*
 * Carries out one zorhost command line and turns the outcome into an exit code. runCommandLine
 * passes the arguments to dispatch, which finds the command's row in kCommands and calls its
 * function with a Context of program folder and streams. The commands that replay edits here read
 * and check their input first, then open a PluginSession, attach, apply the edits through a Runner
 * and detach. Errors travel as RunnerError, which holds both the message and the exit code.
 * Failures that come after the edits, as in drawing or detaching, are largely held back until the
 * results are out.
 */
#include "Commands.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <optional>
#include <vector>

#include "Check.h"
#include "CommandLine.h"
#include "EditScript.h"
#include "Graphviz.h"
#include "JsonInput.h"
#include "OutputFile.h"
#include "PluginSession.h"
#include "PrintableText.h"
#include "ProjectFile.h"
#include "Recording.h"
#include "Reporting.h"
#include "Routines.h"
#include "RuleGraph.h"
#include "Runner.h"
#include "RunnerError.h"
#include "Scenario.h"
#include "Shell.h"
#include "Trace.h"
#include "TraceDot.h"
#include "Why.h"
#include "vel/VelEngine.h"
#include "vel/VelModel.h"

namespace zorhost {

namespace {

// What every command is given.
struct Context {
    QString programDir;  // the plug-in and the examples are found from there
    // Results go to out; notices, progress and error messages go to err, so that redirecting out
    // captures a picture or a listing without them.
    QTextStream& out;
    QTextStream& err;
};

// ---- run and demo ----

struct RunSettings {
    // project and edits are file names or "-" for standard input. At most one of them may be "-",
    // which checkRunSettings enforces.
    QString project;
    QString edits;
    // Where the model is saved after the last edit; empty means that it is not saved.
    QString out;
    OutputSettings output;
    QString plugin;
    // Each entry has the form "Family::routine". The list is handed to the runner once, before the
    // first edit, whereas an edit's own failRoutine comes with that edit.
    QStringList failRoutines;
    QString init;
    QString pictures;  // the demo's folder for its pictures, or ""
};

// Writes a file whole, or throws RunnerError (exit code 3: the edits ran).
void writeWholeFile(const QString& path, const QByteArray& content) {
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failure at
    // any of the three steps leaves an earlier file of that name as it was. The steps are joined
    // by || so that a later one runs only when the one before it succeeded, and errorString() then
    // tells of the step that failed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw RunnerError(QStringLiteral("%1: cannot write: %2").arg(path, file.errorString()),
                          kExitWriteFailed);
}

// The demo's pictures: the cascade and the rule graph, as DOT, and as SVG when Graphviz is
// installed. Says on err where they are.
void writePictures(const QString& dir, const std::vector<RecordedEdit>& recorded,
                   const std::vector<VelBindingInfo>& bindings, QTextStream& err) {
    // mkpath makes missing parent folders too and succeeds when the folder is already there, so
    // the demo can be repeated into the same DIR.
    if (!QDir().mkpath(dir))
        throw RunnerError(QStringLiteral("%1: cannot make the folder").arg(dir), kExitWriteFailed);
    int leftOut = 0;
    const QString cascade = cascadeDot(recorded, &leftOut);
    if (leftOut) err << "zorhost: " << leftOutText(leftOut) << "\n";
    const QString rules = ruleGraphDot(bindings, recorded);
    const QDir folder(dir);
    QStringList written;
    // The first pair spells out its type because bare braces alone would give the loop nothing to
    // deduce from; the second pair's braces then convert to it.
    for (const auto& [name, dot] : {std::pair<QString, QString>{QStringLiteral("cascade"), cascade},
                                    {QStringLiteral("rules"), rules}}) {
        // The DOT file is written before the SVG is rendered, so when rendering throws, the source
        // of that picture is already on disk. Without Graphviz the loop stops here for each
        // picture, and the hint after the loop tells how to get SVG.
        writeWholeFile(folder.filePath(name + QStringLiteral(".dot")), dot.toUtf8());
        written << folder.filePath(name + QStringLiteral(".dot"));
        if (graphvizProgram().isEmpty()) continue;
        writeWholeFile(folder.filePath(name + QStringLiteral(".svg")), renderSvg(dot));
        written << folder.filePath(name + QStringLiteral(".svg"));
    }
    err << "zorhost: the pictures of the demo: " << written.join(QStringLiteral(", ")) << "\n";
    if (graphvizProgram().isEmpty())
        err << "zorhost: for SVG pictures install Graphviz (on Debian: sudo apt-get install "
               "graphviz)\n";
    err.flush();
}

// What is wrong with an --init text, or "": it holds "Name=Value" settings separated by ";" or
// new lines, and the platform ignores what it does not know, so the runner checks them here.
QString initTextError(const QString& text) {
    const QString accepted = QStringLiteral("accepted: MaxEventDepth=N, N a whole number from 1");
    // New lines become ";" first, so one split serves both separators. "MaxEventDepth=200;" plus a
    // new line turns into "MaxEventDepth=200;;" and splits into the setting and two blanks, which
    // the loop skips. An empty text therefore has no error.
    const QStringList settings =
        QString(text).replace(QLatin1Char('\n'), QLatin1Char(';')).split(QLatin1Char(';'));
    for (const QString& setting : settings) {
        if (setting.trimmed().isEmpty()) continue;
        // Without "=" eq is -1 and left(-1) gives the whole text; with nothing before "=" eq is 0.
        // The test eq <= 0 refuses both before the value is looked at. Only the first "="
        // separates, so "MaxEventDepth=5=6" has the value "5=6" and fails as a number.
        const int eq = setting.indexOf(QLatin1Char('='));
        const QString name = setting.left(eq).trimmed();
        if (eq <= 0 || name.compare(QLatin1String("MaxEventDepth"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("unknown setting \"%1\" (%2)").arg(setting.trimmed(), accepted);
        const QString value = setting.mid(eq + 1).trimmed();
        bool ok = false;
        // ok is also false when the number does not fit 64 bits, so such a value gets the "whole
        // number" message; the message about the bound is for numbers that fit but exceed
        // velMaxEventDepthLimit.
        const qlonglong depth = value.toLongLong(&ok);
        if (!ok || depth < 1)
            return QStringLiteral("MaxEventDepth takes a whole number from 1, not \"%1\" (%2)")
                .arg(value, accepted);
        // Each level of nested events takes stack; past the bound a runaway cascade would
        // overflow it rather than fail.
        if (depth > velMaxEventDepthLimit)
            return QStringLiteral("MaxEventDepth is at most %1, what the stack holds, not %2")
                .arg(velMaxEventDepthLimit)
                .arg(value);
    }
    return QString();
}

// Refuses an edit's failRoutine that names no routine of the common-core stand-in.
void checkEditRoutines(const std::vector<Edit>& edits) {
    // Callers run this before they open a session, so a name that routineNameError refuses stops
    // the command with no edit applied. The message leads to the spot: the edit's source, its
    // place in the JSON, then ".failRoutine". An empty name means that the edit asks for no
    // failure and is skipped.
    for (const Edit& edit : edits) {
        if (edit.failRoutine.isEmpty()) continue;
        const QString error = routineNameError(edit.failRoutine);
        if (!error.isEmpty())
            throw RunnerError(QStringLiteral("%1: %2.failRoutine: %3")
                                  .arg(edit.source, edit.place.toString(), error));
    }
}

// "the script ends inside the update that edit 3 began (...)".
QString unclosedUpdateText(const std::vector<int>& openedBy) {
    // openedBy holds the numbers of the edits whose updates are still open. It can be empty here
    // because the callers also ask the model itself whether it is in an update, and then there is
    // no edit to name. Otherwise only the first entry is named: {3, 5} reports edit 3.
    if (openedBy.empty())
        return QStringLiteral("the script ends inside an update that no edit of it began");
    return QStringLiteral(
               "the script ends inside the update that edit %1 began (no endUpdate or "
               "cancelUpdate closes it)")
        .arg(openedBy.front());
}

// The checks of the command line that need no file: nothing has run when one fails.
void checkRunSettings(const RunSettings& settings) {
    // Standard input can be read to its end only once, so the second reader would find nothing.
    if (settings.project == QLatin1String("-") && settings.edits == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    // The form is tested before the name is looked up, so that a text without "::" is answered
    // with the expected form instead of a lookup error.
    for (const QString& routine : settings.failRoutines) {
        if (!routine.contains(QLatin1String("::")))
            throw RunnerError(QStringLiteral("--fail-routine takes \"Family::routine\", not \"%1\"")
                                  .arg(routine));
        const QString error = routineNameError(routine);
        if (!error.isEmpty()) throw RunnerError(QStringLiteral("--fail-routine: ") + error);
    }
    // Rendering happens only after the replay, so a missing Graphviz is reported here, before any
    // work is done.
    if (settings.output.picture == QLatin1String("svg"))
        requireGraphviz(QStringLiteral("--trace-format svg"));
    const QString initError = initTextError(settings.init);
    if (!initError.isEmpty()) throw RunnerError(QStringLiteral("--init: ") + initError);
    // An early look at the target, so that a long replay does not end in a path that was hopeless
    // from the start. Saving can still fail later; runEdits handles that with the exit code of
    // that error.
    if (!settings.out.isEmpty()) {
        const QString problem = writeProblem(settings.out);
        if (!problem.isEmpty())
            throw RunnerError(
                QStringLiteral("%1: cannot write there: %2").arg(settings.out, problem));
    }
}

// The body that run and demo share. Up to the opening of the session, an error simply leaves the
// function, as nothing has been applied. After the replay the finishing steps run in a fixed
// order: picture, open-update test, detach, save, demo pictures. Each catches its own RunnerError
// and adds its text to problems, so one failure does not keep the later steps from running. The
// exit code is that of the last step that failed.
int runEdits(const RunSettings& settings, const Context& context) {
    checkRunSettings(settings);
    const std::vector<Edit> edits = loadEditFile(settings.edits);
    checkEditRoutines(edits);
    const QJsonValue project = readJsonRoot(settings.project);

    PluginSession session(pluginPath(settings.plugin, context.programDir), settings.init);
    session.open(readProject(project, JsonSource(displayName(settings.project)), JsonPlace()));
    // A picture needs every edit's tree at the end.
    const bool keep = !settings.output.picture.isEmpty() || !settings.pictures.isEmpty();
    // The trace records when the user wants to see it or when a picture will be drawn from it,
    // even if no trace is printed.
    Trace trace(settings.output.trace || keep);
    Runner runner(session.model(), trace);
    runner.setStandingFailures(settings.failRoutines);
    session.attach(&trace, &trace);

    int failedEdits = 0;
    std::vector<RecordedEdit> recorded;
    Progress progress(static_cast<int>(edits.size()), context.err);
    EditPrinter printer(settings.output, context.out);
    for (const Edit& edit : edits) {
        const EditOutcome outcome = runner.apply(edit);
        if (outcome.kind == EditOutcome::Kind::Failed) ++failedEdits;
        // When a picture is asked for, out must hold nothing but the DOT or SVG text, so the line
        // per edit is left out.
        if (settings.output.picture.isEmpty()) printer.print(edit, outcome, trace);
        // One Trace serves all edits, so an edit's tree is recorded right after that edit, before
        // the next one is applied.
        if (keep) recorded.push_back(recordEdit(edit, outcome, trace));
        progress.done(edit.number);
    }
    printer.flush();

    std::vector<VelBindingInfo> bindings;
    // The rule graph is drawn after detach, so the bindings are copied here while the triggers are
    // still attached.
    if (!settings.pictures.isEmpty()) bindings = session.model().bindings();

    QStringList problems;
    // A failed edit does not stop the replay; it only sets the code, which a later failing step
    // may replace.
    int code = failedEdits ? kExitFailed : kExitOk;
    if (!settings.output.picture.isEmpty()) {
        int leftOut = 0;
        const QString dot = cascadeDot(recorded, &leftOut);
        if (leftOut) context.err << "zorhost: " << leftOutText(leftOut) << "\n";
        try {
            // The text is rendered in full before it is inserted, so when renderSvg throws, no
            // part of a picture has reached out.
            context.out << (settings.output.picture == QLatin1String("svg")
                                ? QString::fromUtf8(renderSvg(dot))
                                : dot);
        } catch (const RunnerError& e) {
            problems << e.message();
            code = e.exitCode();
        }
    }
    context.out.flush();

    // A batch left open holds a half-applied model: that is a failure, and not saved.
    const bool halfApplied = !runner.openUpdates().empty() || session.model().inUpdate();
    if (halfApplied) {
        // With edits "e.json", an update opened by edit 3 and --out "m.json" this gives "e.json:
        // the script ends inside the update that edit 3 began (...); m.json was not written".
        // Without --out the last part is empty.
        problems << QStringLiteral("%1: %2%3")
                        .arg(displayName(settings.edits), unclosedUpdateText(runner.openUpdates()),
                             settings.out.isEmpty()
                                 ? QString()
                                 : QStringLiteral("; %1 was not written").arg(settings.out));
        code = kExitFailed;
    }
    try {
        session.detach();
    } catch (const RunnerError& e) {
        problems << e.message();
        code = e.exitCode();
    }
    // A detach that threw does not prevent saving; only an update left open does.
    if (!settings.out.isEmpty() && !halfApplied) {
        try {
            saveProjectFile(session.model(), settings.out);
        } catch (const RunnerError& e) {
            problems << e.message();
            // The code of the write error replaces kExitFailed, so the count of failed edits goes
            // into the message; otherwise the exit status would no longer tell that edits had
            // failed too.
            if (failedEdits)
                problems
                    << QStringLiteral("%1 of %2 edits failed").arg(failedEdits).arg(edits.size());
            code = e.exitCode();
        }
    }
    if (!settings.pictures.isEmpty()) {
        try {
            writePictures(settings.pictures, recorded, bindings, context.err);
        } catch (const RunnerError& e) {
            problems << e.message();
            code = e.exitCode();
        }
    }
    // Problems are joined by new lines and runCommandLine splits them again, giving each its own
    // prefixed line. Failed edits alone add no problem: the function then returns kExitFailed
    // without throwing.
    if (!problems.isEmpty()) throw RunnerError(problems.join(QLatin1Char('\n')), code);
    return code;
}

int commandRun(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("run"),
        QStringLiteral("Loads the project, attaches the plug-in's triggers, replays the edits "
                       "and prints one line per edit."));
    TraceOptions trace;
    trace.add(line, true, true);
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("Writes the model after the last edit to FILE."),
                               QStringLiteral("FILE")};
    QCommandLineOption fail{
        QStringLiteral("fail-routine"),
        QStringLiteral("Makes the common-core routine NAME (\"Family::routine\") throw; "
                       "repeatable."),
        QStringLiteral("NAME")};
    QCommandLineOption init{
        QStringLiteral("init"),
        QStringLiteral("The text passed to the plug-in's initEngine (\"MaxEventDepth=200\")."),
        QStringLiteral("TEXT")};
    line.parser().addOption(outFile);
    line.addPluginOption();
    line.parser().addOption(fail);
    line.parser().addOption(init);
    line.parser().addPositionalArgument(QStringLiteral("PROJECT.json"),
                                        QStringLiteral("The project (- for standard input)."));
    line.parser().addPositionalArgument(QStringLiteral("EDITS.json"),
                                        QStringLiteral("The edit script (- for standard input)."));
    // parse returns an exit code when the command is already finished, and nothing when it should
    // go on. The two numbers bound the count of file arguments; with 2 and 2 the indexes 0 and 1
    // below are there.
    if (auto done = line.parse(arguments, context.out, 2, 2)) return *done;
    RunSettings settings;
    settings.output = trace.read(line);
    settings.project = line.parser().positionalArguments()[0];
    settings.edits = line.parser().positionalArguments()[1];
    settings.out = line.parser().value(outFile);
    // The plug-in option is added by addPluginOption, so no option object is at hand here and the
    // value is fetched by name.
    settings.plugin = line.parser().value(QStringLiteral("plugin"));
    settings.failRoutines = line.parser().values(fail);
    settings.init = line.parser().value(init);
    return runEdits(settings, context);
}

// The installed examples beside the program come first, so that an installed zorhost shows its
// own sample even on the machine that built it; a build tree falls back to the sources'.
QString examplesDir(const QString& programDir) {
    // From a program in /usr/bin this gives /usr/share/zorhost/examples; cleanPath folds the "..".
    // The folder counts as installed only if the sample project is in it.
    const QString installed =
        QDir::cleanPath(programDir + QStringLiteral("/../share/zorhost/examples"));
    if (QFileInfo::exists(installed + QStringLiteral("/sample-project.json"))) return installed;
#ifdef ZOR_SOURCE_DIR
    return QStringLiteral(ZOR_SOURCE_DIR "/examples");
#else
    // Without ZOR_SOURCE_DIR there is no second place to try, so the installed path is returned
    // although the sample project was not found there.
    return installed;
#endif
}

// Fills the same RunSettings as run, with the two shipped files in place of arguments.
// failRoutines and init stay empty, so the sample runs with no forced failure from the command
// line and no engine setting.
int commandDemo(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("demo"),
        QStringLiteral("Runs the sample project and edits shipped in examples/, with the trace."));
    TraceOptions trace;
    trace.add(line, false);
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("Writes the model after the last edit to FILE."),
                               QStringLiteral("FILE")};
    QCommandLineOption pictures{
        QStringLiteral("pictures"),
        QStringLiteral("Leaves the cascade and the rule graph in DIR: cascade.dot and rules.dot, "
                       "and cascade.svg and rules.svg when Graphviz is installed."),
        QStringLiteral("DIR")};
    line.parser().addOption(outFile);
    line.parser().addOption(pictures);
    line.addPluginOption();
    if (auto done = line.parse(arguments, context.out, 0, 0)) return *done;
    RunSettings settings;
    settings.output = trace.read(line, true);
    settings.pictures = line.parser().value(pictures);
    const QString dir = examplesDir(context.programDir);
    settings.project = dir + QStringLiteral("/sample-project.json");
    settings.edits = dir + QStringLiteral("/sample-edits.json");
    settings.out = line.parser().value(outFile);
    settings.plugin = line.parser().value(QStringLiteral("plugin"));
    return runEdits(settings, context);
}

// ---- scenario ----

void checkScenarioRoutines(const Scenario& scenario) {
    // Names can stand in two places: in single edits and in the list for the whole scenario.
    // Entries of that list are reported by their index from 0, so the first one is
    // "$.failRoutines[0]".
    checkEditRoutines(scenario.edits);
    for (int i = 0; i < scenario.failRoutines.size(); ++i) {
        const QString error = routineNameError(scenario.failRoutines[i]);
        if (!error.isEmpty())
            throw RunnerError(QStringLiteral("%1: $.failRoutines[%2]: %3")
                                  .arg(scenario.source)
                                  .arg(i)
                                  .arg(error));
    }
}

// Unlike run, this command does not look at the kind of an edit's outcome itself: what counts is
// what failedChecks reports against the edit's expectation. An edit that is expected to fail can
// so be part of a scenario that passes.
int commandScenario(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("scenario"),
        QStringLiteral("Runs a scenario file: its project and edits, checking what each edit "
                       "expects. Prints every check that does not hold."));
    TraceOptions trace;
    trace.add(line);
    line.addPluginOption();
    line.parser().addPositionalArgument(QStringLiteral("SCENARIO.json"),
                                        QStringLiteral("The scenario (- for standard input)."));
    if (auto done = line.parse(arguments, context.out, 1, 1)) return *done;
    const OutputSettings output = trace.read(line);
    const Scenario scenario = loadScenarioFile(line.parser().positionalArguments()[0]);
    checkScenarioRoutines(scenario);

    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(readScenarioProject(scenario));
    Trace recorder(output.trace);
    Runner runner(session.model(), recorder);
    runner.setStandingFailures(scenario.failRoutines);
    session.attach(&recorder, &recorder);

    QTextStream& out = context.out;
    int checks = 0;
    int failures = 0;
    for (size_t i = 0; i < scenario.edits.size(); ++i) {
        const Edit& edit = scenario.edits[i];
        const EditOutcome outcome = runner.apply(edit);
        if (output.trace) reportEdit(edit, outcome, recorder, output, out);
        // Edits and expectations are parallel lists, so the loader has to give both the same
        // length and order.
        const Expectation& expectation = scenario.expectations[i];
        checks += expectation.checkCount();
        // Checked right after its edit, against the live model, because the next edit may change
        // the very values that this one expects.
        for (const QString& failure : failedChecks(expectation, outcome, session.model())) {
            out << scenario.source << ": edit " << edit.number << ": " << failure << "\n";
            ++failures;
        }
    }
    // An update left open counts as a failure of its own, outside the number of checks, so the
    // scenario fails even if each expectation held.
    if (!runner.openUpdates().empty() || session.model().inUpdate()) {
        out << scenario.source << ": ";
        if (!runner.openUpdates().empty()) out << "edit " << runner.openUpdates().front() << ": ";
        out << unclosedUpdateText(runner.openUpdates()) << "\n";
        ++failures;
    }
    // The error is kept and thrown only after the summary line, so the result of the checks is
    // still printed. Its exit code then takes the place of the one the checks would give.
    std::optional<RunnerError> detachFailed;
    try {
        session.detach();
    } catch (const RunnerError& e) {
        detachFailed = e;
    }
    if (failures)
        out << scenario.source << ": " << failures << " of " << checks << " checks failed\n";
    else
        out << scenario.source << ": " << scenario.edits.size() << " edits, " << checks
            << " checks passed\n";
    if (detachFailed) throw *detachFailed;
    return failures ? kExitFailed : kExitOk;
}

// ---- triggers and bindings ----

// Collects the registry's walk: the trigger classes that attach, and where their bindings start.
class AttachNotes : public VelObserver {
  public:
    // The model is held by value but is asked for its binding count while the attach goes on, so
    // this relies on a copy of VelModel referring to the same model as the session's.
    explicit AttachNotes(const VelModel& model) : model_(model) {}
    void onNote(const QString& topic, const QString& text) override {
        // Notes on other topics would add entries that are no trigger classes and shift the owners
        // that bindingLines works out.
        if (topic != QLatin1String("attach")) return;
        classes << text;
        // Relies on the note for a class coming before that class binds anything: the count at
        // that moment is then the index of its first binding. If the first class makes three
        // bindings, the first two entries are 0 and 3.
        firstBinding << model_.bindingCount();
    }
    // classes and firstBinding grow together; entry n of one belongs to entry n of the other.
    QStringList classes;
    QList<int> firstBinding;

  private:
    VelModel model_;
};

int commandTriggers(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("triggers"),
        QStringLiteral("Lists the plug-in's registered trigger classes in registry order."));
    line.addPluginOption();
    if (auto done = line.parse(arguments, context.out, 0, 0)) return *done;
    PluginSession session(line.pluginPath(context.programDir), QString());
    // Attaching needs an open model, and an empty one will do: the class names come from the notes
    // that the attach sends, not from any project data.
    session.open(VelModel::create());
    AttachNotes notes(session.model());
    // No edit is replayed, so attach gets no trace as its second argument.
    session.attach(&notes, nullptr);
    session.detach();
    for (const QString& name : notes.classes) context.out << printableName(name) << "\n";
    return kExitOk;
}

// The bindings as text lines: kind, database, table, field, handler class, description, and
// with the trigger, the class that was attaching when the binding was made.
QStringList bindingLines(const std::vector<VelBindingInfo>& bindings, const AttachNotes& notes,
                         bool withTrigger) {
    // Finds the owner of each binding in a single pass: i and the entries of firstBinding both
    // only rise, so trigger never has to go back. This needs the bindings in the order in which
    // the attach made them.
    QStringList lines;
    int trigger = -1;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const VelBindingInfo& b = bindings[i];
        QString line = bindingLine(b);
        if (withTrigger) {
            // A loop and not a single step, because a class that binds nothing has the same start
            // as the next one. With starts {0, 2, 2}, binding 1 stays with class 0, while binding
            // 2 moves on past class 1 to class 2. A binding made before the first class was noted
            // keeps -1 and shows "-".
            while (trigger + 1 < notes.firstBinding.size() &&
                   notes.firstBinding[trigger + 1] <= static_cast<int>(i))
                ++trigger;
            line += QLatin1Char('\t') +
                    (trigger >= 0 ? printableName(notes.classes[trigger]) : QStringLiteral("-"));
        }
        lines << line;
    }
    return lines;
}

// Has two kinds of result from one attach: the table of bindings, or the rule graph, which can
// also show what the handlers wrote when --edits supplies a replay. Options that do not fit
// together are refused before any file is read.
int commandBindings(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("bindings"),
        QStringLiteral(
            "Lists the bindings that attaching the triggers makes on the project, in order, "
            "tab-separated: kind, database, table, field (- for record events), handler "
            "class, description."));
    QCommandLineOption withTrigger{
        QStringLiteral("with-trigger"),
        QStringLiteral("Adds a last column: the trigger class that made the binding.")};
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("text (the default: the table of bindings), dot (the rule graph: which "
                       "handler listens on which table and field, as a Graphviz graph) or svg "
                       "(that graph drawn by Graphviz's dot)."),
        QStringLiteral("FORMAT"), QStringLiteral("text")};
    QCommandLineOption editsFile{
        QStringLiteral("edits"),
        QStringLiteral("Replays the edit script FILE and adds to the rule graph the fields and "
                       "tables each handler changed, and the cycles between the rules."),
        QStringLiteral("FILE")};
    line.parser().addOption(withTrigger);
    line.parser().addOption(format);
    line.parser().addOption(editsFile);
    line.addPluginOption();
    line.parser().addPositionalArgument(QStringLiteral("PROJECT.json"),
                                        QStringLiteral("The project (- for standard input)."));
    if (auto done = line.parse(arguments, context.out, 1, 1)) return *done;
    const QString shape = line.parser().value(format);
    if (shape != QLatin1String("text") && shape != QLatin1String("dot") &&
        shape != QLatin1String("svg"))
        line.fail(QStringLiteral("unknown format \"%1\" (expected text, dot or svg)").arg(shape));
    const QString editsName = line.parser().value(editsFile);
    if (!editsName.isEmpty() && shape == QLatin1String("text"))
        line.fail(
            QStringLiteral("--edits draws what the handlers wrote: it needs --format dot "
                           "or svg"));
    if (shape == QLatin1String("svg")) requireGraphviz(QStringLiteral("--format svg"));
    const QString file = line.parser().positionalArguments()[0];
    if (file == QLatin1String("-") && editsName == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    std::vector<Edit> edits;
    if (!editsName.isEmpty()) {
        edits = loadEditFile(editsName);
        checkEditRoutines(edits);
    }
    const QJsonValue project = readJsonRoot(file);
    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(readProject(project, JsonSource(displayName(file)), JsonPlace()));
    AttachNotes notes(session.model());
    // Recording is on regardless of the options, as the graph takes the handlers' writes from the
    // recorded edits.
    Trace trace(true);
    session.attach(&notes, &trace);
    // Copied before the replay and before detach, so the list shows what attaching made on the
    // project as loaded.
    const std::vector<VelBindingInfo> bindings = session.model().bindings();
    std::vector<RecordedEdit> recorded;
    // Without edits recorded stays empty, and the graph shows only which handler listens where.
    if (!edits.empty()) {
        // The trace observes the edits; the notes have seen the attach.
        VelModel model = session.model();
        model.setObserver(&trace);
        Runner runner(session.model(), trace);
        recorded = replayEdits(runner, trace, edits);
    }
    // Held back until the listing or graph has been written, so an error in detaching does not
    // cost the user the output.
    std::optional<RunnerError> detachFailed;
    try {
        session.detach();
    } catch (const RunnerError& e) {
        detachFailed = e;
    }
    if (shape == QLatin1String("text")) {
        for (const QString& text : bindingLines(bindings, notes, line.parser().isSet(withTrigger)))
            context.out << text << "\n";
    } else {
        const QString dot = ruleGraphDot(bindings, recorded);
        context.out << (shape == QLatin1String("svg") ? QString::fromUtf8(renderSvg(dot)) : dot);
    }
    if (detachFailed) throw *detachFailed;
    return kExitOk;
}

// ---- why ----

int commandWhy(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("why"),
        QStringLiteral("Replays the edits and prints the chain that produced the field's final "
                       "value: each change of it, and for each the handler, the event that called "
                       "that handler, back to the user's edit."));
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("text (the default) or json (one JSON object)."),
                              QStringLiteral("FORMAT"), QStringLiteral("text")};
    line.parser().addOption(format);
    line.addPluginOption();
    line.parser().addPositionalArgument(QStringLiteral("PROJECT.json"),
                                        QStringLiteral("The project (- for standard input)."));
    line.parser().addPositionalArgument(QStringLiteral("EDITS.json"),
                                        QStringLiteral("The edit script (- for standard input)."));
    line.parser().addPositionalArgument(
        QStringLiteral("TABLE[ID].FIELD"),
        QStringLiteral("The field, addressed as edits address tables (\"BidNode[2].PrjInfo[1]."
                       "Content\")."));
    if (auto done = line.parse(arguments, context.out, 3, 3)) return *done;
    const QString shape = line.parser().value(format);
    if (shape != QLatin1String("text") && shape != QLatin1String("json"))
        line.fail(QStringLiteral("unknown format \"%1\" (expected text or json)").arg(shape));
    const QStringList files = line.parser().positionalArguments();
    if (files[0] == QLatin1String("-") && files[1] == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    // The field address is parsed before the files are loaded, so a mistyped address is reported
    // without a replay.
    const FieldTarget target = parseFieldTarget(files[2]);
    const std::vector<Edit> edits = loadEditFile(files[1]);
    checkEditRoutines(edits);
    const QJsonValue project = readJsonRoot(files[0]);

    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(readProject(project, JsonSource(displayName(files[0])), JsonPlace()));
    Trace trace(true);
    Runner runner(session.model(), trace);
    session.attach(&trace, &trace);
    const std::vector<RecordedEdit> recorded = replayEdits(runner, trace, edits);
    // Answered before the triggers go, so that a detach that throws does not hide it.
    QString answer;
    std::optional<RunnerError> failed;
    try {
        // Compact JSON comes without a line end, so one is added to make the output a complete
        // line.
        answer = shape == QLatin1String("json")
                     ? QString::fromUtf8(QJsonDocument(whyJson(recorded, session.model(), target))
                                             .toJson(QJsonDocument::Compact)) +
                           QLatin1Char('\n')
                     : whyReport(recorded, session.model(), target);
    } catch (const RunnerError& e) {
        // The edits have run by now, so the error is wrapped with kExitFailed; the usage reserves
        // the code for bad input for runs in which nothing happened.
        failed =
            RunnerError(QStringLiteral("%1 after the edits (nothing to explain)").arg(e.message()),
                        kExitFailed);
    }
    std::optional<RunnerError> detachFailed;
    try {
        session.detach();
    } catch (const RunnerError& e) {
        detachFailed = e;
    }
    // A question without an answer comes before a failed detach: only the first is thrown then.
    // With an answer, it is printed first and the detach error follows.
    if (failed) throw *failed;
    context.out << answer;
    if (detachFailed) throw *detachFailed;
    return kExitOk;
}

// ---- shell ----

int commandShell(const QStringList& arguments, const Context& context) {
    // Only gathers and checks the settings; the session itself is the business of runShell. The
    // --init text passes the same test as in run, before the plug-in's path is worked out.
    CommandParser line(
        QStringLiteral("shell"),
        QStringLiteral("Opens the project with the plug-in attached and reads edits and commands "
                       "(.help lists them): on a terminal with line editing, otherwise line by "
                       "line. Exits as run does."));
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("Prints each edit's trace tree (.trace switches it).")};
    QCommandLineOption init{
        QStringLiteral("init"),
        QStringLiteral("The text passed to the plug-in's initEngine (\"MaxEventDepth=200\")."),
        QStringLiteral("TEXT")};
    line.parser().addOption(trace);
    line.parser().addOption(init);
    line.addPluginOption();
    line.parser().addPositionalArgument(QStringLiteral("PROJECT.json"),
                                        QStringLiteral("The project."));
    if (auto done = line.parse(arguments, context.out, 1, 1)) return *done;
    ShellSettings settings;
    settings.project = line.parser().positionalArguments()[0];
    settings.init = line.parser().value(init);
    settings.trace = line.parser().isSet(trace);
    const QString initError = initTextError(settings.init);
    if (!initError.isEmpty()) throw RunnerError(QStringLiteral("--init: ") + initError);
    settings.pluginPath = line.pluginPath(context.programDir);
    return runShell(settings, context.out, context.err);
}

// ---- check ----

int commandCheck(const QStringList& arguments, const Context& context) {
    // Adapts runCheckCommand, which takes the parts of a Context one by one, to the signature that
    // the command table needs.
    return runCheckCommand(arguments, context.programDir, context.out, context.err);
}

// ---- the command table ----

struct Command {
    // Compared exactly, with case, against the first argument.
    const char* name;
    const char* synopsis;  // what follows the name in the usage
    const char* summary;
    // A plain function pointer, so the table can be a constant array. The arguments arrive with
    // the program's name at index 0 and the command's own name taken out.
    int (*run)(const QStringList& arguments, const Context& context);
};

// Both dispatch and usage read this table, so a new row makes a command callable and listed at
// once. The order of the rows is the order in the usage text.
const Command kCommands[] = {
    {"run", "PROJECT.json EDITS.json", "replay the edits; one line per edit", commandRun},
    {"demo", "", "run the shipped sample project and edits, with the trace", commandDemo},
    {"triggers", "", "list the registered trigger classes in registry order", commandTriggers},
    {"bindings", "PROJECT.json", "list the bindings that attaching makes on the project",
     commandBindings},
    {"scenario", "SCENARIO.json", "run a scenario file and check what each edit expects",
     commandScenario},
    {"why", "PROJECT.json EDITS.json T[I].F", "replay the edits; say what made the field's value",
     commandWhy},
    {"check", "PROJECT.json [EDITS.json]", "check the derived data against the rules",
     commandCheck},
    {"shell", "PROJECT.json", "edit the project by hand and watch the rules work", commandShell},
};

QString usage() {
    QString text = QStringLiteral(
        "Usage: zorhost COMMAND [options] [files]\n"
        "\n"
        "The host runner of the trigger plug-in: opens a project model from a file, loads the\n"
        "plug-in the way a host does, replays a script of user edits and shows what the\n"
        "triggers did.\n"
        "\n"
        "Commands:\n");
    for (const Command& command : kCommands) {
        // trimmed removes the blank that a command without arguments would leave, as in "demo ".
        const QString head =
            (QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.synopsis))
                .trimmed();
        // The summaries line up at 36 characters. The longest head, "why PROJECT.json EDITS.json
        // T[I].F", has 34; leftJustified does not cut, so a head of 36 or more would run straight
        // into its summary and calls for a wider column.
        text +=
            QStringLiteral("  %1%2\n").arg(head.leftJustified(36), QLatin1String(command.summary));
    }
    text += QStringLiteral(
        "\n"
        "Options of every command: --help, --version, --plugin PATH.\n"
        "See 'zorhost COMMAND --help' for a command's options.\n"
        "\n"
        "Exit codes: 0 every edit ok or refused; 1 an edit failed; 2 a bad command line or a file\n"
        "that cannot be read, is not valid or cannot be written (then nothing ran); 3 the edits\n"
        "ran but the --out file or a picture could not be written.\n");
    return text;
}

int dispatch(const QStringList& arguments, const Context& context) {
    // value(1) gives an empty string when there is no argument, where an index would be out of
    // range; the test for an empty name below depends on that.
    const QString name = arguments.value(1);
    // The command's parser sees the program and the command's own arguments.
    QStringList rest = arguments.mid(2);
    // {"zorhost", "run", "p.json", "e.json"} becomes {"zorhost", "p.json", "e.json"}: Qt's command
    // line parser takes the first entry for the program's name and would otherwise swallow the
    // first file.
    rest.prepend(arguments.value(0));
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name)) return command.run(rest, context);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        context.out << usage();
        return kExitOk;
    }
    if (name == QLatin1String("--version")) {
        context.out << versionLine() << "\n";
        return kExitOk;
    }
    // A missing command is an error, so the usage goes to err with a code for bad input; when
    // asked for by --help it goes to out with success.
    if (name.isEmpty()) {
        context.err << usage();
        return kExitBadInput;
    }
    throw RunnerError(QStringLiteral("unknown command \"%1\" (see zorhost --help)").arg(name));
}

}  // namespace

int runCommandLine(const QStringList& arguments, const QString& programDir, QTextStream& out,
                   QTextStream& err) {
    // Only RunnerError is turned into a message and exit code; other exceptions pass on to the
    // caller. The Context refers to the caller's streams and lives just for this call.
    try {
        return dispatch(arguments, Context{programDir, out, err});
    } catch (const RunnerError& e) {
        // Flushed first, so that on a terminal the results stand before the messages about them.
        out.flush();
        // Messages name what the files hold: no control character of theirs reaches the terminal.
        for (const QString& line : e.message().split(QLatin1Char('\n')))
            err << e.speaker() << ": " << printableName(line) << "\n";
        return e.exitCode();
    }
}

}  // namespace zorhost
