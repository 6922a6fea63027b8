// Project files: what a file reads into, what a model writes as, and the messages of bad files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ZorhostTestSupport.h"

using namespace zorhost;
using namespace zorhosttest;

namespace {

// Every kind of field, a link, both forms of index, macros, a nested table, nulls and a record
// without "$id".
const char* const kProject = R"({
  "tables": [
    { "name": "FBFX:BQItemTitle",
      "fields": [ { "name": "Code", "type": "string" }, { "name": "PID", "type": "int", "link": "FBFX:BQItemTitle" } ],
      "records": [ { "$id": 7, "Code": "01" } ] },
    { "name": "FBFX:BQItem",
      "fields": [
        { "name": "Code", "type": "string" },
        { "name": "Locked", "type": "bool" },
        { "name": "Count", "type": "int" },
        { "name": "Quantity", "type": "float" },
        { "name": "QuantityExpr", "type": "float", "kind": "expression" },
        { "name": "Double", "type": "float", "kind": "calculated", "expr": "Quantity*2" },
        { "name": "PID", "type": "int", "link": "FBFX:BQItemTitle" },
        { "name": "PrjInfo", "kind": "table", "fields": [ { "name": "Code", "type": "string" }, { "name": "Content", "type": "string" } ] }
      ],
      "indexes": [ "Code", { "name": "ByTitle", "field": "Code", "table": "FBFX:BQItemTitle" } ],
      "macros": [ "QDL", "DE_A" ],
      "records": [
        { "$id": 3, "Code": "010101001", "Locked": true, "Count": 2, "Quantity": 2.5, "QuantityExpr": "1+1.5",
          "PID": 7, "PrjInfo": [ { "$id": 1, "Code": "BidName", "Content": "一号楼" } ] },
        { "Code": "b\"q", "Quantity": 0.1, "Double": 99 }
      ] }
  ]
})";

TEST(ProjectFile, WritesEveryFieldOfEveryRecordInSchemaOrder) {
    const VelModel model = modelFrom(kProject);
    // The calculated field is derived (the 99 of the file is not kept); the record without an
    // id follows the largest; nulls are written; an expression keeps its text and its value.
    EXPECT_EQ(text(model).toStdString(), R"({
  "databases": [
    {
      "name": "BusinessDB",
      "tables": [
        {
          "name": "FBFX:BQItemTitle",
          "fields": [
            { "name": "Code", "type": "string" },
            { "name": "PID", "type": "int", "link": "FBFX:BQItemTitle" }
          ],
          "records": [
            { "$id": 7, "Code": "01", "PID": null }
          ]
        },
        {
          "name": "FBFX:BQItem",
          "fields": [
            { "name": "Code", "type": "string" },
            { "name": "Locked", "type": "bool" },
            { "name": "Count", "type": "int" },
            { "name": "Quantity", "type": "float" },
            { "name": "QuantityExpr", "type": "float", "kind": "expression" },
            { "name": "Double", "type": "float", "kind": "calculated", "expr": "Quantity*2" },
            { "name": "PID", "type": "int", "link": "FBFX:BQItemTitle" },
            { "name": "PrjInfo", "kind": "table", "fields": [ { "name": "Code", "type": "string" }, { "name": "Content", "type": "string" } ] }
          ],
          "indexes": [ "Code", { "name": "ByTitle", "field": "Code", "table": "FBFX:BQItemTitle" } ],
          "macros": [ "QDL", "DE_A" ],
          "records": [
            { "$id": 3, "Code": "010101001", "Locked": true, "Count": 2, "Quantity": 2.5, "QuantityExpr": { "expr": "1+1.5", "value": 2.5 }, "Double": 5, "PID": 7, "PrjInfo": [ { "$id": 1, "Code": "BidName", "Content": "一号楼" } ] },
            { "$id": 4, "Code": "b\"q", "Locked": null, "Count": null, "Quantity": 0.1, "QuantityExpr": null, "Double": 0.2, "PID": null, "PrjInfo": [] }
          ]
        }
      ]
    }
  ]
}
)");
}

