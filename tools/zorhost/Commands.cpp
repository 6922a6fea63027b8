#include "Commands.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "EditScript.h"
#include "JsonInput.h"
#include "PluginLoader.h"
#include "ProjectFile.h"
#include "Routines.h"
#include "Runner.h"
#include "Scenario.h"
#include "Trace.h"
#include "pax/PaxException.h"
#include "vel/VelModel.h"
#include "zorshare/ZorShareJournal.h"

#ifndef ZORHOST_VERSION
#define ZORHOST_VERSION "0.0.0"
#endif

namespace zorhost {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;
constexpr int kWriteFailed = 3;
// Scripts longer than this show their progress on a terminal.
constexpr int kProgressThreshold = 200;

QString exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PaxException& e) {
        return e.code() ? QStringLiteral("%1 (code %2)").arg(e.message()).arg(e.code())
                        : e.message();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return QStringLiteral("an exception of unknown type");
}

// The trace and the fault injections belong to one model's session with the plug-in; they are
// released before the model, and the model before the plug-in.
class Session {
  public:
    Session(const VelModel& model, bool recording) : model_(model), trace_(recording) {
        model_.setObserver(&trace_);
        ZorShareJournal::setSink(&trace_);
    }
    ~Session() {
        model_.setObserver(nullptr);
        ZorShareJournal::setSink(nullptr);
        ZorShareJournal::clearFailures();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Trace& trace() { return trace_; }

  private:
    VelModel model_;
    Trace trace_;
};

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

class Progress {
  public:
    Progress(int total, QTextStream& err)
        : total_(total), err_(err), shown_(total > kProgressThreshold && isatty(STDERR_FILENO)) {
        timer_.start();
    }
    void done(int count) {
        if (!shown_ || (count < total_ && timer_.elapsed() - lastShown_ < 200)) return;
        lastShown_ = timer_.elapsed();
        err_ << QStringLiteral("\rzorhost: %1 of %2 edits, %3 s")
                    .arg(count)
                    .arg(total_)
                    .arg(timer_.elapsed() / 1000.0, 0, 'f', 1);
        if (count == total_) err_ << '\n';
        err_.flush();
    }

  private:
    int total_;
    QTextStream& err_;
    bool shown_;
    QElapsedTimer timer_;
    qint64 lastShown_ = -1000;
};

// A command's parser, with the options every command has.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Shows the version.")};
    QCommandLineOption plugin{QStringLiteral("plugin"),
                              QStringLiteral("The plug-in to load (default: $ZORHOST_PLUGIN, else "
                                             "../lib/libzortriggers.so beside the program)."),
                              QStringLiteral("PATH")};
    QString command;

    CommandLine(const QString& name, const QString& description) : command(name) {
        parser.setApplicationDescription(description);
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
    }
    // Parses; returns an exit code when the command is done (help, version, a usage error).
    std::optional<int> parse(const QStringList& arguments, QTextStream& out, QTextStream& err,
                             int minPositional, int maxPositional) {
        if (!parser.parse(arguments)) {
            err << "zorhost " << command << ": " << parser.errorText() << "\n";
            return kBadInput;
        }
        if (parser.isSet(help)) {
            QString text = parser.helpText();
            text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")),
                         QStringLiteral("Usage: zorhost ") + command);
            out << text;
            return kOk;
        }
        if (parser.isSet(version)) {
            out << "zorhost " << ZORHOST_VERSION << "\n";
            return kOk;
        }
        const int count = parser.positionalArguments().size();
        if (count < minPositional || count > maxPositional) {
            err << "zorhost " << command << ": expected " << minPositional
                << (minPositional == maxPositional ? QString()
                                                   : QStringLiteral(" to %1").arg(maxPositional))
                << " file arguments, got " << count << " (see zorhost " << command << " --help)\n";
            return kBadInput;
        }
        return std::nullopt;
    }
};

