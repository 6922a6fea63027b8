// The why command: replays the edits and says what made a field's final value.
#include <QJsonDocument>
#include <optional>
#include <vector>

#include "base/RunnerError.h"
#include "front/CommandLine.h"
#include "front/Subcommands.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Recording.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "views/Why.h"

namespace zorhost {

// Replays the whole script with tracing on, then asks the recorded edits and the model's final
// state about one field. The answer is built before the detach but printed after it.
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
    // Exactly three positional arguments are required, which makes files[0] to files[2] below
    // valid.
    if (auto done = line.parse(arguments, context.out, 3, 3)) return *done;
    const QString shape = line.parser().value(format);
    if (shape != QLatin1String("text") && shape != QLatin1String("json"))
        line.fail(QStringLiteral("unknown format \"%1\" (expected text or json)").arg(shape));
    const QStringList files = line.parser().positionalArguments();
    // Both would read the same stream, and the first reader would leave nothing for the second.
    if (files[0] == QLatin1String("-") && files[1] == QLatin1String("-"))
        throw RunnerError(
            QStringLiteral("the project and the edits cannot both come from standard input"));
    // Parsed before either file is loaded, so a mistyped address is reported without waiting for a
    // replay. Whether the field exists can be told only after the edits, which may create or
    // delete its record.
    const FieldTarget target = parseFieldTarget(files[2]);
    const std::vector<Edit> edits = loadEditFile(files[1]);
    checkEditRoutines(edits);
    const QJsonValue project = readJsonRoot(files[0]);

    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(readProject(project, JsonSource(displayName(files[0])), JsonPlace()));
    Trace trace(true);
    Runner runner(session.model(), trace);
    // The trace is the observer from the attach onwards, so it needs no switch before the replay,
    // unlike in the bindings command, where the notes observe the attach.
    session.attach(&trace, &trace);
    const std::vector<RecordedEdit> recorded = replayEdits(runner, trace, edits);
    // Answered before the triggers go, so that a detach that throws does not hide it.
    QString answer;
    std::optional<RunnerError> failed;
    try {
        // Compact JSON has no line breaks, so the object is one line, and the newline is added
        // here.
        answer = shape == QLatin1String("json")
                     ? QString::fromUtf8(QJsonDocument(whyJson(recorded, session.model(), target))
                                             .toJson(QJsonDocument::Compact)) +
                           QLatin1Char('\n')
                     : whyReport(recorded, session.model(), target);
    } catch (const RunnerError& e) {
        // An error while explaining, such as a field that is not there after the edits, gets words
        // that say when it was looked for, and the exit code kExitFailed. It is kept rather than
        // thrown, so that the detach still runs.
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
    // The failed explanation comes first: nothing is printed, and an error from the detach is
    // dropped in its favour. With an answer in hand, the answer is printed and only then is the
    // detach error thrown.
    if (failed) throw *failed;
    context.out << answer;
    if (detachFailed) throw *detachFailed;
    return kExitOk;
}

}  // namespace zorhost