// Equal texts alone would not show that the reader built working links, indexes and expressions,
// so the test first compares two written forms and then queries the model that was read from the
// second one.
TEST(ProjectFile, ReadsBackIntoTheSameModel) {
    // The raw literal cannot be the reference for the comparison, since writing fills in the
    // missing "$id", adds nulls and replaces the 99 of the calculated field. One pass through the
    // writer gives a settled text to compare with.
    const QByteArray first = writeProject(modelFrom(kProject));
    const QByteArray second = writeProject(modelFrom(first.constData()));
    EXPECT_EQ(second.toStdString(), first.toStdString());
    // The model behind the text: links, indexes, expressions and nested tables work.
    const VelModel model = modelFrom(second.constData());
    const VelTable items =
        model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("FBFX:BQItem"));
    // Id 3 stands in the file, so this lookup does not depend on how fresh ids are chosen.
    const VelRecord item = items.findByID(3);
    // PID holds the plain number 7; following the link has to end at the record of
    // FBFX:BQItemTitle with that id, which shows that the link target was written and read again.
    EXPECT_EQ(item.masterRecord(QStringLiteral("PID")).id(), 7);
    // The field stores the text "1+1.5", and reading it as a float gives the evaluated result,
    // 2.5.
    EXPECT_DOUBLE_EQ(item.asFloat(QStringLiteral("QuantityExpr")), 2.5);
    // The index was declared as "Code" and is asked for as "code", so index names are matched
    // without regard to case. One record is expected, because the other item has the code b"q.
    EXPECT_EQ(items.indexFiles()
                  .find(QStringLiteral("code"))
                  .records(QStringLiteral("010101001"))
                  .count(),
              1);
    // The id 1 belongs to the nested table, which numbers its records apart from the table around
    // it. The non-ASCII content also checks that the text survives being written as UTF-8 and read
    // back twice.
    EXPECT_EQ(
        item.asTable(QStringLiteral("PrjInfo")).findByID(1).asString(QStringLiteral("Content")),
        QStringLiteral("一号楼"));
}

// The first record has no id and stands before the one with 5, so the reader must know the ids
// given in the whole list before it hands out a fresh one. Counting up while reading would give
// the first record an id too early.
TEST(ProjectFile, GivesFreshIdsAfterTheLargestGivenOne) {
    // Traced through: the largest given id is 5, so the first record gets 6 and the third gets 7,
    // while the second and fourth keep 5 and 2. The free ids 1, 3 and 4 are left alone, because
    // there is still room above the largest.
    const VelModel model =
        modelFrom(R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
        "records": [{"A": 1}, {"$id": 5, "A": 2}, {"A": 3}, {"$id": 2, "A": 4}]}]})");
    const VelTable table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"));
    QStringList ids;
    // The index here is the record's position, not its id, so the joined string also shows that
    // records stay in file order and are not sorted by id.
    for (int i = 0; i < table.recordCount(); ++i) ids << QString::number(table[i].id());
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("6,5,7,2"));
}

