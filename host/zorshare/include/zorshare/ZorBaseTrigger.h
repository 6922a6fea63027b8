// The base of every trigger: a set of handlers that attach binds to a model's events and detach
// unbinds. A trigger keeps no state per model; one instance serves every model it is attached
// to. attach never reads or writes data.
#pragma once

#include "vel/VelModel.h"

class ZorBaseTrigger {
  public:
    virtual ~ZorBaseTrigger() = default;
    virtual void attach(VelModel model) = 0;
    virtual void detach(VelModel model) = 0;
};
