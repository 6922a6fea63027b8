/*
 * Runs a fixed list of checks over a model and turns what they find into a text report, a JSON
 * report or a list of repairing edits. Control starts in checkModel, which hands each check an
 * empty list to fill; the reports and repairEdits then only read those results. repairModel closes
 * the circle: check, apply the repairs, check again. The helpers at the end serve the checks
 * themselves, reading fields in the form a project file has and building edits as JSON objects.
 * Results point back into the static list of checks, which therefore must not change while the
 * program runs.
 */
#include "checks/Consistency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

// The order here is the order of results, of both reports and of the repairs. The last member of
// an entry lists edits that isHandEdit recognizes: "Table.Field" for setting a field, "Table" for
// inserting or deleting a row, "+Table" for inserting only and "-Table" for deleting only.
const std::vector<Check>& allChecks() {
    static const std::vector<Check> checks = {
        {"title lock state",
         "ZorBQRateLockedTrigger",
         checkTitleLocks,
         {QStringLiteral("FBFX:BQItemTitle.BQRateLocked")}},
        {"summary rows of bid nodes",
         "ZorBidTrigger",
         checkBidSummaryRows,
         {QStringLiteral("Summary"), QStringLiteral("Summary.BidNodeID"),
          QStringLiteral("Summary.Description"), QStringLiteral("Summary.BaseAmount"),
          QStringLiteral("-BidNode")}},
        {"extra expense pairs",
         "ZorExtraExpenseTriggers",
         checkExtraExpensePairs,
         {QStringLiteral("QTXM:ExtraExpenseItem")}},
        {"gross-rate template mirror",
         "ZorGrossRateTrigger",
         checkGrossRateMirrors,
         {QStringLiteral("FBFX:BQItem._GrossRateTempletID"),
          QStringLiteral("FBFX:NormItem._GrossRateTempletID"),
          QStringLiteral("CSXM:MeasureItem._GrossRateTempletID"),
          QStringLiteral("CSXM:NormItem._GrossRateTempletID"),
          QStringLiteral("FBFX:NormItemTitle._GrossRateTempletID"),
          QStringLiteral("FBFX:BQItemTitle._GrossRateTempletID")}},
        {"evaluation rows of unused resources",
         "ZorMFEResourceIsReferedTrigger",
         checkEvaluationRowsOfUnusedResources,
         {QStringLiteral("EvaluationDetailResource"),
          QStringLiteral("EvaluationDetailResource.ResID"),
          QStringLiteral("EvaluationDetailResource_JiangSu"),
          QStringLiteral("EvaluationDetailResource_JiangSu.ResID"),
          QStringLiteral("PartyAEvalMaterialDetailRes"),
          QStringLiteral("PartyAEvalMaterialDetailRes.ResID")}},
        {"norm item kind",
         "ZorNormItemTypeTrigger",
         checkNormItemKinds,
         // An inserted norm item keeps the kind it is given until a hash changes.
         {QStringLiteral("FBFX:NormItem.NormItemType"),
          QStringLiteral("CSXM:NormItem.NormItemType"), QStringLiteral("+FBFX:NormItem"),
          QStringLiteral("+CSXM:NormItem")}},
        {"owner-supplied rows",
         "ZorOSMResourceTriggers",
         checkOwnerSuppliedRows,
         // An inserted resource gets its row with its first change of supply type.
         {QStringLiteral("OSMRes"), QStringLiteral("OSMRes.ResID"), QStringLiteral("+Resource")}},
        {"zero-quantity flag",
         "ZorQuantityIsZeroTrigger",
         checkZeroQuantityFlags,
         // An inserted item takes its flag with its first change of quantity.
         {QStringLiteral("FBFX:BQItem.QuantityIsZero"),
          QStringLiteral("CSXM:MeasureItem.QuantityIsZero"), QStringLiteral("+FBFX:BQItem"),
          QStringLiteral("+CSXM:MeasureItem")}},
        {"quantity-detail text",
         "ZorQuantityDetailTrigger",
         checkQuantityDetails,
         {QStringLiteral("FBFX:BQItem.QuantityDummy"),
          QStringLiteral("FBFX:NormItem.QuantityDummy"),
          QStringLiteral("CSXM:MeasureItem.QuantityDummy"),
          QStringLiteral("CSXM:NormItem.QuantityDummy"),
          // A row given another item: the rule follows a row's expression and remark, not its
          // link.
          QStringLiteral("FBFX:BQItemQuantityDetail.BQItemID"),
          QStringLiteral("FBFX:NormItemQuantityDetail.NormItemID"),
          QStringLiteral("CSXM:MeasureItemQuantityDetail.MeasureItemID"),
          QStringLiteral("CSXM:NormItemQuantityDetail.NormItemID")}},
        {"owner-supply kind",
         "ZorSupplyTypeTrigger",
         checkOwnerSupplyKinds,
         {QStringLiteral("Resource.OSMKindID")}},
    };
    return checks;
}

