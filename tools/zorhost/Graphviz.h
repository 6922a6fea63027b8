// Graphviz: writing DOT text, and drawing it as SVG with the dot program when it is installed.
//
// dot runs as a child process with an argument list and the graph on its standard input;
// nothing from a project or an edit script reaches a shell.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace zorhost {

// A DOT string: "text", with quotes, backslashes and new lines escaped.
QString dotQuoted(const QString& text);

// Attributes of a node or an edge, in the order given: [a="x", b="y"].
using DotAttributes = std::vector<std::pair<QString, QString>>;
QString dotAttributeList(const DotAttributes& attributes);

// The dot program on PATH, or "" when Graphviz is not installed.
QString graphvizProgram();

// Throws RunnerError (exit code 2: nothing has run) when dot is not installed, saying what
// needs it and how to install it: "--trace-format svg needs Graphviz's dot program, which is
// not installed (on Debian: sudo apt-get install graphviz)".
void requireGraphviz(const QString& what);

// The most dot is given to draw a picture, by default and in the shell.
constexpr int kDotTimeLimitMs = 120000;
constexpr int kShellDotTimeLimitMs = 30000;

// The graph drawn as SVG by dot -Tsvg, within the time limit (Ctrl-C in the shell stops it too).
// Throws RunnerError (exit code 3: the work is done but its picture is not) when dot cannot be
// run, fails, or does not finish in time.
QByteArray renderSvg(const QString& dot, int timeLimitMs = kDotTimeLimitMs);

}  // namespace zorhost
