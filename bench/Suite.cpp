// The benchmark suite: each workload on the same data, run six ways in one run — our platform
// with every trigger attached to a whole project (as a host has them), with only the trigger of
// the workload's rule, and with none; SQLite with every rule of the workload's schema, with only
// the workload's rule, and with none. Every edit runs in its own transaction on both sides: ours
// in an edit transaction with the journal, as the runner and a host run an edit, SQLite's
// between BEGIN and COMMIT. One iteration is one whole workload; each benchmark reports its
// operations in the counter "ops", and scripts/bench.sh divides. After the timed part, each way
// with rules checks that they did their work: a rule that did not run measures nothing.
//
//   zor_suite --size small|full [google benchmark options]
//   zor_suite --memory RECORDS      peak resident memory of a bill item model, as JSON
//
// Ways without rules do the same edits with nothing attached; where the rule writes a whole
// subtree (trade summaries, locks), they write the same records one by one in one edit, so that
// both sides count the same writes and transactions.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "FrontDoor.h"
#include "Sqlite.h"
#include "Workloads.h"
#include "checks/Consistency.h"
#include "input/ProjectFile.h"
#include "views/ProjectWriter.h"

namespace zorbench {

namespace {

enum class Way { OursAll, OursRule, Ours, SqliteAll, SqliteRule, Sqlite };
const Way kWays[] = {Way::OursAll,   Way::OursRule,   Way::Ours,
                     Way::SqliteAll, Way::SqliteRule, Way::Sqlite};

const char* wayName(Way way) {
    switch (way) {
        case Way::OursAll:
            return "ours+all";
        case Way::OursRule:
            return "ours+rule";
        case Way::Ours:
            return "ours";
        case Way::SqliteAll:
            return "sqlite+all";
        case Way::SqliteRule:
            return "sqlite+rule";
        case Way::Sqlite:
            return "sqlite";
    }
    return "?";
}

bool rules(Way way) {
    return way != Way::Ours && way != Way::Sqlite;
}
bool ours(Way way) {
    return way == Way::OursAll || way == Way::OursRule || way == Way::Ours;
}

// Ours: the triggers of the way attached to a filled model.
void attach(const VelModel& model, Way way, Rule rule) {
    if (way == Way::OursAll) attachAll(model);
    if (way == Way::OursRule) attachRule(model, rule);
}

// SQLite: the rules of the way, of those the schema has.
unsigned sqliteRules(Way way, SqliteRule rule) {
    if (way == Way::SqliteAll) return kAllRules;
    return way == Way::SqliteRule ? static_cast<unsigned>(rule) : 0u;
}

// One edit in its own edit transaction, as the runner and a host run it.
template <typename Edit>
void edit(VelModel& model, Edit&& change) {
    model.beginTransaction();
    change();
    model.commitTransaction();
}

void reportOps(benchmark::State& state, double ops) {
    state.counters["ops"] = benchmark::Counter(ops, benchmark::Counter::kAvgIterations);
}

void missed(benchmark::State& state, const char* what) {
    state.SkipWithError((std::string("a rule was missed: ") + what).c_str());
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
        attach(world.model, way, Rule::ZeroFlag);
        const QString quantity = QStringLiteral("Quantity"),
                      flag = QStringLiteral("QuantityIsZero");
        const int last = passes() - 1;
        for (auto _ : state) {
            for (int pass = 0; pass < passes(); ++pass)
                for (size_t i = 0; i < world.records.size(); ++i)
                    edit(world.model, [&] {
                        world.records[i].setAsFloat(quantity,
                                                    zeroQuantity(i + static_cast<size_t>(pass)));
                    });
        }
        if (rules(way))
            for (size_t i = 0; i < world.records.size(); ++i)
                if (world.records[i].asBoolean(flag) !=
                    (zeroQuantity(i + static_cast<size_t>(last)) == 0.0))
                    return missed(state, "QuantityIsZero");
    } else {
        Sqlite db;
        sqliteBillItems(db, items, std::max(1, items / 100), sqliteRules(way, kZeroFlag));
        Sqlite::Statement set(db, "UPDATE item SET quantity = ?1 WHERE id = ?2");
        for (auto _ : state) {
            for (size_t i = 0; i < static_cast<size_t>(items); ++i) {
                db.begin();
                set.bind(1, zeroQuantity(i)).bind(2, static_cast<long long>(i) + 1).step();
                db.commit();
            }
        }
        if (rules(way) &&
            db.queryInteger("SELECT count(*) FROM item WHERE is_zero IS NOT (quantity = 0)") != 0)
            return missed(state, "is_zero");
    }
    reportOps(state, ours(way) ? items * passes() : items);
}

// W2 and the lock push-down: a value set on each title of one level, `passes` times with new
// values, reaching every title below. Operations: titles written.
void pushDown(benchmark::State& state, Way way, int depth, int fanout, int fromLevel,
              const char* field, int passes) {
    const bool trade = std::strcmp(field, "TradeSummaryID") == 0;
    const long long lastTrade = passes + 1, lastLock = (passes - 1) % 2 == 0 ? 1 : 0;
    long long written = 0;
    if (ours(way)) {
        TitleTree tree = titleTree(depth, fanout);
        attach(tree.model, way, trade ? Rule::TradeSummary : Rule::Lock);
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
        auto write = [&](VelRecord& title, int pass) {
            if (trade)
                title.setAsInteger(name, pass + 2);
            else
                title.setAsBoolean(name, pass % 2 == 0);
        };
        for (auto _ : state) {
            for (int pass = 0; pass < passes; ++pass) {
                for (size_t s = 0; s < starts.size(); ++s) {
                    edit(tree.model, [&] {
                        if (rules(way)) {
                            write(starts[s], pass);
                        } else {
                            for (VelRecord& title : subtrees[s]) write(title, pass);
                        }
                    });
                    written += static_cast<long long>(subtrees[s].size());
                }
            }
        }
        if (rules(way))
            for (const std::vector<VelRecord>& subtree : subtrees)
                for (const VelRecord& title : subtree)
                    if (trade ? title.asInteger(name) != lastTrade
                              : title.asBoolean(name) != (lastLock == 1))
                        return missed(state, field);
    } else {
        Sqlite db;
        sqliteTitleTree(db, depth, fanout, sqliteRules(way, trade ? kTradeDown : kLockDown));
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
            for (int pass = 0; pass < passes; ++pass) {
                const long long value = trade ? pass + 2 : (pass % 2 == 0 ? 1 : 0);
                for (long long s = first; s < first + count; ++s) {
                    db.begin();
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
                    db.commit();
                    written += perStart;
                }
            }
        }
        if (rules(way) && db.queryInteger("SELECT count(*) FROM title WHERE id >= " +
                                          std::to_string(first) + " AND " + column + " <> " +
                                          std::to_string(trade ? lastTrade : lastLock)) != 0)
            return missed(state, column.c_str());
    }
    reportOps(state, static_cast<double>(written) / static_cast<double>(state.iterations()));
}

