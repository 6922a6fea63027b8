// Costs of the runner's project file: reading and writing a project of range(0) records stays
// linear (a project of 100,000 records reads and writes in seconds).
#include <benchmark/benchmark.h>

#include "ProjectFile.h"

namespace {

// A bill table of every field kind, with a link, an index and a nested table on some records.
QByteArray projectText(int records) {
    // Leaves the records array open for the loop to fill. Double is calculated from Quantity, so
    // the records below give no value for it.
    QByteArray text = R"({"tables": [{"name": "FBFX:BQItem", "fields": [
        {"name": "Code", "type": "string"}, {"name": "Name", "type": "string"},
        {"name": "Quantity", "type": "float"},
        {"name": "QuantityExpr", "type": "float", "kind": "expression"},
        {"name": "Double", "type": "float", "kind": "calculated", "expr": "Quantity*2"},
        {"name": "PID", "type": "int", "link": "FBFX:BQItem"}, {"name": "Locked", "type": "bool"},
        {"name": "Info", "kind": "table", "fields": [{"name": "Content", "type": "string"}]}],
      "indexes": ["Code"], "records": [)";
    for (int i = 1; i <= records; ++i) {
        // The comma goes before every record but the first, as JSON allows none after the last.
        if (i > 1) text += ",";
        // Each arg() fills every copy of the lowest marker left, so the calls must keep the order
        // %1 to %5. Record 100 gets Code 01100, Quantity 25, QuantityExpr 100*2, PID 10, Locked
        // false and one Info row; record 101 gets an empty Info. PID is always below the record's
        // own id, and 0 for the first nine, which no record has.
        text += QStringLiteral(R"({"$id": %1, "Code": "01%1", "Name": "项目%1", "Quantity": %2,)"
                               R"( "QuantityExpr": "%1*2", "PID": %3, "Locked": %4, "Info": [%5]})")
                    .arg(i)
                    .arg(i * 0.25)
                    .arg(i / 10)
                    .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false"))
                    .arg(i % 100 ? QString() : QStringLiteral(R"({"Content": "c"})"))
                    .toUtf8();
    }
    return text + "]}]}";
}

VelModel read(const QByteArray& text) {
    const QJsonDocument document = zorhost::parseJson(text, QStringLiteral("bench.json"));
    return zorhost::readProject(QJsonValue(document.object()),
                                zorhost::JsonSource(QStringLiteral("bench.json")),
                                zorhost::JsonPlace());
}

void BM_ReadProject(benchmark::State& state) {
    // Built once before the loop, so that only parsing the text and building and freeing the model
    // are timed.
    const QByteArray text = projectText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(read(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteProject(benchmark::State& state) {
    // Goes through the reader, so the model written is one loaded from a project, and loading it
    // stays out of the timing.
    const VelModel model = read(projectText(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(zorhost::writeProject(model));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
