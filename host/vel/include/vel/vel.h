// The data platform, all of it.
#pragma once

#include "vel/VelEditRecord.h"
#include "vel/VelEngine.h"
#include "vel/VelEvents.h"
#include "vel/VelException.h"
#include "vel/VelModel.h"
#include "vel/VelObserver.h"
#include "vel/VelPropTable.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"