// The shared text stops after the third record, with the record list still open. Each half of the
// test closes it in its own way, so both start from the same given ids: 2147483647, 1 and 3.
TEST(ProjectFile, RecordsWithoutIdPastTheLargestIdFollowTheRuleOfAnInsert) {
    // After id 2147483647 no next id exists: an inserted record takes the lowest free one, and
    // so does a record of the file without "$id" (it used to be refused).
    const char* const fields =
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
        "records": [{"$id": 2147483647}, {"$id": 1}, {"$id": 3})";
    // This model holds just the three given records; the added brackets close the records, the
    // table, the list of tables and the project.
    VelModel given = modelFrom((QByteArray(fields) + "]}]}").constData());
    // With 1 and 3 taken and nothing available above 2147483647, the insert gets 2. The id is kept
    // to compare with what the reader chooses.
    const int inserted =
        given.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T")).newRecord().id();
    // The same three records, now followed by two without "$id" in the file itself, so the reader
    // has to choose the ids that an insert chose above.
    const VelModel read =
        modelFrom((QByteArray(fields) + R"(, {"A": 1}, {"A": 2}]}]})").constData());
    const VelTable table = read.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"));
    // An assertion rather than an expectation, because the lines below index positions 3 and 4,
    // which exist only if all five records were read.
    ASSERT_EQ(table.recordCount(), 5);
    // Comparing with the inserted id ties the reader to the insert's rule, whatever that rule
    // gives; the next check pins the actual numbers.
    EXPECT_EQ(table[3].id(), inserted);
    // The second record without an id shows that ids just handed out count as taken: 2 went to the
    // record before it and 3 was given in the file, so the lowest free one is 4.
    EXPECT_EQ(QStringLiteral("%1,%2").arg(table[3].id()).arg(table[4].id()), QStringLiteral("2,4"));
}

// An expression can be evaluated only once the plain values of its record are in place. Evaluating
// A as soon as its key is met would miss the 3 in Z; done afterwards, Z*2 gives 6.
TEST(ProjectFile, EvaluatesExpressionsOnTheRecordsData) {
    // "A" comes before "Z" among the keys, but its expression needs Z's value.
    const VelModel model = modelFrom(R"({"tables": [{"name": "T",
        "fields": [{"name": "A", "type": "float", "kind": "expression"}, {"name": "Z", "type": "float"}],
        "records": [{"$id": 1, "A": "Z*2", "Z": 3}]}]})");
    const VelRecord record =
        model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T")).findByID(1);
    EXPECT_DOUBLE_EQ(record.asFloat(QStringLiteral("A")), 6);
    // The source text must stay beside its value, since the writer puts the expression into the
    // file and not the 6.
    EXPECT_EQ(record.expression(QStringLiteral("A")), QStringLiteral("Z*2"));
}

// Regression: an expression field's value was its text evaluated again on reading, against the
// values of then: "A+1" written when A was 1, with A set to 5 afterwards, was saved with C 20 and
// read back with C 60.
TEST(ProjectFile, AnExpressionFieldReadsBackWithTheValueItWasSavedWith) {
    const VelModel model = modelFrom(R"({"tables": [{"name": "T",
        "fields": [{"name": "A", "type": "float"}, {"name": "E", "type": "float", "kind": "expression"},
                   {"name": "C", "type": "float", "kind": "calculated", "expr": "E*10"},
                   {"name": "S", "type": "string", "kind": "expression"}],
        "records": [{"$id": 1, "A": 1, "E": "A+1"}]}]})");
    VelRecord record = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"))[0];
    record.setAsFloat(QStringLiteral("A"), 5);
    record.setAsString(QStringLiteral("S"), QStringLiteral("abc"));  // a text is its own text
    const QByteArray first = writeProject(model);
    const QByteArray second = writeProject(modelFrom(first.constData()));
    EXPECT_TRUE(first.contains(R"("A": 5, "E": { "expr": "A+1", "value": 2 }, "C": 20, )"
                               R"("S": { "expr": "abc", "value": "abc" } })"))
        << first.toStdString();
    EXPECT_EQ(second.toStdString(), first.toStdString());
}

// Regression: texts were evaluated in the order of the file's keys, so E1 before the E2 it reads
// was 1, not 6; a text that reads its own field is a cycle named in the error.
TEST(ProjectFile, ExpressionTextsReadAlikeInAnyOrderOfTheKeys) {
    const char* const fields =
        R"({"tables": [{"name": "T", "fields": [{"name": "E1", "type": "float", "kind": "expression"},
        {"name": "E2", "type": "float", "kind": "expression"}], "records": [)";
    QStringList values;
    for (const char* record : {R"({"E1": "E2+1", "E2": "5"})", R"({"E2": "5", "E1": "E2+1"})"}) {
        const VelModel model = modelFrom((QByteArray(fields) + record + "]}]}").constData());
        values << model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"))[0].asString(
            QStringLiteral("E1"));
    }
    EXPECT_EQ(values.join(','), "6,6");
    EXPECT_EQ(projectError(QByteArray(fields) + R"({"E1": "E1+1"}]}]})").toStdString(),
              "p.json: $.tables[0].records: expression field T.E1 depends on itself: its "
              "expression reaches it again");
}

