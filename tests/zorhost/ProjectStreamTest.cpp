// The streaming reading of project files against the reading through a document: the same
// model for every text the streaming reader takes, and the same model or the same message for
// any text at all.
#include <QFile>
#include <random>

#include "ZorhostTestSupport.h"

using namespace zorhost;

namespace {

// The outcome of reading a text one way: the model written out, or the message.
std::string outcome(const std::function<VelModel()>& read) {
    // Only a RunnerError is turned into text. An exception of another type passes through and
    // fails the test that called, so it cannot be taken for a matching message.
    try {
        return writeProject(read()).toStdString();
    } catch (const RunnerError& e) {
        return "error: " + e.message().toStdString();
    }
}

std::string throughDocument(const QByteArray& text) {
    return outcome([&] {
        return readProject(documentRoot(parseJson(text, QStringLiteral("p.json"))),
                           JsonSource(QStringLiteral("p.json")), JsonPlace());
    });
}

std::string throughText(const QByteArray& text) {
    return outcome([&] { return readProjectText(text, QStringLiteral("p.json")); });
}

// Streaming only: "gave up" where it leaves the text to the document.
std::string streamed(const QByteArray& text) {
    // This call is not wrapped in outcome: a text the streaming reader will not take has to come
    // back as an empty optional, since an exception thrown here would fail the test.
    std::optional<VelModel> model =
        readProjectStreaming(text, JsonSource(QStringLiteral("p.json")));
    return model ? writeProject(*model).toStdString() : "gave up";
}

// Every kind of field and of value the streaming reader reads itself.
const char* const kRich = R"({"description": {"any": [1, {"thing": null}]},
 "databases": [
  {"name": "Other", "tables": [{"name": "X:T", "fields": [{"name": "A", "type": "int"}],
    "records": [{"A": 1}, {"$id": 9, "A": -0}]}]},
  {"name": "BusinessDB", "tables": [
   {"records": [{"$id": 2.0, "Code": "b\"q\u00e9\ud83d\ude00\u0000", "PID": 7}], "name": "FBFX:Title",
    "nextId": 40,
    "fields": [{"name": "Code", "type": "string"}, {"name": "PID", "type": "int", "link": "FBFX:Title"}]},
   {"name": "FBFX:BQItem",
    "fields": [
     {"name": "Code", "type": "string"}, {"name": "Locked", "type": "bool"},
     {"name": "Count", "type": "int"}, {"name": "Quantity", "type": "float"},
     {"name": "QuantityExpr", "type": "float", "kind": "expression"},
     {"name": "Saved", "type": "float", "kind": "expression"},
     {"name": "Double", "type": "float", "kind": "calculated", "expr": "Quantity*2"},
     {"name": "PID", "type": "int", "link": "FBFX:Title"},
     {"name": "Info", "kind": "table", "fields": [{"name": "Content", "type": "string"},
        {"name": "Deep", "kind": "table", "fields": [{"name": "N", "type": "int"}]}]},
     {"name": "Notes", "kind": "table", "fields": [{"name": "Text", "type": "string"}]}],
    "indexes": ["Code", {"name": "ByTitle", "field": "Code", "table": "FBFX:Title"}],
    "macros": ["QDL"],
    "records": [
     {"$id": 3, "code": "01", "Locked": true, "Count": 5.0, "Quantity": 12345678901234567890,
      "QuantityExpr": "Quantity+1", "Saved": {"value": 2.5, "expr": "1+1.5"},
      "Double": {"ignored": [1, 2]}, "PID": 2,
      "Notes": [{"Text": "n1"}], "Info": [{"$id": 5, "Content": "一号楼", "Deep": [{"N": 1}]},
                                          {"Content": null, "Deep": null}]},
     {"Quantity": 1e-400, "Count": -9223372036854775808, "Locked": null, "Info": null},
     {"Quantity": 0.1, "Count": 9223372036854775807, "Saved": null, "QuantityExpr": null},
     {}
    ]}]}]})";

TEST(ProjectStream, ReadsWhatTheDocumentReadsForEveryKindOfValue) {
    const QByteArray text(kRich);
    // The search from position 0 backwards matches at the very start only, so npos means that the
    // text does not begin with "error". If an edit to kRich made it unreadable, the test stops
    // here and prints the message.
    const std::string expected = throughDocument(text);
    ASSERT_EQ(expected.rfind("error", 0), std::string::npos) << expected;
    // Equality also proves that the streaming reader took the whole text, since "gave up" would
    // not match the written model.
    EXPECT_EQ(streamed(text), expected);
}

