// Quantity expressions and quantity-detail rows.
//
// Rows and text are kept in step by two routines that each call the other's trigger through the
// platform: rebuilding rows from the text pauses the model's events, so the inserts and deletes
// reach no handler, and writing the text from the rows writes nothing when the text already
// holds those rows, so its echo (the text's own change rebuilding the rows) finds nothing to do.
#include "zorshare/ZorShareQuantityUtils.h"

#include "ZorShareQuantityDetails.h"

#include <QRegularExpression>
#include <cmath>

#include "pax/PaxUtils.h"
#include "ulm/UlmException.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorShareQuantityDetailCalcMacro.h"
#include "zorshare/ZorTableNames.h"

using namespace zorshare_detail;

namespace {

const char* const kFamily = "ZorShareQuantityUtils";
const QString kQDL = QStringLiteral("QDL");
const QString kGCLMXHJ = QStringLiteral("GCLMXHJ");
// The tolerance given to sameValue when calcNormItemUsage decides whether a stored quantity has
// changed.
constexpr double kSameQuantity = 1e-12;

QString recordText(const VelRecord& record) {
    if (record.isEmpty()) return QStringLiteral("(none)");
    return QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

// A call's arguments as the journal's sink sees them.
QStringList recordArgs(const VelRecord& record) {
    return QStringList{recordText(record)};
}

QStringList syncArgs(const VelRecord& item, const VelTable& detailTable, const QString& linkField) {
    return QStringList{recordText(item), detailTable.fullName(), linkField};
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A whole-word use of a name, letter case ignored: "2*qdl" uses QDL, "QDL2" does not.
bool usesName(const QString& text, const QString& name) {
    // Saves building a pattern for items that have no expression.
    if (text.isEmpty()) return false;
    // The name goes into the pattern unescaped, so it must hold no regular-expression characters;
    // QDL and GCLMXHJ are plain letters. An underscore counts as part of a word, so "QDL_1" is not
    // a use of QDL.
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(name),
                                  QRegularExpression::CaseInsensitiveOption);
    return word.match(text).hasMatch();
}

// A row's text without the characters that separate rows and remarks.
QString cleanRowText(const QString& text) {
    QString clean = text;
    // A tab left inside a remark or expression would be read back as the separator, and a line
    // break as a new row. Trimming comes after the replacement, so a trailing line break
    // disappears too.
    clean.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return clean.trimmed();
}

// The rows of an item in one detail table, in table order, where item, table and link field are
// all there and the table has the link field.
VelRecordList linkedRows(const VelRecord& item, const VelTable& detailTable,
                         const QString& linkField) {
    VelRecordList rows;
    const VelRecordList found =
        item.detailRecords(detailTable.fullName(), QLatin1Char('~') + linkField, false);
    // Keeps only rows of the very table passed in, which lets the caller remove them from it.
    for (const VelRecord& row : found)
        if (row.table() == detailTable) rows.add(row);
    return rows;
}

// The rows of an item in one detail table, in table order; none where any of them is missing.
VelRecordList itemRows(const VelRecord& item, const VelTable& detailTable,
                       const QString& linkField) {
    // The checks linkedRows relies on. The two synchronising routines make them themselves and
    // call linkedRows directly; GCLMXHJ comes through here, because its table lookup may find
    // nothing.
    if (item.isEmpty() || detailTable.isEmpty() || linkField.isEmpty()) return VelRecordList();
    if (detailTable.tableSchema().findFieldSchema(linkField).isEmpty()) return VelRecordList();
    return linkedRows(item, detailTable, linkField);
}

// Detail records read as packed rows; a record blank on both sides is no row.
QVector<ZorQuantityDetailRow> rowsOf(const VelRecordList& records) {
    QVector<ZorQuantityDetailRow> rows;
    for (const VelRecord& record : records) {
        // Cleaned the same way as unpacked text, so that comparing table rows with the packed text
        // sees no difference in mere spacing: an expression stored as "2*3 " equals "2*3" in the
        // text.
        const ZorQuantityDetailRow row{
            cleanRowText(zorshare_detail::expressionText(record, pfnQuantityExpr)),
            cleanRowText(record.findField(pfnDescription).asString())};
        if (row.expression.isEmpty() && row.remark.isEmpty()) continue;
        rows.append(row);
    }
    return rows;
}

// Pauses the model's events for its lifetime, also when the rebuild throws.
class PausedEvents {
  public:
    explicit PausedEvents(VelModel model) : model_(std::move(model)) { model_.beginPauseEvents(); }
    ~PausedEvents() { model_.endPauseEvents(); }
    // A copy would end the same pause a second time, so copying is ruled out.
    PausedEvents(const PausedEvents&) = delete;
    PausedEvents& operator=(const PausedEvents&) = delete;

  private:
    VelModel model_;
};

// After the rows of an item changed: their results, then the item's total.
void settleItem(const VelModel& model, const VelRecord& item, const VelRecordList& rows) {
    // calcMacro finds the item through its rows and totals it as well. With no rows left it would
    // find no item, so the item is recalculated directly; after the last row is deleted, an
    // expression of just GCLMXHJ then gives 0 instead of keeping the old total.
    if (!rows.isEmpty()) {
        ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows);
    } else if (ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(item)) {
        ZorShareQuantityUtils::calcNormItemUsage(item, false);
    }
}

// The bill item or measure item above a norm item, or empty.
VelRecord ownerOfNormItem(const VelRecord& normItem) {
    const VelTable table = normItem.table();
    if (table.isSelfName(ptnFBFXNormItem)) return normItem.findField(pfnBQItemID).masterRecord();
    if (table.isSelfName(ptnCSXMNormItem))
        return normItem.findField(pfnMeasureItemID).masterRecord();
    return VelRecord();
}

bool isNormItemTable(const VelTable& table) {
    return table.isSelfName(ptnFBFXNormItem) || table.isSelfName(ptnCSXMNormItem);
}

// The record whose quantity QDL stands for on this record, or empty.
VelRecord qdlOwner(const VelRecord& record) {
    const VelTable table = record.table();
    // From a detail row the search climbs to its item first. For a row of a bill or measure item
    // that item is the owner; for a row of a norm item it climbs one level more, so QDL there is
    // the bill or measure item's quantity and not the norm item's.
    if (const ZorQuantityDetailLink* link = zorshare_detail::findByDetailTable(table)) {
        const VelRecord item = record.findField(link->linkField).masterRecord();
        if (item.isEmpty()) return VelRecord();
        if (isNormItemTable(item.table())) return ownerOfNormItem(item);
        // A row of an item whose quantity is the total of its rows cannot draw on that quantity:
        // each recalculation would build on the last one.
        if (usesName(zorshare_detail::expressionText(item, pfnQuantityExpr), kGCLMXHJ))
            return VelRecord();
        return item;
    }
    // A bill or measure item has no owner here, so QDL in its own expression is looked up among
    // the variables and fields instead.
    return ownerOfNormItem(record);
}

}  // namespace