// Regression: the file kept no counter of fresh ids, so after deleting the last record, a save
// and a reload, a new record took the deleted one's id and old links named it.
TEST(ProjectFile, KeepsTheNextIdThatReadingWouldNotGiveByItself) {
    const VelModel model =
        modelFrom(R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
        "records": [{"$id": 1}, {"$id": 4}]}]})");
    VelTable table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"));
    const QByteArray unchanged = writeProject(model);
    EXPECT_FALSE(unchanged.contains("nextId")) << "one past the largest id goes without saying";
    table.findByID(4).Delete();
    const QByteArray saved = writeProject(model);
    EXPECT_TRUE(saved.contains(R"("nextId": 5,)")) << saved.toStdString();
    const VelModel read = modelFrom(saved.constData());
    EXPECT_EQ(writeProject(read).toStdString(), saved.toStdString());
    EXPECT_EQ(read.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T")).newRecord().id(),
              5);
}

// The tables are deliberately named B and then A, so a reader or writer that sorted them by name
// would be caught. NormDB shows that a database with an empty table list is accepted and kept.
TEST(ProjectFile, KeepsDatabasesAndTheirOrder) {
    const VelModel model = modelFrom(R"({"databases": [
        {"name": "BusinessDB", "tables": [{"name": "B", "fields": [{"name": "X", "type": "int"}]},
                                          {"name": "A", "fields": [{"name": "X", "type": "int"}]}]},
        {"name": "NormDB", "tables": []}]})");
    // Checked with an assertion because the next lines index into the databases.
    ASSERT_EQ(model.databaseCount(), 2);
    EXPECT_EQ(model[1].name(), QStringLiteral("NormDB"));
    EXPECT_EQ(model[0].tables()[0].fullName(), QStringLiteral("B"));
    // Reading the written text and writing it again must change nothing. This covers what the
    // checks above leave out, such as the second table and the empty database.
    EXPECT_EQ(writeProject(modelFrom(writeProject(model).constData())), writeProject(model));
}

// The values cover different ways of losing a number. 0.30000000000000004 needs 17 significant
// digits and would shrink to 0.3 with 15; -1234567.125 would be rounded by a six-digit format;
// 25000 must not gain a decimal part; 0.000015 is a size that common shortest formats print as
// 1.5e-05. Only 1e-13 is expected with an exponent.
TEST(ProjectFile, WritesNumbersExactlyAndWithoutExponentWherePricesAre) {
    const VelModel model =
        modelFrom(R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "float"}],
        "records": [{"F": 25000}, {"F": 0.30000000000000004}, {"F": 1e-13}, {"F": -1234567.125}, {"F": 0.000015}]}]})");
    const QString written = text(model);
    // The searched text includes the key before the number and the closing brace after it, so the
    // number has to be the entire value: 25000.0 or 0.0000150 would not match. Printing the number
    // on failure tells which round of the loop went wrong.
    for (const char* number : {"25000", "0.30000000000000004", "1e-13", "-1234567.125", "0.000015"})
        EXPECT_TRUE(written.contains(QStringLiteral("\"F\": %1 }").arg(QLatin1String(number))))
            << number;
}