struct TraceOptions {
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("Prints under each edit what it set off.")};
    QCommandLineOption format{
        QStringLiteral("trace-format"),
        QStringLiteral("text (the default: an indented tree under each edit line) or json "
                       "(one JSON object per edit, in place of its line)."),
        QStringLiteral("FORMAT"), QStringLiteral("text")};
    void add(QCommandLineParser& parser) {
        parser.addOption(trace);
        parser.addOption(format);
    }
};

struct RunSettings {
    QString project;
    QString edits;
    QString out;
    bool trace = false;
    bool json = false;
    QString plugin;
    QStringList failRoutines;
    QString init;
};

// Prints one edit's outcome, and its trace when asked.
void report(const Edit& edit, const EditOutcome& outcome, const Trace& trace,
            const RunSettings& settings, QTextStream& out) {
    if (settings.json) {
        QJsonObject object{{QStringLiteral("edit"), edit.number},
                           {QStringLiteral("op"), editOpName(edit.op)},
                           {QStringLiteral("outcome"), outcome.kindText()}};
        if (!outcome.message.isEmpty()) object.insert(QStringLiteral("message"), outcome.message);
        if (outcome.code) object.insert(QStringLiteral("code"), *outcome.code);
        object.insert(QStringLiteral("trace"), trace.toJson());
        out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << "\n";
        return;
    }
    out << outcome.line(edit.number) << "\n";
    if (settings.trace) out << trace.toText(1);
}

std::optional<int> checkTraceFormat(const CommandLine& line, const TraceOptions& trace,
                                    RunSettings& settings, QTextStream& err) {
    const QString format = line.parser.value(trace.format);
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        err << "zorhost " << line.command << ": unknown trace format \"" << format
            << "\" (expected text or json)\n";
        return kBadInput;
    }
    settings.json = format == QLatin1String("json");
    settings.trace = line.parser.isSet(trace.trace) || settings.json;
    return std::nullopt;
}

// Runs a step that reads input; a bad input is reported, and the caller exits with kBadInput.
template <class Step>
bool readInput(QTextStream& err, Step step) {
    try {
        step();
        return true;
    } catch (const InputError& e) {
        err << "zorhost: " << e.message() << "\n";
        return false;
    }
}

// The project of a JSON document, read from its top (an object, or the array of a short form).
VelModel readProjectDocument(const QJsonDocument& project, const QString& name) {
    const QJsonValue root =
        project.isObject() ? QJsonValue(project.object()) : QJsonValue(project.array());
    return readProject(root, JsonSource(displayName(name)), JsonPlace());
}

