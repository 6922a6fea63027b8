// The plug-in's exception: a message for the user and a code (the plug-in's own refusals use
// -1). It derives the host's exception types, so the host can catch it as any of them; the
// standard what() text stays empty.
#pragma once

#include "zorshare/TeskException.h"

class ZorException : public TeskException {
  public:
    ZorException(const QString& message, int code) : TeskException(message, code) {}
};
