// Parsing a command's arguments: the options every command has (--help, --version, --plugin)
// and the trace options. A usage error throws RunnerError (exit code 2) spoken by the command
// ("zorhost run: Unknown option 'fast'.").
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>
#include <optional>

#include "views/Reporting.h"

namespace zorhost {

class CommandParser {
  public:
    CommandParser(const QString& command, const QString& description);

    QCommandLineParser& parser() { return parser_; }
    const QCommandLineParser& parser() const { return parser_; }
    const QString& command() const { return command_; }
    // Adds --plugin PATH.
    void addPluginOption() { parser_.addOption(plugin_); }
    // The plug-in to load: --plugin, else the lookup of zorhost::pluginPath.
    QString pluginPath(const QString& programDir) const;

    // Parses the arguments (the first is the program). Returns an exit code when the command
    // is done (it printed its help or version); throws RunnerError for a usage error.
    std::optional<int> parse(const QStringList& arguments, QTextStream& out, int minPositional,
                             int maxPositional);
    // Throws a usage error of this command.
    [[noreturn]] void fail(const QString& message) const;

  private:
    QString command_;
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption version_;
    QCommandLineOption plugin_;
};

// --trace (unless the command always traces) and --trace-format text|json, and dot|svg where
// the command draws pictures.
class TraceOptions {
  public:
    TraceOptions();
    void add(CommandParser& parser, bool withTraceSwitch = true, bool withPictures = false);
    // Throws a usage error for an unknown format.
    OutputSettings read(const CommandParser& parser, bool alwaysTrace = false) const;

  private:
    QCommandLineOption trace_;
    QCommandLineOption format_;
    bool pictures_ = false;
};

// The version line: "zorhost 0.1.0".
QString versionLine();

}  // namespace zorhost
