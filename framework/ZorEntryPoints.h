// The plug-in's three entry points, the only symbols it exports (plain linkage).
//
// Once attached, the triggers run inside the host's own changes to the model: an exception a
// handler throws leaves through the host's write, insert, delete or move. A rule refuses a change
// with a message by throwing ZorException (framework/ZorException.h, which hosts include) from a
// before-handler; anything else that leaves a handler is a failure.
#pragma once

#include <QString>

#include "vel/VelModel.h"

#define ZOR_EXPORT __attribute__((visibility("default")))

extern "C" {
// Attaches every registered trigger to the model, in registry order.
ZOR_EXPORT void attachTriggers(VelModel model);
// Detaches every registered trigger from the model, in registry order (not reversed).
ZOR_EXPORT void detachTriggers(VelModel model);
// Passes the text to the data platform's engine initialisation; its answer is discarded.
ZOR_EXPORT void initEngine(const QString& text);
}

// The signatures, for hosts that look the entry points up.
using ZorAttachTriggersFn = void (*)(VelModel);
using ZorDetachTriggersFn = void (*)(VelModel);
using ZorInitEngineFn = void (*)(const QString&);
