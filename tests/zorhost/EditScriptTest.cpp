// Edit scripts: what each op reads into, table addresses, and the messages of bad scripts.
#include "input/EditScript.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstring>

using namespace zorhost;

namespace {

// Reads a script from text through the JSON document. The name e.json opens no file here; it is
// the source name that heads error messages. A script that cannot be read leaves as the
// RunnerError that scriptError catches.
std::vector<Edit> parse(const QByteArray& json) {
    const QJsonDocument document = parseJson(json, QStringLiteral("e.json"));
    // A document that is not an array is handed on as an object, so that readEdits itself gets to
    // refuse it: {"op": "set"} reaches it this way and is reported as "an edit script is an array
    // of edits, not an object".
    const QJsonValue root =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // The default JsonPlace is the root, written "$", so the first edit's place reads "$[0]".
    return readEdits(root, JsonSource(QStringLiteral("e.json")), JsonPlace());
}

// Turns the outcome of a read into a string to compare. Exceptions other than RunnerError pass
// through and fail the running test.
QString scriptError(const QByteArray& json) {
    try {
        parse(json);
    } catch (const RunnerError& e) {
        return e.message();
    }
    // A script that reads without error gives an empty string, so a case that expects a message
    // fails when the reader accepts its script.
    return QString();
}

// Everything an edit carries that its op uses, on one line.
QString describe(const Edit& e) {
    // Number, op and place are printed for every edit. The number counts from 1 and the place from
    // 0, so the first edit starts "1 set $[0]".
    QStringList parts{QString::number(e.number), editOpName(e.op), e.place};
    if (!e.database.isEmpty()) parts << QStringLiteral("db=") + e.database;
    if (!e.table.isEmpty()) parts << QStringLiteral("table=") + e.table.toString();
    // Zero stands for no id. It cannot hide a real one, as the reader accepts ids from 1 up.
    if (e.id) parts << QStringLiteral("id=%1").arg(e.id);
    if (!e.field.isEmpty()) parts << QStringLiteral("field=") + e.field;
    // Chosen by op and not by whether the value is empty, so a null that a script sets on purpose
    // still shows as value=null. The flag shows as 1 or 0, and is 1 when the edit does not name
    // it.
    if (e.op == EditOp::Set || e.op == EditOp::SetExpr)
        parts << QStringLiteral("value=") + jsonText(e.value)
              << QStringLiteral("flag=%1").arg(e.flag);
    if (e.op == EditOp::Insert) {
        // In the order the record is filled from them.
        QStringList values;
        // The key goes through jsonText as well, so it is quoted and escaped like a string value:
        // {"$id": 9} prints as "$id":9 with its quotes.
        for (auto it = e.values.begin(); it != e.values.end(); ++it)
            values << jsonText(QJsonValue(it.key())) + QLatin1Char(':') + jsonText(it.value());
        // Both parts are printed even when the edit gives neither key: a bare insert shows
        // values={} at=-1, where -1 means that no position was named.
        parts << QStringLiteral("values={%1}").arg(values.join(QLatin1Char(',')))
              << QStringLiteral("at=%1").arg(e.at);
    }
    // Printed by op, since 0 is a valid position and could not be told from an absent one: from 2
    // to 0 prints as 2->0.
    if (e.op == EditOp::Move) parts << QStringLiteral("%1->%2").arg(e.from).arg(e.to);
    // These two ops keep their whole number in number64 and not in the value that set and setExpr
    // use.
    if (e.op == EditOp::CommandMode || e.op == EditOp::TableTag)
        parts << QStringLiteral("n=%1").arg(e.number64);
    if (!e.failRoutine.isEmpty()) parts << QStringLiteral("fail=") + e.failRoutine;
    // Shows that an expectation is present, not what it holds, so two edits that differ in its
    // content alone print the same line.
    if (!e.expect.isUndefined()) parts << QStringLiteral("expect");
    return parts.join(QLatin1Char(' '));
}

// A script of every op, with every key each takes.
const char* const kEveryOp = R"([
        {"op": "set", "table": "FBFX:BQItem", "id": 1, "field": "Quantity", "value": 2.5},
        {"op": "set", "table": "T", "id": 2, "field": "F", "value": null, "flag": false, "database": "NormDB"},
        {"op": "setExpr", "table": "FBFX:NormItem", "id": 3, "field": "QuantityExpr", "value": "2*QDL"},
        {"op": "insert", "table": "BidNode[3].PrjInfo", "values": {"$id": 9, "Code": "X"}, "at": 0},
        {"op": "insert", "table": "Summary"},
        {"op": "delete", "table": "Summary", "id": 5, "comment": "why"},
        {"op": "move", "table": "BidNode", "from": 2, "to": 0},
        {"op": "commandMode", "value": 1},
        {"op": "tableTag", "table": "BidNode", "value": -7},
        {"op": "beginUpdate", "failRoutine": "ZorShareQuantityUtils::calcNormItemUsage"},
        {"op": "endUpdate", "expect": {"outcome": "ok"}},
        {"op": "cancelUpdate"}
    ])";

