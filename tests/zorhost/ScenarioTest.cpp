// Scenario files: what their expectations check after an edit, and the messages of bad files.
#include "front/Scenario.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "ZorhostTestSupport.h"

using namespace zorhost;
using namespace zorhosttest;

namespace {

// The same "s.json" goes to the JSON parser and to the reader, so an error from either stage
// starts with that file name, which the expected messages below rely on. No base folder is passed
// here; the shared-file test at the end passes one, because it resolves relative paths.
Scenario scenarioFrom(const QByteArray& json) {
    const QJsonDocument document = parseJson(json, QStringLiteral("s.json"));
    return readScenario(QJsonValue(document.object()), JsonSource(QStringLiteral("s.json")));
}

// Turns the outcome of a read into text: the message of the RunnerError, or an empty string when
// the scenario was accepted. An exception of another type is not caught and fails the test through
// GoogleTest.
QString scenarioError(const QByteArray& json) {
    try {
        scenarioFrom(json);
    } catch (const RunnerError& e) {
        return e.message();
    }
    return QString();
}

// The cases below lean on the gaps in this data. Ids 1 and 3 leave 2 and 9 free for missing
// records. Record 3 gives only A, so its L and S read as null. E holds the expression "1+1", whose
// value is 2. Sub is a table inside record 1, addressed as T[1].Sub, and its record has id 4.
// Changing a value here means going through the expected texts as well.
const char* const kModel = R"({"tables": [
    {"name": "T", "fields": [{"name": "A", "type": "float"}, {"name": "L", "type": "bool"}, {"name": "S", "type": "string"},
                             {"name": "E", "type": "float", "kind": "expression"},
                             {"name": "Sub", "kind": "table", "fields": [{"name": "C", "type": "string"}]}],
     "records": [{"$id": 1, "A": 2.5, "L": true, "S": "一", "E": "1+1", "Sub": [{"$id": 4, "C": "x"}]},
                 {"$id": 3, "A": 7}]}]})";

struct CheckCase {
    // Becomes part of the GoogleTest test name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    // The JSON object of the "expect" key alone; the test wraps it into a full scenario.
    const char* expect;
    // Handed straight to failedChecks as if an edit had ended this way. The edit in the scenario
    // is not run, so the model stays as kModel describes it.
    EditOutcome outcome;
    const char* failures;  // one a line; "" when every check holds
};

// Empty because it only binds the parameter type: TEST_P takes the fixture class as the suite
// name, so each parameter type here has its own class.
class ExpectationChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ExpectationChecks, ReportEachCheckThatDoesNotHold) {
    const VelModel model = modelFrom(kModel);
    // An edit is needed to carry the "expect" object. The op is endUpdate, which the reader
    // accepts with no other keys, so the case's text is the only part that varies.
    const QByteArray json =
        QByteArray(R"({"project": {"tables": []}, "edits": [{"op": "endUpdate", "expect": )") +
        GetParam().expect + "}]}";
    const Scenario scenario = scenarioFrom(json);
    // An ASSERT, not an EXPECT: the next statement indexes element 0, which must not happen on an
    // empty list.
    ASSERT_EQ(scenario.expectations.size(), 1u);
    // Joining the failures into one text lets a single comparison cover their number, order and
    // wording. With no failures the join gives "", the value of the cases that hold.
    EXPECT_EQ(failedChecks(scenario.expectations[0], GetParam().outcome, model)
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              GetParam().failures);
}

// Every member takes its default, and this outcome has to count as "ok": the cases that use it
// list no outcome failure.
const EditOutcome kOk{};
const EditOutcome kRefused{EditOutcome::Kind::Refused, {}, {}};
// The -1 shows up in failure texts as "(code -1)". The message differs by one character from the
// one the MessageMissing case looks for (单项 against 单位), so a near match must still be reported.
const EditOutcome kRefusedWhy{EditOutcome::Kind::Refused,
                              QStringLiteral("项目 X 下已存在同名的单项工程"), -1};