// Whole numbers were once read through a double: 9007199254740993 loaded as ...992, and the
// valid 123456789012345678 was refused with a message showing another number. 1e-400 was
// refused as an illegal number; it underflows to 0, as other JSON readers read it.
TEST(ProjectFile, ReadsWholeNumbersExactlyAndANumberThatUnderflowsAsZero) {
    const VelModel model = modelFrom(
        R"({"tables": [{"name": "T", "fields": [{"name": "I", "type": "int"}, {"name": "F", "type": "float"}],
        "records": [{"I": 9007199254740993}, {"I": 123456789012345678}, {"I": -9223372036854775808},
                    {"I": 9223372036854775807, "F": 1e-400}, {"F": -2.5E-999}, {"F": 4.9e-324}]}]})");
    QStringList values;
    const VelTable table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"));
    for (int r = 0; r < table.recordCount(); ++r)
        values << table[r].field(0).asString() + QLatin1Char('/') + table[r].field(1).asString();
    EXPECT_EQ(values.join(QLatin1Char(' ')).toStdString(),
              "9007199254740993/ 123456789012345678/ -9223372036854775808/ "
              "9223372036854775807/0 /0 /5e-324");
    // Written exactly, and read back the same.
    const QString written = text(model);
    for (const char* number :
         {"9007199254740993", "123456789012345678", "-9223372036854775808", "9223372036854775807"})
        EXPECT_TRUE(written.contains(QStringLiteral("\"I\": %1,").arg(QLatin1String(number))))
            << number << "\n"
            << written.toStdString();
    EXPECT_EQ(text(modelFrom(written.toUtf8().constData())), written);
}

// One row of the table of faulty files below. The members are plain pointers, so they must point
// to text that outlives the test run, as string literals do.
struct BadProject {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and made of characters GoogleTest accepts in a name; spaces and punctuation are
    // not among them.
    const char* name;
    const char* json;
    // The full expected message and not a fragment: file name, place, then the fault. Rewording a
    // message in the reader means changing its row here.
    const char* message;
};

class BadProjects : public ::testing::TestWithParam<BadProject> {};