std::unique_ptr<Plugin> loadPlugin(const QString& option, const QString& programDir,
                                   QTextStream& err) {
    try {
        return std::make_unique<Plugin>(pluginPath(option, programDir));
    } catch (const PluginError& e) {
        err << "zorhost: " << e.message() << "\n";
        return nullptr;
    }
}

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
            throw InputError(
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

int runEdits(const RunSettings& settings, const QString& programDir, QTextStream& out,
             QTextStream& err) {
    if (settings.project == QLatin1String("-") && settings.edits == QLatin1String("-")) {
        err << "zorhost: the project and the edits cannot both come from standard input\n";
        return kBadInput;
    }
    for (const QString& routine : settings.failRoutines) {
        if (!routine.contains(QLatin1String("::"))) {
            err << "zorhost: --fail-routine takes \"Family::routine\", not \"" << routine << "\"\n";
            return kBadInput;
        }
        const QString error = routineNameError(routine);
        if (!error.isEmpty()) {
            err << "zorhost: --fail-routine: " << error << "\n";
            return kBadInput;
        }
    }
    const QString initError = initTextError(settings.init);
    if (!initError.isEmpty()) {
        err << "zorhost: --init: " << initError << "\n";
        return kBadInput;
    }
    if (!settings.out.isEmpty()) {
        const QFileInfo target(settings.out);
        const QFileInfo folder(target.absolutePath());
        // A device or a pipe is written directly; a regular file is replaced from its folder.
        const bool special = target.exists() && !target.isFile() && !target.isDir();
        if (special ? !target.isWritable()
                    : !folder.isDir() || !folder.isWritable() || target.isDir()) {
            err << "zorhost: " << settings.out << ": cannot write there\n";
            return kBadInput;
        }
    }
    std::vector<Edit> edits;
    QJsonDocument project;
    if (!readInput(err, [&] {
            edits = loadEditFile(settings.edits);
            checkEditRoutines(edits);
            project = readJsonFile(settings.project);
        }))
        return kBadInput;
    std::unique_ptr<Plugin> plugin = loadPlugin(settings.plugin, programDir, err);
    if (!plugin) return kBadInput;
    plugin->initEngine(settings.init);

    bool anyFailed = false;
    int failedEdits = 0;
    {
        VelModel model;
        if (!readInput(err, [&] { model = readProjectDocument(project, settings.project); }))
            return kBadInput;
        Session session(model, settings.trace);
        Runner runner(model, session.trace());
        runner.setStandingFailures(settings.failRoutines);
        try {
            plugin->attach(model);
        } catch (...) {
            err << "zorhost: attaching the triggers failed: "
                << exceptionText(std::current_exception()) << "\n";
            return kFailed;
        }
        Progress progress(static_cast<int>(edits.size()), err);
        for (const Edit& edit : edits) {
            const EditOutcome outcome = runner.apply(edit);
            if (outcome.kind == EditOutcome::Kind::Failed) ++failedEdits;
            report(edit, outcome, session.trace(), settings, out);
            progress.done(edit.number);
        }
        out.flush();
        anyFailed = failedEdits > 0;
        // A batch left open holds a half-applied model: that is a failure, and not saved.
        const bool halfApplied = !runner.openUpdates().empty() || model.inUpdate();
        if (halfApplied) {
            err << "zorhost: " << displayName(settings.edits) << ": "
                << unclosedUpdateText(runner.openUpdates())
                << (settings.out.isEmpty()
                        ? QString()
                        : QStringLiteral("; %1 was not written").arg(settings.out))
                << "\n";
            anyFailed = true;
        }
        try {
            plugin->detach(model);
        } catch (...) {
            err << "zorhost: detaching the triggers failed: "
                << exceptionText(std::current_exception()) << "\n";
            anyFailed = true;
        }
        if (!settings.out.isEmpty() && !halfApplied) {
            if (!readInput(err, [&] { saveProjectFile(model, settings.out); })) {
                // The edits ran: this is not the "nothing ran" of a bad input.
                if (failedEdits)
                    err << "zorhost: " << failedEdits << " of " << edits.size()
                        << " edits failed\n";
                return kWriteFailed;
            }
        }
    }
    return anyFailed ? kFailed : kOk;
}

int commandRun(const QStringList& arguments, const QString& programDir, QTextStream& out,
               QTextStream& err) {
    CommandLine line(
        QStringLiteral("run"),
        QStringLiteral("Loads the project, attaches the plug-in's triggers, replays the edits "
                       "and prints one line per edit."));
    TraceOptions trace;
    trace.add(line.parser);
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
    line.parser.addOption(outFile);
    line.parser.addOption(line.plugin);
    line.parser.addOption(fail);
    line.parser.addOption(init);
    line.parser.addPositionalArgument(QStringLiteral("PROJECT.json"),
                                      QStringLiteral("The project (- for standard input)."));
    line.parser.addPositionalArgument(QStringLiteral("EDITS.json"),
                                      QStringLiteral("The edit script (- for standard input)."));
    if (auto done = line.parse(arguments, out, err, 2, 2)) return *done;
    RunSettings settings;
    if (auto done = checkTraceFormat(line, trace, settings, err)) return *done;
    settings.project = line.parser.positionalArguments()[0];
    settings.edits = line.parser.positionalArguments()[1];
    settings.out = line.parser.value(outFile);
    settings.plugin = line.parser.value(line.plugin);
    settings.failRoutines = line.parser.values(fail);
    settings.init = line.parser.value(init);
    return runEdits(settings, programDir, out, err);
}

QString examplesDir(const QString& programDir) {
#ifdef ZOR_SOURCE_DIR
    const QString source = QStringLiteral(ZOR_SOURCE_DIR "/examples");
    if (QFileInfo(source + QStringLiteral("/sample-project.json")).exists()) return source;
#endif
    return QDir::cleanPath(programDir + QStringLiteral("/../share/zorhost/examples"));
}

int commandDemo(const QStringList& arguments, const QString& programDir, QTextStream& out,
                QTextStream& err) {
    CommandLine line(
        QStringLiteral("demo"),
        QStringLiteral("Runs the sample project and edits shipped in examples/, with the trace."));
    QCommandLineOption format{QStringLiteral("trace-format"),
                              QStringLiteral("text (the default) or json."),
                              QStringLiteral("FORMAT"), QStringLiteral("text")};
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("Writes the model after the last edit to FILE."),
                               QStringLiteral("FILE")};
    line.parser.addOption(format);
    line.parser.addOption(outFile);
    line.parser.addOption(line.plugin);
    if (auto done = line.parse(arguments, out, err, 0, 0)) return *done;
    const QString formatText = line.parser.value(format);
    if (formatText != QLatin1String("text") && formatText != QLatin1String("json")) {
        err << "zorhost demo: unknown trace format \"" << formatText
            << "\" (expected text or json)\n";
        return kBadInput;
    }
    RunSettings settings;
    const QString dir = examplesDir(programDir);
    settings.project = dir + QStringLiteral("/sample-project.json");
    settings.edits = dir + QStringLiteral("/sample-edits.json");
    settings.out = line.parser.value(outFile);
    settings.plugin = line.parser.value(line.plugin);
    settings.trace = true;
    settings.json = formatText == QLatin1String("json");
    return runEdits(settings, programDir, out, err);
}