const EditOutcome kFailed{EditOutcome::Kind::Failed, QStringLiteral("boom"), {}};

// Some rules these cases pin down: without an "outcome", ok and refused both pass but a failure is
// reported. A value of 2.5000000000001 matches 2.5 while 2.6 does not, so numbers have a small
// tolerance. Expressions compare as text: "1 + 1" is not "1+1". Null and "" are different values.
// An order check compares the whole column, nulls included, so ["一"] fails against ["一",null].
// Several unknown columns of one rows check share one line, "no field Q, R". The lambda at the end
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Scenario, ExpectationChecks,
    ::testing::Values(
        CheckCase{"NothingExpected", "{}", kOk, ""},
        CheckCase{"RefusedIsAllowedWithoutOutcome", "{}", kRefused, ""},
        CheckCase{"FailureNeedsToBeExpected", "{}", kFailed,
                  "outcome: the edit failed unexpectedly: boom"},
        CheckCase{"ExpectedFailure", R"({"outcome": "failed", "message": "bo"})", kFailed, ""},
        CheckCase{"WrongOutcome", R"({"outcome": "ok"})", kRefusedWhy,
                  "outcome: expected ok, got refused: 项目 X 下已存在同名的单项工程 (code -1)"},
        CheckCase{"RefusedEitherWay", R"({"outcome": "refused"})", kRefusedWhy, ""},
        CheckCase{"MessageMissing", R"({"outcome": "refused", "message": "同名的单位工程"})",
                  kRefusedWhy,
                  "message: expected it to contain \"同名的单位工程\", got \"项目 X "
                  "下已存在同名的单项工程\""},
        CheckCase{"FieldsHold",
                  R"({"fields": [{"table": "T", "id": 1, "field": "A", "value": 2.5000000000001},
                                 {"table": "T", "id": 1, "field": "L", "value": true},
                                 {"table": "T", "id": 1, "field": "S", "value": "一"},
                                 {"table": "T", "id": 1, "field": "E", "value": 2, "expression": "1+1"},
                                 {"table": "T", "id": 3, "field": "S", "value": null},
                                 {"table": "T[1].Sub", "id": 4, "field": "C", "value": "x"}]})",
                  kOk, ""},
        CheckCase{"FieldsDoNotHold",
                  R"({"fields": [{"table": "T", "id": 1, "field": "A", "value": 2.6},
                                 {"table": "T", "id": 1, "field": "L", "value": false},
                                 {"table": "T", "id": 1, "field": "S", "value": null},
                                 {"table": "T", "id": 3, "field": "A", "value": "7x"},
                                 {"table": "T", "id": 3, "field": "S", "value": ""},
                                 {"table": "T", "id": 1, "field": "E", "expression": "1 + 1"}]})",
                  kOk,
                  "T[1].A: expected 2.6, got 2.5\n"
                  "T[1].L: expected false, got true\n"
                  "T[1].S: expected null, got \"一\"\n"
                  "T[3].A: expected \"7x\", got 7\n"
                  "T[3].S: expected \"\", got null\n"
                  "T[1].E: expected expression \"1 + 1\", got \"1+1\""},
        CheckCase{"MissingThings",
                  R"({"fields": [{"table": "T", "id": 9, "field": "A", "value": 1},
                                 {"table": "T", "id": 1, "field": "Z", "value": 1},
                                 {"table": "U", "id": 1, "field": "A", "value": 1},
                                 {"table": "T[9].Sub", "id": 1, "field": "C", "value": 1}]})",
                  kOk,
                  "T[9].A: there is no record 9\n"
                  "T[1].Z: table T has no field Z\n"
                  "U: there is no table U\n"
                  "T[9].Sub: table T has no record 9"},
        CheckCase{
            "RecordsAndCounts",
            R"({"exists": [{"table": "T", "id": 1}, {"table": "T", "id": 2}, {"table": "T[1].Sub", "id": 4}],
                      "absent": [{"table": "T", "id": 2}, {"table": "T", "id": 3}],
                      "count": [{"table": "T", "count": 2}, {"table": "T[1].Sub", "count": 2}]})",
            kOk,
            "T[2]: expected to exist\n"
            "T[3]: expected to be absent\n"
            "T[1].Sub: expected 2 records, got 1"},
        CheckCase{"Order",
                  R"({"order": [{"table": "T", "field": "$id", "values": [1, 3]},
                                {"table": "T", "field": "A", "values": [2.5, 7]},
                                {"table": "T", "field": "A", "values": [7, 2.5]},
                                {"table": "T", "field": "S", "values": ["一"]},
                                {"table": "T", "field": "Q", "values": []}]})",
                  kOk,
                  "T.A in table order: expected [7,2.5], got [2.5,7]\n"
                  "T.S in table order: expected [\"一\"], got [\"一\",null]\n"
                  "T: table has no field Q"},
        CheckCase{
            "RowsHold",
            R"({"rows": [{"table": "T", "columns": ["$id", "A", "L", "S"], "expected": ["1 | 2.5 | true | 一", "3 | 7 | null | null"]},
                               {"table": "T[1].Sub", "columns": ["C"], "expected": ["x"]}]})",
            kOk, ""},
        CheckCase{"RowsDoNotHold",
                  R"({"rows": [{"table": "T", "columns": ["$id", "A"], "expected": ["1 | 2.5"]},
                               {"table": "T", "columns": ["A", "Q", "R"], "expected": []},
                               {"table": "U", "columns": ["A"], "expected": []}]})",
                  kOk,
                  "T rows ($id, A): expected [\"1 | 2.5\"], got [\"1 | 2.5\",\"3 | 7\"]\n"
                  "T: table has no field Q, R\n"
                  "U: there is no table U"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(Scenario, ReadsItsParts) {
    // The first edit has no "expect" on purpose: the checks below show that it still gets an entry
    // in expectations, so that list can be indexed by the position of the edit.
    const Scenario scenario = scenarioFrom(R"({"description": "d", "project": {"tables": []},
        "failRoutines": ["A::b"],
        "edits": [{"op": "beginUpdate"}, {"op": "endUpdate", "expect": {"count": [{"table": "T", "count": 0}]}}]})");
    EXPECT_EQ(scenario.description, QStringLiteral("d"));
    EXPECT_EQ(scenario.failRoutines, QStringList{QStringLiteral("A::b")});
    // Stops the test before the lines below index the second entry.
    ASSERT_EQ(scenario.edits.size(), 2u);
    EXPECT_EQ(scenario.expectations[1].counts.size(), 1u);
    // The outcome is always checked; so is each listed check.
    EXPECT_EQ(scenario.expectations[0].checkCount(), 1);
    EXPECT_EQ(scenario.expectations[1].checkCount(), 2);
}

