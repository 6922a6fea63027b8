// The trace: the tree of what an edit set off, as text and JSON, and how it tells an exception
// that left a before-handler from any other.
#include "run/Trace.h"

#include <QJsonDocument>

#include "ZorhostTestSupport.h"
#include "pax/PaxException.h"
#include "zorshare/ZorShareJournal.h"

using namespace zorhost;
using namespace zorhosttest;

namespace {

// Record 1 has A = 1 and record 2 has no values, so a first write shows either a number or null as
// the old value. Sub starts empty, so the first row added to it gets id 1.
const char* const kModel = R"({"tables": [
    {"name": "T", "fields": [{"name": "A", "type": "float"}, {"name": "B", "type": "float"},
                             {"name": "E", "type": "float", "kind": "expression"},
                             {"name": "Sub", "kind": "table", "fields": [{"name": "C", "type": "string"}]}],
     "records": [{"$id": 1, "A": 1}, {"$id": 2}]}]})";

// One Trace hears from two sources: the model, which reports writes, record changes and handlers,
// and the journal, which reports routine calls. Both feed the same tree, which is how a call ends
// up under the handler that made it.
class TraceTest : public ::testing::Test {
  protected:
    // The model is loaded before the trace is attached, so its starting records do not show up as
    // inserts. beginEdit comes last and opens the one edit that most of the tests look at.
    void SetUp() override {
        model = modelFrom(kModel);
        table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"));
        model.setObserver(&trace);
        ZorShareJournal::setSink(&trace);
        trace.beginEdit();
    }
    // The sink is static and outlives the fixture, so it must be cleared before the trace is
    // destroyed, or the next journal call would reach a dead object. The observer is cleared for a
    // like reason: trace is declared after model and is destroyed before it.
    void TearDown() override {
        ZorShareJournal::setSink(nullptr);
        model.setObserver(nullptr);
    }
    // Passing null leaves that side unbound. The handlers are handed over by address and live in
    // the test body, so A must not be written once the body has ended.
    void bindA(VelBeforeUpdateFieldImpl* before, VelAfterUpdateFieldImpl* after) {
        if (before)
            model.bindBeforeUpdate(QStringLiteral("BusinessDB"), QStringLiteral("T"),
                                   QStringLiteral("A"), before, {});
        if (after)
            model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("T"),
                                  QStringLiteral("A"), after, {}, false);
    }

    VelModel model;
    VelTable table;
    Trace trace{true};
};

// The before-handler stands beside the write, as it runs before there is a write to nest under,
// while the after-handler stands below it. Writing 3 to A makes the handler write 3 * 2 = 6 to B,
// and that write carries its own after-handler one level deeper.
TEST_F(TraceTest, NestsTheCascadeUnderWhatCausedIt) {
    BeforeUpdate allow([](const VelField&, const QVariant&, bool&) {});
    AfterUpdate doubleIt([](const VelField& field, bool) {
        {
            // The call lasts as long as this object. The inner braces end it before B is written,
            // so the write is a sibling of the call and not its child.
            const ZorShareCall call("Fam", "routine", [] { return QStringList{"x", "y"}; });
        }
        field.record().setAsFloat(QStringLiteral("B"), field.asFloat() * 2);
    });
    AfterUpdate quiet([](const VelField&, bool) {});
    bindA(&allow, &doubleIt);
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("T"), QStringLiteral("B"),
                          &quiet, {}, false);

    table.findByID(1).setAsFloat(QStringLiteral("A"), 3);
    EXPECT_EQ(trace.toText().toStdString(),
              "  before-update T.A zorhosttest::BeforeUpdate\n"
              "  write T[1].A: 1 → 3\n"
              "    after-update T.A zorhosttest::AfterUpdate\n"
              "      call Fam::routine(x, y)\n"
              "      write T[1].B: null → 6\n"
              "        after-update T.B zorhosttest::AfterUpdate\n");
}

TEST_F(TraceTest, ShowsExpressionTextsRecordChangesAndNestedTables) {
    AfterInsert onInsert([](const VelRecord&) {});
    model.bindAfterInsert(QStringLiteral("BusinessDB"), QStringLiteral("T.Sub"), &onInsert, {});
    VelRecord first = table.findByID(1);
    // A is 1, so A+1 gives 2 in the trace. The next text, A+, is incomplete: it is still stored,
    // and its value becomes null.
    first.setExpression(QStringLiteral("E"), QStringLiteral("A+1"));
    first.setExpression(QStringLiteral("E"), QStringLiteral("A+"));
    VelTable sub = first.asTable(QStringLiteral("Sub"));
    VelRecord row = sub.newRecord();
    // The row is appended before its field is set, so the write is reported separately, with the
    // address T[1].Sub[1]. The handler is bound to the table path T.Sub and not to one parent
    // record.
    sub.append(row);
    row.setAsString(QStringLiteral("C"), QStringLiteral("c"));
    // Brackets hold ids, while "at" and move give positions from 0. Moving record 2 to the front
    // pushes record 1 to position 1, so its removal reads "delete T[1] at 1".
    table.move(1, 0);
    table.remove(first);
    EXPECT_EQ(trace.toText(0).toStdString(),
              "write T[1].E: null → \"A+1\" (2)\n"
              "write T[1].E: \"A+1\" (2) → \"A+\" (null)\n"
              "insert T[1].Sub[1] at 0\n"
              "  after-insert T[1].Sub zorhosttest::AfterInsert\n"
              "write T[1].Sub[1].C: null → \"c\"\n"
              "move T 1 → 0\n"
              "delete T[1] at 1\n");
}

