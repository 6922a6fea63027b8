// Rollback under faults, as a model-based property: seeded random projects (the sample project
// with records dropped and values changed) and seeded random edit sequences on them, with every
// trigger attached, common-core routines made to fail at random, and a share of the events
// refused by a refuser of the test. After every refused or
// failed edit the model written out is the one written out before it; after every edit the
// platform's invariants hold; after the last, detaching leaves no binding.
//
// A failing seed prints itself, what broke, and the shortest edit sequence found that still
// fails, written out with its project so that `zorhost run` replays it.
//
// CI runs the fixed seeds. A longer run: `property_tests --seeds=500 [--first-seed=S]
// [--edits=N] [--refusals=PERCENT]`, or ZOR_PROPERTY_SEEDS=500 in the environment.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cstdlib>
#include <cstring>

#include "PropertySupport.h"
#include "input/JsonInput.h"
#include "support/ConsistencyOracle.h"
#include "support/ModelHarness.h"

namespace {

using zorproperty::randomProject;
using zorproperty::settings;

const QString kPlugin = QStringLiteral(ZOR_PLUGIN_PATH);

// The edits of one seed, as they were generated on the model as it stood.
struct SeedRun {
    std::vector<QJsonObject> edits;
    zorfuzz::RunResult result;
    int ok = 0, refused = 0, failed = 0, injected = 0, refusedByTest = 0;
    int judged = 0;  // edits after which the consistency checks ran
};

// The first problem a sequence shows, the consistency of derived data included: runSequence's
// checks, and after each edit the oracle's.
zorfuzz::RunResult runJudged(const QJsonValue& project, const std::vector<QJsonObject>& edits,
                             std::uint64_t seed) {
    zorfuzz::EditSession session(kPlugin, project, settings.refusals, seed);
    zorfuzz::ConsistencyOracle oracle;
    for (size_t i = 0; i < edits.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const int okBefore = session.ok();
        QString problem = session.apply(edits[i], number);
        if (problem.isEmpty()) problem = oracle.afterEdit(session, edits[i], number, okBefore);
        if (!problem.isEmpty()) return zorfuzz::RunResult{number, problem};
    }
    const QString problem = session.finish();
    return problem.isEmpty() ? zorfuzz::RunResult{} : zorfuzz::RunResult{0, problem};
}

SeedRun runSeed(std::uint64_t seed, const QJsonValue& project) {
    SeedRun run;
    static const std::vector<QJsonObject> pool = zorfuzz::sampleEdits();
    zorfuzz::SeededChoices choices(seed);
    zorfuzz::EditSession session(kPlugin, project, settings.refusals, seed);
    zorfuzz::ConsistencyOracle oracle;
    for (int i = 0; i < settings.edits; ++i) {
        run.edits.push_back(zorfuzz::randomEdit(session.model(), choices, pool));
        if (run.edits.back().contains(QLatin1String("failRoutine"))) ++run.injected;
        const int okBefore = session.ok();
        QString problem = session.apply(run.edits.back(), i + 1);
        if (problem.isEmpty())
            problem = oracle.afterEdit(session, run.edits.back(), i + 1, okBefore);
        if (session.lastRefusedByTest()) ++run.refusedByTest;
        if (!problem.isEmpty()) {
            run.result = zorfuzz::RunResult{i + 1, problem};
            break;
        }
    }
    if (run.result.failedAt < 0) {
        const QString problem = session.finish();
        if (!problem.isEmpty()) run.result = zorfuzz::RunResult{0, problem};
    }
    run.judged = oracle.judged();
    run.ok = session.ok();
    run.refused = session.refused();
    run.failed = session.failed();
    return run;
}

// Shrinks a failing run and writes it out for zorhost run; gives the report.
QString reportFailure(std::uint64_t seed, const QJsonValue& project, const SeedRun& run) {
    std::vector<QJsonObject> edits = run.edits;
    if (run.result.failedAt > 0) edits.resize(static_cast<size_t>(run.result.failedAt));
    const std::vector<QJsonObject> shortest =
        zorfuzz::shrinkSequence(edits, [&](const std::vector<QJsonObject>& candidate) {
            return runJudged(project, candidate, seed).failedAt >= 0;
        });
    const zorfuzz::RunResult again = runJudged(project, shortest, seed);
    // The edits the test's refuser refused say so: zorhost run does not refuse them.
    std::vector<QJsonObject> annotated = shortest;
    {
        zorfuzz::EditSession session(kPlugin, project, settings.refusals, seed);
        for (size_t i = 0; i < annotated.size(); ++i) {
            if (!session.apply(annotated[i], static_cast<int>(i + 1)).isEmpty()) break;
            if (session.lastRefusedByTest())
                annotated[i].insert(QStringLiteral("comment"),
                                    QStringLiteral("refused by the property test's refuser"));
        }
    }
    const QString folder = QDir::temp().filePath(QStringLiteral("zor-property-seed-%1").arg(seed));
    QDir().mkpath(folder);
    QFile projectFile(folder + QStringLiteral("/project.json"));
    if (projectFile.open(QIODevice::WriteOnly))
        projectFile.write(QJsonDocument(project.toObject()).toJson());
    QFile editFile(folder + QStringLiteral("/edits.json"));
    if (editFile.open(QIODevice::WriteOnly)) editFile.write(zorfuzz::editScriptText(annotated));
    return QStringLiteral(
               "seed %1 fails after edit %2 of %3:\n%4\nshortest sequence found (%5 edits), "
               "which shows:\n%6\n%7replay: zorhost run %8/project.json %8/edits.json\n")
        .arg(seed)
        .arg(run.result.failedAt)
        .arg(run.edits.size())
        .arg(run.result.problem)
        .arg(shortest.size())
        .arg(again.problem)
        .arg(QString::fromUtf8(zorfuzz::editScriptText(annotated)))
        .arg(folder);
}

TEST(RollbackProperty, RefusedAndFailedEditsLeaveTheModelAndEveryInvariantHolds) {
    int ok = 0, refused = 0, failed = 0, injected = 0, edits = 0, refusedByTest = 0, judged = 0;
    QStringList failures;
    for (int s = 0; s < settings.seeds; ++s) {
        const std::uint64_t seed = settings.firstSeed + static_cast<std::uint64_t>(s);
        // The random project made consistent through the rules, so that the oracle can judge.
        QString unrepaired;
        const QJsonValue project =
            zorfuzz::consistentProject(kPlugin, randomProject(seed), unrepaired);
        if (!unrepaired.isEmpty()) {
            failures << QStringLiteral("seed %1: the random project is not made consistent: %2")
                            .arg(seed)
                            .arg(unrepaired);
            continue;
        }
        const SeedRun run = runSeed(seed, project);
        judged += run.judged;
        ok += run.ok;
        refused += run.refused;
        failed += run.failed;
        injected += run.injected;
        refusedByTest += run.refusedByTest;
        edits += static_cast<int>(run.edits.size());
        if (run.result.failedAt >= 0) failures << reportFailure(seed, project, run);
        if (failures.size() >= 3) break;  // each failure is shrunk; three say enough
    }
    std::printf(
        "property: %d seeds from %llu, %d edits (%d ok, %d refused, %d failed), %d with an "
        "injected routine failure, %d with an event refused by the test; derived data checked "
        "after %d edits\n",
        settings.seeds, static_cast<unsigned long long>(settings.firstSeed), edits, ok, refused,
        failed, injected, refusedByTest, judged);
    EXPECT_EQ(failures.join(QLatin1Char('\n')), QString());
    // The sequences reach every outcome, so that rollback is exercised at all.
    EXPECT_GT(refused + failed, 0);
    if (settings.refusals > 0) {
        EXPECT_GT(refusedByTest, 0);
    }
    EXPECT_GT(ok, 0);
    EXPECT_GT(judged, 0);
}

// The shrinking itself: a predicate that needs two particular edits keeps exactly those.
TEST(RollbackProperty, ShrinkingKeepsOnlyTheEditsThatStillFail) {
    std::vector<QJsonObject> edits;
    for (int i = 0; i < 23; ++i) edits.push_back(QJsonObject{{"n", i}});
    int tries = 0;
    const auto fails = [&](const std::vector<QJsonObject>& candidate) {
        ++tries;
        bool five = false, seventeen = false;
        for (const QJsonObject& edit : candidate) {
            five |= edit.value("n").toInt() == 5;
            seventeen |= edit.value("n").toInt() == 17;
        }
        return five && seventeen;
    };
    const std::vector<QJsonObject> shortest = zorfuzz::shrinkSequence(edits, fails);
    QStringList kept;
    for (const QJsonObject& edit : shortest) kept << QString::number(edit.value("n").toInt());
    EXPECT_EQ(kept.join(QLatin1Char(',')), QStringLiteral("5,17"));
    EXPECT_LT(tries, 100);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* env = std::getenv("ZOR_PROPERTY_SEEDS")) settings.seeds = std::atoi(env);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seeds=", 8) == 0) settings.seeds = std::atoi(argv[i] + 8);
        if (std::strncmp(argv[i], "--first-seed=", 13) == 0)
            settings.firstSeed = std::strtoull(argv[i] + 13, nullptr, 10);
        if (std::strncmp(argv[i], "--edits=", 8) == 0) settings.edits = std::atoi(argv[i] + 8);
        if (std::strncmp(argv[i], "--refusals=", 11) == 0)
            settings.refusals = std::atoi(argv[i] + 11);
    }
    return RUN_ALL_TESTS();
}
