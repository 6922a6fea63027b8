// Kept for tests written against this place: the helpers live in tests/support now. Include
// those headers directly.
#pragma once

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
