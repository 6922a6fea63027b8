/*
 * Compares what the platform's lookups answer with plain scans of the same model and gathers each
 * disagreement as a line of text. checkInvariants is the way in: it drives one Checker over every
 * database table, first its records, fields and links, then its detail lists, and afterwards over
 * the indexes that the project JSON declares. The scans walk records by position, so their results
 * serve as the expected side for findByID, locate, masterRecord, detailRecords and the index
 * files. Problems collect in the Checker, and a mismatch does not stop the walk. An empty result
 * means that no check failed.
 */
#include "ModelHarness.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <set>

#include "input/Address.h"
#include "vel/vel.h"

// The platform's invariants, read through its handles only.
namespace zorfuzz {

using zorhost::fieldAddress;
using zorhost::tableAddress;

namespace {

// A value as a key of a scan's map: its type and text (null has none).
QString valueKey(const VelField& field) {
    // The null QString stands for "no value" and callers test it with isEmpty. A field that is not
    // null cannot collide with it, because its key has at least the type number and the colon,
    // even when its text is empty. The type keeps equal texts apart: text 12 under types 1 and 2
    // gives "1:12" and "2:12".
    if (field.isNull()) return QString();
    return QString::number(static_cast<int>(field.dataType())) + QLatin1Char(':') +
           field.asString();
}

// Joins the ids in list order, so comparing two results checks the order of the records as well as
// their membership: "1,3" and "3,1" differ. An empty list gives "".
QString ids(const VelRecordList& list) {
    QStringList texts;
    for (const VelRecord& record : list) texts << QString::number(record.id());
    return texts.join(QLatin1Char(','));
}

// One index as the project declares it. The declaring table owns the index file, while the indexed
// table supplies the records, and the two may differ.
struct IndexDecl {
    QString database;
    QString table;  // declaring table
    QString name;
    QString field;
    QString indexed;  // the table whose records it holds
};

// Reads the declarations from the project JSON rather than from the model, so that an index the
// model lacks can be noticed. Absent keys read as empty arrays and add nothing.
std::vector<IndexDecl> declaredIndexes(const QJsonValue& project) {
    std::vector<IndexDecl> found;
    QJsonArray databases = project.toObject().value(QLatin1String("databases")).toArray();
    // A project with "tables" at its root is turned into a single database named BusinessDB, so
    // one loop serves both forms. This replaces whatever "databases" held.
    if (project.toObject().contains(QLatin1String("tables"))) {
        QJsonObject one;
        one.insert(QStringLiteral("name"), QStringLiteral("BusinessDB"));
        one.insert(QStringLiteral("tables"), project.toObject().value(QLatin1String("tables")));
        databases = QJsonArray{one};
    }
    for (const QJsonValue& database : databases) {
        const QString dbName = database.toObject().value(QLatin1String("name")).toString();
        for (const QJsonValue& table :
             database.toObject().value(QLatin1String("tables")).toArray()) {
            const QString tableName = table.toObject().value(QLatin1String("name")).toString();
            for (const QJsonValue& index :
                 table.toObject().value(QLatin1String("indexes")).toArray()) {
                // A plain string serves as both index name and field, over the declaring table:
                // "Code" in table T gives name Code, field Code, indexed T. An object overrides
                // these below, and its "table" falls back to the declaring table when absent.
                IndexDecl decl{dbName, tableName, index.toString(), index.toString(), tableName};
                if (index.isObject()) {
                    const QJsonObject o = index.toObject();
                    decl.name = o.value(QLatin1String("name")).toString();
                    decl.field = o.value(QLatin1String("field")).toString();
                    decl.indexed = o.value(QLatin1String("table")).toString(tableName);
                }
                found.push_back(decl);
            }
        }
    }
    return found;
}

// Holds the problems across all calls, so the methods can run in any order and text() is read once
// at the end.
class Checker {
  public:
    explicit Checker(const VelModel& model) : model_(model) {}

