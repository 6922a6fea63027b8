// The question "why", as a user asks it: zorhost why PROJECT EDITS FIELD, in words and in JSON.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>

#include "PicturesFixture.h"

namespace {

// The fixture, the projects and the run of zorhost shared with the other command-line tests.
using namespace zorhosttest;
using zorhosttest::zorhost;  // before the namespace of the same name

// One run of the command and the answer it must give. The members are bare pointers and GoogleTest
// keeps copies of the struct until the tests run, so the texts have to be literals or other static
// data. Project and edits are JSON texts, which the test writes to files first, while the field
// address goes to the command line as it stands.
struct WhyCase {
    // Becomes the last part of the test's name through the lambda that ends the table, so it must
    // be unique there and hold only characters GoogleTest accepts in a name: no spaces, dots or
    // dashes.
    const char* name;
    const char* project;
    const char* edits;
    const char* field;
    // The table expects 0 for an explained value, 2 for an address that cannot be read and 1 for a
    // record that does not exist after the edits.
    int code;
    const char* out;  // standard output, or standard error when the code is not 0
};

// Pictures is already a GoogleTest fixture, as the TEST_F below shows, so only the parameter
// interface is added. TestWithParam would bring in a second testing::Test base and make the class
// ambiguous.
class Why : public Pictures, public ::testing::WithParamInterface<WhyCase> {};

TEST_P(Why, TellsWhatMadeTheValue) {
    const WhyCase& c = GetParam();
    // The arguments follow the order PROJECT EDITS FIELD. Each write call creates its file before
    // the program starts and puts the file's path in the list.
    const Result result =
        zorhost({QStringLiteral("why"), write(QStringLiteral("p.json"), c.project),
                 write(QStringLiteral("e.json"), c.edits), QString::fromUtf8(c.field)});
    // EXPECT rather than ASSERT, so that a wrong exit code still lets the text comparison run.
    // Standard error is added to the message because it tells why a run that should have succeeded
    // did not.
    EXPECT_EQ(result.code, c.code) << result.err.toStdString();
    // The stream is chosen by the expected code, not by the one that came back. The whole text is
    // compared as UTF-8, arrows and the final newline included, so a change of wording in the
    // command needs the same change in the table.
    EXPECT_EQ((c.code == 0 ? result.out : result.err).toStdString(), c.out);
}

// Edits are numbered from 1 by their place in the list, and each chain reads backwards, from a
// write to the user's edit behind it. In ThreeHandlersDown the user sets record 1, and the
// handler's writes pass through 2 and 3 to 4. The cancelled batch lists only edit 3: its old value
// is still "B", so edit 1 changed nothing. The delayed handler writes in edit 3, where the batch
// ends, but its cause carries "(edit 2)" because it happened earlier. OnlyTheUserWroteIt asks for
// "code" and is answered with the field's own spelling, "Code".
INSTANTIATE_TEST_SUITE_P(
    Pictures, Why,
    ::testing::Values(
        WhyCase{
            "ThreeHandlersDown", kTreeProject, kMarkTree, "CSXM:NormItem[4].IsSubLettingItem", 0,
            "CSXM:NormItem[4].IsSubLettingItem = true\n"
            "The value is the one ZorAfterNormItemIsSubLettingFieldUpdateEvent wrote in edit 1, "
            "set off by the user's edit 1.\n"
            "\n"
            "edit 1: write CSXM:NormItem[4].IsSubLettingItem: false → true (made the value)\n"
            "  in after-update CSXM:NormItem.IsSubLettingItem "
            "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
            "  on write CSXM:NormItem[3].IsSubLettingItem: false → true\n"
            "  in after-update CSXM:NormItem.IsSubLettingItem "
            "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
            "  on write CSXM:NormItem[2].IsSubLettingItem: false → true\n"
            "  in after-update CSXM:NormItem.IsSubLettingItem "
            "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
            "  on write CSXM:NormItem[1].IsSubLettingItem: false → true\n"
            "  from the user's edit 1: set CSXM:NormItem[1].IsSubLettingItem = true\n"},
        WhyCase{"NoRuleTouchedIt", kTreeProject, kMarkTree, "CSXM:NormItem[4].Code", 0,
                "CSXM:NormItem[4].Code = \"N4\"\n"
                "The value is the project file's: no edit and no rule changed it.\n"},
        WhyCase{
            "OnlyTheUserWroteIt", kTreeProject,
            R"([{"op": "set", "table": "CSXM:NormItem", "id": 5, "field": "Code", "value": "M5"}])",
            "CSXM:NormItem[5].code", 0,
            "CSXM:NormItem[5].Code = \"M5\"\n"
            "The value is the one the user's edit 1 gave it; no rule wrote it at all.\n"
            "\n"
            "edit 1: write CSXM:NormItem[5].Code: \"N5\" → \"M5\" (made the value)\n"
            "  from the user's edit 1: set CSXM:NormItem[5].Code = \"M5\"\n"},
        WhyCase{"ARefusalAndACancelledBatchLeaveTheFilesValue", kBidProject, R"([
            {"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "a"},
            {"op": "beginUpdate"},
            {"op": "set", "table": "BidNode", "id": 3, "field": "NodeName", "value": "D"},
            {"op": "cancelUpdate"}])",
                "BidNode[3].NodeName", 0,
                "BidNode[3].NodeName = \"B\"\n"
                "The value is the project file's: every change of it was undone. No rule wrote "
                "it.\n"
                "\n"
                "edit 3: write BidNode[3].NodeName: \"B\" → \"D\" (undone: the host batch that "
                "edit 2 began was cancelled by edit 4)\n"
                "  from the user's edit 3: set BidNode[3].NodeName = \"D\"\n"},
        WhyCase{"ARecordAnEditInserted", kTreeProject, R"([
            {"op": "insert", "table": "CSXM:NormItem", "values": {"$id": 6, "Code": "N6", "PID": 4}}])",
                "CSXM:NormItem[6].IsSubLettingItem", 0,
                "CSXM:NormItem[6].IsSubLettingItem = false\n"
                "The value is the one ZorAfterSubLettingNormItemInsertEvent wrote in edit 1, set "
                "off by the user's edit 1.\n"
                "\n"
                "edit 1: insert CSXM:NormItem[6] at 5\n"
                "  from the user's edit 1: insert CSXM:NormItem\n"
                "\n"
                "edit 1: write CSXM:NormItem[6].IsSubLettingItem: null → false (made the value)\n"
                "  in after-insert CSXM:NormItem ZorAfterSubLettingNormItemInsertEvent\n"
                "  on insert CSXM:NormItem[6] at 5\n"
                "  from the user's edit 1: insert CSXM:NormItem\n"},
        WhyCase{
            "ADelayedHandlerAtTheEndOfABatch",
            R"({"tables": [{"name": "CSXM:MeasureItem", "fields": [{"name": "Quantity", "type": "float"},
                                {"name": "QuantityIsZero", "type": "bool"}],
                    "records": [{"$id": 2, "Quantity": 3, "QuantityIsZero": false}]}]})",
            R"([{"op": "beginUpdate"},
                    {"op": "set", "table": "CSXM:MeasureItem", "id": 2, "field": "Quantity", "value": 0},
                    {"op": "endUpdate"}])",
            "CSXM:MeasureItem[2].QuantityIsZero", 0,
            "CSXM:MeasureItem[2].QuantityIsZero = true\n"
            "The value is the one ZorAfterQuantityUpdateEvent wrote in edit 3, set off by the "
            "user's edit 2.\n"
            "\n"
            "edit 3: write CSXM:MeasureItem[2].QuantityIsZero: false → true (made the value)\n"
            "  in after-update-delayed CSXM:MeasureItem.Quantity ZorAfterQuantityUpdateEvent\n"
            "  on write CSXM:MeasureItem[2].Quantity: 3 → 0 (edit 2)\n"
            "  from the user's edit 2: set CSXM:MeasureItem[2].Quantity = 0\n"},
        WhyCase{
            "ABeforeHandlerAndTheChangeItGuarded",
            R"({"tables": [{"name": "FBFX:BQItem", "fields": [{"name": "Rate", "type": "float"},
                                {"name": "BQRateLocked", "type": "bool"}, {"name": "LockedBQRate", "type": "float"}],
                    "records": [{"$id": 1, "Rate": 12.5, "BQRateLocked": false}]}]})",
            R"([{"op": "set", "table": "FBFX:BQItem", "id": 1, "field": "BQRateLocked", "value": true}])",
            "FBFX:BQItem[1].LockedBQRate", 0,
            "FBFX:BQItem[1].LockedBQRate = 12.5\n"
            "The value is the one ZorBeforeBQRateLockedChangeEvent wrote in edit 1, set off by "
            "the user's edit 1.\n"
            "\n"
            "edit 1: write FBFX:BQItem[1].LockedBQRate: null → 12.5 (made the value)\n"
            "  in before-update FBFX:BQItem.BQRateLocked ZorBeforeBQRateLockedChangeEvent\n"
            "  on write FBFX:BQItem[1].BQRateLocked: false → true\n"
            "  from the user's edit 1: set FBFX:BQItem[1].BQRateLocked = true\n"},
        WhyCase{"AMalformedAddress", kTreeProject, "[]", "CSXM:NormItem[4]", 2,
                "zorhost: cannot read field address \"CSXM:NormItem[4]\": \"[ID]\" must be "
                "followed by \".FIELD\" (expected \"TABLE[ID].FIELD\")\n"},
        WhyCase{"AFieldThatIsNotThere", kTreeProject, "[]", "CSXM:NormItem[9].Code", 1,
                "zorhost: table CSXM:NormItem has no record 9 after the edits (nothing to "
                "explain)\n"}),
    [](const ::testing::TestParamInfo<WhyCase>& info) { return std::string(info.param.name); });

