// The consistency checks: for each, a consistent model and inconsistent ones, one per way the
// relation can fail, each rendered as the violations found; and every inconsistent model,
// repaired through the rules with the plug-in attached, passes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "checks/Consistency.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Runner.h"
#include "run/Trace.h"

namespace {

// ZOR_PLUGIN_PATH has to expand to a string literal, since QStringLiteral builds its data at
// compile time.
const QString kPlugin = QStringLiteral(ZOR_PLUGIN_PATH);

// An empty expected text marks a consistent model, and runCases then skips the repair. Several
// violations are joined by a newline in the order the checks report them, as in "a stale name and
// amount".
struct Case {
    const char* name;
    QByteArray project;    // a project's tables, as JSON
    const char* expected;  // the violations, one a line: "T[I].F: FOUND -> KEPT"
};

// One table: its name, its fields ("Name:type", "Name:type:kind" or "Name:type:kind:master",
// comma-separated) and its records as JSON.
QByteArray table(const char* name, const char* fields, const char* records) {
    // Each entry needs at least a name and a type, because parts[1] is read without a check of the
    // size. "PID:int:data:BidNode" becomes name PID, type int, kind data and link BidNode. The
    // parts go by position, so a master can be given only after a kind.
    QJsonArray schema;
    for (const QString& field : QString::fromUtf8(fields).split(QLatin1Char(','))) {
        const QStringList parts = field.trimmed().split(QLatin1Char(':'));
        QJsonObject one{{"name", parts[0]}, {"type", parts[1]}};
        if (parts.size() > 2) one.insert(QStringLiteral("kind"), parts[2]);
        if (parts.size() > 3) one.insert(QStringLiteral("link"), parts[3]);
        schema.append(one);
    }
    // Only the schema is serialized by Qt. The name and the records are pasted in as they stand,
    // so the name must need no JSON escaping and the records must be a complete JSON array, "[]"
    // for an empty table.
    return QByteArray("{\"name\":\"") + name +
           "\",\"fields\":" + QJsonDocument(schema).toJson(QJsonDocument::Compact) +
           ",\"records\":" + records + "}";
}

// The text holds just "[" before the first part, so a size above 1 means that a part is already
// there and a comma is due. Parts A and B give "[A,B]".
QByteArray tables(std::initializer_list<QByteArray> parts) {
    QByteArray text = "[";
    for (const QByteArray& part : parts) text += (text.size() > 1 ? "," : "") + part;
    return text + "]";
}

// The parsed project, not a model, is what runCases holds on to: the check and the repair each
// read their own model from it. The file name is just a label passed along with the text, which is
// built in memory.
QJsonValue projectOf(const QByteArray& tables) {
    const QByteArray text = QByteArray("{\"tables\":") + tables + "}";
    return QJsonValue(zorhost::parseJson(text, QStringLiteral("case.json")).object());
}

// Called once for the first check and again inside repaired, so a repair starts from the project's
// JSON and not from the model the check has been given.
VelModel modelOf(const QJsonValue& project) {
    return zorhost::readProject(project, zorhost::JsonSource(QStringLiteral("case.json")),
                                zorhost::JsonPlace());
}

// An undefined value and a null must stay distinct: "3 -> nothing" says that the rule keeps no
// value there at all, "3 -> null" that the field is to be emptied. JSON has no undefined, so it is
// caught before the serializing.
QString valueText(const QJsonValue& value) {
    if (value.isUndefined()) return QStringLiteral("nothing");
    // A QJsonDocument takes an array or an object but no bare value, so the value is wrapped in an
    // array and the two brackets are cut off: 2.5 becomes "[2.5]" and then "2.5". Strings keep
    // their quotes and escapes, which is why the expected texts spell a tab as \\t.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString render(const std::vector<zorcheck::CheckResult>& results) {
    QStringList lines;
    // The name of the rule is not part of a line, so a case sees the violations of all rules run
    // together. A model without violations gives an empty string, equal to the empty expected
    // text. The three values go into one arg call, so a percent sign followed by a digit in a
    // value is not taken for a placeholder.
    for (const zorcheck::CheckResult& result : results)
        for (const zorcheck::Violation& violation : result.violations)
            lines << QStringLiteral("%1: %2 -> %3")
                         .arg(zorcheck::violationAddress(violation), valueText(violation.found),
                              valueText(violation.kept));
    return lines.join(QLatin1Char('\n'));
}

// The model repaired through the rules, checked again.
QString repaired(const QJsonValue& project, int& applied) {
    // The result is empty when every edit was applied and the second check found nothing.
    // Otherwise it holds the edits that failed, followed by the violations that are left. The
    // count of applied edits comes back through the reference.
    zorhost::PluginSession session(kPlugin, QString());
    session.open(modelOf(project));
    zorhost::Trace trace(false);
    zorhost::Runner runner(session.model(), trace);
    // Attached after the model is open and before the first edit, so that the plug-in's rules are
    // in place while the repair runs.
    session.attach(&trace, &trace);
    QStringList outcomes;
    const auto results = zorcheck::repairModel(
        session.model(),
        [&](const QJsonObject& object) {
            // readEdits takes an array, so the single edit is wrapped in one, and front() relies
            // on getting at least one edit back.
            const std::vector<zorhost::Edit> edits = zorhost::readEdits(
                QJsonArray{object}, zorhost::JsonSource(QStringLiteral("repair")),
                zorhost::JsonPlace());
            // An edit that fails is noted with its JSON and the repair goes on, so that one run
            // shows every failure.
            const zorhost::EditOutcome outcome = runner.apply(edits.front());
            if (outcome.kind != zorhost::EditOutcome::Kind::Ok)
                outcomes << QString::fromUtf8(
                                QJsonDocument(object).toJson(QJsonDocument::Compact)) +
                                QStringLiteral(": ") + outcome.line(0);
        },
        applied);
    // The session was given the address of the local trace, which is destroyed before the session
    // because it is declared later. Detaching here happens while the trace still exists.
    session.detach();
    // With no failed edits the list is one empty string and joins to an empty text. With failures
    // but no violations left the join ends in a newline, which trimmed removes.
    return (outcomes + QStringList{render(results)}).join(QLatin1Char('\n')).trimmed();
}

// Each project is checked as it stands, and its violations must match the expected text exactly,
// so a case also fails when another rule reports something on its tables. The EXPECT macros let
// the remaining cases run after a failure, and SCOPED_TRACE puts the case's name into the message.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonValue project = projectOf(c.project);
        EXPECT_EQ(render(zorcheck::checkModel(modelOf(project))), QString::fromUtf8(c.expected));
        if (QByteArray(c.expected).isEmpty()) continue;
        int applied = 0;
        EXPECT_EQ(repaired(project, applied), QString());
        // An empty result alone would also come from a repair that changed nothing and a second
        // check that missed the violation; at least one applied edit rules that out. The count is
        // read after repaired has set it.
        EXPECT_GT(applied, 0);
    }
}

