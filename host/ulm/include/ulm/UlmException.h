// The expression engine's exception: a parse or evaluation error with its position.
#pragma once

#include "pax/PaxException.h"

class UlmException : public PaxException {
  public:
    // position: 1-based character position in the expression text where the error was found
    // (0 when it concerns the whole expression). The message already names the position.
    UlmException(const QString& message, int position)
        : PaxException(message, -1), position_(position) {}
    int position() const { return position_; }

  private:
    int position_;
};

// Evaluation that has used up the thread's budget of nested frames (see ulm::UlmFrames): it
// cannot go on, whatever the values; a caller that nests evaluations tells it from the errors
// of one expression.
class UlmNestingException : public UlmException {
  public:
    using UlmException::UlmException;
};
