// The scenario command: runs a scenario's edits and prints every check that does not hold.
#include <QTextStream>
#include <optional>

#include "base/RunnerError.h"
#include "front/CommandLine.h"
#include "front/Scenario.h"
#include "front/Subcommands.h"
#include "run/PluginSession.h"
#include "run/Routines.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "views/Reporting.h"

namespace zorhost {

namespace {

// Runs before the session is opened, so a routine name that is not accepted ends the command with
// no edit applied. The index in the message counts from 0, as in the places of a JSON file: a bad
// second name is reported at $.failRoutines[1].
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

}  // namespace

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
    // A value from parse means the command is already over, and that value is its exit code.
    if (auto done = line.parse(arguments, context.out, 1, 1)) return *done;
    const OutputSettings output = trace.read(line);
    const Scenario scenario = loadScenarioFile(line.parser().positionalArguments()[0]);
    checkScenarioRoutines(scenario);

    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(readScenarioProject(scenario));
    Trace recorder(output.trace);
    Runner runner(session.model(), recorder);
    runner.setStandingFailures(scenario.failRoutines);
    session.attach(&recorder, recorder.journalSink());

    QTextStream& out = context.out;
    int checks = 0;
    int failures = 0;
    for (size_t i = 0; i < scenario.edits.size(); ++i) {
        const Edit& edit = scenario.edits[i];
        const EditOutcome outcome = runner.apply(edit);
        if (output.trace) reportEdit(edit, outcome, recorder, output, out);
        // Indexing without a test relies on the reader having filled in one expectation per edit,
        // in the same order.
        const Expectation& expectation = scenario.expectations[i];
        checks += expectation.checkCount();
        // The checks read the model as this edit left it, so they have to run before the next
        // apply changes it.
        for (const QString& failure : failedChecks(expectation, outcome, session.model())) {
            out << scenario.source << ": edit " << edit.number << ": " << failure << "\n";
            ++failures;
        }
    }
    // An update still open at the end fails the scenario even when every expectation held. Either
    // the runner's list or the model itself can show it; with an empty list the message names no
    // edit.
    if (!runner.openUpdates().empty() || session.model().inUpdate()) {
        out << scenario.source << ": ";
        if (!runner.openUpdates().empty()) out << "edit " << runner.openUpdates().front() << ": ";
        out << unclosedUpdateText(runner.openUpdates()) << "\n";
        ++failures;
    }
    // A failure to detach is kept rather than thrown at once, so that the summary line is still
    // printed.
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
    // The kept error wins over the result of the checks: it leaves here even when all of them
    // passed.
    if (detachFailed) throw *detachFailed;
    return failures ? kExitFailed : kExitOk;
}

}  // namespace zorhost