// Zero is meant with a tolerance: 1e-13 calls for a true flag, while 0.001 counts as a quantity. A
// missing flag is accepted beside a quantity (item 4) and where there is no quantity either (item
// 5), but beside a zero it is a violation.
TEST(ConsistencyChecks, ZeroQuantityFlag) {
    const char* fields = "Quantity:float,QuantityIsZero:bool";
    const auto items = [&](const char* records) {
        return tables({table("FBFX:BQItem", fields, records)});
    };
    runCases({
        {"consistent", items(R"j([{"$id":1,"Quantity":2.5,"QuantityIsZero":false},
                   {"$id":2,"Quantity":0,"QuantityIsZero":true},
                   {"$id":3,"Quantity":1e-13,"QuantityIsZero":true},
                   {"$id":4,"Quantity":0.001},{"$id":5}])j"),
         ""},
        {"set on a quantity", items(R"j([{"$id":1,"Quantity":2.5,"QuantityIsZero":true}])j"),
         "FBFX:BQItem[1].QuantityIsZero: true -> false"},
        {"clear on zero", items(R"j([{"$id":1,"Quantity":0,"QuantityIsZero":false}])j"),
         "FBFX:BQItem[1].QuantityIsZero: false -> true"},
        {"null on zero", items(R"j([{"$id":1,"Quantity":1e-13}])j"),
         "FBFX:BQItem[1].QuantityIsZero: null -> true"},
        {"measure item",
         tables({table("CSXM:MeasureItem", fields,
                       R"j([{"$id":4,"Quantity":0.001,"QuantityIsZero":true}])j")}),
         "CSXM:MeasureItem[4].QuantityIsZero: true -> false"},
    });
}