TEST(EditScript, ReadsEveryOp) {
    // If the script cannot be read, the RunnerError leaves the test body and GoogleTest reports
    // the test as failed.
    const std::vector<Edit> edits = parse(kEveryOp);
    QStringList lines;
    for (const Edit& edit : edits) lines << describe(edit);
    // One joined text is compared, so a failure shows all edits side by side. It also fixes the
    // defaults: flag=1 where no flag is given, at=-1 and empty values for the bare insert. The
    // delete's comment key is accepted but has no part in the line.
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
              "1 set $[0] table=FBFX:BQItem id=1 field=Quantity value=2.5 flag=1\n"
              "2 set $[1] db=NormDB table=T id=2 field=F value=null flag=0\n"
              "3 setExpr $[2] table=FBFX:NormItem id=3 field=QuantityExpr value=\"2*QDL\" flag=1\n"
              "4 insert $[3] table=BidNode[3].PrjInfo values={\"$id\":9,\"Code\":\"X\"} at=0\n"
              "5 insert $[4] table=Summary values={} at=-1\n"
              "6 delete $[5] table=Summary id=5\n"
              "7 move $[6] table=BidNode 2->0\n"
              "8 commandMode $[7] n=1\n"
              "9 tableTag $[8] table=BidNode n=-7\n"
              "10 beginUpdate $[9] fail=ZorShareQuantityUtils::calcNormItemUsage\n"
              "11 endUpdate $[10] expect\n"
              "12 cancelUpdate $[11]");
}

// A script of that many set edits on the table, the edit at position `at` replaced.
QByteArray longScript(int count, const char* table, int at, const char* edit) {
    // The replacement must be one complete JSON object, as it is spliced in between the commas
    // unchanged. Positions count from 0, so the edit at 1234 is the one reported as $[1234]. A
    // position outside 0 to count - 1 replaces nothing and leaves a script of plain set edits.
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i) json += ",";
        json += i == at ? QByteArray(edit)
                        : QByteArray(R"({"op": "set", "table": ")") + table +
                              R"(", "id": 1, "field": "F", "value": 1})";
    }
    return json + "]";
}

// Edits read one after the other share what they can (the script's place, a table address
// named again): each still has its own place and table.
TEST(EditScript, EditsOfALongScriptKeepTheirOwnPlaceAndTable) {
    QByteArray json = "[";
    // The order matters: a table named twice running (A, A), an address with a record id repeated
    // (B[2].F), a return to A after another table, and a C named once before the round starts
    // again. An address wrongly carried over from a neighbouring edit shows up as a mismatch.
    const char* const tables[] = {"A", "A", "B[2].F", "B[2].F", "A", "C"};
    for (int i = 0; i < 1200; ++i)
        json += QByteArray(i ? "," : "") + R"({"op": "delete", "table": ")" + tables[i % 6] +
                R"(", "id": 1})";
    json += "]";
    const QJsonArray array = parseJson(json, QStringLiteral("e.json")).array();
    const JsonPlace root;
    // Reads the script as if it sat under a key of a larger document, so places start with
    // "$.edits" in place of "$".
    const JsonPlace edits = root.key(QStringLiteral("edits"));
    const std::vector<Edit> read = readEdits(array, JsonSource(QStringLiteral("e.json")), edits);
    // Must stop the test on a wrong count: the loop below checks the edits that were read, so an
    // empty result would otherwise find no mismatch and pass.
    ASSERT_EQ(read.size(), 1200u);
    QStringList seen;
    // Uses the same i % 6 as the script was built with. For i = 8 it expects place $.edits[8] and
    // table B[2].F, as 8 % 6 is 2. Mismatches are gathered and compared once at the end, so a
    // failure lists them together.
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i].place.toString() != QStringLiteral("$.edits[%1]").arg(i) ||
            read[i].table.toString() != QLatin1String(tables[i % 6]))
            seen << QStringLiteral("%1: %2 %3").arg(i).arg(read[i].place, read[i].table.toString());
    EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(), "");
}

