// The runner's one error: a message for the user and the exit code it ends the program with.
//
// Error policy: every unit of the runner throws RunnerError for what it cannot do; the command
// line prints the message, each line after "zorhost: " (its speaker), and exits with the
// error's code. The
// runner catches what the plug-in and the host libraries throw only where an edit is applied,
// and turns it into that edit's outcome.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zorhost {

// The exit codes (docs/zorhost.md lists them).
enum ExitCode : int {
    kExitOk = 0,           // every edit ok or refused; every check held
    kExitFailed = 1,       // an edit failed, a check did not hold, a script left an update open,
                           // or attaching or detaching the triggers threw
    kExitBadInput = 2,     // a wrong command line or input, or a plug-in that cannot be loaded:
                           // nothing has run and nothing has been written
    kExitWriteFailed = 3,  // the edits ran, but the --out file could not be written
};

class RunnerError : public std::exception {
  public:
    // message names the file, the place in it and what is wrong; it may hold several lines.
    // speaker is who says it: "zorhost", or "zorhost run" for a command's usage error.
    explicit RunnerError(QString message, int exitCode = kExitBadInput,
                         QString speaker = QStringLiteral("zorhost"))
        : message_(std::move(message)),
          exitCode_(exitCode),
          speaker_(std::move(speaker)),
          what_(message_.toStdString()) {}
    const QString& message() const { return message_; }
    int exitCode() const { return exitCode_; }
    const QString& speaker() const { return speaker_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString message_;
    int exitCode_;
    QString speaker_;
    std::string what_;
};

}  // namespace zorhost
