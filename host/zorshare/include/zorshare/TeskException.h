// The common-core library's exception base. The plug-in's ZorException derives it, and the
// library's own routines throw it (an injected failure of the journal among them).
#pragma once

#include "pax/PaxException.h"

class TeskException : public PaxException {
  public:
    TeskException(const QString& message, int code) : PaxException(message, code) {}
};
