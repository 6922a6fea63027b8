// Costs of the data platform: lookups through indexes stay flat as tables grow, and a write's
// dispatch does not depend on bindings made on other tables.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON
//   cmake --build build-bench --target platform_bench && build-bench/bin/platform_bench
#include <benchmark/benchmark.h>

#include "vel/vel.h"

namespace {

// Fills two linked tables as it is built, so a benchmark picks only the sizes: 1000 items with 4
// norms each give 4000 norm rows, and 0 norms leave that table empty but still there to bind
// handlers to.
struct World {
    explicit World(int items, int normsPerItem) {
        model = VelModel::create();
        VelDatabase db = model.addDatabase(QStringLiteral("BusinessDB"));
        bills =
            db.addTable(VelTableDef{QStringLiteral("FBFX:BQItem"),
                                    {VelFieldDef{QStringLiteral("Code")},
                                     VelFieldDef{QStringLiteral("Quantity"), VelDataType::Float}}});
        norms =
            db.addTable(VelTableDef{QStringLiteral("FBFX:NormItem"),
                                    {VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")},
                                     VelFieldDef{QStringLiteral("Quantity"), VelDataType::Float}}});
        for (int i = 0; i < items; ++i) {
            VelRecord item = bills.newRecord();
            item.setAsString(QStringLiteral("Code"), QString::number(i));
            bills.append(item);
            for (int n = 0; n < normsPerItem; ++n) {
                VelRecord norm = norms.newRecord();
                // The item was appended before this, so its norms link to a record that is already
                // in the table.
                norm.setAsInteger(QStringLiteral("BQItemID"), item.id());
                norms.append(norm);
            }
        }
    }
    VelModel model;
    VelTable bills, norms;
};

// One increment is all a call costs here, so the time measured is almost wholly that of the
// platform's dispatch.
class Counter : public VelAfterUpdateFieldImpl {
  public:
    long calls = 0;

  protected:
    void doAfterUpdateField(const VelField&, bool) override { ++calls; }
};

void BM_FindByID(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)), 0);
    int id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.bills.findByID(id));
        // Runs through the ids 1 to range(0) and starts over: with 1000 records, 1000 % 1000 + 1
        // gives 1 again.
        id = id % state.range(0) + 1;
    }
}
BENCHMARK(BM_FindByID)->Arg(1000)->Arg(100000);

void BM_DetailRecords(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)), 4);
    int position = 0;
    for (auto _ : state) {
        // Each item has 4 norms at both sizes, so only the size of the tables changes between the
        // runs.
        benchmark::DoNotOptimize(world.bills[position].detailRecords(
            QStringLiteral("FBFX:NormItem"), QStringLiteral("~BQItemID")));
        position = (position + 1) % world.bills.recordCount();
    }
}
BENCHMARK(BM_DetailRecords)->Arg(1000)->Arg(50000);

// A bound write while range(0) bindings sit on another table.
void BM_WriteWithBindingsElsewhere(benchmark::State& state) {
    World world(1000, 0);
    // Sized once and never grown: the bindings below keep the addresses of its elements, which a
    // reallocation would move.
    std::vector<Counter> others(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < others.size(); ++i)
        world.model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("FBFX:NormItem"),
                                    QStringLiteral("Quantity"), &others[i], QString(), false);
    Counter mine;
    world.model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("FBFX:BQItem"),
                                QStringLiteral("Quantity"), &mine, QString(), false);
    VelRecord item = world.bills[0];
    double value = 0;
    // The value rises by 1 each time, so no iteration writes what the field already holds.
    for (auto _ : state) item.setAsFloat(QStringLiteral("Quantity"), value += 1);
    state.counters["handler calls"] = static_cast<double>(mine.calls);
}
BENCHMARK(BM_WriteWithBindingsElsewhere)->Arg(0)->Arg(1000);

// One edit transaction inside a host batch while range(0) delayed calls wait for the batch to
// end: an edit's cost does not grow with them.
void BM_EditInABatchWithCallsWaiting(benchmark::State& state) {
    const int waiting = static_cast<int>(state.range(0));
    // Row 0 is the one edited in the timed loop; each of the others takes one write to leave a
    // call waiting. With range(0) 0 there is only row 0.
    World world(waiting + 1, 0);
    Counter delayed;
    world.model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("FBFX:BQItem"),
                                QStringLiteral("Quantity"), &delayed, QString(), true);
    // Opened before the setup writes and closed after the loop, so that their calls are still
    // waiting during every timed edit.
    world.model.beginUpdate();
    for (int i = 0; i < waiting; ++i) world.bills[i + 1].setAsFloat(QStringLiteral("Quantity"), 1);
    VelRecord item = world.bills[0];
    double value = 0;
    for (auto _ : state) {
        world.model.beginTransaction();
        item.setAsFloat(QStringLiteral("Quantity"), value += 1);
        world.model.commitTransaction();
    }
    // The waiting calls run here, outside the timed loop, so the counter must be read after this.
    world.model.endUpdate();
    state.counters["delayed calls"] = static_cast<double>(delayed.calls);
}
BENCHMARK(BM_EditInABatchWithCallsWaiting)->Arg(0)->Arg(100000);

void BM_LoadRecords(benchmark::State& state) {
    for (auto _ : state) World world(static_cast<int>(state.range(0)), 1);
    // Each item brings one norm, hence the 2: 50000 items count as 100000 records. Destroying the
    // World is part of the time too.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_LoadRecords)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