// Runs once for each row. A place starts at $ for the root, adds .key for a member and [n] for an
// array element counted from 0, so records[1] is the second record whatever its "$id" is.
TEST_P(BadProjects, NameTheFileThePlaceAndTheFault) {
    EXPECT_EQ(projectError(GetParam().json).toStdString(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    ProjectFile, BadProjects,
    ::testing::Values(
        BadProject{"EmptyFile", "  \n", "p.json: the file is empty"},
        // Columns count characters, not bytes of UTF-8; the parser reports the place after the
        // token it stumbled on.
        BadProject{"NotJson", "{\n  \"tables\": [\n    {\"name\": \"表\",, }\n",
                   "p.json: line 3, column 19: unterminated object"},
        BadProject{"NotAnObject", "[]", "p.json: $: a project must be an object, not an array"},
        BadProject{
            "NextIdNotAWholeNumber",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "nextId": 0.5}]})",
            "p.json: $.tables[0].nextId: the next id must be a whole number from 1 to "
            "2147483648, not 0.5"},
        BadProject{
            "NextIdNotPastAnId",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "nextId": 3,
                       "records": [{"$id": 3}]}]})",
            "p.json: $.tables[0].nextId: table T: the next id 3 is not past id 3 of a "
            "record it holds"},
        BadProject{
            "SavedExpressionWithoutText",
            R"({"tables": [{"name": "T", "fields": [{"name": "E", "type": "float", "kind": "expression"}],
                       "records": [{"E": {"value": 2}}]}]})",
            "p.json: $.tables[0].records[0].E: a saved expression needs its text as a string "
            "in \"expr\""},
        BadProject{
            "SavedExpressionOfTheWrongType",
            R"({"tables": [{"name": "T", "fields": [{"name": "E", "type": "float", "kind": "expression"}],
                       "records": [{"E": {"expr": "1", "value": "1"}}]}]})",
            "p.json: $.tables[0].records[0].E.value: the value of expression field E takes "
            "a number or null, not \"1\""},
        BadProject{"NeitherForm", "{}",
                   "p.json: $: a project has either \"databases\" or \"tables\" (one database "
                   "named BusinessDB)"},
        BadProject{"UnknownTopKey", R"({"tables": [], "tabels": []})",
                   "p.json: $.tabels: unknown key (expected databases, tables, description)"},
        BadProject{"TablesNotArray", R"({"tables": {}})",
                   "p.json: $.tables: \"tables\" must be an array, not an object"},
        BadProject{"TableWithoutName", R"({"tables": [{"fields": []}]})",
                   "p.json: $.tables[0]: a table has no \"name\""},
        BadProject{
            "DuplicateTable",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}]},
                                                    {"name": "t", "fields": [{"name": "A", "type": "int"}]}]})",
            "p.json: $.tables[1].name: database BusinessDB has table t twice (first at tables[0])"},
        BadProject{
            "DuplicateDatabase", R"({"databases": [{"name": "A"}, {"name": "A"}]})",
            "p.json: $.databases[1].name: database A is declared twice (first at databases[0])"},
        BadProject{"NoFields", R"({"tables": [{"name": "T", "fields": []}]})",
                   "p.json: $.tables[0].fields: table T declares no fields"},
        BadProject{"UnknownType",
                   R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "double"}]}]})",
                   "p.json: $.tables[0].fields[0].type: unknown field type \"double\" (expected "
                   "bool, int, float or string)"},
        BadProject{"MissingType", R"({"tables": [{"name": "T", "fields": [{"name": "A"}]}]})",
                   "p.json: $.tables[0].fields[0]: field A of table T has no \"type\""},
        BadProject{
            "UnknownKind",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int", "kind": 4}]}]})",
            "p.json: $.tables[0].fields[0].kind: unknown field kind 4 (expected data, expression, "
            "calculated or table)"},
        BadProject{
            "DuplicateField",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}, {"name": "a", "type": "int"}]}]})",
            "p.json: $.tables[0].fields[1].name: table T declares field a twice (first at "
            "fields[0])"},
        BadProject{
            "FieldNamedLikeTheId",
            R"({"tables": [{"name": "T", "fields": [{"name": "Sub", "kind": "table", "fields": [{"name": "$id", "type": "int"}]}]}]})",
            "p.json: $.tables[0].fields[0].fields[0].name: \"$id\" is the key of a record's id, "
            "not a field name"},
        BadProject{
            "CalculatedWithoutFormula",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int", "kind": "calculated"}]}]})",
            "p.json: $.tables[0].fields[0]: calculated field A needs its formula as a non-empty "
            "string in \"expr\""},
        BadProject{"TableFieldWithoutFields",
                   R"({"tables": [{"name": "T", "fields": [{"name": "Sub", "kind": "table"}]}]})",
                   "p.json: $.tables[0].fields[0]: table field Sub has no \"fields\""},
        BadProject{
            "UnknownLinkTarget",
            R"({"tables": [{"name": "T", "fields": [{"name": "PID", "type": "int", "link": "FBFX:Nothing"}]}]})",
            "p.json: $.tables[0].fields[0].link: the link names unknown table \"FBFX:Nothing\" "
            "(database "
            "BusinessDB has no such table)"},
        BadProject{
            "NestedLinkTarget",
            R"({"tables": [{"name": "T", "fields": [{"name": "Sub", "kind": "table", "fields": [{"name": "L", "type": "int", "link": "U"}]}]}]})",
            "p.json: $.tables[0].fields[0].fields[0].link: the link names unknown table \"U\" "
            "(database "
            "BusinessDB has no such table)"},
        BadProject{
            "IndexOnUnknownField",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "indexes": ["B"]}]})",
            "p.json: $.tables[0].indexes[0]: the index names field \"B\", which table T does not "
            "have"},
        BadProject{
            "IndexOfUnknownTable",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "indexes": [{"name": "X", "field": "A", "table": "U"}]}]})",
            "p.json: $.tables[0].indexes[0]: the index names unknown table \"U\" (database "
            "BusinessDB has no such table)"},
        BadProject{"DuplicateKeySlipsPastTheIdCheck",
                   R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
                       "records": [{"$id": 1}, {"$id": 1, "$id": 2}]}]})",
                   "p.json: $.tables[0].records[1].$id: the key \"$id\" is given twice"},
        BadProject{"TableNameNoEditCanAddress",
                   R"({"tables": [{"name": "T[1]", "fields": [{"name": "A", "type": "int"}]}]})",
                   "p.json: $.tables[0].name: an edit cannot name table \"T[1]\": a name holds no "
                   "\"[\" or \"]\", which table addresses use"},
        BadProject{
            "NestedFieldNameNoEditCanAddress",
            R"({"tables": [{"name": "T", "fields": [{"name": "Sub]", "kind": "table", "fields": [{"name": "A", "type": "int"}]}]}]})",
            "p.json: $.tables[0].fields[0].name: an edit cannot name field \"Sub]\": a name holds "
            "no \"[\" or \"]\", which table addresses use"},
        BadProject{"FieldNameWithSpacesAround",
                   R"({"tables": [{"name": "T", "fields": [{"name": " A", "type": "int"}]}]})",
                   "p.json: $.tables[0].fields[0].name: an edit cannot name field \" A\": a name "
                   "does not begin or end with a space, which table addresses drop"},
        BadProject{
            "RecordNotObject",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [1]}]})",
            "p.json: $.tables[0].records[0]: a record must be an object, not a number"},
        BadProject{
            "DuplicateId",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [{"$id": 1}, {"$id": 1}]}]})",
            "p.json: $.tables[0].records[1].$id: duplicate id 1 in table T (also records[0])"},
        BadProject{
            "IdNotWhole",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [{"$id": 1.5}]}]})",
            "p.json: $.tables[0].records[0].$id: a record id must be a whole number from 1 to "
            "2147483647, not 1.5"},
        BadProject{
            "IdZero",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [{"$id": 0}]}]})",
            "p.json: $.tables[0].records[0].$id: a record id must be a whole number from 1 to "
            "2147483647, not 0"},
        BadProject{
            "UnknownField",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [{"B": 1}]}]})",
            "p.json: $.tables[0].records[0].B: table T has no field B"},
        BadProject{
            "FractionForInt",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [{"A": 2.5}]}]})",
            "p.json: $.tables[0].records[0].A: field A of table T takes a whole number or null, "
            "not 2.5"},
        BadProject{
            "TextForBool",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "bool"}], "records": [{"A": "yes"}]}]})",
            "p.json: $.tables[0].records[0].A: field A of table T takes true, false or null, not "
            "\"yes\""},
        BadProject{
            "NumberForString",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "string"}], "records": [{"A": 3}]}]})",
            "p.json: $.tables[0].records[0].A: field A of table T takes a string or null, not 3"},
        BadProject{
            "TextForFloat",
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float"}], "records": [{"A": "x"}]}]})",
            "p.json: $.tables[0].records[0].A: field A of table T takes a number or null, not "
            "\"x\""},
        BadProject{
            "NumberForExpression",
            R"({"tables": [{"name": "T", "fields": [{"name": "E", "type": "float", "kind": "expression"}], "records": [{"E": 2}]}]})",
            "p.json: $.tables[0].records[0].E: expression field E of table T takes its expression "
            "text as a string, or {\"expr\": text, \"value\": value}, not a number"},
        BadProject{
            "BadNestedValue",
            R"({"tables": [{"name": "T", "fields": [{"name": "Sub", "kind": "table", "fields": [{"name": "C", "type": "string"}]}],
                       "records": [{"Sub": [{"$id": 1, "C": "a"}, {"C": false}]}]}]})",
            "p.json: $.tables[0].records[0].Sub[1].C: field C of table T.Sub takes a string or "
            "null, not false"},
        BadProject{
            "NestedNotArray",
            R"({"tables": [{"name": "T", "fields": [{"name": "Sub", "kind": "table", "fields": [{"name": "C", "type": "string"}]}],
                       "records": [{"Sub": {}}]}]})",
            "p.json: $.tables[0].records[0].Sub: the value of table field Sub (its nested records) "
            "must be an "
            "array, not an object"},
        // Names match without regard to letter case: a field, or a nested table, given twice in
        // two spellings once loaded the last (or merged the two tables).
        BadProject{"FieldGivenTwiceInAnotherCase",
                   R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
                       "records": [{"$id": 1, "A": 1, "a": 2}]}]})",
                   "p.json: $.tables[0].records[0].a: the key \"a\" is given twice: also as \"A\", "
                   "and field names ignore letter case"},
        BadProject{
            "NestedTableGivenTwiceInAnotherCase",
            R"({"tables": [{"name": "T", "fields": [{"name": "N", "kind": "table", "fields": [{"name": "X", "type": "int"}]}],
                       "records": [{"$id": 1, "N": [{"$id": 1}], "n": [{"$id": 2}]}]}]})",
            "p.json: $.tables[0].records[0].n: the key \"n\" is given twice: also as \"N\", "
            "and field names ignore letter case"},
        // Past 64 bits, refused with the number as it is written.
        BadProject{"WholeNumberPast64Bits",
                   R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
                       "records": [{"$id": 1, "A": 18446744073709551617}]}]})",
                   "p.json: $.tables[0].records[0].A: field A of table T takes a whole number or "
                   "null, not 18446744073709551617"},
        // A key that holds a control character (a NUL among them) is quoted and escaped.
        BadProject{
            "KeyWithANul",
            "{\"tables\": [{\"name\": \"T\", \"fields\": [{\"name\": \"A\", \"type\": "
            "\"int\"}], \"records\": "
            "[{\"a\\u0000b\": 1}]}]}",
            "p.json: $.tables[0].records[0][\"a\\u0000b\"]: table T has no field a\\u0000b"}),
    [](const ::testing::TestParamInfo<BadProject>& info) { return std::string(info.param.name); });