int commandScenario(const QStringList& arguments, const QString& programDir, QTextStream& out,
                    QTextStream& err) {
    CommandLine line(
        QStringLiteral("scenario"),
        QStringLiteral("Runs a scenario file: its project and edits, checking what each edit "
                       "expects. Prints every check that does not hold."));
    TraceOptions trace;
    trace.add(line.parser);
    line.parser.addOption(line.plugin);
    line.parser.addPositionalArgument(QStringLiteral("SCENARIO.json"),
                                      QStringLiteral("The scenario (- for standard input)."));
    if (auto done = line.parse(arguments, out, err, 1, 1)) return *done;
    RunSettings settings;
    if (auto done = checkTraceFormat(line, trace, settings, err)) return *done;
    const QString file = line.parser.positionalArguments()[0];
    Scenario scenario;
    if (!readInput(err, [&] {
            scenario = loadScenarioFile(file);
            checkEditRoutines(scenario.edits);
            for (int i = 0; i < scenario.failRoutines.size(); ++i) {
                const QString error = routineNameError(scenario.failRoutines[i]);
                if (!error.isEmpty())
                    throw InputError(QStringLiteral("%1: $.failRoutines[%2]: %3")
                                         .arg(scenario.source)
                                         .arg(i)
                                         .arg(error));
            }
        }))
        return kBadInput;
    std::unique_ptr<Plugin> plugin = loadPlugin(line.parser.value(line.plugin), programDir, err);
    if (!plugin) return kBadInput;
    plugin->initEngine(QString());

    int checks = 0;
    int failures = 0;
    {
        VelModel model;
        if (!readInput(err, [&] {
                const JsonPlace root;  // places below it refer to it
                model = readProject(scenario.project, JsonSource(scenario.source),
                                    root.key(QStringLiteral("project")));
            }))
            return kBadInput;
        Session session(model, settings.trace);
        Runner runner(model, session.trace());
        runner.setStandingFailures(scenario.failRoutines);
        try {
            plugin->attach(model);
        } catch (...) {
            out << scenario.source
                << ": attaching the triggers failed: " << exceptionText(std::current_exception())
                << "\n";
            return kFailed;
        }
        for (size_t i = 0; i < scenario.edits.size(); ++i) {
            const Edit& edit = scenario.edits[i];
            const EditOutcome outcome = runner.apply(edit);
            if (settings.trace) report(edit, outcome, session.trace(), settings, out);
            const Expectation& expectation = scenario.expectations[i];
            checks += expectation.checkCount();
            for (const QString& failure : failedChecks(expectation, outcome, model)) {
                out << scenario.source << ": edit " << edit.number << ": " << failure << "\n";
                ++failures;
            }
        }
        if (!runner.openUpdates().empty() || model.inUpdate()) {
            out << scenario.source << ": ";
            if (!runner.openUpdates().empty())
                out << "edit " << runner.openUpdates().front() << ": ";
            out << unclosedUpdateText(runner.openUpdates()) << "\n";
            ++failures;
        }
        try {
            plugin->detach(model);
        } catch (...) {
            out << scenario.source
                << ": detaching the triggers failed: " << exceptionText(std::current_exception())
                << "\n";
            ++failures;
        }
    }
    if (failures)
        out << scenario.source << ": " << failures << " of " << checks << " checks failed\n";
    else
        out << scenario.source << ": " << scenario.edits.size() << " edits, " << checks
            << " checks passed\n";
    return failures ? kFailed : kOk;
}

