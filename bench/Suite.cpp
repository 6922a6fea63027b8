// The benchmark suite: each workload on the same data, run four ways in one run — our platform
// with every trigger attached to a whole project, our platform with none, SQLite with the
// equivalent row triggers, SQLite without them. One iteration is one whole workload; each
// benchmark reports its operations in the counter "ops", and scripts/bench.sh divides.
//
//   zor_suite --size small|full [google benchmark options]
//   zor_suite --memory RECORDS      peak resident memory of a bill item model, as JSON
//
// Ways without rules do the same edits with nothing attached; where the rule writes a whole
// subtree (trade summaries, locks), they write the same records one by one, so that both sides
// count the same writes.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <algorithm>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ProjectFile.h"
#include "ProjectWriter.h"
#include "Sqlite.h"
#include "Workloads.h"
#include "checks/Consistency.h"

namespace zorbench {

namespace {

enum class Way { OursRules, Ours, SqliteRules, Sqlite };
const Way kWays[] = {Way::OursRules, Way::Ours, Way::SqliteRules, Way::Sqlite};

const char* wayName(Way way) {
    switch (way) {
        case Way::OursRules:
            return "ours+rules";
        case Way::Ours:
            return "ours";
        case Way::SqliteRules:
            return "sqlite+rules";
        case Way::Sqlite:
            return "sqlite";
    }
    return "?";
}

bool rules(Way way) {
    return way == Way::OursRules || way == Way::SqliteRules;
}
bool ours(Way way) {
    return way == Way::OursRules || way == Way::Ours;
}

void reportOps(benchmark::State& state, double ops) {
    state.counters["ops"] = benchmark::Counter(ops, benchmark::Counter::kAvgIterations);
}

double zeroQuantity(size_t i) {
    return i % 2 ? 2.5 : 0.0;
}

// For profiling: ZOR_BENCH_PASSES=N runs W1, W3 and W4 N times over within one iteration.
int passes() {
    static const int n = [] {
        const char* text = std::getenv("ZOR_BENCH_PASSES");
        return std::max(1, text ? std::atoi(text) : 1);
    }();
    return n;
}

// W1: the quantity of every bill item set, alternately to 0 and 2.5.
void zeroFlags(benchmark::State& state, Way way, int items) {
    if (ours(way)) {
        BillItems world = billItems(items, std::max(1, items / 100));
        if (rules(way)) attachAll(world.model);
        const QString quantity = QStringLiteral("Quantity");
        for (auto _ : state) {
            for (int pass = 0; pass < passes(); ++pass)
                for (size_t i = 0; i < world.records.size(); ++i)
                    world.records[i].setAsFloat(quantity,
                                                zeroQuantity(i + static_cast<size_t>(pass)));
        }
    } else {
        Sqlite db;
        sqliteBillItems(db, items, std::max(1, items / 100), rules(way));
        Sqlite::Statement set(db, "UPDATE item SET quantity = ?1 WHERE id = ?2");
        for (auto _ : state) {
            db.exec("BEGIN");
            for (size_t i = 0; i < static_cast<size_t>(items); ++i)
                set.bind(1, zeroQuantity(i)).bind(2, static_cast<long long>(i + 1)).step();
            db.exec("COMMIT");
        }
    }
    reportOps(state, ours(way) ? items * passes() : items);
}

// W2 and the lock push-down: a value set on each title of one level, `passes` times with new
// values, reaching every title below. Operations: titles written.
void pushDown(benchmark::State& state, Way way, int depth, int fanout, int fromLevel,
              const char* field, int passes) {
    const bool trade = std::strcmp(field, "TradeSummaryID") == 0;
    long long written = 0;
    if (ours(way)) {
        TitleTree tree = titleTree(depth, fanout);
        if (rules(way)) attachAll(tree.model);
        const QString name = QString::fromLatin1(field);
        std::vector<VelRecord> starts = tree.level(fromLevel);
        // Without rules, the same records are written one by one: the subtrees, in tree order.
        std::vector<std::vector<VelRecord>> subtrees;
        const size_t first = static_cast<size_t>(starts.front().recNo());
        for (size_t s = 0; s < starts.size(); ++s) subtrees.emplace_back();
        for (size_t i = first; i < tree.records.size(); ++i) {
            VelRecord up = tree.records[i];
            while (up.recNo() >= static_cast<int>(first) + static_cast<int>(starts.size()))
                up = up.fieldByName(QStringLiteral("PID")).masterRecord();
            subtrees[static_cast<size_t>(up.recNo()) - first].push_back(tree.records[i]);
        }
        for (auto _ : state) {
            for (int pass = 0; pass < passes; ++pass) {
                for (size_t s = 0; s < starts.size(); ++s) {
                    const int value = pass + 2;
                    if (rules(way)) {
                        if (trade)
                            starts[s].setAsInteger(name, value);
                        else
                            starts[s].setAsBoolean(name, pass % 2 == 0);
                    } else {
                        for (VelRecord& title : subtrees[s]) {
                            if (trade)
                                title.setAsInteger(name, value);
                            else
                                title.setAsBoolean(name, pass % 2 == 0);
                        }
                    }
                    written += static_cast<long long>(subtrees[s].size());
                }
            }
        }
    } else {
        Sqlite db;
        sqliteTitleTree(db, depth, fanout, rules(way));
        const std::string column = trade ? "trade" : "locked";
        Sqlite::Statement one(db, "UPDATE title SET " + column + " = ?1 WHERE id = ?2");
        long long first = 1, count = 1, total = 1;
        for (int d = 0; d < fromLevel; ++d) {
            first += count;
            count *= fanout;
        }
        for (int d = 1; d <= depth; ++d) total = total * fanout + 1;
        const long long perStart = (total - first + 1) / count;
        for (auto _ : state) {
            db.exec("BEGIN");
            for (int pass = 0; pass < passes; ++pass) {
                const long long value = trade ? pass + 2 : (pass % 2 == 0 ? 1 : 0);
                for (long long s = first; s < first + count; ++s) {
                    if (rules(way)) {
                        one.bind(1, value).bind(2, s).step();
                    } else {
                        // the subtree's rows one by one, breadth first
                        std::vector<long long> frontier{s};
                        while (!frontier.empty()) {
                            std::vector<long long> next;
                            for (long long id : frontier) {
                                one.bind(1, value).bind(2, id).step();
                                for (int c = 0; c < fanout; ++c) {
                                    const long long child = (id - 1) * fanout + 2 + c;
                                    if (child <= total) next.push_back(child);
                                }
                            }
                            frontier.swap(next);
                        }
                    }
                    written += perStart;
                }
            }
            db.exec("COMMIT");
        }
    }
    reportOps(state, static_cast<double>(written) / static_cast<double>(state.iterations()));
}

// W3: inserts of bill items, each taking a fresh identifier, under `titles` titles.
void inserts(benchmark::State& state, Way way, int items, int titles) {
    if (ours(way)) {
        BillItems world = billItems(0, titles);
        if (rules(way)) attachAll(world.model);
        std::vector<int> titleIds;
        for (int t = 0; t < world.titles.recordCount(); ++t)
            titleIds.push_back(world.titles[t].id());
        const QString pid = QStringLiteral("PID"), quantity = QStringLiteral("Quantity");
        for (auto _ : state) {
            for (int i = 0; i < items * passes(); ++i) {
                VelRecord item = world.items.newRecord();
                item.setAsInteger(pid, titleIds[static_cast<size_t>(i % titles)]);
                item.setAsFloat(quantity, 1.0);
                world.items.append(item);
            }
        }
    } else {
        Sqlite db;
        sqliteBillItems(db, 0, titles, rules(way));
        Sqlite::Statement add(db, "INSERT INTO item(pid, quantity) VALUES (?1, 1.0)");
        for (auto _ : state) {
            db.exec("BEGIN");
            for (long long i = 0; i < items; ++i) add.bind(1, i % titles + 1).step();
            db.exec("COMMIT");
        }
    }
    reportOps(state, ours(way) ? items * passes() : items);
}

// W4: the market rate of one resource of each group of materials for evaluation changed.
void evaluationRates(benchmark::State& state, Way way, int groups, int rows) {
    if (ours(way)) {
        Materials world = materials(groups, rows);
        if (rules(way)) attachAll(world.model);
        const QString rate = QStringLiteral("_MarketRate");
        for (auto _ : state) {
            for (int pass = 0; pass < passes(); ++pass)
                for (VelRecord& resource : world.changed) resource.setAsFloat(rate, 5.0 + pass);
        }
    } else {
        Sqlite db;
        sqliteMaterials(db, groups, rows, rules(way));
        Sqlite::Statement set(db, "UPDATE resource SET rate = ?1 WHERE id = ?2");
        for (auto _ : state) {
            db.exec("BEGIN");
            for (long long g = 0; g < groups; ++g) set.bind(1, 5.0).bind(2, g * rows + 1).step();
            db.exec("COMMIT");
        }
    }
    reportOps(state, ours(way) ? groups * passes() : groups);
}

// The front door: W1's edits through `zorhost run` (the time of the edits: the fastest run of
// all of them less the fastest run of one), against the same edits as SQL text through the
// sqlite3 library.
void frontDoor(benchmark::State& state, Way way, int items) {
    if (way == Way::OursRules) {
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("project.json"));
        zorhost::saveProjectFile(billItems(items, std::max(1, items / 100)).model, project);
        auto script = [&](int edits) {
            const QString path = dir.filePath(QStringLiteral("edits-%1.json").arg(edits));
            std::ofstream out(path.toStdString());
            out << "[\n";
            for (int i = 0; i < edits; ++i)
                out << (i ? ",\n" : "") << R"({"op": "set", "table": "FBFX:BQItem", "id": )"
                    << i + 1 << R"(, "field": "Quantity", "value": )" << (i % 2 ? "2.5" : "0")
                    << "}";
            out << "\n]\n";
            return path.toStdString();
        };
        const std::string all = script(items), one = script(1);
        auto run = [&](const std::string& edits) {
            const std::string command = std::string(ZOR_HOST_PATH) + " run " +
                                        project.toStdString() + " " + edits + " >/dev/null";
            const auto begin = std::chrono::steady_clock::now();
            const int status = std::system(command.c_str());
            const auto end = std::chrono::steady_clock::now();
            if (status != 0) state.SkipWithError("zorhost run failed");
            return std::chrono::duration<double>(end - begin).count();
        };
        // Loading the project dominates a run and varies from run to run by more than the
        // edits take: the fastest of three runs of each stands for it.
        auto fastest = [&](const std::string& edits) {
            double best = run(edits);
            for (int i = 0; i < 2; ++i) best = std::min(best, run(edits));
            return best;
        };
        for (auto _ : state) state.SetIterationTime(fastest(all) - fastest(one));
        reportOps(state, items - 1);
    } else {
        Sqlite db;
        sqliteBillItems(db, items, std::max(1, items / 100), true);
        std::string text = "BEGIN;\n";
        for (int i = 0; i < items; ++i)
            text += "UPDATE item SET quantity = " + std::string(i % 2 ? "2.5" : "0") +
                    " WHERE id = " + std::to_string(i + 1) + ";\n";
        text += "COMMIT;\n";
        for (auto _ : state) {
            const auto begin = std::chrono::steady_clock::now();
            db.exec(text);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        }
        reportOps(state, items);
    }
}

long peakKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Peak resident memory of a model of `records` bill items with their titles, per record and
// per field slot, and the time to fill it.
int memory(int records) {
    const long before = peakKiB("VmHWM:");
    const auto begin = std::chrono::steady_clock::now();
    BillItems world = billItems(records, std::max(1, records / 100));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const long after = peakKiB("VmHWM:");
    const int fields = world.records.empty() ? 0 : world.records.front().fieldCount();
    const double bytes = static_cast<double>(after - before) * 1024.0;
    std::printf(R"({"records": %d, "fields": %d, "bytes_per_record": %.1f, "bytes_per_slot": %.2f,)"
                R"( "fill_seconds": %.3f})"
                "\n",
                records, fields, bytes / records, bytes / records / fields, seconds);
    return 0;
}

// The plug-in loaded and the allocator and caches warmed before the first figure is taken, so
// that the first workload does not pay for them.
void warmUp() {
    BillItems world = billItems(5000, 50);
    attachAll(world.model);
    const QString quantity = QStringLiteral("Quantity");
    for (size_t i = 0; i < world.records.size(); ++i)
        world.records[i].setAsFloat(quantity, zeroQuantity(i));
}

// The consistency check of the benchmark project: bill items under 1,000 titles, one in ten with
// two quantity-detail rows, against the reading of the same project from its file. Operations:
// records of the project; one way loads ("load"), the other checks ("check").
void checkProject(benchmark::State& state, bool check, int items) {
    BillItems world = billItems(items, 1000);
    VelTable details = world.model.findTable(QStringLiteral("BusinessDB"),
                                             QStringLiteral("FBFX:BQItemQuantityDetail"));
    const QString link = QStringLiteral("BQItemID"), expr = QStringLiteral("QuantityExpr"),
                  text = QStringLiteral("QuantityDetail"), flag = QStringLiteral("QuantityIsZero"),
                  dummy = QStringLiteral("QuantityDummy");
    int records = world.titles.recordCount() + items;
    for (size_t i = 0; i < world.records.size(); ++i) {
        world.records[i].setAsBoolean(flag, false);
        if (i % 10 != 0) continue;
        for (const char* row : {"2*3", "1.5"}) {
            VelRecord detail = details.newRecord();
            detail.setAsInteger(link, world.records[i].id());
            detail.setExpression(expr, QString::fromLatin1(row));
            details.append(detail);
            ++records;
        }
        world.records[i].setAsString(text, QStringLiteral("2*3\n1.5"));
        world.records[i].setExpression(dummy, QStringLiteral("(2*3)+(1.5)"));
    }
    const QByteArray file = zorhost::writeProject(world.model);
    for (auto _ : state) {
        if (check) {
            const std::vector<zorcheck::CheckResult> results = zorcheck::checkModel(world.model);
            if (zorcheck::violationCount(results) != 0) state.SkipWithError("not consistent");
        } else {
            const QJsonDocument document = zorhost::parseJson(file, QStringLiteral("bench.json"));
            benchmark::DoNotOptimize(zorhost::readProject(QJsonValue(document.object()),
                                                          zorhost::JsonSource(QStringLiteral("b")),
                                                          zorhost::JsonPlace()));
        }
    }
    reportOps(state, records);
}

struct Sizes {
    std::vector<int> scale;    // W1 and W4 records
    std::vector<int> w3Scale;  // W3 inserts spread over 1,000 titles
    int main;                  // the front door
    int oneTitle;              // W3 all under one title
    int treeDepth, lockDepth;
    int passes;
    int repetitions;
};

void add(const std::string& name, const Sizes& sizes, bool manual,
         std::function<void(benchmark::State&)> body) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                           [body](benchmark::State& state) { body(state); });
    b->Iterations(1)->Repetitions(sizes.repetitions)->Unit(benchmark::kMillisecond);
    if (sizes.repetitions > 1) b->ReportAggregatesOnly(true);
    if (manual)
        b->UseManualTime();
    else
        b->UseRealTime();
}

