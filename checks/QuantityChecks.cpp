// Quantities: the zero-quantity flag of bill items and measure items, and the packed
// quantity-detail text and derived expression of items against their detail rows.
#include <QHash>
#include <QStringList>
#include <QVector>
#include <cmath>

#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

// QuantityIsZero is true exactly when the quantity is within 1e-12 of 0; a null flag reads as
// false. An item without a quantity (null) is not looked at: an inserted item takes its flag
// with its first quantity.
void checkZeroQuantityFlags(const VelModel& model, Violations& out) {
    for (const QString& name : {ptnFBFXBQItem, ptnCSXMMeasureItem}) {
        const VelTable table = businessTable(model, name);
        if (!hasFields(table, {pfnQuantity, pfnQuantityIsZero})) continue;
        const int count = table.recordCount();
        for (int i = 0; i < count; ++i) {
            const VelRecord item = table[i];
            if (item.isNull(pfnQuantity)) continue;
            const bool zero = std::abs(item.asFloat(pfnQuantity)) <= 1e-12;
            if (item.asBoolean(pfnQuantityIsZero) != zero)
                out.push_back(fieldViolation(item, pfnQuantityIsZero, zero));
        }
    }
}

namespace {

struct DetailTable {
    QString item;
    QString detail;
    QString link;
};

// One line of a take-off: its expression and remark, as the packed text holds them.
struct Row {
    QString expression;
    QString remark;
    bool operator==(const Row& other) const {
        return expression == other.expression && remark == other.remark;
    }
};

// A part of a row without the characters that separate rows and remarks.
QString clean(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

// The packed text: one row a line, the expression, then a tab and the remark when there is one;
// blank lines are no rows.
QVector<Row> unpack(const QString& text) {
    QVector<Row> rows;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), '\n');
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        const Row row{clean(tab < 0 ? line : line.left(tab)),
                      tab < 0 ? QString() : clean(line.mid(tab + 1))};
        if (!row.expression.isEmpty() || !row.remark.isEmpty()) rows.append(row);
    }
    return rows;
}

QString pack(const QVector<Row>& rows) {
    QStringList lines;
    for (const Row& row : rows)
        lines << (row.remark.isEmpty() ? row.expression : row.expression + '\t' + row.remark);
    return lines.join(QLatin1Char('\n'));
}

// The derived expression: each row's expression in parentheses, joined by "+" (a row of a
// remark alone adds nothing).
QString derived(const QVector<Row>& rows) {
    QStringList parts;
    for (const Row& row : rows)
        if (!row.expression.isEmpty()) parts << QStringLiteral("(%1)").arg(row.expression);
    return parts.join(QLatin1Char('+'));
}

}  // namespace

// An item's QuantityDetail holds its detail rows packed, in table order (null for none), and an
// item with rows holds their derived expression in QuantityDummy (without rows the derived
// expression is free: a project may mark there what the quantity draws on). Rows are read once,
// grouped by item.
void checkQuantityDetails(const VelModel& model, Violations& out) {
    static const DetailTable kTables[] = {
        {ptnFBFXBQItem, ptnFBFXBQItemQuantityDetail, pfnBQItemID},
        {ptnFBFXNormItem, ptnFBFXNormItemQuantityDetail, pfnNormItemID},
        {ptnCSXMMeasureItem, ptnCSXMMeasureItemQuantityDetail, pfnMeasureItemID},
        {ptnCSXMNormItem, ptnCSXMNormItemQuantityDetail, pfnNormItemID},
    };
    for (const DetailTable& names : kTables) {
        const VelTable items = businessTable(model, names.item);
        const VelTable details = businessTable(model, names.detail);
        if (!hasFields(items, {pfnQuantityDetail}) || !hasFields(details, {names.link})) continue;
        QHash<int, QVector<Row>> rowsOf;
        const int detailCount = details.recordCount();
        for (int i = 0; i < detailCount; ++i) {
            const VelRecord detail = details[i];
            const Row row{clean(fieldText(detail, pfnQuantityExpr)),
                          clean(fieldText(detail, pfnDescription))};
            if (row.expression.isEmpty() && row.remark.isEmpty()) continue;
            rowsOf[linkId(detail, names.link)].append(row);
        }
        const bool dummy = hasFields(items, {pfnQuantityDummy});
        const int itemCount = items.recordCount();
        for (int i = 0; i < itemCount; ++i) {
            const VelRecord item = items[i];
            const QVector<Row> rows = rowsOf.value(item.id());
            if (unpack(fieldText(item, pfnQuantityDetail)) != rows) {
                Violation violation =
                    fieldViolation(item, pfnQuantityDetail,
                                   rows.isEmpty() ? QJsonValue() : QJsonValue(pack(rows)));
                violation.note = QStringLiteral("%1 row%2 in %3")
                                     .arg(rows.size())
                                     .arg(rows.size() == 1 ? "" : "s")
                                     .arg(names.detail);
                out.push_back(violation);
            }
            if (!dummy || rows.isEmpty()) continue;
            const QString kept = derived(rows);
            if (fieldText(item, pfnQuantityDummy) != kept) {
                Violation violation = fieldViolation(item, pfnQuantityDummy, kept);
                violation.repair = setExprEdit(item, pfnQuantityDummy, kept);
                out.push_back(violation);
            }
        }
    }
}

}  // namespace zorcheck
