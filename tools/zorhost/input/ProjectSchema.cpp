/*
 * Turns the schema of a project object into declarations, and declarations into a model of empty
 * tables. readProjectSchema descends through databases, tables, fields and indexes, and the first
 * fault throws with its place. A link or an index may name a table declared further on, so such
 * names are gathered as PendingCheck entries on the way down and resolved by checkReferences once
 * every database has been read. Records are only carried along in their TableDecl. buildModel is a
 * separate, later step that expects declarations already checked here and adds the file and place
 * to what the platform refuses.
 */
#include "input/ProjectSchema.h"

#include <QHash>
#include <QJsonObject>

#include "base/RunnerError.h"
#include "input/Address.h"
#include "pax/PaxException.h"
#include "vel/VelTable.h"

namespace zorhost {

namespace {

// The name given to the single database of a project that has "tables" at its top.
const QString kBusinessDB = QStringLiteral("BusinessDB");
const QString kId = QStringLiteral("$id");

// Writes a name as JSON text, so that quotes and control characters in it show escaped in a
// message: a"b reads "a\"b".
QString quoted(const QString& text) {
    return jsonText(QJsonValue(text));
}

// A missing name is reported at the object, a bad one at its "name" key. Trimming serves the test
// alone: a name of three spaces is refused, while " A " is returned with its spaces.
QString requireName(const QJsonObject& object, const JsonSource& source, const JsonPlace& place,
                    const QString& what) {
    const QJsonValue value = object.value(QStringLiteral("name"));
    if (value.isUndefined()) source.fail(place, QStringLiteral("%1 has no \"name\"").arg(what));
    if (!value.isString() || value.toString().trimmed().isEmpty())
        source.fail(place.key(QStringLiteral("name")),
                    QStringLiteral("the name of %1 must be a non-empty string").arg(what));
    return value.toString();
}

// A check that can be made only once every table of the database is known.
struct PendingCheck {
    QString place;  // written out, since the chain of places is gone by then
    // Empty for an index that gives no "table", which then means the declaring table.
    QString table;  // the table that is named
    QString field;  // for an index: the key field, which that table must have
    QString owner;  // the declaring table
    // Chooses the rule in checkReferences: a link needs only an existing table, an index also
    // needs its key field there.
    bool isLink = false;
};

// Calls itself for a table field, with the table argument grown to a dotted path such as
// Orders.Lines. That path serves messages and the owner of a pending link, which checkReferences
// looks up but uses for indexes alone. Links at any depth join the same pending list, so they are
// resolved against the database's tables like the others.
std::vector<VelFieldDef> readFieldDefs(const QJsonValue& value, const QString& table,
                                       const JsonSource& source, const JsonPlace& place,
                                       std::vector<PendingCheck>& pending) {
    const QJsonArray array = requireArray(value, source, place, QStringLiteral("\"fields\""));
    if (array.isEmpty())
        source.fail(place, QStringLiteral("table %1 declares no fields").arg(table));
    static const QStringList allowed = {QStringLiteral("name"), QStringLiteral("type"),
                                        QStringLiteral("kind"), QStringLiteral("link"),
                                        QStringLiteral("expr"), QStringLiteral("fields")};
    std::vector<VelFieldDef> fields;
    // Each call has its own set, so a nested field may bear the name of a field outside its table
    // field.
    QHash<QString, int> seen;  // lower-case name -> position, as the platform compares them
    for (int i = 0; i < array.size(); ++i) {
        const JsonPlace at = place.index(i);
        const QJsonObject object = requireObject(array[i], source, at, QStringLiteral("a field"));
        checkKeys(object, allowed, source, at);
        VelFieldDef def;
        def.name =
            requireName(object, source, at, QStringLiteral("a field of table %1").arg(table));
        // An empty text means that the name is acceptable; otherwise it is the reason, which goes
        // into the message.
        const QString nameError = addressableNameError(def.name);
        if (!nameError.isEmpty())
            source.fail(at.key(QStringLiteral("name")),
                        QStringLiteral("an edit cannot name field %1: %2")
                            .arg(quoted(def.name), nameError));
        // Records hold their id under this key: a field of that name could not be written back.
        if (def.name == kId)
            source.fail(at.key(QStringLiteral("name")),
                        QStringLiteral("\"$id\" is the key of a record's id, not a field name"));
        // With Code at position 0 and code at position 3, the second is refused and the message
        // points back to fields[0].
        if (seen.contains(def.name.toLower()))
            source.fail(at.key(QStringLiteral("name")),
                        QStringLiteral("table %1 declares field %2 twice (first at fields[%3])")
                            .arg(table, def.name)
                            .arg(seen.value(def.name.toLower())));
        seen.insert(def.name.toLower(), i);

        const QJsonValue kind = object.value(QStringLiteral("kind"));
        static const QHash<QString, int> kinds = {{QStringLiteral("data"), vfkData},
                                                  {QStringLiteral("expression"), vfkExpression},
                                                  {QStringLiteral("calculated"), vfkCalculated},
                                                  {QStringLiteral("table"), vfkTable}};
        // Without "kind" the field keeps the default that VelFieldDef gives it, and the checks
        // below go by that.
        if (!kind.isUndefined()) {
            if (!kind.isString() || !kinds.contains(kind.toString()))
                source.fail(at.key(QStringLiteral("kind")),
                            QStringLiteral("unknown field kind %1 (expected data, expression, "
                                           "calculated or table)")
                                .arg(jsonText(kind)));
            def.kind = kinds.value(kind.toString());
        }

        const QJsonValue type = object.value(QStringLiteral("type"));
        static const QHash<QString, VelDataType> types = {
            {QStringLiteral("bool"), VelDataType::Boolean},
            {QStringLiteral("int"), VelDataType::Integer},
            {QStringLiteral("float"), VelDataType::Float},
            {QStringLiteral("string"), VelDataType::String}};
        // Only a table field may leave out its type. One that is given is checked and stored even
        // there.
        if (type.isUndefined()) {
            if (def.kind != vfkTable)
                source.fail(
                    at,
                    QStringLiteral("field %1 of table %2 has no \"type\"").arg(def.name, table));
        } else {
            if (!type.isString() || !types.contains(type.toString()))
                source.fail(
                    at.key(QStringLiteral("type")),
                    QStringLiteral("unknown field type %1 (expected bool, int, float or string)")
                        .arg(jsonText(type)));
            def.type = types.value(type.toString());
        }

        const QJsonValue expr = object.value(QStringLiteral("expr"));
        // A formula is required for a calculated field and refused for every other kind,
        // "expression" included. A missing one is reported at the field, since there is no "expr"
        // key to point to.
        if (def.kind == vfkCalculated) {
            if (!expr.isString() || expr.toString().trimmed().isEmpty())
                source.fail(expr.isUndefined() ? at : at.key(QStringLiteral("expr")),
                            QStringLiteral("calculated field %1 needs its formula as a non-empty "
                                           "string in \"expr\"")
                                .arg(def.name));
            def.expr = expr.toString();
        } else if (!expr.isUndefined()) {
            source.fail(at.key(QStringLiteral("expr")),
                        QStringLiteral("only a calculated field has a formula"));
        }

        const QJsonValue nested = object.value(QStringLiteral("fields"));
        // The kind must be settled before this point, as it decides whether "fields" is required
        // or refused.
        if (def.kind == vfkTable) {
            if (nested.isUndefined())
                source.fail(at, QStringLiteral("table field %1 has no \"fields\"").arg(def.name));
            // The place passed down chains to at, which lives on this call's stack; that holds
            // because the nested call returns before at goes away.
            def.fields = readFieldDefs(nested, table + QLatin1Char('.') + def.name, source,
                                       at.key(QStringLiteral("fields")), pending);
        } else if (!nested.isUndefined()) {
            source.fail(at.key(QStringLiteral("fields")),
                        QStringLiteral("only a field of kind \"table\" has fields"));
        }

        const QJsonValue link = object.value(QStringLiteral("link"));
        if (!link.isUndefined()) {
            if (!link.isString() || link.toString().trimmed().isEmpty())
                source.fail(
                    at.key(QStringLiteral("link")),
                    QStringLiteral("a link must name a table, not %1").arg(jsonTypeName(link)));
            // The table field itself cannot link, but the fields nested in it can.
            if (def.kind == vfkTable)
                source.fail(at.key(QStringLiteral("link")),
                            QStringLiteral("a table field cannot link"));
            // The link is stored as the file spells it; only the look-up in checkReferences
            // ignores case.
            def.link = link.toString();
            // The path is turned into text now, and the link is copied before def is moved into
            // the result below.
            pending.push_back(
                {at.key(QStringLiteral("link")).toString(), def.link, QString(), table, true});
        }
        fields.push_back(std::move(def));
    }
    return fields;
}

// Takes two forms of index. The string "Code" makes an index named Code on the field Code of the
// declaring table; an object such as {"name": "ByCode", "field": "Code", "table": "Items"} sets
// each part by itself. Whether the table and the field exist is left to checkReferences.
std::vector<VelIndexDef> readIndexDefs(const QJsonValue& value, const VelTableDef& table,
                                       const JsonSource& source, const JsonPlace& place,
                                       std::vector<PendingCheck>& pending) {
    const QJsonArray array = requireArray(value, source, place, QStringLiteral("\"indexes\""));
    static const QStringList allowed = {QStringLiteral("name"), QStringLiteral("field"),
                                        QStringLiteral("table")};
    std::vector<VelIndexDef> indexes;
    for (int i = 0; i < array.size(); ++i) {
        const JsonPlace at = place.index(i);
        VelIndexDef def;
        if (array[i].isString()) {
            // An empty string gets through here and is caught after the branches.
            def.name = def.field = array[i].toString();
        } else {
            const QJsonObject object = requireObject(
                array[i], source, at, QStringLiteral("an index (a field name or an object)"));
            checkKeys(object, allowed, source, at);
            def.name = requireName(object, source, at, QStringLiteral("an index"));
            const QJsonValue field = object.value(QStringLiteral("field"));
            // Only an empty field is refused here. One made of spaces goes on to checkReferences,
            // where it can match no field, since requireName refuses blank field names.
            if (!field.isString() || field.toString().isEmpty())
                source.fail(field.isUndefined() ? at : at.key(QStringLiteral("field")),
                            QStringLiteral("index %1 needs its key field as a string in \"field\"")
                                .arg(def.name));
            def.field = field.toString();
            const QJsonValue target = object.value(QStringLiteral("table"));
            // Without "table" def.table stays empty, which checkReferences takes as the declaring
            // table.
            if (!target.isUndefined()) {
                if (!target.isString() || target.toString().isEmpty())
                    source.fail(at.key(QStringLiteral("table")),
                                QStringLiteral("an index's table must be a name, not %1")
                                    .arg(jsonTypeName(target)));
                def.table = target.toString();
            }
        }
        // Only the string form can fail here, as the object form has already refused an empty
        // field.
        if (def.field.isEmpty()) source.fail(at, QStringLiteral("an index needs a key field"));
        // The key field is checked against the indexed table once all tables are known.
        pending.push_back({at.toString(), def.table, def.field, table.name, false});
        indexes.push_back(std::move(def));
    }
    return indexes;
}

// The name is read before the rest because the messages for fields and indexes quote it, and
// readIndexDefs records it as the owner of its pending checks. "indexes", "macros", "nextId" and
// "records" may be left out.
TableDecl readTableDecl(const QJsonValue& value, const JsonSource& source, const JsonPlace& place,
                        std::vector<PendingCheck>& pending) {
    const QJsonObject object = requireObject(value, source, place, QStringLiteral("a table"));
    static const QStringList allowed = {QStringLiteral("name"),    QStringLiteral("fields"),
                                        QStringLiteral("indexes"), QStringLiteral("macros"),
                                        QStringLiteral("nextId"),  QStringLiteral("records")};
    checkKeys(object, allowed, source, place);
    TableDecl decl;
    // Kept as text because the declaration outlives the chain of places; buildModel and fillTables
    // put it in their messages long after this call has returned.
    decl.place = place.toString();
    decl.def.name = requireName(object, source, place, QStringLiteral("a table"));
    const QString nameError = addressableNameError(decl.def.name);
    if (!nameError.isEmpty())
        source.fail(place.key(QStringLiteral("name")),
                    QStringLiteral("an edit cannot name table %1: %2")
                        .arg(quoted(decl.def.name), nameError));
    const QJsonValue fields = object.value(QStringLiteral("fields"));
    // Tested apart from the array check in readFieldDefs, so that the message can name the table.
    if (fields.isUndefined())
        source.fail(place, QStringLiteral("table %1 has no \"fields\"").arg(decl.def.name));
    decl.def.fields =
        readFieldDefs(fields, decl.def.name, source, place.key(QStringLiteral("fields")), pending);
    const QJsonValue indexes = object.value(QStringLiteral("indexes"));
    if (!indexes.isUndefined())
        decl.def.indexes =
            readIndexDefs(indexes, decl.def, source, place.key(QStringLiteral("indexes")), pending);
    const QJsonValue macros = object.value(QStringLiteral("macros"));
    // Macro names are kept in file order, and nothing beyond being a non-empty string is asked of
    // them here.
    if (!macros.isUndefined()) {
        const JsonPlace at = place.key(QStringLiteral("macros"));
        const QJsonArray array = requireArray(macros, source, at, QStringLiteral("\"macros\""));
        for (int i = 0; i < array.size(); ++i) {
            if (!array[i].isString() || array[i].toString().isEmpty())
                source.fail(at.index(i),
                            QStringLiteral("a macro name must be a non-empty string, not %1")
                                .arg(jsonTypeName(array[i])));
            decl.def.macros << array[i].toString();
        }
    }
    const QJsonValue nextId = object.value(QStringLiteral("nextId"));
    if (!nextId.isUndefined()) {
        // Up to 2^31: the counter passes the last id once that is taken.
        if (!isWholeNumber(nextId) || nextId.toDouble() < 1 || nextId.toDouble() > 2147483648.0)
            source.fail(place.key(QStringLiteral("nextId")),
                        QStringLiteral("the next id must be a whole number from 1 to 2147483648, "
                                       "not %1")
                            .arg(jsonText(nextId)));
        // The conversion is exact: the value is whole and at most 2^31, far below the 2^53 up to
        // which a double holds each whole number. 5.0 is taken as 5, while 1.5, 0 and "5" have
        // been refused above.
        decl.nextId = static_cast<qint64>(nextId.toDouble());
    }
    const QJsonValue records = object.value(QStringLiteral("records"));
    // Only the outer array is checked here; the records in it are read once the model's tables
    // exist.
    if (!records.isUndefined())
        decl.records = requireArray(records, source, place.key(QStringLiteral("records")),
                                    QStringLiteral("\"records\""));
    return decl;
}

// A database while it is read: its declaration, and the checks that wait for all its tables.
struct DatabaseReading {
    DatabaseDecl decl;
    // Kept for each database apart, so a link or an index cannot reach a table of another
    // database.
    std::vector<PendingCheck> pending;
};

// The database's name must be set before the call, since the message for a duplicate table quotes
// it. The checks of all its tables gather in database.pending.
void readTables(DatabaseReading& database, const QJsonValue& tables, const JsonSource& source,
                const JsonPlace& at) {
    const QJsonArray array = requireArray(tables, source, at, QStringLiteral("\"tables\""));
    QHash<QString, int> seen;
    for (int i = 0; i < array.size(); ++i) {
        TableDecl decl = readTableDecl(array[i], source, at.index(i), database.pending);
        // Taken before decl is moved into the list. Names differing only in case count as the same
        // table.
        const QString key = decl.def.name.toLower();
        if (seen.contains(key))
            source.fail(at.index(i).key(QStringLiteral("name")),
                        QStringLiteral("database %1 has table %2 twice (first at tables[%3])")
                            .arg(database.decl.name, decl.def.name)
                            .arg(seen.value(key)));
        seen.insert(key, i);
        database.decl.tables.push_back(std::move(decl));
    }
}

// The databases of either form of a project object.
std::vector<DatabaseReading> readDatabases(const QJsonObject& project, const JsonSource& source,
                                           const JsonPlace& place) {
    std::vector<DatabaseReading> databases;
    // readProjectSchema has made sure that exactly one of the two keys is present, so finding
    // "tables" settles the form.
    if (project.contains(QStringLiteral("tables"))) {
        databases.push_back({{kBusinessDB, {}}, {}});
        readTables(databases.back(), project.value(QStringLiteral("tables")), source,
                   place.key(QStringLiteral("tables")));
        return databases;
    }
    // An empty "databases" array is accepted and gives a model with no database.
    const JsonPlace at = place.key(QStringLiteral("databases"));
    const QJsonArray array = requireArray(project.value(QStringLiteral("databases")), source, at,
                                          QStringLiteral("\"databases\""));
    QHash<QString, int> seen;
    for (int i = 0; i < array.size(); ++i) {
        const JsonPlace dbAt = at.index(i);
        const QJsonObject object =
            requireObject(array[i], source, dbAt, QStringLiteral("a database"));
        checkKeys(object, {QStringLiteral("name"), QStringLiteral("tables")}, source, dbAt);
        DatabaseReading database;
        database.decl.name = requireName(object, source, dbAt, QStringLiteral("a database"));
        const QString key = database.decl.name.toLower();
        if (seen.contains(key))
            source.fail(dbAt.key(QStringLiteral("name")),
                        QStringLiteral("database %1 is declared twice (first at databases[%2])")
                            .arg(database.decl.name)
                            .arg(seen.value(key)));
        seen.insert(key, i);
        const QJsonValue tables = object.value(QStringLiteral("tables"));
        // A database may leave out "tables" and is then declared with none.
        if (!tables.isUndefined())
            readTables(database, tables, source, dbAt.key(QStringLiteral("tables")));
        databases.push_back(std::move(database));
    }
    return databases;
}

// Links and index targets name tables of the same database; an index's key field is a field
// of the table it indexes.
void checkReferences(const DatabaseReading& database, const JsonSource& source) {
    // The pointers lead into database.decl.tables, so that list must not change or be moved while
    // they are in use.
    QHash<QString, const VelTableDef*> byName;
    for (const TableDecl& decl : database.decl.tables)
        byName.insert(decl.def.name.toLower(), &decl.def);
    for (const PendingCheck& check : database.pending) {
        // Null when no table has the name, and also for an index that names no table, as no table
        // name is empty.
        const VelTableDef* target = byName.value(check.table.toLower());
        // An index names its own table by full name or, without namespace, by name.
        const VelTableDef* owner = byName.value(check.owner.toLower());
        // For an index the declaring table wins over an exact match elsewhere: with tables Orders
        // and sales:Orders, an index declared in the second that names "orders" means
        // sales:Orders. A link gets no such short form and must give the full name, in any case.
        if (!check.isLink && owner &&
            (check.table.isEmpty() || check.table.compare(owner->name, Qt::CaseInsensitive) == 0 ||
             (!check.table.contains(QLatin1Char(':')) &&
              check.table.compare(owner->name.section(QLatin1Char(':'), -1), Qt::CaseInsensitive) ==
                  0)))
            target = owner;
        // Thrown directly and not through source.fail, because the place is already text and no
        // JsonPlace is left to pass.
        if (!target)
            throw RunnerError(
                QStringLiteral("%1: %2: %3 names unknown table %4 (database %5 has no such table)")
                    .arg(source.name(), check.place,
                         check.isLink ? QStringLiteral("the link") : QStringLiteral("the index"),
                         quoted(check.table), database.decl.name));
        if (check.isLink) continue;
        // Only the target's own fields count; a field nested in a table field cannot be the key.
        bool found = false;
        for (const VelFieldDef& field : target->fields)
            found = found || field.name.compare(check.field, Qt::CaseInsensitive) == 0;
        if (!found)
            throw RunnerError(
                QStringLiteral("%1: %2: the index names field %3, which table %4 does not have")
                    .arg(source.name(), check.place, quoted(check.field), target->name));
    }
}

}  // namespace

// Returns the declarations in file order, which is the order that fillTables counts positions in.
std::vector<DatabaseDecl> readProjectSchema(const QJsonValue& value, const JsonSource& source,
                                            const JsonPlace& place) {
    const QJsonObject project = requireObject(value, source, place, QStringLiteral("a project"));
    // "description" is allowed so that a project can carry one, but nothing in this reading looks
    // at its value.
    checkKeys(
        project,
        {QStringLiteral("databases"), QStringLiteral("tables"), QStringLiteral("description")},
        source, place);
    // The two tests are equal when both keys are present and when neither is, so one comparison
    // refuses both cases.
    if (project.contains(QStringLiteral("databases")) == project.contains(QStringLiteral("tables")))
        source.fail(place,
                    QStringLiteral("a project has either \"databases\" or \"tables\" (one database "
                                   "named BusinessDB)"));
    std::vector<DatabaseDecl> databases;
    // All databases are read before the first reference is checked, so a malformed table in the
    // second is reported ahead of an unknown link in the first. Each declaration is moved out only
    // after its check, which still needs its tables.
    for (DatabaseReading& database : readDatabases(project, source, place)) {
        checkReferences(database, source);
        databases.push_back(std::move(database.decl));
    }
    return databases;
}

// The reverse of the types map in readFieldDefs: a type added to one must be added to the other
// with the same word, or a written name will not read back.
QString dataTypeName(VelDataType type) {
    switch (type) {
        case VelDataType::Boolean:
            return QStringLiteral("bool");
        case VelDataType::Integer:
            return QStringLiteral("int");
        case VelDataType::Float:
            return QStringLiteral("float");
        case VelDataType::String:
            break;
    }
    return QStringLiteral("string");
}

// Adds databases and tables in declared order and leaves the tables without records; fillTables
// later finds them again by the same names. The source serves only to name the file in messages.
VelModel buildModel(const std::vector<DatabaseDecl>& databases, const JsonSource& source) {
    VelModel model = VelModel::create();
    for (const DatabaseDecl& decl : databases) {
        VelDatabase database = model.addDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            try {
                // A refusal here comes from the platform and not from the checks above, so it
                // carries no place of its own and gets the table's.
                database.addTable(table.def);
            } catch (const PaxException& e) {
                throw RunnerError(
                    QStringLiteral("%1: %2: %3").arg(source.name(), table.place, e.message()));
            }
        }
    }
    return model;
}

}  // namespace zorhost
