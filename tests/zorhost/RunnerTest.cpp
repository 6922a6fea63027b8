// The runner: outcomes of edits, and the model left exactly as it was by every edit that is
// refused or fails.
#include "run/Runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "ZorhostTestSupport.h"
#include "framework/ZorException.h"
#include "pax/PaxException.h"
#include "zorshare/ZorShareJournal.h"

using namespace zorhost;
using namespace zorhosttest;

namespace {

// The tables stand at the top level with no database named, and the tests find them under
// BusinessDB. B and E start null in both records and only record 1 has a nested record, so a write
// to B or a new row in Sub shows up plainly in a dump.
const char* const kModel = R"({"tables": [
    {"name": "T", "fields": [{"name": "A", "type": "float"}, {"name": "B", "type": "float"},
                             {"name": "C", "type": "float", "kind": "calculated", "expr": "A*2"},
                             {"name": "N", "type": "int"}, {"name": "E", "type": "float", "kind": "expression"},
                             {"name": "Sub", "kind": "table", "fields": [{"name": "S", "type": "string"}]}],
     "records": [{"$id": 1, "A": 1, "N": 3, "Sub": [{"$id": 1, "S": "s"}]}, {"$id": 2, "A": 2}]}]})";

const QString kDb = QStringLiteral("BusinessDB");
const QString kT = QStringLiteral("T");

// The records of a table on one line: "1{A=1,N=3} 2{A=2}" (nulls left out).
QString dump(const VelTable& table) {
    // Rows follow the order of the table, not that of the ids, so a dump also checks where inserts
    // and moves put a record. Nested tables are written by a recursive call: record 1 of kModel
    // gives "1{A=1,N=3,Sub=[1{S=s}]}".
    QStringList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const VelRecord r = table[i];
        QStringList cells;
        for (int f = 0; f < r.fieldCount(); ++f) {
            const VelField field = r.field(f);
            if (field.fieldKind() == vfkTable) {
                // An empty nested table is left out like a null, which is why record 2 of kModel
                // is just "2{A=2}".
                if (field.asTable().recordCount())
                    cells << field.fieldName() + QStringLiteral("=[") + dump(field.asTable()) +
                                 QLatin1Char(']');
                continue;
            }
            if (field.fieldKind() == vfkCalculated || field.isNull()) continue;
            QString cell = field.fieldName() + QLatin1Char('=') + field.asString();
            // The expression follows the value in angle brackets: E set to A*3 in a record with
            // A=2 reads "E=6<A*3>". Other kinds of field show their value alone.
            if (!field.expression().isEmpty() && field.fieldKind() == vfkExpression)
                cell += QStringLiteral("<%1>").arg(field.expression());
            cells << cell;
        }
        rows << QStringLiteral("%1{%2}").arg(r.id()).arg(cells.join(QLatin1Char(',')));
    }
    return rows.join(QLatin1Char(' '));
}

// Gives each test a fresh model with one table T, a trace that both the model and the routine
// journal report to, and a runner over them. Tests bind their handlers to the model first and then
// pass JSON scripts to run.
class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The model has to be filled before the table is looked up and the runner is made, which
        // is why the runner is held by a pointer and created last.
        model = modelFrom(kModel);
        table = model.findTable(kDb, kT);
        model.setObserver(&trace);
        ZorShareJournal::setSink(&trace);
        runner = std::make_unique<Runner>(model, trace);
    }
    // The journal's sink and failures are static and outlive the test, while the trace is a
    // member: a sink left set would point to a destroyed object, and a failure left armed would
    // reach the next test. The observer is cleared because the trace is destroyed before the
    // model.
    void TearDown() override {
        ZorShareJournal::setSink(nullptr);
        ZorShareJournal::clearFailures();
        model.setObserver(nullptr);
    }
    // Runs a script; gives its outcome lines.
    QString run(const QByteArray& script) {
        const QJsonDocument document = parseJson(script, QStringLiteral("e.json"));
        QStringList lines;
        // The whole script is read before its first edit is applied, so a script that cannot be
        // read throws with the model untouched. Numbering starts at 1 again for each call, while
        // the runner and an open batch carry over from one call to the next.
        for (const Edit& edit : readEdits(QJsonValue(document.array()),
                                          JsonSource(QStringLiteral("e.json")), JsonPlace()))
            lines << runner->apply(edit).line(edit.number);
        return lines.join(QLatin1Char('\n'));
    }

    // Members are destroyed in reverse order, so the runner goes before the trace and the model
    // that it was given.
    VelModel model;
    VelTable table;
    Trace trace{true};
    std::unique_ptr<Runner> runner;
};