struct BadScenario {
    const char* name;
    // A whole scenario, unlike CheckCase, where only the "expect" object is given.
    const char* json;
    // Compared in full, not as a prefix: file name, then the path of the fault with $ as the root
    // and list positions counted from 0, then the fault itself.
    const char* message;
};

class BadScenarios : public ::testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarios, NameTheFileThePlaceAndTheFault) {
    // A scenario that is wrongly accepted gives "" here, which matches none of the expected
    // messages, so it fails too.
    EXPECT_EQ(scenarioError(GetParam().json).toStdString(), GetParam().message);
}

// The path tells where to look: a missing key is reported at the object that lacks it ($ for
// "project"), an unknown key at the key itself ($.expected). Unknown keys and outcomes also list
// the accepted ones, so adding a key to the reader changes these texts. Once "project" has "file",
// only "records" may stand beside it, and an inline "tables" is refused. Many cases use an empty
// project and still get the message about their own fault.
INSTANTIATE_TEST_SUITE_P(
    Scenario, BadScenarios,
    ::testing::Values(
        BadScenario{"NoProject", R"({"edits": []})", "s.json: $: the scenario has no \"project\""},
        BadScenario{"NoEdits", R"({"project": {}})", "s.json: $: the scenario has no \"edits\""},
        BadScenario{
            "UnknownKey", R"({"project": {}, "edits": [], "expected": 1})",
            "s.json: $.expected: unknown key (expected description, project, edits, failRoutines)"},
        BadScenario{"BadEdit", R"({"project": {}, "edits": [{"op": "set"}]})",
                    "s.json: $.edits[0]: a set edit needs \"table\""},
        BadScenario{
            "UnknownOutcome",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"outcome": "refuse"}}]})",
            "s.json: $.edits[0].expect.outcome: unknown outcome \"refuse\" (expected ok, refused "
            "or failed)"},
        BadScenario{"UnknownExpectKey",
                    R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"field": []}}]})",
                    "s.json: $.edits[0].expect.field: unknown key (expected outcome, message, "
                    "fields, exists, absent, "
                    "count, order, rows)"},
        BadScenario{
            "FieldCheckWithoutValue",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"fields": [{"table": "T", "id": 1, "field": "A"}]}}]})",
            "s.json: $.edits[0].expect.fields[0]: a field check needs \"value\" or \"expression\""},
        BadScenario{
            "CheckWithoutId",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"exists": [{"table": "T"}]}}]})",
            "s.json: $.edits[0].expect.exists[0]: the check has no \"id\""},
        BadScenario{
            "CheckWithBadAddress",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"count": [{"table": "T[1]", "count": 1}]}}]})",
            "s.json: $.edits[0].expect.count[0].table: cannot read table address \"T[1]\": "
            "\"[ID]\" must be "
            "followed by \".FIELD\", the table field"},
        BadScenario{
            "OrderValuesNotScalars",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"order": [{"table": "T", "field": "A", "values": [[1]]}]}}]})",
            "s.json: $.edits[0].expect.order[0].values[0]: a value is null, a boolean, a number or "
            "a string, "
            "not an array"},
        BadScenario{
            "RowsWithoutColumns",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"rows": [{"table": "T", "columns": [], "expected": []}]}}]})",
            "s.json: $.edits[0].expect.rows[0].columns: a rows check names at least one column"},
        BadScenario{
            "RowNotText",
            R"({"project": {}, "edits": [{"op": "endUpdate", "expect": {"rows": [{"table": "T", "columns": ["A"], "expected": [1]}]}}]})",
            "s.json: $.edits[0].expect.rows[0].expected[0]: a row must be a string, not 1"},
        BadScenario{"SharedProjectWithAnInlineKey",
                    R"({"project": {"file": "p.json", "tables": []}, "edits": []})",
                    "s.json: $.project.tables: unknown key (expected file, records)"},
        BadScenario{
            "BadFailRoutine", R"({"project": {}, "edits": [], "failRoutines": ["x"]})",
            "s.json: $.failRoutines[0]: a routine is named as \"Family::routine\", not \"x\""}),
    [](const ::testing::TestParamInfo<BadScenario>& info) { return std::string(info.param.name); });