TEST(ProjectStream, ReadsTheSampleProjectAsTheDocumentDoes) {
    QFile file(QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-project.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(streamed(text), throughDocument(text));
    // And what the writer writes of it.
    const QByteArray written = writeProject(readProjectText(text, QStringLiteral("p.json")));
    // The writer's own output must be streamed as well: giving up on it would fail here even
    // though readProjectText would still return the right model.
    EXPECT_EQ(streamed(written), throughDocument(written));
}

// Texts the document reads but the streaming reader leaves to it; the reading of a file gives
// the document's model all the same.
TEST(ProjectStream, LeavesUnusualTextsToTheDocument) {
    // The three texts hold, in turn, a UTF-8 byte order mark before the first brace, an escaped
    // low surrogate with no high one before it, and a number below the smallest normal double
    // (about 2.2e-308). The 1e-400 in kRich, which is too small even for a subnormal, is by
    // contrast streamed.
    const char* const cases[] = {
        ("\xEF\xBB\xBF{\"tables\": [{\"name\": \"T\", \"fields\": [{\"name\": \"A\", "
         "\"type\": \"string\"}], \"records\": [{\"A\": \"x\"}]}]}"),
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "string"}],
            "records": [{"A": "\udc00"}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float"}],
            "records": [{"A": 1e-310}]}]})",
    };
    for (const char* text : cases) {
        const std::string expected = throughDocument(text);
        // This pins the handover itself. Without it the test would still pass if the streaming
        // reader began to take these texts, and the fallback would no longer be exercised.
        EXPECT_EQ(streamed(text), "gave up") << text;
        EXPECT_EQ(throughText(text), expected) << text;
    }
}

// Bad texts of every stage: the message is the document's.
TEST(ProjectStream, BadTextsGiveTheDocumentsMessage) {
    // Some texts hold more than one fault, such as the unknown field B ahead of a second "tables"
    // key, or 1.5 for an int ahead of a record that is a bare 3. The message must be the one the
    // document route reports, whichever fault a streaming pass would meet first. The doubled "x"
    // sits inside the value of a calculated field, whose content is otherwise ignored.
    const char* const cases[] = {
        "",
        "[]",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"A": 1, "a": 2}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"$id": 1, "$id": 2}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"$id": 1}, {"$id": 1}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"A": 1.5}, 3]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"B": 1}]}], "tables": []})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int", "kind": "calculated",
            "expr": "1"}], "records": [{"A": {"x": 1, "x": 2}}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float", "kind":
            "expression"}], "records": [{"A": {"expr": "1"}}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "N", "kind": "table", "fields":
            [{"name": "B", "type": "bool"}]}], "records": [{"N": [{"B": 1}]}]}]})",
        R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "int"}],
            "records": [{"A": 1}]}]} x)",
    };
    for (const char* text : cases) {
        const std::string expected = throughDocument(text);
        // rfind gives 0 when the outcome starts with this prefix. It keeps a case from passing
        // merely because both routes read it successfully.
        EXPECT_EQ(expected.rfind("error: p.json", 0), 0u) << text;
        EXPECT_EQ(throughText(text), expected) << text;
    }
}

// Random faults in a rich text: whatever the streaming reader takes, the document reads the
// same; whatever it leaves, the document's outcome is what the reading gives.
TEST(ProjectStream, GivesTheDocumentsOutcomeForDamagedTexts) {
    const QByteArray base(kRich);
    // Each piece has to fit in 8 bytes with its terminator; the longest, "$id" with its quotes,
    // takes 6. The lone \xC3 starts a two-byte UTF-8 sequence, so putting it in can make the text
    // invalid UTF-8.
    const char pieces[][8] = {"{", "}",  "[",  "]",    ",",    ":",       "\"",   "\\", "1",
                              "-", ".5", "e9", "null", "true", "\"$id\"", "\xC3", " ",  "0"};
    // The seed is fixed and the values are reduced with %, not with a standard distribution, whose
    // results differ between libraries. The same damaged texts therefore come up on each run, and
    // adding or reordering a call to random() changes those that follow.
    std::mt19937 random(20270102);
    for (int round = 0; round < 1500; ++round) {
        QByteArray text = base;
        const int faults = 1 + static_cast<int>(random() % 3);
        for (int f = 0; f < faults; ++f) {
            // Three faults remove 12 bytes at most, so the text never becomes empty and the
            // modulus is never zero. The position counts bytes and may fall inside a multi-byte
            // character.
            const int at = static_cast<int>(random() % static_cast<unsigned>(text.size()));
            switch (random() % 3) {
                case 0:
                    // Near the end of the text fewer bytes may go than were asked for, as
                    // QByteArray::remove stops at the end.
                    text.remove(at, 1 + static_cast<int>(random() % 4));
                    break;
                case 1:
                    text.insert(at, pieces[random() % (sizeof pieces / sizeof pieces[0])]);
                    break;
                default:
                    // Only the first byte of the piece is used, so the length stays the same:
                    // "null" puts in just an n.
                    text[at] = pieces[random() % (sizeof pieces / sizeof pieces[0])][0];
            }
        }
        const std::string expected = throughDocument(text);
        const std::string streaming = streamed(text);
        // If the streaming reader accepted a text that the document rejects, a written model would
        // be compared with an "error: " line and the test would fail.
        if (streaming != "gave up") {
            ASSERT_EQ(streaming, expected) << text.toStdString();
        }
        ASSERT_EQ(throughText(text), expected) << text.toStdString();
    }
}

}  // namespace
