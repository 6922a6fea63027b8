/*
 * Routes a command line to the command its first word names and turns a thrown RunnerError into
 * messages and an exit code. runCommandLine wraps dispatch, which looks the name up in kCommands
 * and calls the function found there with the program name and the remaining arguments. The usage
 * text is built from the same table, so an entry added there can be run and is listed at once.
 * Commands get the program's folder and both streams through Context and hand back their exit
 * code.
 */
#include "front/Commands.h"

#include "base/PrintableText.h"
#include "base/RunnerError.h"
#include "front/Check.h"
#include "front/CommandLine.h"
#include "front/Shell.h"
#include "front/Subcommands.h"

namespace zorhost {

namespace {

// ---- shell ----

int commandShell(const QStringList& arguments, const Context& context) {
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
    // Exactly one positional argument is asked for, so the [0] below is in range. A value in done
    // means help or version was printed and the shell must not open.
    if (auto done = line.parse(arguments, context.out, 1, 1)) return *done;
    ShellSettings settings;
    settings.project = line.parser().positionalArguments()[0];
    settings.init = line.parser().value(init);
    settings.trace = line.parser().isSet(trace);
    // initTextError returns a reason instead of throwing, so the option's name can be put in
    // front. It runs before runShell, so a bad text is told before the shell starts.
    const QString initError = initTextError(settings.init);
    if (!initError.isEmpty()) throw RunnerError(QStringLiteral("--init: ") + initError);
    settings.pluginPath = line.pluginPath(context.programDir);
    return runShell(settings, context.out, context.err);
}

// ---- check ----

int commandCheck(const QStringList& arguments, const Context& context) {
    return runCheckCommand(arguments, context.programDir, context.out, context.err);
}

// ---- the command table ----

struct Command {
    // The strings are read as Latin-1 when compared and printed, so they must stay within it.
    const char* name;
    const char* synopsis;  // what follows the name in the usage
    const char* summary;
    // Gets the program at index 0 and the command's own arguments after it; the command's name is
    // already gone.
    int (*run)(const QStringList& arguments, const Context& context);
};

// The order here is the order in the usage text. The lookup is exact and case-sensitive.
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
        // Trimming removes the blank left by an empty synopsis: "demo " becomes "demo".
        const QString head =
            (QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.synopsis))
                .trimmed();
        // Pads the head to 36 characters but never cuts it. The longest one, "why PROJECT.json
        // EDITS.json T[I].F", has 34, so a longer synopsis would push its summary out of the
        // column.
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
    // value(1) yields an empty string when there is no second argument, where [1] would be out of
    // range; the empty name is handled below.
    const QString name = arguments.value(1);
    // The command's parser sees the program and the command's own arguments.
    QStringList rest = arguments.mid(2);
    // The parser skips the first entry as the program, so it has to be put back: {zorhost, run,
    // a.json, b.json} becomes {zorhost, a.json, b.json}.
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
    // Without a command the same usage text goes to err and counts as bad input, while an
    // asked-for --help goes to out and succeeds.
    if (name.isEmpty()) {
        context.err << usage();
        return kExitBadInput;
    }
    throw RunnerError(QStringLiteral("unknown command \"%1\" (see zorhost --help)").arg(name));
}

}  // namespace

int runCommandLine(const QStringList& arguments, const QString& programDir, QTextStream& out,
                   QTextStream& err) {
    // Only RunnerError is turned into an exit code here; an exception of another type passes on to
    // the caller.
    try {
        return dispatch(arguments, Context{programDir, out, err});
    } catch (const RunnerError& e) {
        // Pushes out what the command has already printed, so that on a shared terminal the
        // message follows it.
        out.flush();
        // Messages name what the files hold: no control character of theirs reaches the terminal.
        for (const QString& line : e.message().split(QLatin1Char('\n')))
            err << e.speaker() << ": " << printableName(line) << "\n";
        return e.exitCode();
    }
}

}  // namespace zorhost
