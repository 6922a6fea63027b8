// The common utility library's exception base.
//
// Every exception of the host libraries and of the plug-in derives PaxException, so a caller
// can catch them all in one place. The standard what() text is left empty by design: the
// message lives in message(), as a QString, and the code in code().
#pragma once

#include <QString>
#include <exception>

class PaxException : public std::exception {
  public:
    explicit PaxException(QString message, int code = 0)
        : message_(std::move(message)), code_(code) {}
    ~PaxException() override = default;

    // The standard exception's own text; empty for every exception of this family.
    const char* what() const noexcept override { return ""; }

    const QString& message() const noexcept { return message_; }
    int code() const noexcept { return code_; }

  private:
    QString message_;
    int code_;
};
