// Costs of the quantity-detail rules on one item with many rows: deleting and inserting range(0)
// rows of one item in one host batch, with the three quantity triggers attached (range(1) 1) and
// without (0, the platform's own cost), and a variable's change over an item of range(0) rows
// that use it, each row with its own expression (range(1) 0) or with one of 100 (100; the
// expression engine keeps 4,096 parsed texts, so 10,000 distinct rows are parsed again on each
// pass). Each item is rebuilt once per batch and its derived expression searched once per
// variable change, so "per_row", the time of one row, stays flat from 1,000 rows to 10,000.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON
//   cmake --build build-bench --target quantity_bench && build-bench/bin/quantity_bench
#include <benchmark/benchmark.h>

#include <QStringList>
#include <memory>

#include "triggers/quantities/ZorQuantityDetailTrigger.h"
#include "triggers/quantities/ZorQuantityExprTriger.h"
#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace {

// One bill item priced by its detail rows, the variables CD and KD, and the triggers attached.
struct TakeOff {
    explicit TakeOff(bool rules = true, int texts = 0) : rules_(rules), texts_(texts) {
        model = VelModel::create();
        VelDatabase db = model.addDatabase(pdnBusinessDB);
        variables = db.addTable(VelTableDef{ptnVarDict,
                                            {VelFieldDef{pfnCode, VelDataType::String},
                                             VelFieldDef{pfnValue, VelDataType::Float}}});
        items = db.addTable(
            VelTableDef{ptnFBFXBQItem,
                        {VelFieldDef{pfnQuantity, VelDataType::Float},
                         VelFieldDef{pfnQuantityExpr, VelDataType::Float, vfkExpression},
                         VelFieldDef{pfnQuantityIsZero, VelDataType::Boolean},
                         VelFieldDef{pfnQuantityDetail, VelDataType::String},
                         VelFieldDef{pfnQuantityDummy, VelDataType::Float, vfkExpression}}});
        rows = db.addTable(
            VelTableDef{ptnFBFXBQItemQuantityDetail,
                        {VelFieldDef{pfnBQItemID, VelDataType::Integer, vfkData, ptnFBFXBQItem},
                         VelFieldDef{pfnQuantityExpr, VelDataType::Float, vfkExpression},
                         VelFieldDef{pfnQuantity, VelDataType::Float},
                         VelFieldDef{pfnDescription, VelDataType::String}}});
        variable = variables.newRecord();
        variable.setAsString(pfnCode, QStringLiteral("CD"));
        variable.setAsFloat(pfnValue, 4);
        variables.append(variable);
        unused = variables.newRecord();
        unused.setAsString(pfnCode, QStringLiteral("KD"));
        unused.setAsFloat(pfnValue, 1);
        variables.append(unused);
        item = items.newRecord();
        item.setExpression(pfnQuantityExpr, QStringLiteral("GCLMXHJ"));
        items.append(item);
        if (!rules_) return;
        isZero.attach(model);
        expr.attach(model);
        detail.attach(model);
    }
    ~TakeOff() {
        if (!rules_) return;
        isZero.detach(model);
        expr.detach(model);
        detail.detach(model);
    }
    TakeOff(const TakeOff&) = delete;
    TakeOff& operator=(const TakeOff&) = delete;

    // The expression of row i (from 1): "CD*i", or with texts > 0 one of that many.
    QString rowText(int i) const {
        return QStringLiteral("CD*%1").arg(texts_ > 0 ? (i - 1) % texts_ + 1 : i);
    }
    // The item's rows from its text, as a user's paste makes them.
    void fill(int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i) lines << rowText(i);
        if (rules_) {
            item.setAsString(pfnQuantityDetail, lines.join(QLatin1Char('\n')));
            return;
        }
        for (int i = 1; i <= count; ++i) addRow(i);
    }
    void addRow(int i) {
        VelRecord row = rows.newRecord();
        row.setAsInteger(pfnBQItemID, item.id());
        row.setExpression(pfnQuantityExpr, rowText(i));
        rows.append(row);
    }
    // The total of the rows' results with CD at that value.
    double total(int count, double value) const {
        double sum = 0;
        for (int i = 1; i <= count; ++i) sum += value * (texts_ > 0 ? (i - 1) % texts_ + 1 : i);
        return sum;
    }

    ZorQuantityIsZeroTrigger isZero;
    ZorQuantityExprTriger expr;
    ZorQuantityDetailTrigger detail;
    VelModel model;
    VelTable variables, items, rows;
    VelRecord variable, unused, item;  // the rows use CD, not KD

  private:
    bool rules_;
    int texts_;
};