// Names the one handler that a case binds before its edit runs; the switch in the test turns it
// into a binding.
enum class Rule {
    None,
    RefuseA,
    RefuseAWithMessage,
    RefuseAWithASubclassMessage,
    RefuseAWithAMultiplyInheritedMessage,
    BeforeACallsAFailingRoutine,
    BeforeAThrowsAPlatformError,
    AfterAWritesThenThrows,
    RefuseInsert,
    RefuseMove
};

// A rule's own exception type, as a trigger might derive one.
class ZorLockedException : public ZorException {
  public:
    // Adds no members: the case checks that an exception of a derived type is still reported as a
    // refusal with its message and code.
    ZorLockedException() : ZorException(QStringLiteral("已锁定"), -1) {}
};

// A rule's exception with a second polymorphic base beside ZorException, which a single chain of
// bases cannot describe.
struct Remembered {
    virtual ~Remembered() = default;
};
// With Remembered as the first base, the ZorException part does not lie at the start of the object
// under the common C++ ABIs. Code that took the thrown object's address for a ZorException without
// adjusting it would read the wrong bytes.
class ZorRememberedLockException : public Remembered, public ZorException {
  public:
    ZorRememberedLockException() : ZorException(QStringLiteral("已锁定并记录"), -1) {}
};

// One row of the table below: name becomes part of the test's name, edit is a single JSON object
// without the surrounding array, and line is the complete expected outcome, compared exactly.
struct Case {
    const char* name;
    Rule rule;
    const char* edit;
    const char* line;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class EditOutcomes : public RunnerTest, public ::testing::WithParamInterface<Case> {};

// Builds all the handlers, binds at most the one its case names, runs one edit and compares both
// the outcome line and the text of the model before and after. The handlers are locals bound by
// address, so the edit has to run before this function returns.
TEST_P(EditOutcomes, ReportTheOutcomeAndLeaveTheModelAsItWas) {
    BeforeUpdate refuse([](const VelField&, const QVariant&, bool& allow) { allow = false; });
    // The handler both clears allow and throws; the outcome is then a refusal that carries the
    // exception's message and code, where clearing allow alone gives a plain "refused".
    BeforeUpdate refuseWithMessage([](const VelField&, const QVariant&, bool& allow) {
        allow = false;
        throw ZorException(QStringLiteral("不允许修改"), -1);
    });
    BeforeUpdate refuseWithSubclass([](const VelField&, const QVariant&, bool& allow) {
        allow = false;
        throw ZorLockedException();
    });
    BeforeUpdate refuseWithMultiplyInherited([](const VelField&, const QVariant&, bool& allow) {
        allow = false;
        throw ZorRememberedLockException();
    });
    // Not refusals: the exceptions of the host libraries are failures, also in a before-handler.
    BeforeUpdate callFailingRoutine([](const VelField&, const QVariant&, bool&) {
        // The failure is armed while the edit is already being applied, and declaring the call on
        // the next line is enough to raise it. The allow flag is left alone, so the outcome
        // depends on the exception's type alone.
        ZorShareJournal::failOn(QStringLiteral("Fam::check"));
        const ZorShareCall call("Fam", "check");
    });
    BeforeUpdate platformError([](const VelField& field, const QVariant&, bool&) {
        // T has no field Nope, so the model itself throws. The edit must be reported as failed
        // with that message, not as refused, although the error comes out of a before-handler.
        field.record().setAsFloat(QStringLiteral("Nope"), 1);
    });
    // When this throws, A already holds 5 and B holds 42, so undoing the edit has to take back the
    // handler's write as well as its own. The code 7 does not appear in the outcome, unlike the
    // code of a refusal.
    AfterUpdate writeThenThrow([](const VelField& field, bool) {
        field.record().setAsFloat(QStringLiteral("B"), 42);
        throw PaxException(QStringLiteral("boom"), 7);
    });
    BeforeInsert refuseInsert(false);
    BeforeMove refuseMove(false);
    switch (GetParam().rule) {
        case Rule::RefuseA:
            model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &refuse, {});
            break;
        case Rule::RefuseAWithMessage:
            model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &refuseWithMessage, {});
            break;
        case Rule::RefuseAWithASubclassMessage:
            model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &refuseWithSubclass, {});
            break;
        case Rule::RefuseAWithAMultiplyInheritedMessage:
            model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &refuseWithMultiplyInherited, {});
            break;
        case Rule::BeforeACallsAFailingRoutine:
            model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &callFailingRoutine, {});
            break;
        case Rule::BeforeAThrowsAPlatformError:
            model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &platformError, {});
            break;
        case Rule::AfterAWritesThenThrows:
            // The last argument is false so that the handler runs within the edit; true would
            // delay it to the end of a batch, as in HostBatchesSpanEdits.
            model.bindAfterUpdate(kDb, kT, QStringLiteral("A"), &writeThenThrow, {}, false);
            break;
        case Rule::RefuseInsert:
            model.bindBeforeInsert(kDb, kT, &refuseInsert);
            break;
        case Rule::RefuseMove:
            model.bindBeforeMove(kDb, kT, &refuseMove);
            break;
        case Rule::None:
            break;
    }
    // Taken after the binding and just before the edit, so that the comparison below covers what
    // the edit did and nothing else.
    const QString before = text(model);
    // The brackets make the edit the first element of an array, which is why messages about
    // inserted values give the place as $[0].
    EXPECT_EQ(run(QByteArray("[") + GetParam().edit + "]").toStdString(), GetParam().line);
    EXPECT_EQ(text(model).toStdString(), before.toStdString());
    // An edit that is refused or fails must also close its transaction; one left open would not
    // show in the text of the model.
    EXPECT_FALSE(model.inTransaction());
}