// One faulty edit set among good ones, with the message that it must give.
struct LongScriptCase {
    // Counted from 0, and must be below the 2000 edits that the test builds; beyond that the fault
    // would not be in the script at all.
    int at;
    const char* table;  // of the other edits
    const char* edit;
    // The whole message, from the file name on, as it is compared exactly.
    const char* message;
};

// A fault far into a script names its own edit and place, also where the edits before it
// named the same table or took keys it may not have.
TEST(EditScript, AFaultDeepInALongScriptNamesItsEditAndPlace) {
    // The four faults differ in how far the place goes. A bad address ends at .table, a missing id
    // at the edit itself, as there is no key to point to, and a key that is not allowed at that
    // key. "values" is a key of another op, insert, while "fild" is a misspelling. 1999 is the
    // last edit of the script.
    const LongScriptCase cases[] = {
        {1234, "A", R"({"op": "set", "table": "A[", "id": 1, "field": "F", "value": 1})",
         "e.json: $[1234].table: cannot read table address \"A[\": \"[\" without \"]\""},
        {1500, "A", R"({"op": "set", "table": "A", "field": "F", "value": 1})",
         "e.json: $[1500]: a set edit needs \"id\""},
        {1999, "A",
         R"({"op": "set", "table": "A", "id": 1, "field": "F", "value": 1, "values": {}})",
         "e.json: $[1999].values: a set edit has no key \"values\" (it takes table, id, field, "
         "value, flag, database, failRoutine, comment)"},
        {700, "A", R"({"op": "set", "table": "A", "id": 1, "field": "F", "value": 1, "fild": 2})",
         "e.json: $[700].fild: a set edit has no key \"fild\" (it takes table, id, field, value, "
         "flag, database, failRoutine, comment)"},
    };
    // The faulty edit is added to the failure text, because the comparison prints the messages and
    // not the script.
    for (const LongScriptCase& c : cases)
        EXPECT_EQ(scriptError(longScript(2000, c.table, c.at, c.edit)).toStdString(), c.message)
            << c.edit;
}

// Everything each edit of a script carries, its value down to the type and the bits of its
// number; or the message of a script that cannot be read.
template <typename Read>
std::string readOrMessage(Read read) {
    // The callable runs inside the try, so an error raised while reading becomes the result. Since
    // it returns all edits at once, an error means that no edit has been listed yet.
    try {
        QStringList lines;
        for (const Edit& e : read()) {
            // Gives 0 for a value that is not a number; the type printed beside the bits tells
            // such a value from a real 0.
            const double number = e.value.toDouble();
            quint64 bits = 0;
            // Copies the bit pattern because comparing doubles would hide differences: 0 and -0
            // are equal as numbers, but their bits print as 0 and 8000000000000000.
            memcpy(&bits, &number, sizeof bits);
            // The arg calls bind to the literal before the + joins it to describe's text, so a
            // percent sign in a table name or value is not taken for a placeholder.
            lines << describe(e) + QStringLiteral(" type=%1 bits=%2 source=%3")
                                       .arg(e.value.type())
                                       .arg(bits, 0, 16)
                                       .arg(e.source);
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    } catch (const RunnerError& e) {
        // The prefix keeps a message from being mistaken for a list of edits.
        return "error: " + e.message().toStdString();
    }
}

// A script file is read straight from its text when it is plain enough, else through its
// document: either way the edits, their values and the messages are the same.
TEST(EditScript, AScriptFileReadsAsItsDocumentDoes) {
    // The directory and the script in it are removed when the test ends. All texts are written to
    // the same path in turn.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.json"));
    auto check = [&](const QByteArray& text) {
        QFile file(path);
        // An ASSERT inside a lambda leaves the lambda, not the test: a failed open skips this text
        // and the loops go on with the next.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Closing flushes the text to disk, which has to happen before loadEditFile opens the same
        // path.
        file.close();
        // Through the parsed document, as any script can be read.
        const std::string document = readOrMessage([&] {
            // Takes the same path as loadEditFile does, because messages start with the file name
            // and would otherwise differ for every faulty text.
            return readEdits(documentRoot(parseJson(text, path)), JsonSource(path), JsonPlace());
        });
        // The document's result is the expected value, so a text needs no written-out answer; two
        // equal errors count as agreement just as two equal lists do.
        EXPECT_EQ(readOrMessage([&] { return loadEditFile(path); }), document)
            << text.toStdString();
    };
    // Numbers as the parser reads them: whole ones as 64-bit integers where they fit.
    for (const char* number : {"0",
                               "-0",
                               "7",
                               "-1",
                               "2.5",
                               "0.1",
                               "1e2",
                               "1E-2",
                               "-1.5e+3",
                               "100000000000000000000",
                               "9007199254740993",
                               "9223372036854775807",
                               "9223372036854775808",
                               "-9223372036854775808",
                               "-9223372036854775809",
                               "1e308",
                               "1e400",
                               "1e-400",
                               "4.9e-324",
                               "01",
                               "1.",
                               ".5",
                               "-",
                               "+1",
                               "1e",
                               "0x10",
                               "1.5.2",
                               "2,"})
        check(QByteArray(R"([{"op": "set", "table": "T", "id": 1, "field": "F", "value": )") +
              number + "}]");
    // The script of every op, its values and expectation made plain.
    const QByteArray plain = QByteArray(kEveryOp)
                                 .replace(R"("values": {"$id": 9, "Code": "X"}, )", "")
                                 .replace(R"({"outcome": "ok"})", "true");
    const QByteArray texts[] = {
        kEveryOp, plain,
        R"([{"op": "set", "table": "T", "id": 2, "field": "F", "value": "text", "flag": true}])",
        "[]", " [ ] ", "\xEF\xBB\xBF[]", "{}", "[1]", "[{}]", "[{\"op\": \"endUpdate\"}] x",
        "[{\"op\": \"endUpdate\"},]", "[{\"op\": \"endUpdate\"}", "[{\"op\": \"endUpdate\",}]",
        "[{\"op\":\"endUpdate\"}\f]", "[{\"op\": \"end\\u0055pdate\"}]",
        "[{\"op\": \"endUpdate\", \"comment\": \"\xE4\xB8\xAD\"}]",
        "[{\"op\": \"endUpdate\", \"comment\": \"a\tb\"}]",
        "[{\"op\": \"endUpdate\", \"op\": \"endUpdate\"}]",
        "[{\"op\": \"endUpdate\", \"nope\": 1}]", "[{\"op\": \"endUpdate\", \"table\": \"T\"}]",
        "[{\"op\": \"insert\", \"table\": \"T\", \"values\": {\"$id\": 3}}]",
        "[{\"op\": \"set\", \"table\": \"T\", \"id\": 1, \"field\": \"F\", \"value\": [1]}]",
        "[{\"op\": \"set\", \"table\": \"T[\", \"id\": 1, \"field\": \"F\", \"value\": 1}]",
        "[{\"op\": \"endUpdate\"}, {\"op\": \"endUpdate\"}, {\"op\": \"move\"}]",
        "[{\"op\": \"endUpdate\"}, {\"op\": \"endUpdate\"}] [", "[{\"op\": TRUE}]",
        "[{\"op\": nul}]", "[{\"op\": \"commandMode\", \"value\": 4294967296}]",
        // An insert's values, read straight from the text when they are plain.
        R"([{"op": "insert", "table": "T", "values": {"$id": 3, "A": 1.5, "B": "x", "C": null,
            "D": true, "E": 9223372036854775807}, "at": 0}])",
        R"([{"op": "insert", "table": "T", "values": {}}])",
        R"([{"op": "insert", "table": "T", "values": {"b": 1, "B": 2, "$id": 3, "_": 4, "a": 5}}])",
        R"([{"op": "insert", "table": "T", "values": {"A": 1, "A": 2}}])",
        R"([{"op": "insert", "table": "T", "values": {"A": 1, "a": 2}}])",
        R"([{"op": "insert", "table": "T", "values": {"A": {"expr": "1", "value": 1}}}])",
        R"([{"op": "insert", "table": "T", "values": {"A": 1,}}])",
        R"([{"op": "insert", "table": "T", "values": {"A\u0041": 1, "AA": 2}}])",
        R"([{"op": "insert", "table": "T", "values": {"A": 1e400}}])",
        R"([{"op": "set", "table": "T", "id": 1, "field": "F", "value": 1, "values": {"A": 1}}])"};
    for (const QByteArray& text : texts) check(text);
    // Every text a byte away from the plain script, as far as the parser and the reader agree.
    for (int i = 0; i < plain.size(); i += 3) {
        // The position advances by three, so bytes 0, 3, 6 and so on are tried, each with one
        // removal and seven replacements. The removal works on a copy and leaves the plain script
        // whole.
        check(QByteArray(plain).remove(i, 1));
        // Characters that shift the structure: a quote opens or ends a string, a comma or brace
        // adds structure, a digit lengthens a number or stands where none may, and a backslash
        // starts an escape.
        for (const char c : {'"', ',', '1', '{', ' ', 'x', '\\'}) {
            // A fresh copy each time, so that changes do not add up and each text is at most one
            // byte from the plain script.
            QByteArray changed = plain;
            changed[i] = c;
            check(changed);
        }
    }
}