// ---- Tables and texts ----

const QVector<ZorQuantityDetailLink>& zorshare_detail::quantityDetailLinks() {
    // Static, because the find routines return pointers into this list and callers keep using them
    // after the call.
    static const QVector<ZorQuantityDetailLink> links = {
        {ptnFBFXBQItem, ptnFBFXBQItemQuantityDetail, pfnBQItemID},
        {ptnFBFXNormItem, ptnFBFXNormItemQuantityDetail, pfnNormItemID},
        {ptnCSXMMeasureItem, ptnCSXMMeasureItemQuantityDetail, pfnMeasureItemID},
        {ptnCSXMNormItem, ptnCSXMNormItemQuantityDetail, pfnNormItemID},
    };
    return links;
}

const ZorQuantityDetailLink* zorshare_detail::findByItemTable(const VelTable& table) {
    if (table.isEmpty()) return nullptr;
    for (const ZorQuantityDetailLink& link : quantityDetailLinks())
        if (table.isSelfName(link.itemTable)) return &link;
    return nullptr;
}

const ZorQuantityDetailLink* zorshare_detail::findByDetailTable(const VelTable& table) {
    if (table.isEmpty()) return nullptr;
    for (const ZorQuantityDetailLink& link : quantityDetailLinks())
        if (table.isSelfName(link.detailTable)) return &link;
    return nullptr;
}