// The rows with Rule::None fail on the edit itself, with no handler involved. Limits are tested
// one step too far: T has 2 records, so position 2 is still a valid place to insert and 3 is not,
// while a move can reach index 1 at most. Unsuitable values in an insert are reported with their
// place in the script, those of a set without it. GoogleTest requires each name to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Runner, EditOutcomes,
    ::testing::Values(
        Case{"Refused", Rule::RefuseA,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: refused"},
        Case{"RefusedWithMessage", Rule::RefuseAWithMessage,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: refused: 不允许修改 (code -1)"},
        Case{"RefusedWithASubclassMessage", Rule::RefuseAWithASubclassMessage,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: refused: 已锁定 (code -1)"},
        Case{"RefusedWithAMultiplyInheritedMessage", Rule::RefuseAWithAMultiplyInheritedMessage,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: refused: 已锁定并记录 (code -1)"},
        Case{"FailedRoutineInABeforeHandler", Rule::BeforeACallsAFailingRoutine,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: failed: injected failure"},
        Case{"PlatformErrorInABeforeHandler", Rule::BeforeAThrowsAPlatformError,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: failed: table T has no field Nope"},
        Case{"FailedAfterAWrite", Rule::AfterAWritesThenThrows,
             R"({"op": "set", "table": "T", "id": 1, "field": "A", "value": 5})",
             "edit 1: failed: boom"},
        Case{"RefusedExpression", Rule::RefuseA,
             R"({"op": "setExpr", "table": "T", "id": 1, "field": "A", "value": "2+3"})",
             "edit 1: refused"},
        Case{"CalculatedField", Rule::None,
             R"({"op": "set", "table": "T", "id": 1, "field": "C", "value": 5})",
             "edit 1: failed: field T.C is calculated and cannot be written"},
        Case{"MissingTable", Rule::None,
             R"({"op": "set", "table": "X", "id": 1, "field": "A", "value": 5})",
             "edit 1: failed: there is no table X"},
        Case{
            "MissingDatabase", Rule::None,
            R"({"op": "set", "database": "NormDB", "table": "T", "id": 1, "field": "A", "value": 5})",
            "edit 1: failed: there is no database NormDB"},
        Case{"MissingRecord", Rule::None,
             R"({"op": "set", "table": "T", "id": 9, "field": "A", "value": 5})",
             "edit 1: failed: table T has no record 9"},
        Case{"MissingField", Rule::None,
             R"({"op": "set", "table": "T", "id": 1, "field": "Z", "value": 5})",
             "edit 1: failed: table T has no field Z"},
        Case{"WrongType", Rule::None,
             R"({"op": "set", "table": "T", "id": 1, "field": "N", "value": 1.5})",
             "edit 1: failed: field N of table T takes a whole number or null, not 1.5"},
        Case{"TableField", Rule::None,
             R"({"op": "set", "table": "T", "id": 1, "field": "Sub", "value": 1})",
             "edit 1: failed: field Sub of table T is a table field: edit its records as T[1].Sub"},
        Case{"MissingNestedOwner", Rule::None, R"({"op": "delete", "table": "T[9].Sub", "id": 1})",
             "edit 1: failed: table T has no record 9"},
        Case{"NotATableField", Rule::None, R"({"op": "delete", "table": "T[1].A", "id": 1})",
             "edit 1: failed: field A of table T is not a table field"},
        Case{"MissingNestedRecord", Rule::None, R"({"op": "delete", "table": "T[1].Sub", "id": 2})",
             "edit 1: failed: table T[1].Sub has no record 2"},
        Case{"RefusedInsert", Rule::RefuseInsert,
             R"({"op": "insert", "table": "T", "values": {"A": 1}})", "edit 1: refused"},
        Case{"InsertPastTheEnd", Rule::None, R"({"op": "insert", "table": "T", "at": 3})",
             "edit 1: failed: position 3 is past the end of table T (2 records)"},
        Case{"InsertTakenId", Rule::None, R"({"op": "insert", "table": "T", "values": {"$id": 2}})",
             "edit 1: failed: table T already has a record 2"},
        Case{"InsertBadValue", Rule::None,
             R"({"op": "insert", "table": "T", "values": {"N": "x"}})",
             "edit 1: failed: e.json: $[0].values.N: field N of table T takes a whole number or "
             "null, not \"x\""},
        Case{"InsertBadNestedValue", Rule::None,
             R"({"op": "insert", "table": "T", "values": {"Sub": [{"S": 1}]}})",
             "edit 1: failed: e.json: $[0].values.Sub[0].S: field S of table T.Sub takes a string "
             "or null, not 1"},
        Case{"RefusedMove", Rule::RefuseMove, R"({"op": "move", "table": "T", "from": 0, "to": 1})",
             "edit 1: refused"},
        Case{"MoveOutOfRange", Rule::None, R"({"op": "move", "table": "T", "from": 0, "to": 2})",
             "edit 1: failed: table T has 2 records: it cannot move 0 to 2"},
        Case{"DeleteMissing", Rule::None, R"({"op": "delete", "table": "T", "id": 3})",
             "edit 1: failed: table T has no record 3"},
        Case{"EndWithoutBegin", Rule::None, R"({"op": "endUpdate"})",
             "edit 1: failed: endUpdate without beginUpdate"},
        Case{"CancelWithoutBegin", Rule::None, R"({"op": "cancelUpdate"})",
             "edit 1: failed: cancelUpdate without beginUpdate"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Later edits rely on earlier ones: the insert at 0 gives the order 7, 1, 2, so the move from 2 to
// 0 picks up record 2. Move and "at" count positions, whereas "id" and the number in T[1].Sub are
// record ids.
TEST_F(RunnerTest, OkEditsChangeTheModel) {
    EXPECT_EQ(run(R"([
        {"op": "set", "table": "T", "id": 1, "field": "A", "value": 4},
        {"op": "set", "table": "T", "id": 1, "field": "N", "value": null},
        {"op": "setExpr", "table": "T", "id": 2, "field": "E", "value": "A*3"},
        {"op": "insert", "table": "T", "values": {"$id": 7, "A": 9, "Sub": [{"S": "x"}, {"S": "y"}]}, "at": 0},
        {"op": "insert", "table": "T[1].Sub", "values": {"S": "t"}},
        {"op": "delete", "table": "T[1].Sub", "id": 1},
        {"op": "move", "table": "T", "from": 2, "to": 0},
        {"op": "commandMode", "value": 3},
        {"op": "tableTag", "table": "T", "value": 1}
    ])")
                  .toStdString(),
              "edit 1: ok\nedit 2: ok\nedit 3: ok\nedit 4: ok\nedit 5: ok\nedit 6: ok\nedit 7: "
              "ok\nedit 8: ok\nedit 9: ok");
    // E is 6 because A is 2 in record 2, and N is gone from record 1 because it was set to null.
    // Records inserted without "$id" are numbered by the table: x and y get 1 and 2, and t gets 2
    // beside the existing 1, which is deleted only afterwards.
    EXPECT_EQ(dump(table).toStdString(),
              "2{A=2,E=6<A*3>} 7{A=9,Sub=[1{S=x} 2{S=y}]} 1{A=4,Sub=[2{S=t}]}");
    // The dump shows neither the command mode nor the tag, so the last two edits are checked by
    // reading them back.
    EXPECT_EQ(model.doCommandMode(), 3);
    EXPECT_EQ(table.tag(), 1);
}

// Guards against a table found for one edit being used for the next. The failed lookup of X comes
// between two edits of NormDB's T, and the nested table between edits of two different tables.
TEST(RunnerTables, EachEditFindsTheTableOfItsOwnDatabase) {
    // Two databases with a table T each, named edit after edit with and without "database",
    // and a nested table of the same name between them: each edit writes where it says.
    VelModel model = modelFrom(R"({"databases": [
        {"name": "BusinessDB", "tables": [{"name": "T", "fields": [{"name": "A", "type": "int"},
            {"name": "Sub", "kind": "table", "fields": [{"name": "A", "type": "int"}]}],
            "records": [{"$id": 1, "A": 0, "Sub": [{"$id": 1, "A": 0}]}]}]},
        {"name": "NormDB", "tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"$id": 1, "A": 0}]}]}]})");
    Trace trace{true};
    model.setObserver(&trace);
    Runner runner(model, trace);
    const QByteArray script = R"([
        {"op": "set", "table": "T", "id": 1, "field": "A", "value": 1},
        {"op": "set", "database": "NormDB", "table": "T", "id": 1, "field": "A", "value": 2},
        {"op": "set", "database": "NormDB", "table": "X", "id": 1, "field": "A", "value": 9},
        {"op": "set", "database": "NormDB", "table": "T", "id": 1, "field": "A", "value": 3},
        {"op": "set", "table": "T[1].Sub", "id": 1, "field": "A", "value": 4},
        {"op": "set", "database": "BusinessDB", "table": "T", "id": 1, "field": "A", "value": 5},
        {"op": "set", "table": "T", "id": 1, "field": "A", "value": 6}
    ])";
    QStringList lines;
    // Reads the edits straight from the text, where the fixture's run goes through a parsed
    // document first.
    for (const Edit& edit : readEditText(script, JsonSource(QStringLiteral("e.json"))))
        lines << runner.apply(edit).line(edit.number);
    // Each final value comes from the last edit aimed at that place: 6 in BusinessDB from edit 7,
    // 3 in NormDB from edit 4 and 4 in Sub from edit 5. An edit that went to the wrong table would
    // leave another number.
    lines << QStringLiteral("BusinessDB T: ") + dump(model.findTable(kDb, kT));
    lines << QStringLiteral("NormDB T: ") + dump(model.findTable(QStringLiteral("NormDB"), kT));
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
              "edit 1: ok\nedit 2: ok\nedit 3: failed: database NormDB has no table X\nedit 4: "
              "ok\nedit 5: ok\nedit 6: ok\nedit 7: ok\nBusinessDB T: 1{A=6,Sub=[1{A=4}]}\nNormDB "
              "T: 1{A=3}");
    // The trace is declared after the model and so destroyed before it; the model must not keep a
    // pointer to it until then.
    model.setObserver(nullptr);
}

TEST_F(RunnerTest, TracesAnInsertWithoutTheWritesThatFillItsRecords) {
    // The runner's filling of the record and of its nested records is the edit itself; what a
    // handler writes is shown.
    AfterInsert stamp([](const VelRecord& inserted) {
        // The handler gets a const record, and setting a value needs one that is not. The copy
        // still stands for the same record, as the writes in the expected trace show.
        VelRecord record = inserted;
        record.setAsString(QStringLiteral("S"), record.asString(QStringLiteral("S")) + "!");
    });
    // The path T.Sub has no record id, so the binding holds for the nested table of any record of
    // T, including one that is only now being inserted.
    model.bindAfterInsert(kDb, QStringLiteral("T.Sub"), &stamp, {});
    EXPECT_EQ(run(R"([{"op": "insert", "table": "T", "values": {"$id": 5, "A": 1,
                       "Sub": [{"S": "x"}, {"S": "y"}]}}])")
                  .toStdString(),
              "edit 1: ok");
    // The old values "x" and "y" show that each nested record is filled before its after-insert
    // handler runs. Since "at" is missing, record 5 goes to the end, at position 2.
    EXPECT_EQ(trace.toText(0).toStdString(),
              "insert T[5] at 2\n"
              "insert T[5].Sub[1] at 0\n"
              "  after-insert T[5].Sub zorhosttest::AfterInsert\n"
              "    write T[5].Sub[1].S: \"x\" → \"x!\"\n"
              "insert T[5].Sub[2] at 1\n"
              "  after-insert T[5].Sub zorhosttest::AfterInsert\n"
              "    write T[5].Sub[2].S: \"y\" → \"y!\"\n");
    // A nested value that does not fit fails the edit, and the trace records again afterwards.
    EXPECT_EQ(run(R"([{"op": "insert", "table": "T", "values": {"Sub": [{"S": 1}]}},
                      {"op": "set", "table": "T", "id": 1, "field": "A", "value": 2}])")
                  .toStdString(),
              "edit 1: failed: e.json: $[0].values.Sub[0].S: field S of table T.Sub takes a string "
              "or null, not 1\nedit 2: ok");
    // Only the last edit is in the text: neither the earlier script nor the failed insert has left
    // a line. A runner that stopped tracing while it filled records and did not resume after the
    // failure would give an empty text.
    EXPECT_EQ(trace.toText(0).toStdString(), "write T[1].A: 1 → 2\n");
}

TEST_F(RunnerTest, PassesTheFlagToTheEvents) {
    QStringList flags;
    AfterUpdate record([&](const VelField&, bool flag) {
        flags << (flag ? QStringLiteral("true") : QStringLiteral("false"));
    });
    model.bindAfterUpdate(kDb, kT, QStringLiteral("A"), &record, {}, false);
    // The second edit leaves "flag" out and the handler sees true, which is the default. Each edit
    // changes the value of A (1 to 4, 4 to 5, 5 to null), as one that changed nothing would not
    // raise the event.
    run(R"([{"op": "set", "table": "T", "id": 1, "field": "A", "value": 4, "flag": false},
            {"op": "setExpr", "table": "T", "id": 1, "field": "A", "value": "5"},
            {"op": "set", "table": "T", "id": 1, "field": "A", "value": null, "flag": false}])");
    EXPECT_EQ(flags.join(QLatin1Char(',')), QStringLiteral("false,true,false"));
}

