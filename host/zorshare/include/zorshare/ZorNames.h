// Every name constant of the common-core library.
#pragma once

#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorMaterialCodes.h"
#include "zorshare/ZorProjectInfoIds.h"
#include "zorshare/ZorShareConsts.h"
#include "zorshare/ZorTableNames.h"
#include "zorshare/ZorTriggerDescriptions.h"