QString zorshare_detail::expressionText(const VelRecord& record, const QString& field) {
    const VelField found = record.findField(field);
    if (found.isEmpty()) return QString();
    // For an expression field the formula itself is needed, since usesName looks for names in it
    // and the evaluator takes it as input.
    return found.fieldKind() == vfkExpression ? found.expression() : found.asString();
}

QVector<ZorQuantityDetailRow> zorshare_detail::unpackQuantityDetail(const QString& text) {
    QVector<ZorQuantityDetailRow> rows;
    if (text.isEmpty()) return rows;  // the common case of an item without detail, built nothing
    QString lines = text;
    // The pair is replaced first, so that it counts as one line break and not two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), '\n');
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        // Only the first tab separates; later ones become spaces. "2*3\tnorth\twall" gives the
        // expression "2*3" and the remark "north wall", and a line that starts with a tab is a
        // remark without an expression.
        const int tab = line.indexOf(QLatin1Char('\t'));
        const ZorQuantityDetailRow row{cleanRowText(tab < 0 ? line : line.left(tab)),
                                       tab < 0 ? QString() : cleanRowText(line.mid(tab + 1))};
        if (row.expression.isEmpty() && row.remark.isEmpty()) continue;
        rows.append(row);
    }
    return rows;
}

QString zorshare_detail::packQuantityDetail(const QVector<ZorQuantityDetailRow>& rows) {
    QStringList lines;
    for (const ZorQuantityDetailRow& row : rows) {
        const QString expression = cleanRowText(row.expression);
        const QString remark = cleanRowText(row.remark);
        if (expression.isEmpty() && remark.isEmpty()) continue;
        // A row with only a remark keeps its leading tab, or unpacking would take the remark for
        // an expression. The rows (2*3, no remark) and (no expression, note) pack to
        // "2*3\n\tnote".
        lines << (remark.isEmpty() ? expression : expression + QLatin1Char('\t') + remark);
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- Routines ----

void ZorShareQuantityUtils::calcNormItemUsage(VelRecord record, bool optimise) {
    const ZorShareCall call(kFamily, "calcNormItemUsage", [&] {
        return QStringList{recordText(record), boolText(optimise)};
    });
    if (record.isEmpty()) return;
    VelField quantity = record.findField(pfnQuantity);
    if (quantity.isEmpty()) return;
    double value = 0;
    if (ZorShareQuantityScope::evaluate(record, expressionText(record, pfnQuantityExpr), value))
        quantity.setAsFloat(value, false);

    // The norm items of a bill item or measure item that draw on its quantity.
    const VelTable table = record.table();
    QString normTable;
    QString normLink;
    if (table.isSelfName(ptnFBFXBQItem)) {
        normTable = ptnFBFXNormItem;
        normLink = pfnBQItemID;
    } else if (table.isSelfName(ptnCSXMMeasureItem)) {
        normTable = ptnCSXMNormItem;
        normLink = pfnMeasureItemID;
    } else {
        return;
    }
    const VelRecordList normItems =
        record.detailRecords(normTable, QLatin1Char('~') + normLink, false);
    for (const VelRecord& normItem : normItems) {
        const QString expression = expressionText(normItem, pfnQuantityExpr);
        if (!usesName(expression, kQDL)) continue;
        if (optimise) {
            const VelField current = normItem.findField(pfnQuantity);
            double next = 0;
            if (current.isEmpty() || !ZorShareQuantityScope::evaluate(normItem, expression, next))
                continue;
            if (!current.isNull() && sameValue(next, current.asFloat(), kSameQuantity)) continue;
        }
        calcNormItemUsage(normItem, optimise);
    }
}

bool ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(VelRecord record) {
    const ZorShareCall call(kFamily, "checkQtyExprIncludeKwoMXHJ",
                            [&] { return recordArgs(record); });
    return usesName(expressionText(record, pfnQuantityExpr), kGCLMXHJ);
}

QString ZorShareQuantityUtils::getQuantityDummyString(VelRecord item) {
    const ZorShareCall call(kFamily, "getQuantityDummyString", [&] { return recordArgs(item); });
    QStringList terms;
    for (const ZorQuantityDetailRow& row :
         unpackQuantityDetail(expressionText(item, pfnQuantityDetail))) {
        if (!row.expression.isEmpty())
            terms << QLatin1Char('(') + row.expression + QLatin1Char(')');
    }
    return terms.join(QLatin1Char('+'));
}

void ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(VelRecord item, VelTable detailTable,
                                                            const QString& linkField) {
    const ZorShareCall call(kFamily, "synQuantityDetailFromFieldToTbl",
                            [&] { return syncArgs(item, detailTable, linkField); });
    if (item.isEmpty() || detailTable.isEmpty() || linkField.isEmpty()) return;
    if (detailTable.tableSchema().findFieldSchema(linkField).isEmpty()) return;
    const QVector<ZorQuantityDetailRow> wanted =
        unpackQuantityDetail(expressionText(item, pfnQuantityDetail));
    const VelRecordList current = linkedRows(item, detailTable, linkField);
    if (rowsOf(current) == wanted) return;

    const VelModel model = detailTable.model();
    VelRecordList fresh;
    {
        const PausedEvents paused(model);
        for (const VelRecord& row : current) detailTable.remove(row);
        const bool hasExpression =
            !detailTable.tableSchema().findFieldSchema(pfnQuantityExpr).isEmpty();
        const bool hasRemark = !detailTable.tableSchema().findFieldSchema(pfnDescription).isEmpty();
        for (const ZorQuantityDetailRow& row : wanted) {
            VelRecord record = detailTable.newRecord();
            record.setAsInteger(linkField, item.id(), false);
            if (hasExpression) {
                VelField expression = record.fieldByName(pfnQuantityExpr);
                if (expression.fieldKind() == vfkExpression)
                    expression.setExpression(row.expression, false);
                else
                    expression.setAsString(row.expression, false);
            }
            if (hasRemark && !row.remark.isEmpty())
                record.setAsString(pfnDescription, row.remark, false);
            if (detailTable.append(record)) fresh.add(record);
        }
    }
    settleItem(model, item, fresh);
}

void ZorShareQuantityUtils::synQuantityDetailFromTblToField(VelRecord item, VelTable detailTable,
                                                            const QString& linkField) {
    const ZorShareCall call(kFamily, "synQuantityDetailFromTblToField",
                            [&] { return syncArgs(item, detailTable, linkField); });
    if (item.isEmpty() || detailTable.isEmpty() || linkField.isEmpty()) return;
    if (detailTable.tableSchema().findFieldSchema(linkField).isEmpty()) return;
    const VelRecordList rows = linkedRows(item, detailTable, linkField);
    VelField text = item.findField(pfnQuantityDetail);
    if (!text.isEmpty()) {
        const QVector<ZorQuantityDetailRow> held = rowsOf(rows);
        if (unpackQuantityDetail(expressionText(item, pfnQuantityDetail)) != held) {
            if (held.isEmpty())
                text.setIsNull(true, false);
            else
                text.setAsString(packQuantityDetail(held), false);
        }
    }
    settleItem(detailTable.model(), item, rows);
}

QString ZorShareQuantityUtils::getForeignKeyFieldNameByTable(VelTable detailTable) {
    const ZorShareCall call(kFamily, "getForeignKeyFieldNameByTable",
                            [&] { return QStringList{detailTable.fullName()}; });
    const ZorQuantityDetailLink* link = findByDetailTable(detailTable);
    return link ? link->linkField : QString();
}

// ---- Names of quantity expressions ----

ZorShareQuantityScope::ZorShareQuantityScope(VelRecord record, VelModel model)
    : VelRecordScope(std::move(record)), model_(std::move(model)) {
    // Needed before the first lookup, as GCLMXHJ and the variables both search this model's
    // tables.
    if (model_.isEmpty()) model_ = this->record().table().model();
}

bool ZorShareQuantityScope::resolve(const QString& name, UlmData& value) const {
    if (name.compare(kQDL, Qt::CaseInsensitive) == 0) {
        const VelRecord owner = qdlOwner(record());
        const VelField quantity = owner.findField(pfnQuantity);
        if (!quantity.isEmpty()) {
            value = UlmData::number(quantity.asFloat());
            return true;
        }
    } else if (name.compare(kGCLMXHJ, Qt::CaseInsensitive) == 0) {
        if (const ZorQuantityDetailLink* link =
                zorshare_detail::findByItemTable(record().table())) {
            double total = 0;
            const VelTable detail = model_.findTable(pdnBusinessDB, link->detailTable);
            for (const VelRecord& row : itemRows(record(), detail, link->linkField))
                total += row.findField(pfnQuantity).asFloat();
            value = UlmData::number(total);
            return true;
        }
    }
    if (!variablesRead_) {
        variablesRead_ = true;
        const VelTable dictionary = model_.findTable(pdnBusinessDB, ptnVarDict);
        for (int i = 0; i < dictionary.recordCount(); ++i) {
            const VelRecord variable = dictionary[i];
            const QString code = variable.findField(pfnCode).asString().trimmed().toLower();
            if (code.isEmpty() || variables_.contains(code)) continue;  // the first one counts
            variables_.insert(code, variable.findField(pfnValue).asFloat());
        }
    }
    const auto variable = variables_.constFind(name.toLower());
    if (variable != variables_.constEnd()) {
        value = UlmData::number(variable.value());
        return true;
    }
    // The quantity that the expression is evaluated into: reading it would make the result build
    // on the last one, and the rules that follow the quantity would call this again without end.
    if (name.compare(pfnQuantity, Qt::CaseInsensitive) == 0 &&
        !record().findField(pfnQuantity).isEmpty()) {
        const QString table = record().table().fullName();
        throw TeskException(
            QStringLiteral("quantity expression %1.%2 depends on %1.%3, the quantity it sets")
                .arg(table, pfnQuantityExpr, pfnQuantity),
            -1);
    }
    return VelRecordScope::resolve(name, value);
}

bool ZorShareQuantityScope::evaluate(const VelRecord& record, const QString& text, double& result,
                                     const VelModel& model) {
    if (record.isEmpty() || text.trimmed().isEmpty()) return false;
    try {
        const ZorShareQuantityScope scope(record, model);
        const UlmData data = velEngine().defaultUlmEngine().evaluate(text, &scope);
        if (data.isNull()) return false;
        double value = data.asFloat();
        // A result that comes as text is read as a number: "12.5" gives 12.5, while "abc" falls
        // back to not-a-number and is turned away by the next check.
        if (data.isText()) value = strToFloatDef(data.asString(), std::nan(""));
        if (!std::isfinite(value)) return false;
        // Assigned only after all checks have passed, so callers can keep the value they had.
        result = value;
        return true;
    } catch (const UlmException&) {
        // Only the expression engine's own exceptions count as a failed evaluation; others go on
        // to the caller.
        return false;
    }
}