// W3: inserts of bill items, each taking a fresh identifier, under `titles` titles.
void inserts(benchmark::State& state, Way way, int items, int titles) {
    if (ours(way)) {
        BillItems world = billItems(0, titles);
        attach(world.model, way, Rule::FreshId);
        std::vector<int> titleIds;
        titleIds.reserve(static_cast<size_t>(world.titles.recordCount()));
        for (int t = 0; t < world.titles.recordCount(); ++t)
            titleIds.push_back(world.titles[t].id());
        const QString pid = QStringLiteral("PID"), quantity = QStringLiteral("Quantity");
        for (auto _ : state) {
            for (int i = 0; i < items * passes(); ++i) {
                edit(world.model, [&] {
                    VelRecord item = world.items.newRecord();
                    item.setAsInteger(pid, titleIds[static_cast<size_t>(i % titles)]);
                    item.setAsFloat(quantity, 1.0);
                    world.items.append(item);
                });
            }
        }
        const QString guid = QStringLiteral("GUID");
        if (rules(way))
            for (int i = 0; i < world.items.recordCount(); ++i)
                if (world.items[i].asString(guid).isEmpty()) return missed(state, "GUID");
    } else {
        Sqlite db;
        sqliteBillItems(db, 0, titles, sqliteRules(way, kFreshId));
        Sqlite::Statement add(db, "INSERT INTO item(pid, quantity) VALUES (?1, 1.0)");
        for (auto _ : state) {
            for (long long i = 0; i < items; ++i) {
                db.begin();
                add.bind(1, i % titles + 1).step();
                db.commit();
            }
        }
        if (rules(way) && db.queryInteger("SELECT count(*) FROM item WHERE guid IS NULL") != 0)
            return missed(state, "guid");
    }
    reportOps(state, ours(way) ? items * passes() : items);
}

