// The command line of the runner: its commands, options, output and exit codes.
//
// Exit codes: 0 when every edit was ok or refused (a scenario: every check held); 1 when an
// edit failed (a scenario: a check did not hold), the script ended inside an open update, or
// attaching or detaching the triggers threw; 2 when the command line is wrong or a file cannot
// be read, is not valid, or cannot be written there: then nothing has run and nothing has been
// written; 3 when the edits ran but the --out file could not be written.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace zorhost {

// Runs the command line (arguments[0] is the program) with output to out and messages to err;
// programDir is where the program lives (the plug-in and examples are found from there).
// Returns the exit code.
int runCommandLine(const QStringList& arguments, const QString& programDir, QTextStream& out,
                   QTextStream& err);

}  // namespace zorhost
