// The bound on nested events against the stack: a runaway cascade (a rule that writes the field
// it listens on, again and again) at the largest bound the platform and the runner accept fails
// its edit cleanly, also on a thread of 1 MiB, as a host may call from; it once overflowed the
// stack from about 8,000 levels on the main thread.
#include <pthread.h>

#include <QJsonValue>
#include <QRegularExpression>
#include <cstdint>
#include <cstdio>

#include "ZorhostTestSupport.h"
#include "run/Runner.h"
#include "vel/VelEngine.h"
#include "zorshare/ZorShareJournal.h"

using namespace zorhost;
using namespace zorhosttest;

namespace {

const QString kDb = QStringLiteral("BusinessDB");

// Runs work on a new thread with a stack of that size, and waits for it.
void onThreadWithStack(size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

struct Runaway {
    VelModel model =
        modelFrom(R"({"tables": [{"name": "T", "fields": [{"name": "N", "type": "int"}],
                                    "records": [{"$id": 1, "N": 0}]}]})");
    Trace trace{true};
    std::uintptr_t top = 0;     // the stack at the first level
    std::uintptr_t bottom = 0;  // the deepest the cascade went
    int levels = 0;
    // Writes the field it listens on: each write raises it again, one level deeper.
    AfterUpdate echo{[this](const VelField& field, bool) {
        volatile char mark = 0;
        const auto here = reinterpret_cast<std::uintptr_t>(&mark);
        if (!top) top = here;
        bottom = bottom ? std::min(bottom, here) : here;
        ++levels;
        VelField(field).setValue(field.asInteger() + 1);
    }};

    Runaway() {
        model.setObserver(&trace);
        ZorShareJournal::setSink(&trace);
        model.bindAfterUpdate(kDb, QStringLiteral("T"), QStringLiteral("N"), &echo, {}, false);
    }
    ~Runaway() {
        ZorShareJournal::setSink(nullptr);
        model.setObserver(nullptr);
    }
    EditOutcome run() {
        Runner runner(model, trace);
        Edit edit;
        edit.number = 1;
        edit.op = EditOp::Set;
        edit.table.table = QStringLiteral("T");
        edit.id = 1;
        edit.field = QStringLiteral("N");
        edit.value = 1;
        return runner.apply(edit);
    }
};

TEST(EventDepth, TheBoundIsAtMostTheLimitWhereverItIsSet) {
    Runaway runaway;
    runaway.model.setMaxEventDepth(velMaxEventDepthLimit + 1);
    EXPECT_EQ(runaway.model.maxEventDepth(), velMaxEventDepthLimit);
    const int before = velDefaultMaxEventDepth();
    EXPECT_EQ(vel::initEngine(QStringLiteral("MaxEventDepth=2147483647")),
              QStringLiteral("MaxEventDepth=%1").arg(velMaxEventDepthLimit));
    EXPECT_EQ(velDefaultMaxEventDepth(), velMaxEventDepthLimit);
    vel::initEngine(QStringLiteral("MaxEventDepth=%1").arg(before));
}

// At the limit a runaway cascade fails its edit: by the bound, or, on a thread that holds less
// (1 MiB, and the main thread under AddressSanitizer), where the thread's stack runs short.
TEST(EventDepth, ARunawayCascadeAtTheLimitFailsItsEditAndOverflowsNoStack) {
    for (const size_t stack : {size_t(1) << 20, size_t(8) << 20}) {
        Runaway runaway;
        runaway.model.setMaxEventDepth(velMaxEventDepthLimit);
        EditOutcome outcome;
        onThreadWithStack(stack, [&] { outcome = runaway.run(); });
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("^edit 1: failed: events nested deeper than (%1 levels|the "
                                       "stack of this thread holds \\(\\d+ levels\\)) at T\\.N$")
                            .arg(velMaxEventDepthLimit))
                        .match(outcome.line(1))
                        .hasMatch())
            << outcome.line(1).toStdString() << " on a stack of " << (stack >> 20) << " MiB";
        EXPECT_EQ(runaway.model.findTable(kDb, QStringLiteral("T"))
                      .findByID(1)
                      .asInteger(QStringLiteral("N")),
                  0)
            << "the edit is rolled back";
        // The figure behind the limit.
        ASSERT_GT(runaway.levels, 1);
        std::printf("stack per level of a runaway cascade: %lld bytes (%d levels on %zu MiB)\n",
                    static_cast<long long>((runaway.top - runaway.bottom) / (runaway.levels - 1)),
                    runaway.levels, stack >> 20);
    }
}

}  // namespace
