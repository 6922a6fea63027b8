// Line editing for the shell on a terminal: libedit's readline interface, with a history file
// and completion.
//
// libedit keeps one editing state per process, so one LineEditor may exist at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zorhost {

class LineEditor {
  public:
    // Completer: the whole line so far and the word being completed (from start); returns the
    // words that may stand in its place.
    using Completer = std::function<QStringList(const QString& line, const QString& word)>;

    // Reads the history from historyFile (a missing file is an empty history; "" keeps none).
    LineEditor(QString historyFile, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Shows the prompt and reads one line; nullopt at the end of input (Ctrl-D). A line that is
    // not blank goes into the history, which is written to the file at once, so that a shell
    // that is killed keeps what was typed.
    std::optional<QString> readLine(const QString& prompt);

  private:
    QString historyFile_;
    Completer completer_;
};

}  // namespace zorhost