// Written plainly, the key a.b would give records[0].a.b, which reads as a key b inside a. Such a
// key is therefore put in brackets and quotes in the place, while the fault after it names the
// field as it stands.
TEST(ProjectFile, PlacesQuoteKeysThatAreNotPlainNames) {
    EXPECT_EQ(
        projectError(
            R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}], "records": [{"a.b": 1}]}]})")
            .toStdString(),
        "p.json: $.tables[0].records[0][\"a.b\"]: table T has no field a.b");
}

TEST(ProjectFile, ReadingAMissingFileNamesIt) {
    try {
        loadProjectFile(QStringLiteral("/nonexistent/p.json"));
        // Reached only if loading returned without throwing; otherwise a load that quietly gave an
        // empty model would pass.
        FAIL() << "no error";
    } catch (const RunnerError& e) {
        // Only the start is compared: the path as it was passed in and the kind of failure. The
        // reason that follows is left open and is printed if the check fails.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("/nonexistent/p.json: cannot read: ")))
            << e.message().toStdString();
    }
}

// The temporary directory starts empty and is removed with its object at the end of the test, so
// the listing below can expect exactly one name.
TEST(ProjectFile, SavesAtomicallyAndReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.json"));
    const VelModel model = modelFrom(kProject);
    saveProjectFile(model, path);
    // The two models are compared through their written text, which covers schema, ids and values
    // at once.
    EXPECT_EQ(writeProject(loadProjectFile(path)), writeProject(model));
    // Nothing but the file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.json")});
    // The folder "missing" does not exist, so the save has to report an error rather than create
    // the folder or return as if the file had been written.
    EXPECT_THROW(saveProjectFile(model, dir.filePath(QStringLiteral("missing/out.json"))),
                 RunnerError);
}

}  // namespace