// Spells the edit in every form the checks' lists may use and looks for one of them. Deleting from
// BidNode gives "BidNode" and "-BidNode", and the second is listed; inserting there gives
// "BidNode" and "+BidNode", and neither is. Setting a field never matches a bare table name, so a
// list must name such fields one by one. An edit with another op has no targets and yields false.
bool isHandEdit(const QJsonObject& edit) {
    const QString op = edit.value(QLatin1String("op")).toString();
    const QString table = edit.value(QLatin1String("table")).toString();
    QStringList targets;
    if (op == QLatin1String("set") || op == QLatin1String("setExpr"))
        targets << table + QLatin1Char('.') + edit.value(QLatin1String("field")).toString();
    else if (op == QLatin1String("insert"))
        targets << table << QLatin1Char('+') + table;
    else if (op == QLatin1String("delete"))
        targets << table << QLatin1Char('-') + table;
    // Case is ignored, but the rest must agree exactly, including a prefix such as "FBFX:" in the
    // table's name.
    for (const Check& check : allChecks())
        for (const QString& kept : check.handEdits)
            if (targets.contains(kept, Qt::CaseInsensitive)) return true;
    return false;
}

// Every check gets a result, also when it finds nothing, so the reports can list it with a count
// of 0.
std::vector<CheckResult> checkModel(const VelModel& model) {
    std::vector<CheckResult> results;
    for (const Check& check : allChecks()) {
        // Keeps the address of the entry in the static list, not a copy, so a result may outlive
        // this call.
        CheckResult result{&check, {}};
        check.run(model, result.violations);
        results.push_back(std::move(result));
    }
    return results;
}

int violationCount(const std::vector<CheckResult>& results) {
    int count = 0;
    for (const CheckResult& result : results) count += static_cast<int>(result.violations.size());
    return count;
}

// Gives for example Summary[12].BaseAmount. For a missing summary row, checkBidSummaryRows passes
// the node's table and id, with the name of the summary table in the field's place.
QString violationAddress(const Violation& violation) {
    return QStringLiteral("%1[%2].%3").arg(violation.table).arg(violation.id).arg(violation.field);
}