// A title is true when all its children are locked, false when none is and null when they are
// mixed. In the consistent model title 2 takes true from item 1, title 4 takes false from item 2,
// whose lock is unset, title 3 takes false from title 4, and title 1, above 2 and 3, is null.
// Title 5 has no children and may keep its true.
TEST(ConsistencyChecks, TitleLockState) {
    const auto model = [](const char* titles, const char* items) {
        return tables({table("FBFX:BQItemTitle", "PID:int,BQRateLocked:bool", titles),
                       table("FBFX:BQItem", "PID:int,BQRateLocked:bool,Rate:float", items)});
    };
    // In the stale-child case title 2 is stored as true but its one item is unlocked, so it should
    // be false. Title 1 is judged by that false and by its own unlocked item, and its stored false
    // is right. Judged by the stored true it would be mixed, and a second violation would appear.
    runCases({
        {"consistent",
         model(R"j([{"$id":1,"BQRateLocked":null},{"$id":2,"PID":1,"BQRateLocked":true},
                   {"$id":3,"PID":1,"BQRateLocked":false},{"$id":4,"PID":3,"BQRateLocked":false},
                   {"$id":5,"BQRateLocked":true}])j",
               R"j([{"$id":1,"PID":2,"BQRateLocked":true},{"$id":2,"PID":4}])j"),
         ""},
        {"every child locked, the title not",
         model(
             R"j([{"$id":1,"BQRateLocked":false}])j",
             R"j([{"$id":1,"PID":1,"BQRateLocked":true},{"$id":2,"PID":1,"BQRateLocked":true}])j"),
         "FBFX:BQItemTitle[1].BQRateLocked: false -> true"},
        {"no child locked, the title locked",
         model(R"j([{"$id":1,"BQRateLocked":true}])j",
               R"j([{"$id":1,"PID":1,"BQRateLocked":false},{"$id":2,"PID":1}])j"),
         "FBFX:BQItemTitle[1].BQRateLocked: true -> false"},
        {"mixed items, the title locked",
         model(
             R"j([{"$id":1,"BQRateLocked":true}])j",
             R"j([{"$id":1,"PID":1,"BQRateLocked":true},{"$id":2,"PID":1,"BQRateLocked":false}])j"),
         "FBFX:BQItemTitle[1].BQRateLocked: true -> null"},
        {"a mixed child title makes the parent mixed",
         model(R"j([{"$id":1,"BQRateLocked":true},{"$id":2,"PID":1,"BQRateLocked":null},
                   {"$id":3,"PID":1,"BQRateLocked":true}])j",
               R"j([{"$id":1,"PID":2,"BQRateLocked":true},{"$id":2,"PID":2,"BQRateLocked":false},
                   {"$id":3,"PID":3,"BQRateLocked":true}])j"),
         "FBFX:BQItemTitle[1].BQRateLocked: true -> null"},
        {"a stale child title is judged by what it keeps, its parent by that",
         model(
             R"j([{"$id":1,"BQRateLocked":false},{"$id":2,"PID":1,"BQRateLocked":true}])j",
             R"j([{"$id":1,"PID":2,"BQRateLocked":false},{"$id":2,"PID":1,"BQRateLocked":false}])j"),
         "FBFX:BQItemTitle[2].BQRateLocked: true -> false"},
        {"own items and child titles both count",
         model(
             R"j([{"$id":1,"BQRateLocked":true},{"$id":2,"PID":1,"BQRateLocked":true}])j",
             R"j([{"$id":1,"PID":2,"BQRateLocked":true},{"$id":2,"PID":1,"BQRateLocked":false}])j"),
         "FBFX:BQItemTitle[1].BQRateLocked: true -> null"},
    });
}

