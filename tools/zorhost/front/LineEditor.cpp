/*
 * Joins libedit's C callbacks to a C++ completer and keeps the history file. When a word is to be
 * completed, libedit calls complete(), which asks the active completer for the words and lets
 * nextMatch hand them over one at a time. The callbacks carry no user data, so the completer and
 * its matches live in variables of this file, set by the constructor and cleared by the
 * destructor.
 */
#include "front/LineEditor.h"

#include <editline/readline.h>

#include <QFile>
#include <cstdlib>
#include <cstring>

namespace zorhost {

namespace {

constexpr int kHistoryLines = 1000;

// libedit calls back through plain functions: the one editor's completer and its matches.
const LineEditor::Completer* activeCompleter = nullptr;
QStringList pendingMatches;

// libedit calls this until it returns null, with state 0 on the first call of a round; the index
// survives between calls. Each word is a strdup copy because libedit releases it with free().
char* nextMatch(const char*, int state) {
    static int next = 0;
    if (state == 0) next = 0;
    if (next >= pendingMatches.size()) return nullptr;
    return strdup(pendingMatches[next++].toUtf8().constData());
}

char** complete(const char* text, int, int) {
    // Only the words the shell offers: no file names in place of a table.
    rl_attempted_completion_over = 1;
    pendingMatches = activeCompleter ? (*activeCompleter)(QString::fromUtf8(rl_line_buffer),
                                                          QString::fromUtf8(text))
                                     : QStringList();
    if (pendingMatches.isEmpty()) return nullptr;
    return rl_completion_matches(text, nextMatch);
}

}  // namespace

LineEditor::LineEditor(QString historyFile, Completer completer)
    : historyFile_(std::move(historyFile)), completer_(std::move(completer)) {
    // Points into this object, so it is valid only until the destructor resets it.
    activeCompleter = &completer_;
    rl_readline_name = "zorhost";
    // Table names hold ":" and addresses "[", "]" and ".": only blanks end a word.
    static char breaks[] = " \t";
    rl_completer_word_break_characters = breaks;
    rl_attempted_completion_function = complete;
    rl_initialize();
    using_history();
    stifle_history(kHistoryLines);
    if (!historyFile_.isEmpty() && QFile::exists(historyFile_))
        read_history(QFile::encodeName(historyFile_).constData());
}

LineEditor::~LineEditor() {
    rl_attempted_completion_function = nullptr;
    activeCompleter = nullptr;
    pendingMatches.clear();
}

std::optional<QString> LineEditor::readLine(const QString& prompt) {
    const QByteArray promptText = prompt.toUtf8();
    char* raw = readline(promptText.constData());
    if (!raw) return std::nullopt;
    const QString line = QString::fromUtf8(raw);
    if (!line.trimmed().isEmpty()) {
        // The history takes its own copy, so raw can still be freed below.
        add_history(raw);
        if (!historyFile_.isEmpty()) write_history(QFile::encodeName(historyFile_).constData());
    }
    std::free(raw);
    return line;
}

}  // namespace zorhost