void registerAll(const Sizes& sizes) {
    for (int n : sizes.scale)
        for (Way way : kWays)
            add("W1/" + std::to_string(n) + "/" + wayName(way), sizes, false,
                [=](benchmark::State& s) { zeroFlags(s, way, n); });
    for (Way way : kWays)
        add("W2/" + std::to_string(sizes.treeDepth) + "x6/" + wayName(way), sizes, false,
            [=](benchmark::State& s) {
                pushDown(s, way, sizes.treeDepth, 6, 1, "TradeSummaryID", sizes.passes);
            });
    for (int n : sizes.w3Scale)
        for (Way way : kWays)
            add("W3/" + std::to_string(n) + "/spread/" + wayName(way), sizes, false,
                [=](benchmark::State& s) { inserts(s, way, n, 1000); });
    for (Way way : kWays)
        add("W3/" + std::to_string(sizes.oneTitle) + "/one/" + wayName(way), sizes, false,
            [=](benchmark::State& s) { inserts(s, way, sizes.oneTitle, 1); });
    for (int n : sizes.scale)
        for (Way way : kWays)
            add("W4/" + std::to_string(n) + "/" + wayName(way), sizes, false,
                [=](benchmark::State& s) { evaluationRates(s, way, n / 10, 10); });
    for (Way way : kWays)
        add("Lock/" + std::to_string(sizes.lockDepth) + "x7/" + wayName(way), sizes, false,
            [=](benchmark::State& s) {
                pushDown(s, way, sizes.lockDepth, 7, 0, "BQRateLocked", 10);
            });
    for (int n : sizes.w3Scale)
        for (bool check : {false, true})
            add("Check/" + std::to_string(n) + (check ? "/check" : "/load"), sizes, false,
                [=](benchmark::State& s) { checkProject(s, check, n); });
    for (Way way : {Way::OursRules, Way::SqliteRules})
        add("Front/" + std::to_string(sizes.main) + "/" +
                (way == Way::OursRules ? "zorhost" : "sqlite-text"),
            sizes, true, [=](benchmark::State& s) { frontDoor(s, way, sizes.main); });
}

}  // namespace

}  // namespace zorbench

// W1, W3 and W4 at each size of the full run.
const std::vector<int> kScale{10000, 100000, 1000000};

int main(int argc, char** argv) {
    std::string size = "small";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--memory") == 0 && i + 1 < argc)
            return zorbench::memory(std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    const zorbench::Sizes sizes =
        size == "full" ? zorbench::Sizes{kScale, kScale, 100000, 100000, 6, 5, 20, 3}
                       : zorbench::Sizes{{1000, 10000}, {1000, 10000}, 10000, 1000, 3, 3, 2, 1};
    zorbench::registerAll(sizes);
    zorbench::warmUp();
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