// One address with its outcome. A good address must come back as the same text it was read from.
struct AddressCase {
    const char* text;
    const char* read;  // the address read back, or the error
};

TEST(EditScript, ReadsTableAddresses) {
    // Bad addresses give the bare message, as the parser here sees just the text; the script
    // reader puts file and place before it, as the BadAddress script shows. A record id needs a
    // field after it, so T[3].F would read while T[3], T[3]F and T[3]. each fail, the last with
    // its own message.
    const AddressCase cases[] = {
        {"FBFX:BQItem", "FBFX:BQItem"},
        {"BidNode[3].PrjInfo", "BidNode[3].PrjInfo"},
        {"A[1].B[22].C", "A[1].B[22].C"},
        {"TradeSummary.SummaryDetail", "TradeSummary.SummaryDetail"},
        {"T[x].F",
         "cannot read table address \"T[x].F\": a record id in brackets must be a positive whole "
         "number"},
        {"T[0].F",
         "cannot read table address \"T[0].F\": a record id in brackets must be a positive whole "
         "number"},
        {"T[3]",
         "cannot read table address \"T[3]\": \"[ID]\" must be followed by \".FIELD\", the table "
         "field"},
        {"T[3]F",
         "cannot read table address \"T[3]F\": \"[ID]\" must be followed by \".FIELD\", the table "
         "field"},
        {"T[3].",
         "cannot read table address \"T[3].\": \"[ID].\" must be followed by the name of a table "
         "field"},
        {"T[3", "cannot read table address \"T[3\": \"[\" without \"]\""},
        {"T]", "cannot read table address \"T]\": \"]\" without \"[\""},
        {"[3].F", "cannot read table address \"[3].F\": it names no table"},
    };
    for (const AddressCase& c : cases) {
        QString error;
        // An empty address signals failure, with the reason left in error. The error is reset for
        // each case by being declared inside the loop.
        const TableAddress address = TableAddress::parse(QString::fromUtf8(c.text), error);
        EXPECT_EQ((address.isEmpty() ? error : address.toString()).toStdString(), c.read) << c.text;
    }
}