    // Checks one table and calls itself for the nested tables found in its records.
    void table(const VelDatabase& database, const VelTable& table) {
        const QString where = tableAddress(table);
        std::set<int> seenIds;
        const VelFieldSchemas fields = table.tableSchema().fieldSchemas();
        // One map per field, from value key to the first record in table order that holds the
        // value. It is sized from the schema but indexed by the record's field position, so both
        // must number the fields alike.
        std::vector<QHash<QString, VelRecord>> firsts(fields.count());
        for (int i = 0; i < table.recordCount(); ++i) {
            const VelRecord record = table[i];
            const QString at = QStringLiteral("%1 position %2").arg(where).arg(i);
            if (record.isEmpty()) {
                problem(at + QStringLiteral(": no record"));
                continue;
            }
            if (record.recNo() != i)
                problem(QStringLiteral("%1: record %2 says it is at %3")
                            .arg(at)
                            .arg(record.id())
                            .arg(record.recNo()));
            if (record.table() != table || !record.isInTable() || record.isDeleted())
                problem(QStringLiteral("%1: record %2 belongs to %3 (in a table: %4, deleted: %5)")
                            .arg(at)
                            .arg(record.id())
                            .arg(tableAddress(record.table()))
                            .arg(record.isInTable())
                            .arg(record.isDeleted()));
            // insert gives false in second when the id was seen before: with ids 4, 7, 4 the
            // record at position 2 is reported.
            if (record.id() <= 0 || !seenIds.insert(record.id()).second)
                problem(QStringLiteral("%1: id %2 is not positive or not unique")
                            .arg(at)
                            .arg(record.id()));
            if (table.findByID(record.id()) != record)
                problem(QStringLiteral("%1: findByID(%2) disagrees with the scan")
                            .arg(where)
                            .arg(record.id()));
            for (int f = 0; f < record.fieldCount(); ++f) {
                const VelField field = record.field(f);
                if (field.fieldKind() == vfkTable) {
                    const VelTable nested = field.asTable();
                    // Only a nested table that names this record as its owner is descended into.
                    if (nested.isEmpty() || nested.ownerRecord() != record)
                        problem(QStringLiteral("%1[%2].%3: the nested table is not the record's")
                                    .arg(where)
                                    .arg(record.id())
                                    .arg(field.fieldName()));
                    else
                        this->table(database, nested);
                    continue;
                }
                // Calculated fields take no part in the locate and link checks.
                if (field.fieldKind() == vfkCalculated) continue;
                const QString key = valueKey(field);
                // QHash::insert would replace an earlier record, so the contains test is what
                // keeps the first match.
                if (!key.isEmpty() && !firsts[f].contains(key)) firsts[f].insert(key, record);
                const QString link = field.schema().linkTableName();
                if (link.isEmpty()) continue;
                // A link resolves to the master table's record of that id, or to nothing.
                const VelTable master = database.findTable(link);
                // Stays an empty handle when the field is null, the master table is not found or
                // no record has the id; masterRecord must then be empty too.
                VelRecord expected;
                if (!field.isNull() && !master.isEmpty()) {
                    const int id = field.asInteger();
                    for (int m = 0; m < master.recordCount(); ++m)
                        if (master[m].id() == id) expected = master[m];
                }
                const VelRecord actual = field.masterRecord();
                if (actual != expected)
                    problem(QStringLiteral("%1: master record of %2 is %3, the scan finds %4")
                                .arg(where)
                                .arg(fieldAddress(where, record.id(), field.fieldName()))
                                .arg(actual.id())
                                .arg(expected.id()));
            }
        }
        // locate agrees with the first match of a scan, index or not.
        for (int f = 0; f < fields.count(); ++f) {
            // The stored record's own variant is passed to locate, since the key's text has the
            // type mixed in. QHash has no fixed order, so neither do these messages.
            for (auto it = firsts[f].constBegin(); it != firsts[f].constEnd(); ++it) {
                const VelRecord found =
                    table.locate(fields[f].name(), it.value().field(f).asVariant());
                if (found != it.value())
                    problem(QStringLiteral("%1: locate(%2, %3) gives %4, the scan %5")
                                .arg(where, fields[f].name(), it.value().field(f).asString())
                                .arg(found.id())
                                .arg(it.value().id()));
            }
        }
    }

