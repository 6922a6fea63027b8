// The plug-in's exception: a message for the user and a code (the plug-in's own refusals use
// -1). It derives the host's exception types, so the host can catch it as any of them; the
// standard what() text stays empty.
//
// The contract with hosts: a ZorException (or any class derived from it, under any name and
// beside other bases) that leaves a before-handler while the host is changing the model is the
// rule refusing the change, with this message and code, for the user to read. Any other
// exception is a failure. A host includes this header and recognises the refusal by the type,
// catch (const ZorException&) or dynamic_cast<const ZorException*>; the type is matched by its
// name across the library boundary, so both sides build from this one declaration.
#pragma once

#include "zorshare/TeskException.h"

class ZorException : public TeskException {
  public:
    ZorException(const QString& message, int code) : TeskException(message, code) {}
};