// The text has one line for each detail row, the expression and then a tab and the description; a
// row without a description has no tab. The derived expression puts each row's expression in
// parentheses and joins them with plus signs. An item without rows may keep any QuantityDummy, as
// "QDL" shows, but its QuantityDetail must be null.
TEST(ConsistencyChecks, QuantityDetailText) {
    const auto model = [](const char* items, const char* rows) {
        return tables(
            {table("FBFX:BQItem",
                   "Quantity:float,QuantityExpr:string:expression,QuantityDetail:string,"
                   "QuantityDummy:string:expression",
                   items),
             table("FBFX:BQItemQuantityDetail",
                   "BQItemID:int,QuantityExpr:string:expression,Quantity:float,Description:string",
                   rows)});
    };
    const char* rows =
        R"j([{"$id":1,"BQItemID":1,"QuantityExpr":"2*3","Description":"long walls"},
            {"$id":2,"BQItemID":1,"QuantityExpr":"1.5"}])j";
    // The raw strings need the delimiter j because values such as "(2*3)" contain a parenthesis
    // followed by a quote, which would end a plain raw string. Within them \t and \n are JSON
    // escapes that the parser turns into a real tab and newline.
    runCases({
        {"consistent",
         model(R"j([{"$id":1,"QuantityDetail":"2*3\tlong walls\n1.5",
                    "QuantityDummy":"(2*3)+(1.5)"},{"$id":2,"QuantityDummy":"QDL"}])j",
               rows),
         ""},
        {"a row missing from the text",
         model(R"j([{"$id":1,"QuantityDetail":"2*3\tlong walls","QuantityDummy":"(2*3)+(1.5)"}])j",
               rows),
         "FBFX:BQItem[1].QuantityDetail: \"2*3\\tlong walls\" -> \"2*3\\tlong walls\\n1.5\""},
        {"a text without rows", model(R"j([{"$id":1,"QuantityDetail":"2*3"}])j", "[]"),
         "FBFX:BQItem[1].QuantityDetail: \"2*3\" -> null"},
        {"rows in another order",
         model(R"j([{"$id":1,"QuantityDetail":"1.5\n2*3\tlong walls",
                    "QuantityDummy":"(2*3)+(1.5)"}])j",
               rows),
         "FBFX:BQItem[1].QuantityDetail: \"1.5\\n2*3\\tlong walls\" -> \"2*3\\tlong walls\\n1.5\""},
        {"another remark",
         model(R"j([{"$id":1,"QuantityDetail":"2*3\tshort walls\n1.5",
                    "QuantityDummy":"(2*3)+(1.5)"}])j",
               rows),
         "FBFX:BQItem[1].QuantityDetail: \"2*3\\tshort walls\\n1.5\" -> \"2*3\\tlong "
         "walls\\n1.5\""},
        {"a stale derived expression",
         model(R"j([{"$id":1,"QuantityDetail":"2*3\tlong walls\n1.5","QuantityDummy":"(2*3)"}])j",
               rows),
         "FBFX:BQItem[1].QuantityDummy: \"(2*3)\" -> \"(2*3)+(1.5)\""},
    });
}