int commandTriggers(const QStringList& arguments, const QString& programDir, QTextStream& out,
                    QTextStream& err) {
    CommandLine line(
        QStringLiteral("triggers"),
        QStringLiteral("Lists the plug-in's registered trigger classes in registry order."));
    line.parser.addOption(line.plugin);
    if (auto done = line.parse(arguments, out, err, 0, 0)) return *done;
    std::unique_ptr<Plugin> plugin = loadPlugin(line.parser.value(line.plugin), programDir, err);
    if (!plugin) return kBadInput;
    plugin->initEngine(QString());
    QStringList classes;
    {
        VelModel model = VelModel::create();
        AttachNotes notes(model);
        model.setObserver(&notes);
        try {
            plugin->attach(model);
            plugin->detach(model);
        } catch (...) {
            model.setObserver(nullptr);
            err << "zorhost: attaching the triggers failed: "
                << exceptionText(std::current_exception()) << "\n";
            return kFailed;
        }
        model.setObserver(nullptr);
        classes = notes.classes;
    }
    for (const QString& name : classes) out << name << "\n";
    return kOk;
}

int commandBindings(const QStringList& arguments, const QString& programDir, QTextStream& out,
                    QTextStream& err) {
    CommandLine line(
        QStringLiteral("bindings"),
        QStringLiteral(
            "Lists the bindings that attaching the triggers makes on the project, in order, "
            "tab-separated: kind, database, table, field (- for record events), handler "
            "class, description."));
    QCommandLineOption withTrigger{
        QStringLiteral("with-trigger"),
        QStringLiteral("Adds a last column: the trigger class that made the binding.")};
    line.parser.addOption(withTrigger);
    line.parser.addOption(line.plugin);
    line.parser.addPositionalArgument(QStringLiteral("PROJECT.json"),
                                      QStringLiteral("The project (- for standard input)."));
    if (auto done = line.parse(arguments, out, err, 1, 1)) return *done;
    const QString file = line.parser.positionalArguments()[0];
    QJsonDocument project;
    if (!readInput(err, [&] { project = readJsonFile(file); })) return kBadInput;
    std::unique_ptr<Plugin> plugin = loadPlugin(line.parser.value(line.plugin), programDir, err);
    if (!plugin) return kBadInput;
    plugin->initEngine(QString());
    QStringList lines;
    {
        VelModel model;
        if (!readInput(err, [&] { model = readProjectDocument(project, file); })) return kBadInput;
        AttachNotes notes(model);
        model.setObserver(&notes);
        try {
            plugin->attach(model);
        } catch (...) {
            model.setObserver(nullptr);
            err << "zorhost: attaching the triggers failed: "
                << exceptionText(std::current_exception()) << "\n";
            return kFailed;
        }
        const std::vector<VelBindingInfo> bindings = model.bindings();
        int trigger = -1;
        for (size_t i = 0; i < bindings.size(); ++i) {
            const VelBindingInfo& b = bindings[i];
            QStringList cells{eventKindText(b.kind, b.delayed),
                              b.database,
                              b.table,
                              b.field.isEmpty() ? QStringLiteral("-") : b.field,
                              b.handlerClass,
                              b.description};
            if (line.parser.isSet(withTrigger)) {
                while (trigger + 1 < notes.firstBinding.size() &&
                       notes.firstBinding[trigger + 1] <= static_cast<int>(i))
                    ++trigger;
                cells << (trigger >= 0 ? notes.classes[trigger] : QStringLiteral("-"));
            }
            lines << cells.join(QLatin1Char('\t'));
        }
        int code = kOk;
        try {
            plugin->detach(model);
        } catch (...) {
            err << "zorhost: detaching the triggers failed: "
                << exceptionText(std::current_exception()) << "\n";
            code = kFailed;
        }
        model.setObserver(nullptr);
        for (const QString& text : lines) out << text << "\n";
        if (code != kOk) return code;
    }
    return kOk;
}

