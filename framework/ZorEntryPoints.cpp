#include "framework/ZorEntryPoints.h"

#include "framework/ZorTriggerRegistry.h"
#include "vel/VelEngine.h"

extern "C" {

void attachTriggers(VelModel model) {
    // The handle is taken by value and released when this returns, also on an exception.
    zorAttachAll(zorTriggerRegistry(), std::move(model));
}

void detachTriggers(VelModel model) {
    zorDetachAll(zorTriggerRegistry(), std::move(model));
}

void initEngine(const QString& text) {
    (void)vel::initEngine(text);
}
}
