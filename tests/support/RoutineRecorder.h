// Kept for tests written against this name: the one recorder is zortest::JournalRecorder.
#pragma once

#include "support/JournalRecorder.h"

using RoutineRecorder = zortest::JournalRecorder;