// The nodes directly below a root project node need one Summary row each. A violation about the
// number of rows is addressed to the node with the table's name as its field, so
// "BidNode[4].Summary: 0 -> 1" gives the rows found and the rows due.
TEST(ConsistencyChecks, SummaryRowsOfBidNodes) {
    const auto model = [](const char* nodes, const char* rows) {
        return tables(
            {table("BidNode", "NodeName:string,NodeType:int,PID:int:data:BidNode,Amount:float",
                   nodes),
             table("Summary", "BidNodeID:int,Description:string,BaseAmount:string:expression",
                   rows)});
    };
    // P is the root, S and V lie directly below it and need a row, and U lies below S and must
    // have none.
    const char* nodes =
        R"j([{"$id":1,"NodeName":"P","NodeType":0},{"$id":2,"NodeName":"S","NodeType":1,"PID":1,
            "Amount":100},{"$id":3,"NodeName":"U","NodeType":2,"PID":2,"Amount":40},
            {"$id":4,"NodeName":"V","NodeType":2,"PID":1,"Amount":5}])j";
    // Row 2 of the consistent model says "old" for V, of NodeType 2, and passes, while a wrong
    // name for S, of NodeType 1, is reported. A row for the absent node 9 passes too. Of two rows
    // for one node the later is the violation. In the second case node 1 is its own parent and so
    // no root, and node 2 may lack its row.
    runCases({
        {"consistent",
         model(nodes, R"j([{"$id":1,"BidNodeID":2,"Description":"S","BaseAmount":"100"},
                          {"$id":2,"BidNodeID":4,"Description":"old","BaseAmount":"5"},
                          {"$id":3,"BidNodeID":9,"Description":"gone"}])j"),
         ""},
        {"below a project node that is no root, nothing is judged",
         model(R"j([{"$id":1,"NodeName":"P","NodeType":0,"PID":1},
                    {"$id":2,"NodeName":"S","NodeType":1,"PID":1,"Amount":100}])j",
               "[]"),
         ""},
        {"a top-level node without a row",
         model(nodes, R"j([{"$id":1,"BidNodeID":2,"Description":"S","BaseAmount":"100"}])j"),
         "BidNode[4].Summary: 0 -> 1"},
        {"a row for a node lower down",
         model(nodes, R"j([{"$id":1,"BidNodeID":2,"Description":"S","BaseAmount":"100"},
                          {"$id":2,"BidNodeID":4,"BaseAmount":"5"},{"$id":3,"BidNodeID":3}])j"),
         "Summary[3].BidNodeID: 3 -> nothing"},
        {"two rows for one node",
         model(nodes, R"j([{"$id":1,"BidNodeID":2,"Description":"S","BaseAmount":"100"},
                          {"$id":2,"BidNodeID":4,"BaseAmount":"5"},{"$id":3,"BidNodeID":2}])j"),
         "Summary[3].BidNodeID: 2 -> nothing"},
        {"a stale name and amount",
         model(nodes, R"j([{"$id":1,"BidNodeID":2,"Description":"T","BaseAmount":"90"},
                          {"$id":2,"BidNodeID":4,"BaseAmount":"5"}])j"),
         "Summary[1].Description: \"T\" -> \"S\"\nSummary[1].BaseAmount: \"90\" -> \"100\""},
    });
}

// BaseAmount with CostRatio and Quantity with Rate are two ways to state an expense, and a record
// may use one of them. When both are touched, even by one field each, the base amount side stays
// and the field of the other side is emptied.
TEST(ConsistencyChecks, ExtraExpensePairs) {
    const auto model = [](const char* records) {
        return tables(
            {table("QTXM:ExtraExpenseItem",
                   "BaseAmount:float,CostRatio:float,Quantity:float,Rate:float", records)});
    };
    runCases({
        {"consistent",
         model(R"j([{"$id":1,"BaseAmount":100,"CostRatio":0.1},{"$id":2,"Quantity":2,"Rate":3},
                   {"$id":3}])j"),
         ""},
        {"base amount and quantity", model(R"j([{"$id":1,"BaseAmount":100,"Quantity":2}])j"),
         "QTXM:ExtraExpenseItem[1].Quantity: 2 -> null"},
        {"cost ratio and rate", model(R"j([{"$id":1,"CostRatio":0.1,"Rate":3}])j"),
         "QTXM:ExtraExpenseItem[1].Rate: 3 -> null"},
    });
}

// The mirror is judged in one direction. A set GrossRateTempletID must be repeated in the mirror,
// but a mirror of 5 without an original, as in record 2, is consistent.
TEST(ConsistencyChecks, GrossRateTemplateMirror) {
    const auto model = [](const char* records) {
        return tables(
            {table("FBFX:NormItem", "GrossRateTempletID:int,_GrossRateTempletID:int", records)});
    };
    runCases({
        {"consistent", model(R"j([{"$id":1,"GrossRateTempletID":3,"_GrossRateTempletID":3},
                   {"$id":2,"_GrossRateTempletID":5},{"$id":3}])j"),
         ""},
        {"no mirror", model(R"j([{"$id":1,"GrossRateTempletID":3}])j"),
         "FBFX:NormItem[1]._GrossRateTempletID: null -> 3"},
        {"another mirror", model(R"j([{"$id":1,"GrossRateTempletID":3,"_GrossRateTempletID":4}])j"),
         "FBFX:NormItem[1]._GrossRateTempletID: 4 -> 3"},
    });
}

