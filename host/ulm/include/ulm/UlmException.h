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