TEST_F(RunnerTest, MakesARoutineFailForOneEditOrForTheWholeRun) {
    AfterUpdate calls([](const VelField&, bool) { const ZorShareCall call("Fam", "calc"); });
    model.bindAfterUpdate(kDb, kT, QStringLiteral("A"), &calls, {}, false);
    // The values differ from run to run: a write that changes nothing raises no event.
    auto script = [](int base) {
        // The four values are base to base+3, so base 10 writes 10 and 11 to record 1 and 12 and
        // 13 to record 2. The third edit names a routine that the handler does not call.
        return QStringLiteral(R"([
            {"op": "set", "table": "T", "id": 1, "field": "A", "value": %1, "failRoutine": "Fam::calc"},
            {"op": "set", "table": "T", "id": 1, "field": "A", "value": %2},
            {"op": "set", "table": "T", "id": 2, "field": "A", "value": %3, "failRoutine": "Other::one"},
            {"op": "set", "table": "T", "id": 2, "field": "A", "value": %4}])")
            .arg(base)
            .arg(base + 1)
            .arg(base + 2)
            .arg(base + 3)
            .toUtf8();
    };
    EXPECT_EQ(run(script(10)).toStdString(),
              "edit 1: failed: injected failure\nedit 2: ok\nedit 3: ok\nedit 4: ok");
    // The 10 of the first edit was undone and the 11 of the second stands, so the failure lasted
    // for one edit only. Naming Other::one had no effect on a handler that calls Fam::calc.
    EXPECT_EQ(dump(table).toStdString(), "1{A=11,N=3,Sub=[1{S=s}]} 2{A=13}");

    // A standing failure holds for every edit that follows. Edits 1 and 3 show that naming a
    // routine in "failRoutine" neither lifts it when their edit ends nor replaces it.
    runner->setStandingFailures({QStringLiteral("Fam::calc")});
    EXPECT_EQ(run(script(20)).toStdString(),
              "edit 1: failed: injected failure\nedit 2: failed: injected failure\n"
              "edit 3: failed: injected failure\nedit 4: failed: injected failure");
    // None of the values 20 to 23 was kept, so the records are as the first script left them.
    EXPECT_EQ(dump(table).toStdString(), "1{A=11,N=3,Sub=[1{S=s}]} 2{A=13}");
}