TEST_F(TraceTest, MarksWhatAnExceptionLeft) {
    AfterUpdate boom([](const VelField&, bool) {
        // The call is still open when the exception is thrown, so the exception passes through the
        // routine and then the handler, and both are marked. The write above them stays in the
        // tree unmarked.
        const ZorShareCall call("Fam", "routine");
        throw PaxException(QStringLiteral("boom"), 3);
    });
    bindA(nullptr, &boom);
    EXPECT_THROW(table.findByID(1).setAsFloat(QStringLiteral("A"), 3), PaxException);
    EXPECT_EQ(trace.toText(0).toStdString(),
              "write T[1].A: 1 → 3\n"
              "  after-update T.A zorhosttest::AfterUpdate (threw)\n"
              "    call Fam::routine() (threw)\n");
    // The exception came from an after-handler, when the write was already made, so it does not
    // count as a refusal.
    EXPECT_FALSE(trace.exceptionLeftBeforeHandler());
}

TEST_F(TraceTest, HandlersThatRunWhileAnOlderExceptionUnwindsDidNotThrow) {
    // A guard writes from its destructor while an exception passes through it: the handlers
    // and routines of that write end normally.
    struct WriteOnLeaving {
        VelRecord record;
        // This runs while the exception is unwinding, so a check that merely asked whether one is
        // in flight would mark the handlers and the call below as thrown. The handlers bound here
        // must not throw, since an exception leaving a destructor ends the program.
        ~WriteOnLeaving() { record.setAsFloat(QStringLiteral("A"), 8); }
    };
    BeforeUpdate allow([](const VelField&, const QVariant&, bool&) {});
    AfterUpdate calls([](const VelField&, bool) { const ZorShareCall call("Fam", "routine"); });
    bindA(&allow, &calls);
    try {
        // The guard must exist before the throw, so that leaving the block destroys it on the way
        // to the catch.
        const WriteOnLeaving guard{table.findByID(1)};
        throw PaxException(QStringLiteral("unrelated"), 1);
    } catch (const PaxException&) {
    }
    EXPECT_EQ(trace.toText(0).toStdString(),
              "before-update T.A zorhosttest::BeforeUpdate\n"
              "write T[1].A: 1 → 8\n"
              "  after-update T.A zorhosttest::AfterUpdate\n"
              "    call Fam::routine()\n");
    EXPECT_FALSE(trace.exceptionLeftBeforeHandler());
}

// QJsonObject keeps its keys sorted, so the compact text is stable enough to compare. The handler
// sets B to 2 * 2 = 4 before E is given the expression B, hence the new value 4. A field that had
// no expression gives an empty oldExpr.
TEST_F(TraceTest, GivesTheSameTreeAsJson) {
    AfterUpdate doubleIt([](const VelField& field, bool) {
        field.record().setAsFloat(QStringLiteral("B"), field.asFloat() * 2);
    });
    bindA(nullptr, &doubleIt);
    VelRecord record = table.findByID(1);
    record.setAsFloat(QStringLiteral("A"), 2);
    record.setExpression(QStringLiteral("E"), QStringLiteral("B"));
    EXPECT_EQ(
        QString::fromUtf8(QJsonDocument(trace.toJson()).toJson(QJsonDocument::Compact))
            .toStdString(),
        R"([{"children":[{"children":[{"field":"B","id":1,"new":4,"old":null,"table":"T","type":"write"}],)"
        R"("field":"A","handler":"zorhosttest::AfterUpdate","kind":"after-update","table":"T","type":"handler"}],)"
        R"("field":"A","id":1,"new":2,"old":1,"table":"T","type":"write"},)"
        R"({"field":"E","id":1,"new":4,"newExpr":"B","old":null,"oldExpr":"","table":"T","type":"write"}])");
}

