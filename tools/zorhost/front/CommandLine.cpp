/*
 * Wraps QCommandLineParser for one command of the runner. The constructor registers --help and
 * --version, the command adds its own options, and parse() then either answers the call itself
 * with an exit code or leaves the values to be read. TraceOptions plugs into the same parser:
 * add() has to run before parse(), and read() after it, to turn the option values into
 * OutputSettings. Usage errors from both classes go through CommandParser::fail, so they carry the
 * command's name.
 */
#include "front/CommandLine.h"

#include <QRegularExpression>

#include "base/RunnerError.h"
#include "run/PluginLoader.h"

#ifndef ZORHOST_VERSION
#define ZORHOST_VERSION "0.0.0"
#endif

namespace zorhost {

QString versionLine() {
    return QStringLiteral("zorhost " ZORHOST_VERSION);
}

CommandParser::CommandParser(const QString& command, const QString& description)
    : command_(command),
      help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")),
      version_(QStringLiteral("version"), QStringLiteral("Shows the version.")),
      plugin_(QStringLiteral("plugin"),
              QStringLiteral("The plug-in to load (default: $ZORHOST_PLUGIN, else "
                             "../lib/libzortriggers.so beside the program, else the "
                             "installed one)."),
              QStringLiteral("PATH")) {
    parser_.setApplicationDescription(description);
    // Makes "-trace" mean "--trace"; Qt's default would read it as the bundled short options -t -r
    // -a -c -e.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // plugin_ is built but not registered here; a command takes it in by calling addPluginOption()
    // before parse().
    parser_.addOption(help_);
    parser_.addOption(version_);
}

QString CommandParser::pluginPath(const QString& programDir) const {
    // An absent --plugin gives an empty string here. The qualified name is needed, because a bare
    // pluginPath would find this method, which hides the free function.
    return zorhost::pluginPath(parser_.value(plugin_), programDir);
}

void CommandParser::fail(const QString& message) const {
    throw RunnerError(message, kExitBadInput, QStringLiteral("zorhost ") + command_);
}

std::optional<int> CommandParser::parse(const QStringList& arguments, QTextStream& out,
                                        int minPositional, int maxPositional) {
    // QCommandLineParser::parse reports an error by its result, where process() would end the
    // program. This comes first, so an unknown option is an error even beside --help.
    if (!parser_.parse(arguments)) fail(parser_.errorText());
    if (parser_.isSet(help_)) {
        QString text = parser_.helpText();
        // Qt's usage line names only the executable, so its first word is replaced: "Usage:
        // ./zorhost [options]" becomes "Usage: zorhost run [options]".
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")),
                     QStringLiteral("Usage: zorhost ") + command_);
        out << text;
        return kExitOk;
    }
    if (parser_.isSet(version_)) {
        out << versionLine() << "\n";
        return kExitOk;
    }
    // Counted after --help and --version, so those work without files. With bounds 2 and 2, one
    // file gives "expected 2 file arguments, got 1"; bounds 1 and 2 would read "expected 1 to 2".
    const int count = parser_.positionalArguments().size();
    if (count < minPositional || count > maxPositional)
        fail(QStringLiteral("expected %1%2 file arguments, got %3 (see zorhost %4 --help)")
                 .arg(minPositional)
                 .arg(minPositional == maxPositional ? QString()
                                                     : QStringLiteral(" to %1").arg(maxPositional))
                 .arg(count)
                 .arg(command_));
    return std::nullopt;
}

TraceOptions::TraceOptions()
    : trace_(QStringLiteral("trace"), QStringLiteral("Prints under each edit what it set off.")),
      format_(QStringLiteral("trace-format"),
              QStringLiteral("text (the default: an indented tree under each edit line) or json "
                             "(one JSON object per edit, in place of its line)."),
              QStringLiteral("FORMAT"), QStringLiteral("text")) {}

// The description is extended before addOption, which stores a copy of the option; a later change
// would not reach the help. Without the trace switch, trace_ stays unknown to the parser, so
// read() has to be called with alwaysTrace.
void TraceOptions::add(CommandParser& parser, bool withTraceSwitch, bool withPictures) {
    pictures_ = withPictures;
    if (withPictures)
        format_.setDescription(format_.description() +
                               QStringLiteral(" dot: the cascade of every edit as one Graphviz "
                                              "graph, a cluster per edit; svg: that graph drawn "
                                              "by Graphviz's dot."));
    if (withTraceSwitch) parser.parser().addOption(trace_);
    parser.parser().addOption(format_);
}

OutputSettings TraceOptions::read(const CommandParser& parser, bool alwaysTrace) const {
    const QString format = parser.parser().value(format_);
    // dot and svg count as known formats only if add() was told of pictures; otherwise they fall
    // into the error below.
    const bool picture =
        pictures_ && (format == QLatin1String("dot") || format == QLatin1String("svg"));
    if (format != QLatin1String("text") && format != QLatin1String("json") && !picture)
        parser.fail(QStringLiteral("unknown trace format \"%1\" (expected %2)")
                        .arg(format, pictures_ ? QStringLiteral("text, json, dot or svg")
                                               : QStringLiteral("text or json")));
    OutputSettings settings;
    if (picture) {
        settings.picture = format;
        settings.trace = true;
        return settings;
    }
    // json implies tracing, since its objects replace the edit lines. An absent option yields the
    // default "text", which passes the check above.
    settings.json = format == QLatin1String("json");
    // A command that always traces has no --trace to ask about.
    settings.trace = alwaysTrace || settings.json || parser.parser().isSet(trace_);
    return settings;
}

}  // namespace zorhost