const char* const kUsage =
    "Usage: zorhost COMMAND [options] [files]\n"
    "\n"
    "The host runner of the trigger plug-in: opens a project model from a file, loads the\n"
    "plug-in the way a host does, replays a script of user edits and shows what the\n"
    "triggers did.\n"
    "\n"
    "Commands:\n"
    "  run PROJECT.json EDITS.json   replay the edits; one line per edit\n"
    "  demo                          run the shipped sample project and edits, with the trace\n"
    "  triggers                      list the registered trigger classes in registry order\n"
    "  bindings PROJECT.json         list the bindings that attaching makes on the project\n"
    "  scenario SCENARIO.json        run a scenario file and check what each edit expects\n"
    "\n"
    "Options of every command: --help, --version, --plugin PATH.\n"
    "See 'zorhost COMMAND --help' for a command's options.\n"
    "\n"
    "Exit codes: 0 every edit ok or refused; 1 an edit failed; 2 a bad command line or a file\n"
    "that cannot be read, is not valid or cannot be written (then nothing ran); 3 the edits\n"
    "ran but the --out file could not be written.\n";

}  // namespace

int runCommandLine(const QStringList& arguments, const QString& programDir, QTextStream& out,
                   QTextStream& err) {
    const QString command = arguments.value(1);
    // The command's parser sees the program and the command's own arguments.
    QStringList rest = arguments.mid(2);
    rest.prepend(arguments.value(0));
    if (command == QLatin1String("run")) return commandRun(rest, programDir, out, err);
    if (command == QLatin1String("demo")) return commandDemo(rest, programDir, out, err);
    if (command == QLatin1String("scenario")) return commandScenario(rest, programDir, out, err);
    if (command == QLatin1String("triggers")) return commandTriggers(rest, programDir, out, err);
    if (command == QLatin1String("bindings")) return commandBindings(rest, programDir, out, err);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        out << kUsage;
        return kOk;
    }
    if (command == QLatin1String("--version")) {
        out << "zorhost " << ZORHOST_VERSION << "\n";
        return kOk;
    }
    if (command.isEmpty())
        err << kUsage;
    else
        err << "zorhost: unknown command \"" << command << "\" (see zorhost --help)\n";
    return kBadInput;
}

}  // namespace zorhost