TEST_F(TraceTest, GivesRecordChangesMovesCallsAndNotesAsJson) {
    // The handler notes, and calls a routine that throws; it deals with the exception itself.
    AfterInsert onInsert([this](const VelRecord&) {
        model.note(QStringLiteral("why"), QStringLiteral("inserted"));
        try {
            // The exception ends the call and is caught inside the handler, so threw appears on
            // the call and not on the handler around it.
            const ZorShareCall call("Fam", "routine", [] { return QStringList{"x", "y"}; });
            throw PaxException(QStringLiteral("boom"), 3);
        } catch (const PaxException&) {
        }
    });
    model.bindAfterInsert(QStringLiteral("BusinessDB"), QStringLiteral("T"), &onInsert, {});
    VelRecord added = table.newRecord();
    table.append(added);
    // The new record gets id 3 at position 2. Moving it to 0 gives the order 3, 1, 2, so record 1
    // is deleted from position 1.
    table.move(2, 0);
    table.remove(table.findByID(1));
    EXPECT_EQ(
        QString::fromUtf8(QJsonDocument(trace.toJson()).toJson(QJsonDocument::Compact))
            .toStdString(),
        R"([{"children":[{"children":[{"text":"inserted","topic":"why","type":"note"},)"
        R"({"args":["x","y"],"family":"Fam","routine":"routine","threw":true,"type":"call"}],)"
        R"("handler":"zorhosttest::AfterInsert","kind":"after-insert","table":"T","type":"handler"}],)"
        R"("id":3,"position":2,"table":"T","type":"insert"},)"
        R"({"from":2,"table":"T","to":0,"type":"move"},)"
        R"({"id":1,"position":1,"table":"T","type":"delete"}])");
}

TEST_F(TraceTest, KeepsNoTreeWhenNotRecordingButStillTellsRefusals) {
    // false turns off the tree, but the handlers are still followed, because telling a refusal
    // from another failure does not depend on recording.
    Trace quiet(false);
    model.setObserver(&quiet);
    BeforeUpdate refuse([](const VelField&, const QVariant&, bool& allow) {
        allow = false;
        throw PaxException(QStringLiteral("no"), -1);
    });
    bindA(&refuse, nullptr);
    quiet.beginEdit();
    EXPECT_THROW(table.findByID(1).setAsFloat(QStringLiteral("A"), 3), PaxException);
    EXPECT_TRUE(quiet.exceptionLeftBeforeHandler());
    EXPECT_TRUE(quiet.root().children.empty());
    // A new edit must forget the refusal before it, or a later failure would be taken for a
    // refusal.
    quiet.beginEdit();
    EXPECT_FALSE(quiet.exceptionLeftBeforeHandler());
}

TEST_F(TraceTest, AnExceptionFromAHandlerUnderABeforeHandlerLeavesIt) {
    // The before-handler of A writes B, whose after-handler throws: the exception leaves the
    // before-handler on its way out.
    BeforeUpdate writeB([](const VelField& field, const QVariant&, bool&) {
        field.record().setAsFloat(QStringLiteral("B"), 1);
    });
    AfterUpdate boom([](const VelField&, bool) { throw PaxException(QStringLiteral("boom"), 5); });
    bindA(&writeB, nullptr);
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("T"), QStringLiteral("B"),
                          &boom, {}, false);
    // The exception starts in an after-handler, which alone would not count, as the test of a
    // thrown after-handler shows. Here it also passes out through the before-handler of A, and
    // that decides the answer.
    EXPECT_THROW(table.findByID(1).setAsFloat(QStringLiteral("A"), 3), PaxException);
    EXPECT_TRUE(trace.exceptionLeftBeforeHandler());
}

TEST_F(TraceTest, AnExceptionDealtWithBeforeTheNextHandlerDoesNotCount) {
    // The after-handler of A tries a write that B's before-handler refuses by throwing, catches
    // it, and a later handler fails on its own.
    BeforeUpdate refuseB([](const VelField&, const QVariant&, bool& allow) {
        allow = false;
        throw PaxException(QStringLiteral("no"), -1);
    });
    AfterUpdate tryB([](const VelField& field, bool) {
        try {
            field.record().setAsFloat(QStringLiteral("B"), 1);
        } catch (const PaxException&) {
        }
    });
    AfterUpdate boom([](const VelField&, bool) { throw PaxException(QStringLiteral("boom"), 5); });
    model.bindBeforeUpdate(QStringLiteral("BusinessDB"), QStringLiteral("T"), QStringLiteral("B"),
                           &refuseB, {});
    // tryB is bound ahead of boom, so the refusal of B is over and caught when boom throws. The
    // answer must be about the exception that leaves the edit, not about an earlier one that left
    // a before-handler.
    bindA(nullptr, &tryB);
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("T"), QStringLiteral("A"),
                          &boom, {}, false);
    EXPECT_THROW(table.findByID(1).setAsFloat(QStringLiteral("A"), 3), PaxException);
    EXPECT_FALSE(trace.exceptionLeftBeforeHandler());
}

}  // namespace
