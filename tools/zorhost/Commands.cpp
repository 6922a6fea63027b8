#include "Commands.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <vector>

#include "CommandLine.h"
#include "EditScript.h"
#include "JsonInput.h"
#include "PluginSession.h"
#include "ProjectFile.h"
#include "Reporting.h"
#include "Routines.h"
#include "Runner.h"
#include "RunnerError.h"
#include "Scenario.h"
#include "Trace.h"
#include "vel/VelModel.h"

namespace zorhost {

namespace {

// What every command is given.
struct Context {
    QString programDir;  // the plug-in and the examples are found from there
    QTextStream& out;
    QTextStream& err;
};

// ---- run and demo ----

struct RunSettings {
    QString project;
    QString edits;
    QString out;
    OutputSettings output;
    QString plugin;
    QStringList failRoutines;
    QString init;
};

// What is wrong with an --init text, or "": it holds "Name=Value" settings separated by ";" or
// new lines, and the platform ignores what it does not know, so the runner checks them here.
QString initTextError(const QString& text) {
    const QString accepted = QStringLiteral("accepted: MaxEventDepth=N, N a whole number from 1");
    const QStringList settings =
        QString(text).replace(QLatin1Char('\n'), QLatin1Char(';')).split(QLatin1Char(';'));
    for (const QString& setting : settings) {
        if (setting.trimmed().isEmpty()) continue;
        const int eq = setting.indexOf(QLatin1Char('='));
        const QString name = setting.left(eq).trimmed();
        if (eq <= 0 || name.compare(QLatin1String("MaxEventDepth"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("unknown setting \"%1\" (%2)").arg(setting.trimmed(), accepted);
        const QString value = setting.mid(eq + 1).trimmed();
        bool ok = false;
        const int depth = value.toInt(&ok);
        if (!ok || depth < 1)
            return QStringLiteral("MaxEventDepth takes a whole number from 1, not \"%1\" (%2)")
                .arg(value, accepted);
    }
    return QString();
}

// Refuses an edit's failRoutine that names no routine of the common-core stand-in.
void checkEditRoutines(const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
        if (edit.failRoutine.isEmpty()) continue;
        const QString error = routineNameError(edit.failRoutine);
        if (!error.isEmpty())
            throw RunnerError(
                QStringLiteral("%1: %2.failRoutine: %3").arg(edit.source, edit.place, error));
    }
}

// "the script ends inside the update that edit 3 began (...)".
QString unclosedUpdateText(const std::vector<int>& openedBy) {
    if (openedBy.empty())
        return QStringLiteral("the script ends inside an update that no edit of it began");
    return QStringLiteral(
               "the script ends inside the update that edit %1 began (no endUpdate or "
               "cancelUpdate closes it)")
        .arg(openedBy.front());
}

// The checks of the command line that need no file: nothing has run when one fails.
void checkRunSettings(const RunSettings& settings) {
    if (settings.project == QLatin1String("-") && settings.edits == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    for (const QString& routine : settings.failRoutines) {
        if (!routine.contains(QLatin1String("::")))
            throw RunnerError(QStringLiteral("--fail-routine takes \"Family::routine\", not \"%1\"")
                                  .arg(routine));
        const QString error = routineNameError(routine);
        if (!error.isEmpty()) throw RunnerError(QStringLiteral("--fail-routine: ") + error);
    }
    const QString initError = initTextError(settings.init);
    if (!initError.isEmpty()) throw RunnerError(QStringLiteral("--init: ") + initError);
    if (!settings.out.isEmpty()) {
        const QFileInfo target(settings.out);
        const QFileInfo folder(target.absolutePath());
        // A device or a pipe is written directly; a regular file is replaced from its folder.
        const bool special = target.exists() && !target.isFile() && !target.isDir();
        if (special ? !target.isWritable()
                    : !folder.isDir() || !folder.isWritable() || target.isDir())
            throw RunnerError(QStringLiteral("%1: cannot write there").arg(settings.out));
    }
}

int runEdits(const RunSettings& settings, const Context& context) {
    checkRunSettings(settings);
    const std::vector<Edit> edits = loadEditFile(settings.edits);
    checkEditRoutines(edits);
    const QJsonValue project = readJsonRoot(settings.project);

    PluginSession session(pluginPath(settings.plugin, context.programDir), settings.init);
    session.open(readProject(project, JsonSource(displayName(settings.project)), JsonPlace()));
    Trace trace(settings.output.trace);
    Runner runner(session.model(), trace);
    runner.setStandingFailures(settings.failRoutines);
    session.attach(&trace, &trace);

    int failedEdits = 0;
    Progress progress(static_cast<int>(edits.size()), context.err);
    for (const Edit& edit : edits) {
        const EditOutcome outcome = runner.apply(edit);
        if (outcome.kind == EditOutcome::Kind::Failed) ++failedEdits;
        reportEdit(edit, outcome, trace, settings.output, context.out);
        progress.done(edit.number);
    }
    context.out.flush();

    QStringList problems;
    int code = failedEdits ? kExitFailed : kExitOk;
    // A batch left open holds a half-applied model: that is a failure, and not saved.
    const bool halfApplied = !runner.openUpdates().empty() || session.model().inUpdate();
    if (halfApplied) {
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
    if (!settings.out.isEmpty() && !halfApplied) {
        try {
            saveProjectFile(session.model(), settings.out);
        } catch (const RunnerError& e) {
            problems << e.message();
            if (failedEdits)
                problems
                    << QStringLiteral("%1 of %2 edits failed").arg(failedEdits).arg(edits.size());
            code = e.exitCode();
        }
    }
    if (!problems.isEmpty()) throw RunnerError(problems.join(QLatin1Char('\n')), code);
    return code;
}

int commandRun(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("run"),
        QStringLiteral("Loads the project, attaches the plug-in's triggers, replays the edits "
                       "and prints one line per edit."));
    TraceOptions trace;
    trace.add(line);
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
    if (auto done = line.parse(arguments, context.out, 2, 2)) return *done;
    RunSettings settings;
    settings.output = trace.read(line);
    settings.project = line.parser().positionalArguments()[0];
    settings.edits = line.parser().positionalArguments()[1];
    settings.out = line.parser().value(outFile);
    settings.plugin = line.parser().value(QStringLiteral("plugin"));
    settings.failRoutines = line.parser().values(fail);
    settings.init = line.parser().value(init);
    return runEdits(settings, context);
}

QString examplesDir(const QString& programDir) {
#ifdef ZOR_SOURCE_DIR
    const QString source = QStringLiteral(ZOR_SOURCE_DIR "/examples");
    if (QFileInfo(source + QStringLiteral("/sample-project.json")).exists()) return source;
#endif
    return QDir::cleanPath(programDir + QStringLiteral("/../share/zorhost/examples"));
}

int commandDemo(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("demo"),
        QStringLiteral("Runs the sample project and edits shipped in examples/, with the trace."));
    TraceOptions trace;
    trace.add(line, false);
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("Writes the model after the last edit to FILE."),
                               QStringLiteral("FILE")};
    line.parser().addOption(outFile);
    line.addPluginOption();
    if (auto done = line.parse(arguments, context.out, 0, 0)) return *done;
    RunSettings settings;
    settings.output = trace.read(line, true);
    const QString dir = examplesDir(context.programDir);
    settings.project = dir + QStringLiteral("/sample-project.json");
    settings.edits = dir + QStringLiteral("/sample-edits.json");
    settings.out = line.parser().value(outFile);
    settings.plugin = line.parser().value(QStringLiteral("plugin"));
    return runEdits(settings, context);
}

// ---- scenario ----

void checkScenarioRoutines(const Scenario& scenario) {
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
        const Expectation& expectation = scenario.expectations[i];
        checks += expectation.checkCount();
        for (const QString& failure : failedChecks(expectation, outcome, session.model())) {
            out << scenario.source << ": edit " << edit.number << ": " << failure << "\n";
            ++failures;
        }
    }
    if (!runner.openUpdates().empty() || session.model().inUpdate()) {
        out << scenario.source << ": ";
        if (!runner.openUpdates().empty()) out << "edit " << runner.openUpdates().front() << ": ";
        out << unclosedUpdateText(runner.openUpdates()) << "\n";
        ++failures;
    }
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
    explicit AttachNotes(const VelModel& model) : model_(model) {}
    void onNote(const QString& topic, const QString& text) override {
        if (topic != QLatin1String("attach")) return;
        classes << text;
        firstBinding << model_.bindingCount();
    }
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
    session.open(VelModel::create());
    AttachNotes notes(session.model());
    session.attach(&notes, nullptr);
    session.detach();
    for (const QString& name : notes.classes) context.out << name << "\n";
    return kExitOk;
}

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
    line.parser().addOption(withTrigger);
    line.addPluginOption();
    line.parser().addPositionalArgument(QStringLiteral("PROJECT.json"),
                                        QStringLiteral("The project (- for standard input)."));
    if (auto done = line.parse(arguments, context.out, 1, 1)) return *done;
    const QString file = line.parser().positionalArguments()[0];
    const QJsonValue project = readJsonRoot(file);
    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(readProject(project, JsonSource(displayName(file)), JsonPlace()));
    AttachNotes notes(session.model());
    session.attach(&notes, nullptr);
    const std::vector<VelBindingInfo> bindings = session.model().bindings();
    QStringList lines;
    int trigger = -1;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const VelBindingInfo& b = bindings[i];
        QStringList cells{eventKindText(b.kind, b.delayed),
                          b.database,
                          b.table,
                          b.field.isEmpty() ? QStringLiteral("-") : b.field,
                          b.handlerClass,
                          b.description};
        if (line.parser().isSet(withTrigger)) {
            while (trigger + 1 < notes.firstBinding.size() &&
                   notes.firstBinding[trigger + 1] <= static_cast<int>(i))
                ++trigger;
            cells << (trigger >= 0 ? notes.classes[trigger] : QStringLiteral("-"));
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    std::optional<RunnerError> detachFailed;
    try {
        session.detach();
    } catch (const RunnerError& e) {
        detachFailed = e;
    }
    for (const QString& text : lines) context.out << text << "\n";
    if (detachFailed) throw *detachFailed;
    return kExitOk;
}

// ---- the command table ----

struct Command {
    const char* name;
    const char* synopsis;  // what follows the name in the usage
    const char* summary;
    int (*run)(const QStringList& arguments, const Context& context);
};

const Command kCommands[] = {
    {"run", "PROJECT.json EDITS.json", "replay the edits; one line per edit", commandRun},
    {"demo", "", "run the shipped sample project and edits, with the trace", commandDemo},
    {"triggers", "", "list the registered trigger classes in registry order", commandTriggers},
    {"bindings", "PROJECT.json", "list the bindings that attaching makes on the project",
     commandBindings},
    {"scenario", "SCENARIO.json", "run a scenario file and check what each edit expects",
     commandScenario},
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
        const QString head =
            (QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.synopsis))
                .trimmed();
        text +=
            QStringLiteral("  %1%2\n").arg(head.leftJustified(30), QLatin1String(command.summary));
    }
    text += QStringLiteral(
        "\n"
        "Options of every command: --help, --version, --plugin PATH.\n"
        "See 'zorhost COMMAND --help' for a command's options.\n"
        "\n"
        "Exit codes: 0 every edit ok or refused; 1 an edit failed; 2 a bad command line or a file\n"
        "that cannot be read, is not valid or cannot be written (then nothing ran); 3 the edits\n"
        "ran but the --out file could not be written.\n");
    return text;
}

int dispatch(const QStringList& arguments, const Context& context) {
    const QString name = arguments.value(1);
    // The command's parser sees the program and the command's own arguments.
    QStringList rest = arguments.mid(2);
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
    if (name.isEmpty()) {
        context.err << usage();
        return kExitBadInput;
    }
    throw RunnerError(QStringLiteral("unknown command \"%1\" (see zorhost --help)").arg(name));
}

}  // namespace

int runCommandLine(const QStringList& arguments, const QString& programDir, QTextStream& out,
                   QTextStream& err) {
    try {
        return dispatch(arguments, Context{programDir, out, err});
    } catch (const RunnerError& e) {
        out.flush();
        for (const QString& line : e.message().split(QLatin1Char('\n')))
            err << e.speaker() << ": " << line << "\n";
        return e.exitCode();
    }
}

}  // namespace zorhost
