/*
 * Builds four benchmark workloads, each in two matching forms, and times whichever form is asked
 * for. The builders add a JSON edit and its SQL statement in the same loop step, so that both
 * lists hold the same work in the same order. The timing function then either writes the project
 * and scripts to a temporary directory and starts processes on them, or runs the SQL in this
 * process. Both sides are checked after the clock stops: ours by its outcome lines, SQLite by a
 * count that must be 0.
 */
#include "FrontDoor.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Workloads.h"
#include "input/ProjectFile.h"
#include "views/ProjectWriter.h"

namespace zorbench {

namespace {

// The value goes in as it stands, without quotes or escaping, so it must already be valid JSON,
// such as 2.5.
std::string setEdit(const char* table, int id, const char* field, const std::string& value) {
    std::ostringstream out;
    out << R"({"op": "set", "table": ")" << table << R"(", "id": )" << id << R"(, "field": ")"
        << field << R"(", "value": )" << value << "}";
    return out.str();
}

// The stream's default format drops trailing zeros, so 5.0 gives "5"; edits, statements and check
// share this text.
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

double seconds(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Our side: the project file and two scripts, the whole and its first edit alone.
class Runs {
  public:
    // The work must have at least one edit, because the base script is made from the first.
    Runs(benchmark::State& state, const FrontDoorWork& work) : state_(state) {
        // For profiling: ZOR_BENCH_KEEP=1 keeps the project and the scripts, and names them.
        if (std::getenv("ZOR_BENCH_KEEP")) {
            // Only the variable's presence is tested, so even the value 0 keeps the directory.
            dir_.setAutoRemove(false);
            std::fprintf(stderr, "front door files kept in %s\n", qPrintable(dir_.path()));
        }
        project_ = path("project.json");
        zorhost::saveProjectFile(work.project, QString::fromStdString(project_));
        all_ = script("edits-all.json", work.edits);
        one_ = script("edits-one.json", {work.edits.front()});
    }

    double fastestAll() { return fastest(all_); }
    double fastestOne() { return fastest(one_); }

  private:
    std::string path(const char* name) const {
        return dir_.filePath(QString::fromLatin1(name)).toStdString();
    }

    // The stream closes on return, which flushes the file before a process reads it.
    std::string script(const char* name, const std::vector<std::string>& edits) const {
        const std::string file = path(name);
        std::ofstream out(file);
        out << "[\n";
        for (size_t i = 0; i < edits.size(); ++i) out << (i ? ",\n" : "") << edits[i];
        out << "\n]\n";
        return file;
    }

    // A run whose exit status is not 0 or whose edits were not all ok measured something else.
    double run(const std::string& edits) {
        const std::string outcomes = path("outcomes.txt");
        const std::string command =
            std::string(ZOR_HOST_PATH) + " run " + project_ + " " + edits + " >" + outcomes;
        const auto begin = std::chrono::steady_clock::now();
        // This waits for the shell, so the time covers process start, loading and edits; the
        // one-edit run carries the same fixed part.
        const int status = std::system(command.c_str());
        const double took = seconds(begin);
        if (status != 0) state_.SkipWithError("zorhost run failed");
        std::ifstream lines(outcomes);
        std::string line;
        while (std::getline(lines, line)) {
            // The length is tested first because size() - 4 would wrap round on a shorter line.
            if (line.size() < 4 || line.compare(line.size() - 4, 4, ": ok") != 0) {
                state_.SkipWithError(("zorhost run: " + line).c_str());
                break;
            }
        }
        return took;
    }

    // Starting the process and loading the project vary from run to run by more than the edits
    // take: the fastest of three stands for each.
    double fastest(const std::string& edits) {
        double best = run(edits);
        for (int i = 0; i < 2; ++i) best = std::min(best, run(edits));
        return best;
    }

    benchmark::State& state_;
    // Deleted with its files when this object is destroyed, unless auto-removal was turned off.
    QTemporaryDir dir_;
    std::string project_, all_, one_;
};

}  // namespace

FrontDoorWork frontZeroFlags(int items, int passes) {
    FrontDoorWork work;
    // One title per 100 items but at least one: 10,000 items give 100, and 50 give 1.
    const int titles = std::max(1, items / 100);
    work.project = billItems(items, titles).model;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < items; ++i) {
            // In pass 0 item 1 gets 0 and item 2 gets 2.5; pass 1 swaps them, so each later write
            // changes its item.
            const std::string value = (i + pass) % 2 ? "2.5" : "0";
            work.edits.push_back(setEdit("FBFX:BQItem", i + 1, "Quantity", value));
            work.statements.push_back("UPDATE item SET quantity = " + value +
                                      " WHERE id = " + std::to_string(i + 1) + ";");
        }
    }
    // Captured by value, since the function is called after these parameters are gone.
    work.schema = [=](Sqlite& db) { sqliteBillItems(db, items, titles, kAllRules); };
    // IS NOT compares null as a value, so a row whose flag was left null is counted too.
    work.check = "SELECT count(*) FROM item WHERE is_zero IS NOT (quantity = 0)";
    return work;
}

