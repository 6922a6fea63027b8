/*
 * Runs the check command from its arguments to its exit code. It reads all input, opens the
 * project in a plug-in session, replays the edits through a Runner and checks the resulting model.
 * With repairs asked for, the violations go back through that same runner as further edits,
 * printed as they are applied, and the results of that pass replace the first ones. The report and
 * the exit code are both taken from the latest results, and the repaired model is saved last.
 * checkReport gives the text report alone for a model that is already open.
 */
#include "front/Check.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "base/RunnerError.h"
#include "checks/Consistency.h"
#include "front/CommandLine.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "views/ProjectWriter.h"
#include "views/Reporting.h"

namespace zorhost {

namespace {

// Applies one repair edit through the runner and prints it with its trace.
class RepairPrinter {
  public:
    // first is the last number already used, since apply raises number_ before using it: after 3
    // script edits the first repair is number 4.
    RepairPrinter(Runner& runner, Trace& trace, const OutputSettings& output, QTextStream& out,
                  int first)
        : runner_(runner), trace_(trace), printer_(output, out), number_(first) {}
    // The repair is wrapped in an array of one, so that it is read by the same readEdits as a list
    // of edits and front() is the edit it stands for.
    void apply(const QJsonObject& object) {
        std::vector<Edit> edits =
            readEdits(QJsonArray{object}, JsonSource(QStringLiteral("the repair")), JsonPlace());
        Edit& edit = edits.front();
        edit.number = ++number_;
        const EditOutcome outcome = runner_.apply(edit);
        printer_.print(edit, outcome, trace_);
    }
    void flush() { printer_.flush(); }

  private:
    Runner& runner_;
    Trace& trace_;
    EditPrinter printer_;
    int number_;
};

}  // namespace

QString checkReport(const VelModel& model) {
    // The report is made even inside an open update, when values kept by delayed rules may not be
    // up to date yet; the line put before it tells the reader so.
    const QString report = zorcheck::resultsText(zorcheck::checkModel(model));
    if (!model.inUpdate()) return report;
    return QStringLiteral("(inside an open update: the delayed rules follow when it ends)\n") +
           report;
}

int runCheckCommand(const QStringList& arguments, const QString& programDir, QTextStream& out,
                    QTextStream& err) {
    (void)err;
    CommandParser line(
        QStringLiteral("check"),
        QStringLiteral("Loads the project (and replays the edits), runs every consistency check "
                       "of derived data and prints each violation: the record and field, the "
                       "value found, the value the rule keeps and the trigger whose rule it is, "
                       "grouped by rule, with a count per rule last."));
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("text (the default) or json (one JSON object)."),
                              QStringLiteral("FORMAT"), QStringLiteral("text")};
    QCommandLineOption repair{
        QStringLiteral("repair"),
        QStringLiteral("Makes the data consistent through the rules: each violation becomes the "
                       "write its rule would have made, applied with the triggers attached. "
                       "Needs --out.")};
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("With --repair: writes the repaired model to FILE."),
                               QStringLiteral("FILE")};
    line.parser().addOption(format);
    line.parser().addOption(repair);
    line.parser().addOption(outFile);
    line.addPluginOption();
    line.parser().addPositionalArgument(QStringLiteral("PROJECT.json"),
                                        QStringLiteral("The project (- for standard input)."));
    line.parser().addPositionalArgument(
        QStringLiteral("[EDITS.json]"),
        QStringLiteral("An edit script replayed before the check (- for standard input)."));
    // A value from parse ends the command at once and is its exit code. The last two arguments
    // match the one or two files the command takes.
    if (auto done = line.parse(arguments, out, 1, 2)) return *done;
    const QString shape = line.parser().value(format);
    if (shape != QLatin1String("text") && shape != QLatin1String("json"))
        line.fail(QStringLiteral("unknown format \"%1\" (expected text or json)").arg(shape));
    const bool repairing = line.parser().isSet(repair);
    const QString target = line.parser().value(outFile);
    if (repairing && target.isEmpty()) line.fail(QStringLiteral("--repair needs --out FILE"));
    if (!repairing && !target.isEmpty()) line.fail(QStringLiteral("--out goes with --repair"));
    const QStringList files = line.parser().positionalArguments();
    // Standard input can be read to its end only once, so "-" may stand for one of the two files
    // but not both.
    if (files.size() == 2 && files[0] == QLatin1String("-") && files[1] == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    // Both inputs are read before the session is opened, so a file that cannot be read stops the
    // command before any edit has run.
    const std::vector<Edit> edits =
        files.size() == 2 ? loadEditFile(files[1]) : std::vector<Edit>();
    const QJsonValue project = readJsonRoot(files[0]);

    PluginSession session(line.pluginPath(programDir), QString());
    session.open(readProject(project, JsonSource(displayName(files[0])), JsonPlace()));
    Trace trace(repairing);
    Runner runner(session.model(), trace);
    session.attach(&trace, trace.journalSink());
    // The outcomes are not looked at, so a refused or failed edit does not end the replay and the
    // check sees whatever state the script leaves.
    for (const Edit& edit : edits) runner.apply(edit);
    // Delayed rules run when an update ends, so checking here would report values that were still
    // to be brought up to date.
    if (!runner.openUpdates().empty() || session.model().inUpdate()) {
        session.detach();
        throw RunnerError(QStringLiteral("%1: the script ends inside an open update; the model "
                                         "holds a half-applied batch and is not checked")
                              .arg(displayName(files[1])),
                          kExitFailed);
    }

    std::vector<zorcheck::CheckResult> results = zorcheck::checkModel(session.model());
    if (repairing) {
        // The repairs are numbered after the script's edits.
        OutputSettings output;
        output.trace = true;
        output.json = shape == QLatin1String("json");
        // Counted before the repair, because results is overwritten below and the summary needs
        // the number first found.
        const int found = zorcheck::violationCount(results);
        int applied = 0;
        RepairPrinter printer(runner, trace, output, out, static_cast<int>(edits.size()));
        // repairModel hands each repair to the callback, which applies it at once, and sets
        // applied. From here results describes the model after the repairs.
        results = zorcheck::repairModel(
            session.model(), [&](const QJsonObject& edit) { printer.apply(edit); }, applied);
        printer.flush();
        // Left out for json, where this plain sentence would stand among the JSON output.
        if (!output.json)
            out << "repaired: " << found << (found == 1 ? " violation" : " violations")
                << " found, " << applied << (applied == 1 ? " edit" : " edits") << " applied\n";
    }
    const int left = zorcheck::violationCount(results);
    if (shape == QLatin1String("json"))
        out << QString::fromUtf8(
                   QJsonDocument(zorcheck::resultsJson(results)).toJson(QJsonDocument::Compact))
            << "\n";
    else
        out << zorcheck::resultsText(results);
    // The report is written out before detaching and saving, so it has reached the output even if
    // one of them throws.
    out.flush();
    session.detach();
    // The file is written even when violations are left; the exit code then tells the caller that
    // the saved model is not fully consistent.
    if (repairing) saveProjectFile(session.model(), target);
    return left == 0 ? kExitOk : kExitFailed;
}

}  // namespace zorhost
