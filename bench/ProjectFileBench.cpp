// Costs of the runner's project file: reading and writing a project of range(0) records stays
// linear (a project of 100,000 records reads and writes in seconds). The load figures of 1M
// records, with their peak memory, are ProjectLoad's.
#include <benchmark/benchmark.h>

#include "ProjectText.h"
#include "input/ProjectFile.h"
#include "views/ProjectWriter.h"

namespace {

using zorbench::projectText;

// As the runner reads a file: straight from the text.
VelModel read(const QByteArray& text) {
    return zorhost::readProjectText(text, QStringLiteral("bench.json"));
}

// Through a document of the whole text, as a text with a fault is read.
VelModel readDocument(const QByteArray& text) {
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

void BM_ReadProjectDocument(benchmark::State& state) {
    const QByteArray text = projectText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(readDocument(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadProjectDocument)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteProject(benchmark::State& state) {
    // Goes through the reader, so the model written is one loaded from a project, and loading it
    // stays out of the timing.
    const VelModel model = read(projectText(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(zorhost::writeProject(model));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