// A row is a violation when its resource has IsRefered explicitly false, here resource 3. An unset
// flag (resource 2) and a ResID that matches no resource (7) are both left alone. The owner's row
// is reported though it names no PartyAEvalMaterialID.
TEST(ConsistencyChecks, EvaluationRowsOfUnusedResources) {
    const auto model = [](const char* rows, const char* ownerRows) {
        return tables(
            {table("Resource", "Code:string,IsRefered:bool",
                   R"j([{"$id":1,"IsRefered":true},{"$id":2},{"$id":3,"IsRefered":false}])j"),
             table("MaterialForEvaluation", "Code:string", R"j([{"$id":1}])j"),
             table("EvaluationDetailResource", "MaterialForEvaluationID:int,ResID:int", rows),
             table("PartyAEvalMaterialDetailRes", "PartyAEvalMaterialID:int,ResID:int",
                   ownerRows)});
    };
    runCases({
        {"consistent",
         model(R"j([{"$id":1,"MaterialForEvaluationID":1,"ResID":1},
                   {"$id":2,"MaterialForEvaluationID":1,"ResID":2},{"$id":3,"ResID":7}])j",
               "[]"),
         ""},
        {"a general row", model(R"j([{"$id":1,"MaterialForEvaluationID":1,"ResID":3}])j", "[]"),
         "EvaluationDetailResource[1].ResID: 3 -> nothing"},
        {"an owner's row", model("[]", R"j([{"$id":4,"ResID":3}])j"),
         "PartyAEvalMaterialDetailRes[4].ResID: 3 -> nothing"},
    });
}

// Equal hashes ask for kind 0 or 3, different ones for 2 or 5, and 0 pairs with 2 as 3 does with
// 5. The comparison ignores case, so "a" equals "A". Without HashCodeInNormDB nothing is judged
// (record 4), but a missing NormItemHashCode counts as different, which turns 3 into 5 in the last
// case. Kind 100 stays whatever the hashes are.
TEST(ConsistencyChecks, NormItemKind) {
    const auto model = [](const char* records) {
        return tables(
            {table("FBFX:NormItem",
                   "NormItemType:int,NormItemHashCode:string,HashCodeInNormDB:string", records)});
    };
    runCases({
        {"consistent",
         model(R"j([{"$id":1,"NormItemType":0,"NormItemHashCode":"a","HashCodeInNormDB":"A"},
                   {"$id":2,"NormItemType":2,"NormItemHashCode":"a","HashCodeInNormDB":"b"},
                   {"$id":3,"NormItemType":5,"NormItemHashCode":"x","HashCodeInNormDB":"y"},
                   {"$id":4,"NormItemType":0,"NormItemHashCode":"a"},
                   {"$id":5,"NormItemType":100,"NormItemHashCode":"a","HashCodeInNormDB":"b"}])j"),
         ""},
        {"changed kind, equal hashes",
         model(R"j([{"$id":1,"NormItemType":2,"NormItemHashCode":"a","HashCodeInNormDB":"A"}])j"),
         "FBFX:NormItem[1].NormItemType: 2 -> 0"},
        {"changed pair kind, equal hashes",
         model(R"j([{"$id":1,"NormItemType":5,"NormItemHashCode":"a","HashCodeInNormDB":"a"}])j"),
         "FBFX:NormItem[1].NormItemType: 5 -> 3"},
        {"library kind, other hashes",
         model(R"j([{"$id":1,"NormItemType":0,"NormItemHashCode":"a","HashCodeInNormDB":"b"}])j"),
         "FBFX:NormItem[1].NormItemType: 0 -> 2"},
        {"library pair kind, other hashes",
         model(R"j([{"$id":1,"NormItemType":3,"HashCodeInNormDB":"b"}])j"),
         "FBFX:NormItem[1].NormItemType: 3 -> 5"},
    });
}