FrontDoorWork frontTradeSummaries(int depth, int passes) {
    FrontDoorWork work;
    const TitleTree tree = titleTree(depth, 6);
    work.project = tree.model;
    const std::vector<VelRecord> starts = tree.level(1);
    // The titles below the root, shared among its six children: with 1 + 6 + 36 titles, 42 / 6 = 7
    // writes, a child and its own six.
    work.writesPerEdit = static_cast<long long>(tree.records.size() - 1) / 6;
    // Declared outside the loop because the check needs the last pass's value: three passes write
    // 2, 3 and 4.
    int value = 1;
    for (int pass = 0; pass < passes; ++pass) {
        value = pass + 2;
        for (const VelRecord& start : starts) {
            work.edits.push_back(
                setEdit("FBFX:BQItemTitle", start.id(), "TradeSummaryID", std::to_string(value)));
            work.statements.push_back("UPDATE title SET trade = " + std::to_string(value) +
                                      " WHERE id = " + std::to_string(start.id()) + ";");
        }
    }
    work.schema = [=](Sqlite& db) { sqliteTitleTree(db, depth, 6, kAllRules); };
    work.check =
        "SELECT count(*) FROM title WHERE pid IS NOT NULL AND trade <> " + std::to_string(value);
    return work;
}

FrontDoorWork frontInserts(int items) {
    FrontDoorWork work;
    const BillItems world = billItems(0, 1000);
    work.project = world.model;
    for (int i = 0; i < items; ++i) {
        // Items go round the titles in turn, so items 0 and 1000 share one. The SQL uses the same
        // id, so both sides must number titles alike.
        const int title = world.titles[i % 1000].id();
        work.edits.push_back(R"({"op": "insert", "table": "FBFX:BQItem", "values": {"PID": )" +
                             std::to_string(title) + R"(, "Quantity": 1}})");
        work.statements.push_back("INSERT INTO item(pid, quantity) VALUES (" +
                                  std::to_string(title) + ", 1);");
    }
    work.schema = [](Sqlite& db) { sqliteBillItems(db, 0, 1000, kAllRules); };
    // The INSERT names only pid and quantity, so a guid has to come from the rules.
    work.check = "SELECT count(*) FROM item WHERE guid IS NULL";
    return work;
}

FrontDoorWork frontEvaluationRates(int groups, int passes) {
    FrontDoorWork work;
    const Materials world = materials(groups, 10);
    work.project = world.model;
    for (int pass = 0; pass < passes; ++pass) {
        // Passes write 5, 6, 7 and so on, so each differs from the one before; the check expects
        // the last.
        const std::string rate = number(5.0 + pass);
        for (int g = 0; g < groups; ++g) {
            const int id = world.changed[static_cast<size_t>(g)].id();
            work.edits.push_back(setEdit("Resource", id, "_MarketRate", rate));
            work.statements.push_back("UPDATE resource SET rate = " + rate +
                                      " WHERE id = " + std::to_string(g * 10 + 1) + ";");
        }
    }
    work.schema = [=](Sqlite& db) { sqliteMaterials(db, groups, 10, kAllRules); };
    // The third row of each group has the first one's unit factor, so it takes the rate as it is.
    work.check =
        "SELECT count(*) FROM resource WHERE id % 10 = 3 AND rate <> " + number(5.0 + passes - 1);
    return work;
}

// Times are handed over through SetIterationTime, so the benchmark has to be registered with
// UseManualTime.
void runFrontDoor(benchmark::State& state, bool ours, const FrontDoorWork& work) {
    const long long edits = static_cast<long long>(work.edits.size());
    if (ours) {
        // Made once, outside the loop, so iterations share the same files.
        Runs runs(state, work);
        double all = 0, one = 0;
        for (auto _ : state) {
            all = runs.fastestAll();
            one = runs.fastestOne();
            // Noise can make the base run slower than the whole one; the time is then held at 0.
            state.SetIterationTime(std::max(0.0, all - one));
        }
        // The first edit was subtracted with the base, so it is not counted: 6 edits of 7 writes
        // give 35. The counters below show the last iteration's times.
        state.counters["ops"] = static_cast<double>((edits - 1) * work.writesPerEdit);
        state.counters["run_s"] = all;
        state.counters["base_s"] = one;
    } else {
        std::string text;
        for (const std::string& statement : work.statements)
            text += "BEGIN;\n" + statement + "\nCOMMIT;\n";
        for (auto _ : state) {
            Sqlite db;  // filled afresh, outside the time: inserts grow it
            work.schema(db);
            const auto begin = std::chrono::steady_clock::now();
            db.exec(text);
            state.SetIterationTime(seconds(begin));
            // Runs after the time is set, so the check costs nothing in the result.
            if (db.queryInteger(work.check) != 0) state.SkipWithError("a rule was missed");
        }
        // Nothing is subtracted on this side, so the first edit counts as well.
        state.counters["ops"] = static_cast<double>(edits * work.writesPerEdit);
    }
}

}  // namespace zorbench