// W4: the market rate of one resource of each group of materials for evaluation changed. The
// third row of a group has the first one's unit factor: it takes the rate as it is.
void evaluationRates(benchmark::State& state, Way way, int groups, int rows) {
    if (ours(way)) {
        Materials world = materials(groups, rows);
        attach(world.model, way, Rule::EvaluationRate);
        const QString rate = QStringLiteral("_MarketRate");
        for (auto _ : state) {
            for (int pass = 0; pass < passes(); ++pass)
                for (VelRecord& resource : world.changed)
                    edit(world.model, [&] { resource.setAsFloat(rate, 5.0 + pass); });
        }
        const double last = 5.0 + passes() - 1;
        if (rules(way))
            for (int g = 0; g < groups; ++g)
                if (std::abs(world.resources[g * rows + 2].asFloat(rate) - last) > 1e-9)
                    return missed(state, "_MarketRate");
    } else {
        Sqlite db;
        sqliteMaterials(db, groups, rows, sqliteRules(way, kRateGroup));
        Sqlite::Statement set(db, "UPDATE resource SET rate = ?1 WHERE id = ?2");
        for (auto _ : state) {
            for (long long g = 0; g < groups; ++g) {
                db.begin();
                set.bind(1, 5.0).bind(2, g * rows + 1).step();
                db.commit();
            }
        }
        if (rules(way) && db.queryInteger("SELECT count(*) FROM resource WHERE (id - 1) % " +
                                          std::to_string(rows) + " = 2 AND rate <> 5") != 0)
            return missed(state, "rate");
    }
    reportOps(state, ours(way) ? groups * passes() : groups);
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
    std::vector<int> scale;       // W1 and W4 records
    std::vector<int> w3Scale;     // W3 inserts spread over 1,000 titles
    int main;                     // the front door: W1 and W3 records, W4 ten times the groups
    int frontDepth, frontPasses;  // the front door's W2: its tree and passes
    int oneTitle;                 // W3 all under one title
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
    // The front door: each side builds the work afresh (ours needs the project and its script,
    // SQLite the text), so that neither holds the other's data while it runs.
    const int main = sizes.main, depth = sizes.frontDepth, frontPasses = sizes.frontPasses;
    const std::vector<std::pair<std::string, std::function<FrontDoorWork()>>> front{
        {"W1/" + std::to_string(main), [=] { return frontZeroFlags(main, 3); }},
        {"W2/" + std::to_string(depth) + "x6",
         [=] { return frontTradeSummaries(depth, frontPasses); }},
        {"W3/" + std::to_string(main) + "/spread", [=] { return frontInserts(main); }},
        {"W4/" + std::to_string(main), [=] { return frontEvaluationRates(main / 10, 10); }},
    };
    for (const auto& [workload, make] : front)
        for (bool oursSide : {true, false})
            add("Front/" + workload + (oursSide ? "/zorhost" : "/sqlite-text"), sizes, true,
                [=, make = make](benchmark::State& s) { runFrontDoor(s, oursSide, make()); });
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
        size == "full"
            ? zorbench::Sizes{kScale, kScale, 100000, 5, 20, 100000, 6, 5, 20, 3}
            : zorbench::Sizes{{1000, 10000}, {1000, 10000}, 10000, 4, 50, 1000, 3, 3, 2, 1};
    zorbench::registerAll(sizes);
    zorbench::warmUp();
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