// Two rules meet here. Supply type 2 needs a row in OSMRes, reported as a count on the resource.
// An OSMKindID may stand beside types 2 and 3 but is emptied beside type 1 or no type. The first
// violating case sets no kind, so that just the row rule speaks.
TEST(ConsistencyChecks, OwnerSuppliedRowsAndKinds) {
    const auto model = [](const char* resources, const char* rows) {
        return tables({table("Resource", "SupplyTypeID:int,OSMKindID:int", resources),
                       table("OSMRes", "ResID:int,Quantity:float", rows)});
    };
    runCases({
        {"consistent",
         model(R"j([{"$id":1,"SupplyTypeID":2,"OSMKindID":5},{"$id":2,"SupplyTypeID":3,
                    "OSMKindID":1},{"$id":3,"SupplyTypeID":1}])j",
               R"j([{"$id":1,"ResID":1}])j"),
         ""},
        {"supplied by the owner without a row", model(R"j([{"$id":1,"SupplyTypeID":2}])j", "[]"),
         "Resource[1].OSMRes: 0 -> 1"},
        {"a kind on another type", model(R"j([{"$id":1,"SupplyTypeID":1,"OSMKindID":4}])j", "[]"),
         "Resource[1].OSMKindID: 4 -> null"},
        {"a kind without a type", model(R"j([{"$id":1,"OSMKindID":4}])j", "[]"),
         "Resource[1].OSMKindID: 4 -> null"},
    });
    // In a bid structure the supply type's rule is not bound: the kind is free.
    const QJsonValue withBid =
        projectOf(tables({table("Resource", "SupplyTypeID:int,OSMKindID:int",
                                R"j([{"$id":1,"SupplyTypeID":1,"OSMKindID":4}])j"),
                          table("BidNode", "PID:int", "[]")}));
    // The BidNode table has no records, so its presence alone makes the difference: the same
    // resource without that table is reported above as "a kind on another type".
    EXPECT_EQ(render(zorcheck::checkModel(modelOf(withBid))), QString());
}

// The text report: violations grouped by rule, with the trigger, and every rule's count last.
TEST(ConsistencyChecks, TextGroupsByRuleWithCountsLast) {
    // Three violations from two rules: item 1 has a flag set on a quantity, item 2 has a zero
    // without a flag, and the norm item lacks its mirror.
    const VelModel model = modelOf(projectOf(
        tables({table("FBFX:BQItem", "Quantity:float,QuantityIsZero:bool",
                      R"j([{"$id":1,"Quantity":2,"QuantityIsZero":true},{"$id":2,"Quantity":0}])j"),
                table("FBFX:NormItem", "GrossRateTempletID:int,_GrossRateTempletID:int",
                      R"j([{"$id":1,"GrossRateTempletID":3}])j")})));
    // Rules without violations get no heading but still a line with 0 among the counts, even where
    // the model lacks their tables. The groups follow the order of the counts, so the mirror comes
    // before the zero flag, although its table is second in the model. The whole text is compared,
    // so adding, renaming or reordering a check means changing it here.
    EXPECT_EQ(zorcheck::resultsText(zorcheck::checkModel(model)),
              QStringLiteral("gross-rate template mirror (ZorGrossRateTrigger)\n"
                             "  FBFX:NormItem[1]._GrossRateTempletID: null, the rule keeps 3\n"
                             "zero-quantity flag (ZorQuantityIsZeroTrigger)\n"
                             "  FBFX:BQItem[1].QuantityIsZero: true, the rule keeps false\n"
                             "  FBFX:BQItem[2].QuantityIsZero: null, the rule keeps true\n"
                             "inconsistent: 3 violations\n"
                             "     0 title lock state\n"
                             "     0 summary rows of bid nodes\n"
                             "     0 extra expense pairs\n"
                             "     1 gross-rate template mirror\n"
                             "     0 evaluation rows of unused resources\n"
                             "     0 norm item kind\n"
                             "     0 owner-supplied rows\n"
                             "     2 zero-quantity flag\n"
                             "     0 quantity-detail text\n"
                             "     0 owner-supply kind\n"));
}

}  // namespace
