// Graphviz: writing DOT text, and drawing it as SVG with the dot program when it is installed.
//
// dot runs as a child process with an argument list and the graph on its standard input;
// nothing from a project or an edit script reaches a shell.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace zorhost {

// A DOT string: "text", with quotes, backslashes and new lines escaped.
QString dotQuoted(const QString& text);

// Attributes of a node or an edge, in the order given: [a="x", b="y"].
using DotAttributes = std::vector<std::pair<QString, QString>>;
QString dotAttributeList(const DotAttributes& attributes);

// The opening lines of a picture: "digraph NAME {", ranks from left to right, and one font for
// the graph, its nodes and its edges: a family that holds Chinese, so that names show rather
// than boxes, then whatever sans-serif face fontconfig (or a browser reading the SVG) finds.
QStringList dotOpening(const QString& name);

// The statements that name the nodes last to first, placed before any node is drawn. With
// ranks from left to right dot stacks a rank's nodes upwards in the order it first met them;
// meeting them in reverse puts the first edit, and the first of siblings, on top.
QStringList dotTopFirst(const QStringList& ids);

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