namespace {

// A value as an edit script writes it (a text quoted, with JSON's escapes); "nothing" for a
// row the rule would not keep.
QString valueText(const QJsonValue& value) {
    // Tested before the array is built, because a JSON array stores an undefined value as null and
    // the two would then read alike.
    if (value.isUndefined()) return QStringLiteral("nothing");
    // A JSON document holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the two brackets are cut off: ["a"] becomes "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

// Details come first, for the checks with violations only; then the verdict line, then one count
// line for each check.
QString resultsText(const std::vector<CheckResult>& results) {
    QString text;
    for (const CheckResult& result : results) {
        if (result.violations.empty()) continue;
        text += QStringLiteral("%1 (%2)\n")
                    .arg(QLatin1String(result.check->name), QLatin1String(result.check->trigger));
        for (const Violation& violation : result.violations) {
            // All four values go into one call of arg, which fills the places in a single pass.
            // Chained calls would also replace a %1 that happens to stand in a record's own text.
            text +=
                QStringLiteral("  %1: %2, the rule keeps %3%4\n")
                    .arg(violationAddress(violation), valueText(violation.found),
                         valueText(violation.kept),
                         violation.note.isEmpty() ? QString()
                                                  : QStringLiteral(" (%1)").arg(violation.note));
        }
    }
    const int total = violationCount(results);
    text += total == 0 ? QStringLiteral("consistent: %1 checks, no violation\n").arg(results.size())
                       : QStringLiteral("inconsistent: %1 violation%2\n")
                             .arg(total)
                             .arg(total == 1 ? QString() : QStringLiteral("s"));
    // Counts are padded to four characters so that the names line up; a longer count is written in
    // full.
    for (const CheckResult& result : results)
        text += QStringLiteral("  %1 %2\n")
                    .arg(result.violations.size(), 4)
                    .arg(QLatin1String(result.check->name));
    return text;
}

QJsonObject resultsJson(const std::vector<CheckResult>& results) {
    QJsonArray checks;
    for (const CheckResult& result : results) {
        QJsonArray violations;
        for (const Violation& violation : result.violations) {
            // Undefined is turned into null because a JSON object drops a key whose value is
            // undefined, and readers would miss "found" or "kept". Null here thus means either a
            // null value or nothing at all, which the text report tells apart.
            QJsonObject one{
                {"record", QStringLiteral("%1[%2]").arg(violation.table).arg(violation.id)},
                {"field", violation.field},
                {"found", violation.found.isUndefined() ? QJsonValue() : violation.found},
                {"kept", violation.kept.isUndefined() ? QJsonValue() : violation.kept}};
            // Unlike the keys above, these two are present only when there is something to say.
            if (!violation.note.isEmpty()) one.insert(QStringLiteral("note"), violation.note);
            if (!violation.repair.isEmpty()) one.insert(QStringLiteral("repair"), violation.repair);
            violations.append(one);
        }
        checks.append(QJsonObject{{"name", QLatin1String(result.check->name)},
                                  {"trigger", QLatin1String(result.check->trigger)},
                                  {"count", static_cast<int>(result.violations.size())},
                                  {"violations", violations}});
    }
    const int total = violationCount(results);
    return QJsonObject{{"consistent", total == 0}, {"violations", total}, {"checks", checks}};
}

// Keeps the order of the checks and of the violations within each. A violation without a repair is
// passed over, so an empty list does not mean a consistent model.
std::vector<QJsonObject> repairEdits(const std::vector<CheckResult>& results) {
    std::vector<QJsonObject> edits;
    for (const CheckResult& result : results)
        for (const Violation& violation : result.violations)
            if (!violation.repair.isEmpty()) edits.push_back(violation.repair);
    return edits;
}

// Works in rounds because the edits of one round may leave or cause violations that only a new
// check can see. `apply` must edit the same model that is passed in, as the next check reads it.
// The count is added to `applied`, which the caller sets beforehand: rounds of 3 and 1 edits raise
// it by 4. With maxRounds 0 the model is only checked.
std::vector<CheckResult> repairModel(const VelModel& model,
                                     const std::function<void(const QJsonObject&)>& apply,
                                     int& applied, int maxRounds) {
    std::vector<CheckResult> results = checkModel(model);
    for (int round = 0; round < maxRounds; ++round) {
        const std::vector<QJsonObject> repairs = repairEdits(results);
        // Also ends the loop when violations remain but none of them carries a repair.
        if (repairs.empty()) break;
        for (const QJsonObject& edit : repairs) apply(edit);
        applied += static_cast<int>(repairs.size());
        // Checked after the last edit of the round, so the returned results describe the model as
        // it is left, even when the rounds run out.
        results = checkModel(model);
    }
    return results;
}

// ---- shared support ----

VelTable businessTable(const VelModel& model, const QString& name) {
    return model.findTable(pdnBusinessDB, name);
}

// A missing table counts as lacking the fields, which lets a check give up early on a model with a
// smaller schema, as checkBidSummaryRows does. The table is tested first, before its schema is
// asked for.
bool hasFields(const VelTable& table, std::initializer_list<QString> fields) {
    if (table.isEmpty()) return false;
    const VelTableSchema schema = table.tableSchema();
    for (const QString& field : fields)
        if (schema.findFieldSchema(field).isEmpty()) return false;
    return true;
}

// Keeps three cases apart: undefined when the record has no such field, JSON null when the field
// is null, otherwise the value in its own type.
QJsonValue fieldJson(const VelRecord& record, const QString& field) {
    const VelField found = record.findField(field);
    if (found.isEmpty()) return QJsonValue(QJsonValue::Undefined);
    if (found.fieldKind() == vfkExpression) {
        const QString expression = found.expression();
        // An expression wins over its result: a field with the expression 2*3 gives that text, not
        // 6. Without an expression, a null field gives null, while one that holds a value goes on
        // to be read like a plain field.
        if (!expression.isEmpty() || found.isNull())
            return expression.isEmpty() ? QJsonValue() : QJsonValue(expression);
    }
    if (found.isNull()) return QJsonValue();
    switch (found.dataType()) {
        case VelDataType::Boolean:
            return found.asBoolean();
        case VelDataType::Integer:
            return QJsonValue(found.asInt64());  // whole, as the runner writes integers
        case VelDataType::Float:
            return found.asFloat();
        case VelDataType::String:
            break;
    }
    return found.asString();
}

// An expression field is judged by its expression alone: one with a value but no expression gives
// an empty text here, whereas fieldJson gives the value.
QString fieldText(const VelRecord& record, const QString& field) {
    const VelField found = record.findField(field);
    if (found.isEmpty()) return QString();
    return found.fieldKind() == vfkExpression ? found.expression() : found.asString();
}

// A missing field reads as 0 too, so callers can treat 0 as "no link", as checkBidSummaryRows does
// when it groups rows by node.
int linkId(const VelRecord& record, const QString& field) {
    const VelField found = record.findField(field);
    if (found.isEmpty() || found.isNull()) return 0;
    return found.asInteger();
}

// The record is named by its table's full name and its id. The keys "op", "table" and "field" are
// those isHandEdit reads, so a change of spelling must be made in both places.
QJsonObject setEdit(const VelRecord& record, const QString& field, const QJsonValue& value) {
    return QJsonObject{{"op", "set"},
                       {"table", record.table().fullName()},
                       {"id", record.id()},
                       {"field", field},
                       {"value", value}};
}

// The value is the expression's text, not its result; the op is what tells it from a plain set.
QJsonObject setExprEdit(const VelRecord& record, const QString& field, const QString& text) {
    return QJsonObject{{"op", "setExpr"},
                       {"table", record.table().fullName()},
                       {"id", record.id()},
                       {"field", field},
                       {"value", text}};
}

// Carries no id, since the record does not exist yet; links to other records go into `values`.
QJsonObject insertEdit(const VelTable& table, const QJsonObject& values) {
    return QJsonObject{{"op", "insert"}, {"table", table.fullName()}, {"values", values}};
}

QJsonObject deleteEdit(const VelRecord& record) {
    return QJsonObject{{"op", "delete"}, {"table", record.table().fullName()}, {"id", record.id()}};
}

// Reads the found value at the time of the call, so it must be called before the field is changed.
// The members are filled by position, in the order Violation declares them. The repair is a plain
// set, which callers replace where another edit is needed: checkBidSummaryRows puts in a delete
// for a surplus row and a setExpr for an amount.
Violation fieldViolation(const VelRecord& record, const QString& field, const QJsonValue& kept) {
    return Violation{
        record.table().fullName(),    record.id(), field, fieldJson(record, field), kept,
        setEdit(record, field, kept), QString()};
}

}  // namespace zorcheck
