// The triggers and bindings commands: what attaching the plug-in registers, as text or as the
// rule graph.
#include <QList>
#include <optional>
#include <vector>

#include "base/PrintableText.h"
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
#include "vel/VelModel.h"
#include "vel/VelObserver.h"
#include "views/Graphviz.h"
#include "views/RuleGraph.h"

namespace zorhost {

namespace {

// Collects the registry's walk: the trigger classes that attach, and where their bindings start.
class AttachNotes : public VelObserver {
  public:
    // Must be built on the opened model before the triggers attach, since the notes arrive during
    // the attach and the binding count is read from this model.
    explicit AttachNotes(const VelModel& model) : model_(model) {}
    void onNote(const QString& topic, const QString& text) override {
        // Other topics are ignored. The count is read at the moment the note arrives, so it is the
        // index of the first binding made after it.
        if (topic != QLatin1String("attach")) return;
        classes << text;
        firstBinding << model_.bindingCount();
    }
    // Runs parallel to firstBinding: both grow by one for each attach note, and the same index in
    // the two belongs to the same class.
    QStringList classes;
    QList<int> firstBinding;

  private:
    VelModel model_;
};

// The bindings as text lines: kind, database, table, field, handler class, description, and
// with the trigger, the class that was attaching when the binding was made.
QStringList bindingLines(const std::vector<VelBindingInfo>& bindings, const AttachNotes& notes,
                         bool withTrigger) {
    QStringList lines;
    // Stays -1 until the first class has started, and is carried from one binding to the next, so
    // one pass over both lists is enough.
    int trigger = -1;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const VelBindingInfo& b = bindings[i];
        QString line = bindingLine(b);
        if (withTrigger) {
            // Moves on to the last class that started at or before binding i. With firstBinding 0,
            // 2, 2, 5, binding 1 belongs to class 0. Binding 2 skips class 1, which made none, and
            // belongs to class 2, and binding 5 belongs to class 3. This needs the starts in
            // ascending order.
            while (trigger + 1 < notes.firstBinding.size() &&
                   notes.firstBinding[trigger + 1] <= static_cast<int>(i))
                ++trigger;
            // A binding made before any class was noted gets "-", so the row keeps its last
            // column.
            line += QLatin1Char('\t') +
                    (trigger >= 0 ? printableName(notes.classes[trigger]) : QStringLiteral("-"));
        }
        lines << line;
    }
    return lines;
}

}  // namespace

// Attaches the triggers to a newly created model, as the list of classes needs no project, and
// prints the names that the notes collected.
int commandTriggers(const QStringList& arguments, const Context& context) {
    CommandParser line(
        QStringLiteral("triggers"),
        QStringLiteral("Lists the plug-in's registered trigger classes in registry order."));
    line.addPluginOption();
    // A result from parse means the command is already finished, and its value becomes the exit
    // code.
    if (auto done = line.parse(arguments, context.out, 0, 0)) return *done;
    PluginSession session(line.pluginPath(context.programDir), QString());
    session.open(VelModel::create());
    AttachNotes notes(session.model());
    session.attach(&notes, nullptr);
    // Comes before the printing, so a detach that throws leaves the output empty. The bindings
    // command instead prints first and throws afterwards.
    session.detach();
    for (const QString& name : notes.classes) context.out << printableName(name) << "\n";
    return kExitOk;
}

// Checks the options and loads the edits before it opens the project. Then it attaches, copies the
// bindings, replays the edits if there are some, detaches and prints.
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
    // Asked before any file is read, so a missing Graphviz stops the command before the replay
    // rather than at the drawing.
    if (shape == QLatin1String("svg")) requireGraphviz(QStringLiteral("--format svg"));
    const QString file = line.parser().positionalArguments()[0];
    // Standard input can be read to its end only once, so the second reader would find nothing.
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
    Trace trace(true);
    session.attach(&notes, &trace);
    // Copied before the replay, so the output lists what the attach made, even if an edit leads to
    // bindings being added or removed.
    const std::vector<VelBindingInfo> bindings = session.model().bindings();
    std::vector<RecordedEdit> recorded;
    // Without edits, or with an empty script, recorded stays empty and the graph is drawn from the
    // bindings alone. The runner lives only inside this block, so it is gone before the session
    // detaches.
    if (!edits.empty()) {
        // The trace observes the edits; the notes have seen the attach.
        VelModel model = session.model();
        model.setObserver(&trace);
        Runner runner(session.model(), trace);
        recorded = replayEdits(runner, trace, edits);
    }
    // An error from the detach is held back until the output is written, then thrown, so the user
    // gets both the result and the failure.
    std::optional<RunnerError> detachFailed;
    try {
        session.detach();
    } catch (const RunnerError& e) {
        detachFailed = e;
    }
    if (shape == QLatin1String("text")) {
        // The notes are used only for the text form; the graph is made from the bindings and the
        // recorded edits.
        for (const QString& text : bindingLines(bindings, notes, line.parser().isSet(withTrigger)))
            context.out << text << "\n";
    } else {
        const QString dot = ruleGraphDot(bindings, recorded);
        context.out << (shape == QLatin1String("svg") ? QString::fromUtf8(renderSvg(dot)) : dot);
    }
    if (detachFailed) throw *detachFailed;
    return kExitOk;
}

}  // namespace zorhost
