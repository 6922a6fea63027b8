/*
 * Turns table addresses such as BidNode[2].PrjInfo into steps and back into text, and follows them
 * through a model to a table, record or field. Parsing looks only at the syntax and hands its
 * error back as text, while resolving needs the model and throws a RunnerError when a name or id
 * is not found. The resolving functions build on one another: each step of an address finds a
 * record, then its field, then the table inside that field. Their messages name the place with the
 * same address form that the parser reads.
 */
#include "input/Address.h"

#include <QJsonValue>

#include "base/PrintableText.h"
#include "base/RunnerError.h"
#include "input/JsonInput.h"

namespace zorhost {

namespace {

// An address that names something missing fails the edit (or the check) that holds it.
[[noreturn]] void missing(const QString& message) {
    // Being noreturn, it lets the resolving functions go on after a check without a return of
    // their own. What they hand back is therefore not empty.
    throw RunnerError(message, kExitFailed);
}

}  // namespace

QString recordAddress(const QString& table, int id) {
    return printableName(table) + QLatin1Char('[') + QString::number(id) + QLatin1Char(']');
}

QString fieldAddress(const QString& table, int id, const QString& field) {
    return recordAddress(table, id) + QLatin1Char('.') + printableName(field);
}

QString TableAddress::toString() const {
    QString text = table;
    // Each step wraps the text so far: BidNode with the steps (2, PrjInfo) and (1, Items) becomes
    // BidNode[2].PrjInfo and then BidNode[2].PrjInfo[1].Items.
    for (const Step& step : steps) text = fieldAddress(text, step.id, step.field);
    return text;
}

// Returns an empty text for a name that parse can read back. A dot is allowed, because parse ends
// a field name at the next "[" and not at a dot.
QString addressableNameError(const QString& name) {
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
        return QStringLiteral("a name holds no \"[\" or \"]\", which table addresses use");
    if (name != name.trimmed())
        return QStringLiteral(
            "a name does not begin or end with a space, which table addresses drop");
    return QString();
}

// On success error is empty. On failure it holds the reason and the returned address has an empty
// table name, so callers should test error first.
TableAddress TableAddress::parse(const QString& text, QString& error) {
    TableAddress address;
    error.clear();
    auto bad = [&](const QString& why) {
        error =
            QStringLiteral("cannot read table address %1: %2").arg(jsonText(QJsonValue(text)), why);
        return TableAddress();
    };
    int at = text.indexOf(QLatin1Char('['));
    address.table = (at < 0 ? text : text.left(at)).trimmed();
    if (address.table.isEmpty()) return bad(QStringLiteral("it names no table"));
    if (text.contains(QLatin1Char(']')) && at < 0)
        return bad(QStringLiteral("\"]\" without \"[\""));
    // One round reads one "[ID].FIELD". For BidNode[2].PrjInfo, at is 7 and close is 9, the id is
    // 2, and the field starts at 11 and runs to the end, as no further "[" follows. The step (2,
    // PrjInfo) is added and the loop ends.
    while (at >= 0) {
        const int close = text.indexOf(QLatin1Char(']'), at);
        if (close < 0) return bad(QStringLiteral("\"[\" without \"]\""));
        bool ok = false;
        const int id = text.mid(at + 1, close - at - 1).trimmed().toInt(&ok);
        if (!ok || id < 1)
            return bad(QStringLiteral("a record id in brackets must be a positive whole number"));
        // An address must end in a table, so BidNode[2], which names a record, is refused.
        if (close + 1 >= text.size() || text[close + 1] != QLatin1Char('.'))
            return bad(QStringLiteral("\"[ID]\" must be followed by \".FIELD\", the table field"));
        const int next = text.indexOf(QLatin1Char('['), close + 2);
        // A length of -1 makes mid take the rest of the text, for the last field.
        const QString field = text.mid(close + 2, next < 0 ? -1 : next - close - 2).trimmed();
        if (field.isEmpty() || field.contains(QLatin1Char(']')))
            return bad(QStringLiteral("\"[ID].\" must be followed by the name of a table field"));
        address.steps.push_back({id, field});
        at = next;
    }
    return address;
}

// Climbs from a nested table to the outermost one, which has no owner record and ends the
// recursion at its full name.
QString tableAddress(const VelTable& table) {
    const VelRecord owner = table.ownerRecord();
    if (owner.isEmpty()) return table.fullName();
    const QString ownerName = owner.table().fullName();
    QString field = table.fullName();
    // Drops the owner's name from the front, since the address already carries it: BidNode.PrjInfo
    // in record 2 of BidNode gives BidNode[2].PrjInfo. A full name without that prefix is used
    // whole.
    if (field.startsWith(ownerName + QLatin1Char('.'))) field = field.mid(ownerName.size() + 1);
    return fieldAddress(tableAddress(owner.table()), owner.id(), field);
}

VelTable resolveTable(const VelModel& model, const QString& database, const TableAddress& address) {
    VelTable table;
    if (!database.isEmpty()) {
        const VelDatabase db = model.findDatabase(database);
        if (db.isEmpty())
            missing(QStringLiteral("there is no database %1").arg(printableName(database)));
        table = db.findTable(address.table);
        if (table.isEmpty())
            missing(QStringLiteral("database %1 has no table %2")
                        .arg(printableName(database), printableName(address.table)));
    } else {
        // With no database named, they are searched in model order and the first that has the
        // table wins, so a table name found in two databases means the earlier one.
        for (int i = 0; i < model.databaseCount() && table.isEmpty(); ++i)
            table = model[i].findTable(address.table);
        if (table.isEmpty())
            missing(QStringLiteral("there is no table %1").arg(printableName(address.table)));
    }
    for (const TableAddress::Step& step : address.steps) {
        const VelRecord record = resolveRecord(table, step.id);
        const VelField field = resolveField(record, step.field);
        // Checked before asTable, so a step through a plain value field is reported with its
        // table's address.
        if (field.fieldKind() != vfkTable)
            missing(QStringLiteral("field %1 of table %2 is not a table field")
                        .arg(printableName(field.fieldName()), printableName(tableAddress(table))));
        table = field.asTable();
    }
    return table;
}

VelRecord resolveRecord(const VelTable& table, int id) {
    const VelRecord record = table.findByID(id);
    if (record.isEmpty())
        missing(QStringLiteral("table %1 has no record %2")
                    .arg(printableName(tableAddress(table)))
                    .arg(id));
    return record;
}

VelField resolveField(const VelRecord& record, const QString& name) {
    const VelField field = record.findField(name);
    if (field.isEmpty())
        missing(QStringLiteral("table %1 has no field %2")
                    .arg(printableName(tableAddress(record.table())), printableName(name)));
    return field;
}

}  // namespace zorhost