TEST(Scenario, NamesASharedProjectFileBesideItAndAddsItsOwnRecords) {
    // Removes the folder when the test ends, so the files exist for as long as the two lambdas
    // below can run.
    QTemporaryDir dir;
    // The scenario's base folder is one level below the shared file, so "../shared.json" is found
    // only if paths are resolved against the base.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cases")));
    QFile shared(dir.filePath(QStringLiteral("shared.json")));
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    // T starts with record 1 and U with no records at all, so the test covers both adding to
    // existing records and filling a table that had none.
    shared.write(R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float"}],
                                 "records": [{"$id": 1, "A": 1}]},
                                {"name": "U", "fields": [{"name": "B", "type": "int"}]}]})");
    // Closing flushes QFile's buffer; otherwise the reader, which opens the file by itself, could
    // find it empty or cut short.
    shared.close();
    const QString base = dir.filePath(QStringLiteral("cases"));
    // Like scenarioFrom but with the base folder, and it goes on to build the project and return
    // it as text. A RunnerError passes through to the caller, which is what the error lambda
    // needs.
    auto project = [&](const QByteArray& json) {
        const Scenario scenario =
            readScenario(QJsonValue(parseJson(json, QStringLiteral("s.json")).object()),
                         JsonSource(QStringLiteral("s.json")), base);
        return text(readScenarioProject(scenario));
    };
    // The temporary folder has a different name on each run, so its path is replaced by DIR to let
    // the expected messages be fixed texts. Returns an empty string when nothing was thrown.
    auto error = [&](const QByteArray& json) {
        try {
            project(json);
        } catch (const RunnerError& e) {
            return QString(e.message()).replace(dir.path(), QStringLiteral("DIR"));
        }
        return QString();
    };
    // The file's records come first; the scenario's follow, fresh ids after the largest.
    const QString model = project(R"({"project": {"file": "../shared.json",
        "records": {"T": [{"A": 2}, {"$id": 5, "A": 3}], "u": [{"B": 4}]}}, "edits": []})");
    // The record without an id stands before the one with id 5 yet gets 6: ids given explicitly in
    // the scenario count first, so the largest of 1 and 5 is 5 and the fresh id is 5 + 1. The
    // order of the records stays as written: 1, 6, 5. The line breaks and indentation inside the
    // raw string are part of the expected text, so reindenting it breaks the check.
    EXPECT_TRUE(model.contains(QStringLiteral(R"({ "$id": 1, "A": 1 },
            { "$id": 6, "A": 2 },
            { "$id": 5, "A": 3 })")))
        << model.toStdString();
    // The scenario wrote "u", so table names are matched without regard to case. The id is 1
    // although T already has a record 1: ids are counted per table.
    EXPECT_TRUE(model.contains(QStringLiteral(R"({ "$id": 1, "B": 4 })"))) << model.toStdString();
    // With no "records", the shared file must give the same model as its JSON read directly. The
    // JSON is repeated here, so it has to change together with the text written to the file above.
    EXPECT_EQ(
        project(R"({"project": {"file": "../shared.json"}, "edits": []})"),
        text(modelFrom(R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float"}],
                                 "records": [{"$id": 1, "A": 1}]},
                                {"name": "U", "fields": [{"name": "B", "type": "int"}]}]})")));

    const struct {
        const char* json;
        // Only the start of the message: for none.json the text goes on with a reason that is left
        // out here. Faults in added records are placed in s.json, under $.project.records, and not
        // in the shared file, even when the clash is with a record of that file, as with id 1.
        // Table V is refused although its list is empty.
        const char* message;
    } cases[] = {
        {R"({"project": {"file": "none.json"}, "edits": []})",
         "DIR/cases/none.json: cannot read: "},
        {R"({"project": {"file": "../shared.json", "records": {"V": []}}, "edits": []})",
         "s.json: $.project.records.V: the project DIR/shared.json has no table V"},
        {R"({"project": {"file": "../shared.json", "records": {"T": [{"$id": 1}]}}, "edits": []})",
         "s.json: $.project.records.T[0].$id: duplicate id 1 in table T (it has one already)"},
        {R"({"project": {"file": "../shared.json", "records": {"T": [{"A": "x"}]}}, "edits": []})",
         "s.json: $.project.records.T[0].A: field A of table T takes a number or null, not \"x\""},
    };
    // An empty text from the error lambda does not start with any of these messages, so a case
    // that raises no error fails. EXPECT lets the remaining cases run after a failure.
    for (const auto& c : cases)
        EXPECT_TRUE(error(c.json).startsWith(QString::fromUtf8(c.message)))
            << error(c.json).toStdString();
}

}  // namespace