// One faulty script with its exact message.
struct BadScript {
    // Becomes the end of the generated test name, so it must be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    const char* json;
    const char* message;
};

class BadScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScripts, NameTheFileThePlaceAndTheFault) {
    // The full text is compared, so rewording a message or adding a key or an op to the lists
    // inside it means changing the cases here too.
    EXPECT_EQ(scriptError(GetParam().json).toStdString(), GetParam().message);
}

// Each entry runs as its own test, named like
// EditScript/BadScripts.NameTheFileThePlaceAndTheFault/NoOp. A missing key is reported at the
// edit, as in $[0] for MissingField, and a bad value at its key, as in $[0].flag. LaterEdit puts
// two good edits first to show that the index follows the faulty one.
INSTANTIATE_TEST_SUITE_P(
    EditScript, BadScripts,
    ::testing::Values(
        BadScript{"NotAnArray", R"({"op": "set"})",
                  "e.json: $: an edit script is an array of edits, not an object"},
        BadScript{"EditNotObject", R"([1])",
                  "e.json: $[0]: an edit must be an object, not a number"},
        BadScript{"NoOp", R"([{"table": "T"}])", "e.json: $[0]: the edit has no \"op\""},
        BadScript{"UnknownOp", R"([{"op": "update"}])",
                  "e.json: $[0].op: unknown op \"update\" (expected set, setExpr, insert, delete, "
                  "move, commandMode, "
                  "tableTag, beginUpdate, endUpdate, cancelUpdate)"},
        BadScript{"MissingField", R"([{"op": "set", "table": "T", "id": 1, "value": 2}])",
                  "e.json: $[0]: a set edit needs \"field\""},
        BadScript{"MissingValue", R"([{"op": "commandMode"}])",
                  "e.json: $[0]: a commandMode edit needs \"value\""},
        BadScript{"UnknownKey", R"([{"op": "delete", "table": "T", "id": 1, "field": "F"}])",
                  "e.json: $[0].field: a delete edit has no key \"field\" (it takes table, id, "
                  "database, failRoutine, "
                  "comment)"},
        BadScript{
            "IdNotPositive", R"([{"op": "delete", "table": "T", "id": 0}])",
            "e.json: $[0].id: a record id must be a whole number from 1 to 2147483647, not 0"},
        BadScript{
            "IdAsText", R"([{"op": "delete", "table": "T", "id": "1"}])",
            "e.json: $[0].id: a record id must be a whole number from 1 to 2147483647, not \"1\""},
        BadScript{"FlagNotBool",
                  R"([{"op": "set", "table": "T", "id": 1, "field": "F", "value": 1, "flag": 0}])",
                  "e.json: $[0].flag: \"flag\" must be true or false, not 0"},
        BadScript{
            "ValueArray", R"([{"op": "set", "table": "T", "id": 1, "field": "F", "value": [1]}])",
            "e.json: $[0].value: a value is null, a boolean, a number or a string, not an array"},
        BadScript{"ExpressionNotText",
                  R"([{"op": "setExpr", "table": "T", "id": 1, "field": "F", "value": 2}])",
                  "e.json: $[0].value: an expression is a string, not a number"},
        BadScript{"ModeNotWhole", R"([{"op": "commandMode", "value": 1.5}])",
                  "e.json: $[0].value: the value must be a whole number, not 1.5"},
        BadScript{
            "ValuesNotObject", R"([{"op": "insert", "table": "T", "values": []}])",
            "e.json: $[0].values: \"values\" must be an object of field values, not an array"},
        BadScript{
            "NegativePosition", R"([{"op": "move", "table": "T", "from": -1, "to": 0}])",
            "e.json: $[0].from: a position must be a whole number from 0 to 2147483647, not -1"},
        BadScript{"BadAddress", R"([{"op": "insert", "table": "T[a].F"}])",
                  "e.json: $[0].table: cannot read table address \"T[a].F\": a record id in "
                  "brackets must be a "
                  "positive whole number"},
        BadScript{
            "RoutineWithoutFamily", R"([{"op": "endUpdate", "failRoutine": "calc"}])",
            "e.json: $[0].failRoutine: a routine is named as \"Family::routine\", not \"calc\""},
        BadScript{
            "LaterEdit",
            R"([{"op": "endUpdate"}, {"op": "endUpdate"}, {"op": "move", "table": "T", "from": 0}])",
            "e.json: $[2]: a move edit needs \"to\""}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

}  // namespace
