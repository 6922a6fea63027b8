// The front door: a workload as a user of each side gives it. Ours is a project file and an
// edit script (JSON) replayed by `zorhost run` with every trigger attached, each edit in its own
// edit transaction; SQLite's is the same work as SQL text run through its library (parsed as it
// runs), each edit in a transaction of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "Sqlite.h"
#include "vel/vel.h"

namespace zorbench {

struct FrontDoorWork {
    VelModel project;                     // ours: saved as the project file
    std::vector<std::string> edits;       // ours: one JSON object per edit
    std::function<void(Sqlite&)> schema;  // SQLite: the tables and rules, filled
    std::vector<std::string> statements;  // SQLite: one statement per edit
    std::string check;                    // SQLite: a count of rows the rules missed
    long long writesPerEdit = 1;          // operations each edit stands for
};

// W1: the quantity of each of `items` bill items set, alternately to 0 and 2.5, `passes` times
// over (each pass swaps the values).
FrontDoorWork frontZeroFlags(int items, int passes);
// W2: the trade summary set on each second-level title of a tree of fan-out 6, `passes` times
// with new values; an operation is a title written.
FrontDoorWork frontTradeSummaries(int depth, int passes);
// W3: `items` bill items inserted, spread over 1,000 titles.
FrontDoorWork frontInserts(int items);
// W4: the market rate of the first resource of each of `groups` materials (10 rows) changed,
// `passes` times over with new values.
FrontDoorWork frontEvaluationRates(int groups, int passes);

// A pass over the project repeats edits whose cost is small beside the project's loading, so
// that what is left once the loading is taken off is more than the noise of the loading.
//
// Times one side. Ours: the fastest of three `zorhost run` processes of the whole script less
// the fastest of three of its first edit alone, so that starting and loading the project drop
// out; SQLite: sqlite3_exec of the whole text on the filled database. Reports "ops" and, for
// ours, the seconds of the whole run ("run_s") and of the first edit's ("base_s").
void runFrontDoor(benchmark::State& state, bool ours, const FrontDoorWork& work);

}  // namespace zorbench
