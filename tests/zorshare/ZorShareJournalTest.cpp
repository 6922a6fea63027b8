// The journal of shared routine calls and its injected failures.
#include <gtest/gtest.h>

#include <exception>

#include "zorshare/TeskException.h"
#include "zorshare/ZorExprReplacer.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorSysUtils.h"

namespace {

// Turns each report into one line of text, in order of arrival, so a test can compare a whole
// trace, nesting included, with one list of strings.
class Recorder : public ZorShareJournalSink {
  public:
    void onRoutineBegin(const QString& family, const QString& routine,
                        const QStringList& args) override {
        // The arguments are joined by "|", so {"a", "b"} gives "begin Family::outer(a|b)" and a
        // call without arguments gives "()". The three values go in with one arg call, so a
        // percent sign inside an argument is not taken for a placeholder.
        lines << QStringLiteral("begin %1::%2(%3)").arg(family, routine, args.join("|"));
    }
    // A call that ends while an exception leaves is marked: that is how a trace tells it threw.
    void onRoutineEnd(const QString& family, const QString& routine) override {
        lines << QStringLiteral("end %1::%2%3")
                     .arg(family, routine,
                          std::uncaught_exceptions() > 0 ? QStringLiteral(" (threw)") : QString());
    }
    QStringList lines;
};

class ZorShareJournalTest : public ::testing::Test {
  protected:
    void SetUp() override { ZorShareJournal::setSink(&recorder); }
    // The sink and the injected failures are static state that outlasts a test, while the recorder
    // goes with the fixture. Both are reset here so the journal is not left with a dangling
    // pointer and no failure carries over to the next test.
    void TearDown() override {
        ZorShareJournal::setSink(nullptr);
        ZorShareJournal::clearFailures();
    }
    Recorder recorder;
};

TEST_F(ZorShareJournalTest, CallsAreReportedInNestingOrder) {
    {
        ZorShareCall outer("Family", "outer", [] { return QStringList{"a", "b"}; });
        ZorShareCall inner("Family", "inner");
    }
    const QStringList expected = {"begin Family::outer(a|b)", "begin Family::inner()",
                                  "end Family::inner", "end Family::outer"};
    EXPECT_EQ(recorder.lines, expected);
}

TEST_F(ZorShareJournalTest, TheLibrarysRoutinesReportThemselves) {
    ZorSysUtils::getGUIDString();
    // A list argument reaches the sink as one string joined by commas, which gives "A+B|A,B|1,2"
    // for the three arguments.
    ZorExprReplacer::replaceVar("A+B", {"A", "B"}, {"1", "2"});
    const QStringList expected = {
        "begin ZorSysUtils::getGUIDString()", "end ZorSysUtils::getGUIDString",
        "begin ZorExprReplacer::replaceVar(A+B|A,B|1,2)", "end ZorExprReplacer::replaceVar"};
    EXPECT_EQ(recorder.lines, expected);
}

// A failing routine is reported, begin and end, and then throws with code -2; other routines
// and other families of the same routine name go on working.
TEST_F(ZorShareJournalTest, AnInjectedFailureThrowsAfterReportingTheCall) {
    ZorShareJournal::failOn("Family::broken", "no luck");
    try {
        ZorShareCall call("Family", "broken", [] { return QStringList{"x"}; });
        FAIL() << "the call did not throw";
    } catch (const TeskException& e) {
        EXPECT_EQ(e.message(), "no luck");
        EXPECT_EQ(e.code(), -2);
    }
    EXPECT_NO_THROW(ZorShareCall("Family", "working"));
    EXPECT_NO_THROW(ZorShareCall("Other", "broken"));
    const QStringList expected = {"begin Family::broken(x)", "end Family::broken (threw)",
                                  "begin Family::working()", "end Family::working",
                                  "begin Other::broken()",   "end Other::broken"};
    EXPECT_EQ(recorder.lines, expected);
}

TEST_F(ZorShareJournalTest, FailuresReachTheRoutinesAndAreCleared) {
    // Without a message of its own the failure carries the default text checked below.
    ZorShareJournal::failOn("ZorSysUtils::getGUIDString");
    ZorShareJournal::setSink(nullptr);  // a failure does not need a sink
    try {
        ZorSysUtils::getGUIDString();
        FAIL() << "getGUIDString did not throw";
    } catch (const TeskException& e) {
        EXPECT_EQ(e.message(), "injected failure");
        EXPECT_EQ(e.code(), -2);
    }
    ZorShareJournal::clearFailures();
    // The routine works again once the failures are cleared. The recorder stays empty because it
    // was detached before the first call.
    EXPECT_FALSE(ZorSysUtils::getGUIDString().isEmpty());
    EXPECT_TRUE(recorder.lines.isEmpty());
}

// Without a sink no argument text is built, also for a routine made to fail; with one they are
// built once per call.
TEST_F(ZorShareJournalTest, ArgumentsAreBuiltOnlyForASink) {
    int built = 0;
    auto args = [&built] {
        ++built;
        return QStringList{"x"};
    };
    EXPECT_EQ(ZorShareJournal::sink(), &recorder);
    ZorShareJournal::setSink(nullptr);
    EXPECT_EQ(ZorShareJournal::sink(), nullptr);
    { ZorShareCall call("Family", "quiet", args); }
    ZorShareJournal::failOn("Family::broken");
    EXPECT_THROW(ZorShareCall("Family", "broken", args), TeskException);
    EXPECT_TRUE(recorder.lines.isEmpty());
    EXPECT_EQ(built, 0);

    ZorShareJournal::setSink(&recorder);
    { ZorShareCall call("Family", "heard", args); }
    EXPECT_EQ(recorder.lines, (QStringList{"begin Family::heard(x)", "end Family::heard"}));
    EXPECT_EQ(built, 1);
}

}  // namespace
