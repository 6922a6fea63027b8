// Costs of the lock state of bill item titles, with the locked-rate trigger attached: a lock edit
// on one title, pasting items under one title and moving items between two titles cost the same
// per item whatever the number of the titles' items (range(0)). "per_item" is the time of one
// item.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON
//   cmake --build build-bench --target lock_bench && build-bench/bin/lock_bench
#include <benchmark/benchmark.h>

#include <utility>

#include "triggers/bill_items/ZorBQRateLockedTrigger.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace {

// A root title over the title that is edited and one other title with an unlocked item; every
// lock starts false, as the rules leave it.
struct Bill {
    Bill() {
        model = VelModel::create();
        VelDatabase db = model.addDatabase(pdnBusinessDB);
        titles = db.addTable(
            VelTableDef{ptnFBFXBQItemTitle,
                        {VelFieldDef{pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle},
                         VelFieldDef{pfnBQRateLocked, VelDataType::Boolean}}});
        items = db.addTable(
            VelTableDef{ptnFBFXBQItem,
                        {VelFieldDef{pfnBQRateLocked, VelDataType::Boolean},
                         VelFieldDef{pfnRate, VelDataType::Float},
                         VelFieldDef{pfnLockedBQRate, VelDataType::Float},
                         VelFieldDef{pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle}}});
        const VelRecord root = addTitle(0);
        title = addTitle(root.id());
        addItem(addTitle(root.id()).id(), false);
    }
    ~Bill() { trigger.detach(model); }

    VelRecord addTitle(int parent) {
        VelRecord record = titles.newRecord();
        if (parent > 0) record.setAsInteger(pfnPID, parent);
        record.setAsBoolean(pfnBQRateLocked, false);
        titles.append(record);
        return record;
    }
    void addItem(int parent, bool locked) {
        VelRecord record = items.newRecord();
        record.setAsInteger(pfnPID, parent);
        record.setAsBoolean(pfnBQRateLocked, locked);
        record.setAsFloat(pfnRate, 12.5);
        items.append(record);
    }

    VelModel model;
    VelTable titles, items;
    VelRecord title;
    ZorBQRateLockedTrigger trigger;
};

void perItem(benchmark::State& state) {
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Locking, then unlocking, a title of range(0) unlocked items: each edit goes down to every
// item. With range(1) 1, inside a host batch, so that the items' follow-ups wait for its end.
void BM_LockEditOnOneTitle(benchmark::State& state) {
    Bill bill;
    for (int i = 0; i < state.range(0); ++i) bill.addItem(bill.title.id(), false);
    bill.trigger.attach(bill.model);
    bool locked = false;
    for (auto _ : state) {
        locked = !locked;
        if (state.range(1)) bill.model.beginUpdate();
        bill.title.setAsBoolean(pfnBQRateLocked, locked);
        if (state.range(1)) bill.model.endUpdate();
    }
    perItem(state);
}
BENCHMARK(BM_LockEditOnOneTitle)
    ->ArgNames({"items", "batch"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// 1,000 and 10,000 items, all unlocked or alternating.
void itemsAndMixed(benchmark::internal::Benchmark* b) {
    b->ArgNames({"items", "mixed"})
        ->Args({1000, 0})
        ->Args({10000, 0})
        ->Args({1000, 1})
        ->Args({10000, 1})
        ->Unit(benchmark::kMillisecond);
}

// Pasting range(0) items under one unlocked title of a fresh bill: with range(1) 0 every item is
// unlocked, with 1 they alternate locked and unlocked, so that the title is mixed from the
// second on.
void BM_PasteUnderOneTitle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Bill bill;
            bill.trigger.attach(bill.model);
            state.ResumeTiming();
            for (int i = 0; i < state.range(0); ++i)
                bill.addItem(bill.title.id(), state.range(1) && i % 2 == 0);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    perItem(state);
}
BENCHMARK(BM_PasteUnderOneTitle)->Apply(itemsAndMixed);

// Moving range(0) items, one PID write each, from the edited title to a sibling title and back:
// every move is followed up in the title reached and the title left. With range(1) 1 the items
// alternate locked and unlocked, so that both titles are mixed while both hold some. The rules'
// share per move is flat; the platform's own write of an indexed link finds the record in the
// old value's bucket, which grows with the title's items.
void BM_MoveBetweenTitles(benchmark::State& state) {
    Bill bill;
    VelRecord from = bill.title;
    VelRecord to = bill.addTitle(bill.title.asInteger(pfnPID));
    for (int i = 0; i < state.range(0); ++i) bill.addItem(from.id(), state.range(1) && i % 2 == 0);
    bill.trigger.attach(bill.model);
    for (auto _ : state) {
        for (VelRecord item : from.detailRecords(ptnFBFXBQItem, QString(), false))
            item.setAsInteger(pfnPID, to.id());
        std::swap(from, to);
    }
    perItem(state);
}
BENCHMARK(BM_MoveBetweenTitles)->Apply(itemsAndMixed);

}  // namespace
