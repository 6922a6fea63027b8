// The run and demo commands: their options, the checks of their settings, and replaying the
// edits with the plug-in attached; what the run writes, as the edits run and after, is
// RunOutput's.
#include <QDir>
#include <QFileInfo>
#include <vector>

#include "base/RunnerError.h"
#include "front/CommandLine.h"
#include "front/Subcommands.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Routines.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "vel/VelEngine.h"
#include "vel/VelModel.h"
#include "views/Graphviz.h"
#include "views/OutputFile.h"
#include "views/Reporting.h"
#include "views/RunOutput.h"

namespace zorhost {

namespace {

// What run and demo both fill in and runEdits works from. An empty string means the option was not
// given; demo leaves failRoutines and init empty, and run leaves pictures empty.
struct RunSettings {
    QString project;
    QString edits;
    QString out;
    OutputSettings output;
    QString plugin;
    QStringList failRoutines;
    QString init;
    QString pictures;  // the demo's folder for its pictures, or ""
};

// The checks of the command line that need no file: nothing has run when one fails.
void checkRunSettings(const RunSettings& settings) {
    // Standard input can be read to its end only once, so the second reader would find nothing.
    if (settings.project == QLatin1String("-") && settings.edits == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    for (const QString& routine : settings.failRoutines) {
        // The form is tested first, so a name without a family gets the message that shows the
        // form; routineNameError then judges the name itself.
        if (!routine.contains(QLatin1String("::")))
            throw RunnerError(QStringLiteral("--fail-routine takes \"Family::routine\", not \"%1\"")
                                  .arg(routine));
        const QString error = routineNameError(routine);
        if (!error.isEmpty()) throw RunnerError(QStringLiteral("--fail-routine: ") + error);
    }
    // Only svg asks for Graphviz up front. The demo's --pictures makes no such demand, since its
    // svg files are optional.
    if (settings.output.picture == QLatin1String("svg"))
        requireGraphviz(QStringLiteral("--trace-format svg"));
    const QString initError = initTextError(settings.init);
    if (!initError.isEmpty()) throw RunnerError(QStringLiteral("--init: ") + initError);
    // Tried before the replay, so that a wrong --out path does not show up only after all edits
    // have run. The save at the end can still fail and is reported separately.
    if (!settings.out.isEmpty()) {
        const QString problem = writeProblem(settings.out);
        if (!problem.isEmpty())
            throw RunnerError(
                QStringLiteral("%1: cannot write there: %2").arg(settings.out, problem));
    }
}

// Replays the edits in two phases. Up to the attaching of the triggers, a bad setting or file ends
// the command by an exception. Once the edits have run, an open update or a failed detach is
// handed to RunOutput instead, so that the remaining steps still happen and finish() settles the
// exit code.
int runEdits(const RunSettings& settings, const Context& context) {
    checkRunSettings(settings);
    const std::vector<Edit> edits = loadEditFile(settings.edits);
    // Done for the whole script at once, so a wrong routine name in the last edit stops the run
    // before the first one is applied.
    checkEditRoutines(edits);
    // Read before the plug-in loads, so that a bad file is told first; no document of it stays.
    VelModel model = loadProjectFile(settings.project);

    // Has to come before the event depth is read below, because the plug-in's initialisation,
    // which gets the --init text, may set that default.
    PluginSession session(pluginPath(settings.plugin, context.programDir), settings.init);
    // The model takes the bound of nested events that the plug-in's initialisation set, as one
    // made after it would.
    model.setMaxEventDepth(velDefaultMaxEventDepth());
    // The model belongs to the session from here on; the local variable is moved from, and later
    // steps go through session.model().
    session.open(std::move(model));
    // The trace is recorded if it is printed or if pictures are to be drawn from it; the demo's
    // --pictures needs it for its cascade.
    Trace trace(settings.output.trace || drawsTrees(settings.output, settings.pictures));
    Runner runner(session.model(), trace);
    // In force before the first edit, and for the whole run, unlike the failRoutine of a single
    // edit.
    runner.setStandingFailures(settings.failRoutines);
    session.attach(&trace, trace.journalSink());

    Progress progress(static_cast<int>(edits.size()), context.err);
    RunOutput output(settings.output, settings.pictures, context.out, context.err);
    for (const Edit& edit : edits) {
        const EditOutcome outcome = runner.apply(edit);
        // Reported right after each edit, so its line stands even if a later edit ends the run.
        output.edit(edit, outcome, trace);
        progress.done(edit.number);
    }
    // Called while the triggers are still attached and before the model is saved.
    output.editsDone(session.model());

    // A batch left open holds a half-applied model: that is a failure, and not saved.
    const bool halfApplied = !runner.openUpdates().empty() || session.model().inUpdate();
    // The note that the file was not written is added only when --out was given. The exit code is
    // that of a failed edit, although each edit by itself may have been ok.
    if (halfApplied)
        output.fail(QStringLiteral("%1: %2%3")
                        .arg(displayName(settings.edits), unclosedUpdateText(runner.openUpdates()),
                             settings.out.isEmpty()
                                 ? QString()
                                 : QStringLiteral("; %1 was not written").arg(settings.out)),
                    kExitFailed);
    // A failed detach is recorded and not passed on, so that the project is still saved and the
    // pictures written.
    try {
        session.detach();
    } catch (const RunnerError& e) {
        output.fail(e.message(), e.exitCode());
    }
    // Failed edits do not prevent the save; only an update left open does.
    if (!settings.out.isEmpty() && !halfApplied)
        output.saveProject(session.model(), settings.out, static_cast<int>(edits.size()));
    output.writePictures();
    return output.finish();
}

// The installed examples beside the program come first, so that an installed zorhost shows its
// own sample even on the machine that built it; a build tree falls back to the sources'.
QString examplesDir(const QString& programDir) {
    // The path goes from the program's folder to its sibling: "/usr/bin" gives
    // "/usr/share/zorhost/examples".
    const QString installed =
        QDir::cleanPath(programDir + QStringLiteral("/../share/zorhost/examples"));
    // The sample project stands for the whole folder; the edits file beside it is not looked for
    // here.
    if (QFileInfo::exists(installed + QStringLiteral("/sample-project.json"))) return installed;
#ifdef ZOR_SOURCE_DIR
    return QStringLiteral(ZOR_SOURCE_DIR "/examples");
#else
    // Returned although the sample was not found there, so it is the loading of the project that
    // meets the missing file.
    return installed;
#endif
}

}  // namespace

// Returns the reason a text is refused, or an empty string when it is accepted. Semicolons and
// line breaks both separate settings, and blank parts are skipped: "MaxEventDepth=200;" gives one
// setting and one blank part, and an empty text is accepted.
QString initTextError(const QString& text) {
    const QString accepted = QStringLiteral("accepted: MaxEventDepth=N, N a whole number from 1");
    const QStringList settings =
        QString(text).replace(QLatin1Char('\n'), QLatin1Char(';')).split(QLatin1Char(';'));
    for (const QString& setting : settings) {
        if (setting.trimmed().isEmpty()) continue;
        // eq is -1 when there is no "=", and left(-1) then returns the whole text. The test eq <=
        // 0 thus refuses both "MaxEventDepth" alone and "=200". The name is compared without
        // regard to case.
        const int eq = setting.indexOf(QLatin1Char('='));
        const QString name = setting.left(eq).trimmed();
        if (eq <= 0 || name.compare(QLatin1String("MaxEventDepth"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("unknown setting \"%1\" (%2)").arg(setting.trimmed(), accepted);
        const QString value = setting.mid(eq + 1).trimmed();
        bool ok = false;
        // ok turns false for an empty value, "1.5", "20x" or a number too large for 64 bits. The
        // wide type lets a number beyond int still be read, so that it is measured against the
        // limit below.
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

// Edits without a failRoutine are passed over. The error names the script and the place of the
// edit in it.
void checkEditRoutines(const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
        if (edit.failRoutine.isEmpty()) continue;
        const QString error = routineNameError(edit.failRoutine);
        if (!error.isEmpty())
            throw RunnerError(QStringLiteral("%1: %2.failRoutine: %3")
                                  .arg(edit.source, edit.place.toString(), error));
    }
}

// openedBy holds the numbers of the edits whose updates are still open, and the message names the
// first entry. runEdits passes an empty list when the model itself reports an update that the
// runner did not see opened.
QString unclosedUpdateText(const std::vector<int>& openedBy) {
    if (openedBy.empty())
        return QStringLiteral("the script ends inside an update that no edit of it began");
    return QStringLiteral(
               "the script ends inside the update that edit %1 began (no endUpdate or "
               "cancelUpdate closes it)")
        .arg(openedBy.front());
}

int commandRun(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("run"),
        QStringLiteral("Loads the project, attaches the plug-in's triggers, replays the edits "
                       "and prints one line per edit."));
    TraceOptions trace;
    // Offers --trace as well as the picture formats dot and svg.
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
    // Two files are required, no more and no fewer, which keeps [0] and [1] below in range.
    if (auto done = line.parse(arguments, context.out, 2, 2)) return *done;
    RunSettings settings;
    // An unknown trace format throws here, before a file is opened.
    settings.output = trace.read(line);
    settings.project = line.parser().positionalArguments()[0];
    settings.edits = line.parser().positionalArguments()[1];
    settings.out = line.parser().value(outFile);
    // Takes the raw option value, empty if not given; runEdits works out the default place. It is
    // asked for by name because the option object is private to CommandParser.
    settings.plugin = line.parser().value(QStringLiteral("plugin"));
    // values() collects every occurrence of the repeatable option, where value() would keep just
    // the last.
    settings.failRoutines = line.parser().values(fail);
    settings.init = line.parser().value(init);
    return runEdits(settings, context);
}

int commandDemo(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("demo"),
        QStringLiteral("Runs the sample project and edits shipped in examples/, with the trace."));
    TraceOptions trace;
    // No --trace switch is registered, so read() below must be told that tracing is always on. The
    // picture formats are left out too; pictures come from --pictures.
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
    // The sample files then take the same way through runEdits as those given to run, including
    // its checks.
    const QString dir = examplesDir(context.programDir);
    settings.project = dir + QStringLiteral("/sample-project.json");
    settings.edits = dir + QStringLiteral("/sample-edits.json");
    settings.out = line.parser().value(outFile);
    settings.plugin = line.parser().value(QStringLiteral("plugin"));
    return runEdits(settings, context);
}

}  // namespace zorhost