// Uses the project and edits of ThreeHandlersDown but asks about record 3, one step nearer the
// user's edit, so two handler runs stand in the chain instead of three.
TEST_F(Pictures, WhyAnswersToolsInJson) {
    const Result result =
        zorhost({QStringLiteral("why"), write(QStringLiteral("p.json"), kTreeProject),
                 write(QStringLiteral("e.json"), kMarkTree),
                 QStringLiteral("CSXM:NormItem[3].IsSubLettingItem"), QStringLiteral("--format"),
                 QStringLiteral("json")});
    // ASSERT here, because after a failed run the long comparison below would only bury the error
    // text.
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    // The output is one compact line with the keys of each object in alphabetical order, which is
    // what allows a literal comparison. The write being explained stands under "change", and
    // "chain" holds only its causes, nearest first: handler, write of record 2, handler, write of
    // record 1, the user's edit. The compiler joins the raw strings into one. The closing newline
    // has to be an ordinary literal, since a raw string would keep the backslash and the n as two
    // characters.
    EXPECT_EQ(
        result.out.toStdString(),
        R"({"changes":[{"chain":[)"
        R"({"edit":1,"field":"IsSubLettingItem","handler":"ZorAfterNormItemIsSubLettingFieldUpdateEvent","kind":"after-update","table":"CSXM:NormItem","type":"handler"},)"
        R"({"edit":1,"field":"IsSubLettingItem","id":2,"new":true,"old":false,"table":"CSXM:NormItem","type":"write"},)"
        R"({"edit":1,"field":"IsSubLettingItem","handler":"ZorAfterNormItemIsSubLettingFieldUpdateEvent","kind":"after-update","table":"CSXM:NormItem","type":"handler"},)"
        R"({"edit":1,"field":"IsSubLettingItem","id":1,"new":true,"old":false,"table":"CSXM:NormItem","type":"write"},)"
        R"({"edit":1,"op":"set","summary":"set CSXM:NormItem[1].IsSubLettingItem = true","type":"edit"}],)"
        R"("change":{"field":"IsSubLettingItem","id":3,"new":true,"old":false,"table":"CSXM:NormItem","type":"write"},"edit":1}],)"
        R"("edit":1,"field":"CSXM:NormItem[3].IsSubLettingItem","handler":"ZorAfterNormItemIsSubLettingFieldUpdateEvent",)"
        R"("madeBy":"rule","summary":"The value is the one ZorAfterNormItemIsSubLettingFieldUpdateEvent wrote in edit 1, set off by the user's edit 1.","value":true})"
        "\n");
}

}  // namespace
