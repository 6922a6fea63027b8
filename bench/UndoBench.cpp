// Taking an edit back and making it again through its record, on a project of a million bill
// items with every trigger attached: the cost follows what the edit changed, not the size of
// the project or the number of edits before it. And the journal of edit transactions: N writes
// in one transaction against N transactions of one write each.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON
//   cmake --build build-bench --target undo_bench && build-bench/bin/undo_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Workloads.h"
#include "vel/vel.h"

namespace {

const QString kQuantity = QStringLiteral("Quantity");

// One edit of a bill item's quantity, committed with its record.
VelEditRecord quantityEdit(VelModel& model, VelRecord& item, double value) {
    model.beginTransaction();
    item.setAsFloat(kQuantity, value);
    return model.commitTransactionKept();
}

// A million bill items (or ZOR_BENCH_RECORDS) under a thousand titles, every trigger attached;
// made once.
zorbench::BillItems& project() {
    static zorbench::BillItems world = [] {
        const char* records = std::getenv("ZOR_BENCH_RECORDS");
        zorbench::BillItems made =
            zorbench::billItems(records ? std::atoi(records) : 1000000, 1000);
        zorbench::attachAll(made.model);
        return made;
    }();
    return world;
}

// Times the undo of the model's last edit, made again between the undos, and counts its changes.
void timeUndo(benchmark::State& state, VelModel& model, VelEditRecord& last) {
    for (auto _ : state) {
        model.undoEdit(last);
        state.PauseTiming();
        model.redoEdit(last);
        state.ResumeTiming();
    }
    state.counters["changes"] = last.changeCount();
}

// The undo of a one-field edit after range(0) edits of the session.
void BM_UndoOneFieldEdit(benchmark::State& state) {
    zorbench::BillItems& world = project();
    VelModel model = world.model;
    std::vector<VelEditRecord> session;
    session.reserve(static_cast<size_t>(state.range(0)));
    double value = 1;
    for (int i = 0; i < state.range(0); ++i)
        session.push_back(quantityEdit(
            model, world.records[static_cast<size_t>(i) % world.records.size()], value += 1));
    VelEditRecord last = quantityEdit(model, world.records[world.records.size() / 2], value += 1);
    timeUndo(state, model, last);
    // The next run starts from the project as it was.
    model.undoEdit(last);
    for (auto it = session.rbegin(); it != session.rend(); ++it) model.undoEdit(*it);
}
BENCHMARK(BM_UndoOneFieldEdit)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The undo of a title's lock, which the rules pass down to the title's thousand items: it costs
// what the rules changed.
void BM_UndoATitleLockFannedOut(benchmark::State& state) {
    zorbench::BillItems& world = project();
    VelModel model = world.model;
    VelRecord title = world.titles[0];
    model.beginTransaction();
    title.setAsBoolean(QStringLiteral("BQRateLocked"), true);
    VelEditRecord lock = model.commitTransactionKept();
    timeUndo(state, model, lock);
    model.undoEdit(lock);
}
BENCHMARK(BM_UndoATitleLockFannedOut)->Unit(benchmark::kMicrosecond);

// A table of range(0) records with a number field and a text field, no bindings.
struct Plain {
    explicit Plain(int records) {
        model = VelModel::create();
        table = model.addDatabase(QStringLiteral("BusinessDB"))
                    .addTable(VelTableDef{QStringLiteral("T"),
                                          {VelFieldDef{QStringLiteral("Code")},
                                           VelFieldDef{kQuantity, VelDataType::Float}}});
        this->records.reserve(static_cast<size_t>(records));
        for (int i = 0; i < records; ++i) {
            VelRecord record = table.newRecord();
            record.setAsString(QStringLiteral("Code"), QString::number(i));
            table.append(record);
            this->records.push_back(record);
        }
    }
    VelModel model;
    VelTable table;
    std::vector<VelRecord> records;
};

void BM_WritesInOneTransaction(benchmark::State& state) {
    Plain plain(static_cast<int>(state.range(0)));
    double value = 0;
    for (auto _ : state) {
        plain.model.beginTransaction();
        value += 1;
        for (VelRecord& record : plain.records) record.setAsFloat(kQuantity, value);
        plain.model.commitTransaction();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WritesInOneTransaction)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same on a model whose journal has never held so many entries: as a host's one large edit
// meets it.
void BM_WritesInOneTransactionOnAFreshModel(benchmark::State& state) {
    double value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto plain = std::make_unique<Plain>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        plain->model.beginTransaction();
        value += 1;
        for (VelRecord& record : plain->records) record.setAsFloat(kQuantity, value);
        plain->model.commitTransaction();
        state.PauseTiming();
        plain.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WritesInOneTransactionOnAFreshModel)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_WritesInTransactionsOfOne(benchmark::State& state) {
    Plain plain(static_cast<int>(state.range(0)));
    double value = 0;
    for (auto _ : state) {
        value += 1;
        for (VelRecord& record : plain.records) {
            plain.model.beginTransaction();
            record.setAsFloat(kQuantity, value);
            plain.model.commitTransaction();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WritesInTransactionsOfOne)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