void perRow(benchmark::State& state) {
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times edit(take-off) inside one batch on a fresh take-off from make(); making it, and the check
// afterwards (an error text, or null when it holds), are outside the timing.
template <typename Make, typename Edit, typename Check>
void timeOneBatch(benchmark::State& state, Make make, Edit edit, Check check) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            const std::unique_ptr<TakeOff> takeOff = make();
            state.ResumeTiming();
            takeOff->model.beginUpdate();
            edit(*takeOff);
            takeOff->model.endUpdate();
            state.PauseTiming();
            if (const char* error = check(*takeOff)) state.SkipWithError(error);
        }
        state.ResumeTiming();
    }
    perRow(state);
}

// Deleting every row of an item of range(0) rows in one batch, the last row first. The platform
// finds a removed record in its link index's list of the item's rows by a scan, so its own cost
// per row grows with the rows of the item; range(1) 0 measures it alone.
void BM_DeleteDetailsInOneBatch(benchmark::State& state) {
    const bool rules = state.range(1) != 0;
    timeOneBatch(
        state,
        [&] {
            auto takeOff = std::make_unique<TakeOff>(rules);
            takeOff->fill(static_cast<int>(state.range(0)));
            return takeOff;
        },
        [](TakeOff& takeOff) {
            for (int i = takeOff.rows.recordCount() - 1; i >= 0; --i)
                takeOff.rows.remove(takeOff.rows[i]);
        },
        [&](const TakeOff& takeOff) -> const char* {
            return rules && !takeOff.item.isNull(pfnQuantityDetail) ? "text not cleared" : nullptr;
        });
}
BENCHMARK(BM_DeleteDetailsInOneBatch)
    ->ArgNames({"rows", "rules"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

// Inserting range(0) rows into an item without rows, in one batch; range(1) as for deleting,
// range(2) as range(1) of the variable's change below.
void BM_InsertDetailsInOneBatch(benchmark::State& state) {
    const bool rules = state.range(1) != 0;
    const int count = static_cast<int>(state.range(0));
    timeOneBatch(
        state, [&] { return std::make_unique<TakeOff>(rules, static_cast<int>(state.range(2))); },
        [&](TakeOff& takeOff) {
            for (int i = 1; i <= count; ++i) takeOff.addRow(i);
        },
        [&](const TakeOff& takeOff) -> const char* {
            const int lines = takeOff.item.asString(pfnQuantityDetail).count(QLatin1Char('\n')) + 1;
            return rules && lines != count ? "text not rebuilt" : nullptr;
        });
}
BENCHMARK(BM_InsertDetailsInOneBatch)
    ->ArgNames({"rows", "rules", "texts"})
    ->Args({1000, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({1000, 1, 100})
    ->Args({10000, 1, 100})
    ->Args({1000, 0, 100})
    ->Args({10000, 0, 100})
    ->Unit(benchmark::kMillisecond);

// Sets the variable to one value and the other in turn, once per iteration.
void timeVariableChange(benchmark::State& state, VelRecord variable, double a, double b) {
    double value = a;
    for (auto _ : state) {
        value = value == a ? b : a;
        variable.setAsFloat(pfnValue, value);
    }
    perRow(state);
}

// The variable CD changed, over an item of range(0) rows that all use it: every row is worked out
// again, and the item's total with them.
void BM_VariableChangeOverOneItem(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TakeOff takeOff(true, static_cast<int>(state.range(1)));
    takeOff.fill(count);
    timeVariableChange(state, takeOff.variable, 4, 5);
    const double value = takeOff.variable.asFloat(pfnValue);
    if (takeOff.item.asFloat(pfnQuantity) != takeOff.total(count, value))
        state.SkipWithError("rows not worked out");
}
BENCHMARK(BM_VariableChangeOverOneItem)
    ->ArgNames({"rows", "texts"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 100})
    ->Args({10000, 100})
    ->Unit(benchmark::kMillisecond);

// The variable KD changed, over an item of range(0) rows that use CD only: each row is visited
// and the item's derived expression, which does not contain the code, is searched once.
void BM_UnusedVariableChangeOverOneItem(benchmark::State& state) {
    TakeOff takeOff;
    takeOff.fill(static_cast<int>(state.range(0)));
    timeVariableChange(state, takeOff.unused, 1, 2);
}
BENCHMARK(BM_UnusedVariableChangeOverOneItem)
    ->ArgName("rows")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