    // detailRecords of every master record agrees with a scan of the detail table.
    void details(const VelDatabase& database, const VelTable& detail) {
        const VelFieldSchemas fields = detail.tableSchema().fieldSchemas();
        for (int f = 0; f < fields.count(); ++f) {
            const QString link = fields[f].linkTableName();
            if (link.isEmpty() || fields[f].fieldKind() == vfkTable) continue;
            const VelTable master = database.findTable(link);
            if (master.isEmpty()) continue;
            // Groups the detail records by link value in one pass, keeping table order. Details 1,
            // 2, 3 linking to 5, 6, 5 give "1,3" for master 5 and "2" for master 6. A master
            // without details gets an empty list from value(), so detailRecords must give none
            // either.
            QHash<int, VelRecordList> byMaster;
            for (int i = 0; i < detail.recordCount(); ++i) {
                const VelField field = detail[i].field(f);
                if (!field.isNull()) byMaster[field.asInteger()].add(detail[i]);
            }
            for (int m = 0; m < master.recordCount(); ++m) {
                const VelRecord owner = master[m];
                const QString found = ids(owner.detailRecords(
                    detail.fullName(), QStringLiteral("~") + fields[f].name(), true));
                const QString scan = ids(byMaster.value(owner.id()));
                if (found != scan)
                    problem(
                        QStringLiteral("%1[%2]: detailRecords(%3, ~%4) gives [%5], the scan [%6]")
                            .arg(master.fullName())
                            .arg(owner.id())
                            .arg(detail.fullName(), fields[f].name(), found, scan));
            }
        }
    }

    void index(const IndexDecl& decl) {
        const VelTable declaring = model_.findTable(decl.database, decl.table);
        const VelTable indexed = model_.findTable(decl.database, decl.indexed);
        // A declaration whose tables the model does not have is passed over; a missing index file
        // on a table that exists is a problem.
        if (declaring.isEmpty() || indexed.isEmpty()) return;
        const VelIndexFile file = declaring.indexFiles().find(decl.name);
        if (file.isEmpty()) {
            problem(QStringLiteral("%1: index file %2 is missing").arg(decl.table, decl.name));
            return;
        }
        QHash<QString, VelRecordList> scan;
        // Keeps a variant for each key of scan, because the index file is asked by value and not
        // by key text.
        QHash<QString, QVariant> values;
        for (int i = 0; i < indexed.recordCount(); ++i) {
            const VelField field = indexed[i].findField(decl.field);
            if (field.isEmpty() || field.isNull()) continue;
            scan[valueKey(field)].add(indexed[i]);
            values.insert(valueKey(field), field.asVariant());
        }
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            const QString found = ids(file.records(it.value()));
            const QString expected = ids(scan.value(it.key()));
            if (found != expected)
                problem(QStringLiteral("%1: index %2 holds [%3] for %4, the scan [%5]")
                            .arg(decl.table, decl.name, found, it.value().toString(), expected));
        }
    }

    void problem(const QString& text) {
        // Keeps the first 20 problems and drops later ones, which bounds the report when one cause
        // breaks many records.
        if (problems_.size() < 20) problems_ << text;
    }
    QString text() const { return problems_.join(QLatin1Char('\n')); }

  private:
    VelModel model_;
    QStringList problems_;
};

}  // namespace

// The project must be the one the model was loaded from, as its declarations say which indexes to
// expect. Call it between edits, when no transaction is open and events are not paused, since
// either state counts as a problem.
QString checkInvariants(const VelModel& model, const QJsonValue& project) {
    Checker checker(model);
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase database = model[d];
        for (int t = 0; t < database.tables().count(); ++t) {
            checker.table(database, database.tables()[t]);
            checker.details(database, database.tables()[t]);
        }
    }
    for (const IndexDecl& decl : declaredIndexes(project)) checker.index(decl);
    if (model.inTransaction()) checker.problem(QStringLiteral("an edit transaction is left open"));
    if (model.eventsPaused()) checker.problem(QStringLiteral("events are left paused"));
    return checker.text();
}

}  // namespace zorfuzz