TEST_F(RunnerTest, HostBatchesSpanEdits) {
    // Delayed bindings wait for the end of the batch; a refused edit inside it undoes itself only.
    AfterUpdate delayed([](const VelField& field, bool) {
        // Copies A as it is when the handler runs, so B shows when that was: it stays null until
        // the batch ends.
        field.record().setAsFloat(QStringLiteral("B"), field.asFloat());
    });
    // Sets allow on each call, to false for 7 and to true for other values, so a single binding
    // serves both the accepted and the refused edits.
    BeforeUpdate refuseSeven(
        [](const VelField&, const QVariant& value, bool& allow) { allow = value.toDouble() != 7; });
    model.bindAfterUpdate(kDb, kT, QStringLiteral("A"), &delayed, {}, true);
    model.bindBeforeUpdate(kDb, kT, QStringLiteral("A"), &refuseSeven, {});
    EXPECT_EQ(run(R"([{"op": "beginUpdate"},
                      {"op": "set", "table": "T", "id": 2, "field": "A", "value": 5},
                      {"op": "set", "table": "T", "id": 2, "field": "A", "value": 7}])")
                  .toStdString(),
              "edit 1: ok\nedit 2: ok\nedit 3: refused");
    // A has its new value at once, while B is still missing because its handler is waiting. The
    // refused 7 has undone neither the 5 written before it nor the batch.
    EXPECT_EQ(dump(table).toStdString(), "1{A=1,N=3,Sub=[1{S=s}]} 2{A=5}");
    // The batch was opened by the previous script and is ended by this one, so it outlives the
    // call to run that began it.
    EXPECT_EQ(run(R"([{"op": "endUpdate"}])").toStdString(), "edit 1: ok");
    EXPECT_EQ(dump(table).toStdString(), "1{A=1,N=3,Sub=[1{S=s}]} 2{A=5,B=5}");

    EXPECT_EQ(run(R"([{"op": "beginUpdate"},
                      {"op": "set", "table": "T", "id": 1, "field": "A", "value": 8},
                      {"op": "insert", "table": "T", "values": {"$id": 3}},
                      {"op": "cancelUpdate"}])")
                  .toStdString(),
              "edit 1: ok\nedit 2: ok\nedit 3: ok\nedit 4: ok");
    // Cancelling takes back edits already reported as ok: A returns from 8 to 1 and record 3 is
    // gone. Record 1 has no B, so the delayed handler left nothing behind, and record 2 keeps the
    // result of the batch that was ended properly.
    EXPECT_EQ(dump(table).toStdString(), "1{A=1,N=3,Sub=[1{S=s}]} 2{A=5,B=5}");
    EXPECT_FALSE(model.inUpdate());
}

}  // namespace
