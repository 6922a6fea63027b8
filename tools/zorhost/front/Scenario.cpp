/*
 * Reads a scenario, a project with edits and what each edit should lead to, and checks an edit's
 * result against it. loadScenarioFile and readScenario turn the JSON into edits and one
 * Expectation per edit, kept at the same index. readScenarioProject builds the model from the
 * stored project and the scenario's own records. After an edit has run, failedChecks compares its
 * outcome and the model with its Expectation and returns one text per mismatch. The reading code
 * relies on JsonSource::fail not returning, so the lines after a check may take the value as
 * valid.
 */
#include "front/Scenario.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <cmath>

#include "base/RunnerError.h"
#include "input/Address.h"
#include "input/ProjectFile.h"
#include "input/Records.h"
#include "pax/PaxException.h"
#include "run/Trace.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"
#include "views/JsonWriter.h"

namespace zorhost {

namespace {

// A missing key is reported at the check itself, a wrong value at the key, so the message points
// to what has to be edited. An empty string is refused like a value of another type.
QString requireString(const QJsonObject& object, const QString& key, const JsonSource& source,
                      const JsonPlace& place) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) source.fail(place, QStringLiteral("the check has no \"%1\"").arg(key));
    if (!value.isString() || value.toString().isEmpty())
        source.fail(
            place.key(key),
            QStringLiteral("\"%1\" must be a non-empty string, not %2").arg(key, jsonText(value)));
    return value.toString();
}

// The minimum is 1 for record ids and 0 for counts.
int requireInt(const QJsonObject& object, const QString& key, int minimum, const JsonSource& source,
               const JsonPlace& place) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) source.fail(place, QStringLiteral("the check has no \"%1\"").arg(key));
    // The range is tested on the double, because converting one that does not fit into an int is
    // undefined. 2147483648 is a whole number but is refused here, being one more than INT_MAX.
    if (!isWholeNumber(value) || value.toDouble() < minimum || value.toDouble() > INT_MAX)
        source.fail(place.key(key), QStringLiteral("\"%1\" must be a whole number from %2, not %3")
                                        .arg(key)
                                        .arg(minimum)
                                        .arg(jsonText(value)));
    return static_cast<int>(value.toDouble());
}

// An array of texts under a key (non-empty ones, unless emptyAllowed).
QStringList readTexts(const QJsonObject& object, const QString& key, bool emptyAllowed,
                      const JsonSource& source, const JsonPlace& place) {
    // Tells a key that is absent from one that holds something other than an array, which
    // requireArray deals with.
    if (!object.contains(key))
        source.fail(place, QStringLiteral("the check has no \"%1\"").arg(key));
    const JsonPlace at = place.key(key);
    const QJsonArray array =
        requireArray(object.value(key), source, at, QStringLiteral("\"%1\"").arg(key));
    QStringList texts;
    for (int i = 0; i < array.size(); ++i) {
        // The place includes the index, so the error points to one entry. The wording depends on
        // the key, as this reader serves both the columns and the expected rows of a rows check.
        if (!array[i].isString() || (!emptyAllowed && array[i].toString().isEmpty()))
            source.fail(at.index(i),
                        QStringLiteral("%1 must be a %2string, not %3")
                            .arg(key == QLatin1String("columns") ? QStringLiteral("a column")
                                                                 : QStringLiteral("a row"),
                                 emptyAllowed ? QString() : QStringLiteral("non-empty "),
                                 jsonText(array[i])));
        texts << array[i].toString();
    }
    return texts;
}

// The kinds of value a field can be compared with; arrays, objects and an undefined value are left
// out.
bool isScalar(const QJsonValue& value) {
    return value.isNull() || value.isBool() || value.isDouble() || value.isString();
}

Expectation::Target readTarget(const QJsonObject& object, const JsonSource& source,
                               const JsonPlace& place) {
    Expectation::Target target;
    // Kept as text, since the JSON place is only at hand while reading.
    target.place = place.toString();
    const QString text = requireString(object, QStringLiteral("table"), source, place);
    QString error;
    // parse() signals a bad address by returning an empty one and leaves the reason in error.
    target.table = TableAddress::parse(text, error);
    if (target.table.isEmpty()) source.fail(place.key(QStringLiteral("table")), error);
    // The database is optional; without it target.database keeps its default, and resolveTable
    // gets that when the check is made.
    if (object.contains(QStringLiteral("database")))
        target.database = requireString(object, QStringLiteral("database"), source, place);
    return target;
}

// Reads the array of checks under a key of "expect", each read by the callback.
template <class Read>
void readChecks(const QJsonObject& expect, const QString& key, const JsonSource& source,
                const JsonPlace& place, Read read) {
    // An absent key means no checks of that kind and is not an error.
    if (!expect.contains(key)) return;
    const JsonPlace at = place.key(key);
    const QJsonArray array =
        requireArray(expect.value(key), source, at, QStringLiteral("\"%1\"").arg(key));
    // The callback gets each item with its own place, in file order, so the checks later run and
    // report in that order.
    for (int i = 0; i < array.size(); ++i)
        read(requireObject(array[i], source, at.index(i), QStringLiteral("a check")), at.index(i));
}

Expectation readExpectation(const QJsonValue& value, const JsonSource& source,
                            const JsonPlace& place) {
    Expectation expectation;
    // An edit without "expect" gets an empty Expectation. It still carries one demand: checksOf
    // reports the edit if it failed.
    if (value.isUndefined()) return expectation;
    const QJsonObject expect = requireObject(value, source, place, QStringLiteral("\"expect\""));
    // Lists the keys read below; a new kind of check needs its key added here as well as a reader.
    checkKeys(expect,
              {QStringLiteral("outcome"), QStringLiteral("message"), QStringLiteral("fields"),
               QStringLiteral("exists"), QStringLiteral("absent"), QStringLiteral("count"),
               QStringLiteral("order"), QStringLiteral("rows")},
              source, place);
    if (expect.contains(QStringLiteral("outcome"))) {
        const QJsonValue outcome = expect.value(QStringLiteral("outcome"));
        // toString() gives an empty text for a value that is not a string, so a number or null
        // also ends at the unknown-outcome error, which shows the value as it was written.
        const QString text = outcome.toString();
        if (text == QLatin1String("ok"))
            expectation.outcome = EditOutcome::Kind::Ok;
        else if (text == QLatin1String("refused"))
            expectation.outcome = EditOutcome::Kind::Refused;
        else if (text == QLatin1String("failed"))
            expectation.outcome = EditOutcome::Kind::Failed;
        else
            source.fail(place.key(QStringLiteral("outcome")),
                        QStringLiteral("unknown outcome %1 (expected ok, refused or failed)")
                            .arg(jsonText(outcome)));
    }
    if (expect.contains(QStringLiteral("message"))) {
        const QJsonValue message = expect.value(QStringLiteral("message"));
        if (!message.isString())
            source.fail(
                place.key(QStringLiteral("message")),
                QStringLiteral("\"message\" must be a string, not %1").arg(jsonTypeName(message)));
        // Held as an optional, so that a check without "message" differs from one with an empty
        // text.
        expectation.message = message.toString();
    }
    readChecks(
        expect, QStringLiteral("fields"), source, place,
        [&](const QJsonObject& object, const JsonPlace& at) {
            checkKeys(
                object,
                {QStringLiteral("database"), QStringLiteral("table"), QStringLiteral("id"),
                 QStringLiteral("field"), QStringLiteral("value"), QStringLiteral("expression")},
                source, at);
            Expectation::FieldCheck check;
            check.target = readTarget(object, source, at);
            check.id = requireInt(object, QStringLiteral("id"), 1, source, at);
            check.field = requireString(object, QStringLiteral("field"), source, at);
            // Presence is asked of the object and not of the value, because null is a valid
            // expectation: {"value": null} demands a null field, while leaving the key out demands
            // nothing.
            if (object.contains(QStringLiteral("value"))) {
                const QJsonValue v = object.value(QStringLiteral("value"));
                if (!isScalar(v))
                    source.fail(
                        at.key(QStringLiteral("value")),
                        QStringLiteral("a value is null, a boolean, a number or a string, not %1")
                            .arg(jsonTypeName(v)));
                check.value = v;
            }
            if (object.contains(QStringLiteral("expression"))) {
                const QJsonValue v = object.value(QStringLiteral("expression"));
                if (!v.isString())
                    source.fail(
                        at.key(QStringLiteral("expression")),
                        QStringLiteral("an expression is a string, not %1").arg(jsonTypeName(v)));
                check.expression = v.toString();
            }
            // Either one is enough and both may be given; with neither, the check would hold for
            // whatever the field contains.
            if (!check.value && !check.expression)
                source.fail(at, QStringLiteral("a field check needs \"value\" or \"expression\""));
            expectation.fields.push_back(check);
        });
    // Makes a reader that appends to the given list, so "exists" and "absent" share the same form
    // and differ only in where their checks are kept.
    auto readRecord = [&](std::vector<Expectation::RecordCheck>& into) {
        return [&](const QJsonObject& object, const JsonPlace& at) {
            checkKeys(object,
                      {QStringLiteral("database"), QStringLiteral("table"), QStringLiteral("id")},
                      source, at);
            // The parts of a braced list are evaluated from left to right, so a bad table is
            // reported before a bad id.
            into.push_back({readTarget(object, source, at),
                            requireInt(object, QStringLiteral("id"), 1, source, at)});
        };
    };
    readChecks(expect, QStringLiteral("exists"), source, place, readRecord(expectation.exists));
    readChecks(expect, QStringLiteral("absent"), source, place, readRecord(expectation.absent));
    readChecks(expect, QStringLiteral("count"), source, place,
               [&](const QJsonObject& object, const JsonPlace& at) {
                   checkKeys(object,
                             {QStringLiteral("database"), QStringLiteral("table"),
                              QStringLiteral("count")},
                             source, at);
                   // Zero is allowed here, unlike for ids, and demands an empty table.
                   expectation.counts.push_back(
                       {readTarget(object, source, at),
                        requireInt(object, QStringLiteral("count"), 0, source, at)});
               });
    readChecks(
        expect, QStringLiteral("order"), source, place,
        [&](const QJsonObject& object, const JsonPlace& at) {
            checkKeys(object,
                      {QStringLiteral("database"), QStringLiteral("table"), QStringLiteral("field"),
                       QStringLiteral("values")},
                      source, at);
            Expectation::OrderCheck check;
            check.target = readTarget(object, source, at);
            check.field = requireString(object, QStringLiteral("field"), source, at);
            if (!object.contains(QStringLiteral("values")))
                source.fail(at, QStringLiteral("the check has no \"values\""));
            // An empty list is accepted and holds for a table without records.
            check.values =
                requireArray(object.value(QStringLiteral("values")), source,
                             at.key(QStringLiteral("values")), QStringLiteral("\"values\""));
            // Checked while reading, so a value that could not match is a scenario error with its
            // index and not a failed check after the edits have run.
            for (int i = 0; i < check.values.size(); ++i)
                if (!isScalar(check.values[i]))
                    source.fail(
                        at.key(QStringLiteral("values")).index(i),
                        QStringLiteral("a value is null, a boolean, a number or a string, not %1")
                            .arg(jsonTypeName(check.values[i])));
            expectation.orders.push_back(check);
        });
    readChecks(expect, QStringLiteral("rows"), source, place,
               [&](const QJsonObject& object, const JsonPlace& at) {
                   checkKeys(object,
                             {QStringLiteral("database"), QStringLiteral("table"),
                              QStringLiteral("columns"), QStringLiteral("expected")},
                             source, at);
                   Expectation::RowsCheck check;
                   check.target = readTarget(object, source, at);
                   // Column names must be non-empty, but an expected row may be "": that is the
                   // text of a row whose only column holds an empty text.
                   check.columns = readTexts(object, QStringLiteral("columns"), false, source, at);
                   check.expected = readTexts(object, QStringLiteral("expected"), true, source, at);
                   // Without columns every row would come out as an empty text, and the check
                   // would say no more than a count does.
                   if (check.columns.isEmpty())
                       source.fail(at.key(QStringLiteral("columns")),
                                   QStringLiteral("a rows check names at least one column"));
                   expectation.rows.push_back(check);
               });
    return expectation;
}

bool closeEnough(double a, double b) {
    // The tolerance is relative for large numbers and absolute below 1. 1000000 and 1000000.0005
    // are equal, as about 0.001 is allowed there; 0 and 0.000000002 are not, as only 0.000000001
    // is.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// The field's value as checks show it.
QJsonValue actualValue(const VelField& field) {
    // Null is settled before the variant is read, so that messages and row texts show it as null.
    if (field.isNull()) return QJsonValue(QJsonValue::Null);
    return variantToJson(field.asVariant());
}

// Compares a field check with the live field. The type of the expected value picks how the field
// is read: true reads it as a boolean, 5 as a number within closeEnough's tolerance, "5" as its
// text. Null matches only a null field, so an expected "" does not match one.
bool matches(const QJsonValue& expected, const VelField& field) {
    if (expected.isNull()) return field.isNull();
    if (field.isNull()) return false;
    if (expected.isBool()) return field.asBoolean() == expected.toBool();
    if (expected.isDouble()) return closeEnough(field.asFloat(), expected.toDouble());
    return field.asString() == expected.toString();
}

// The form for order checks, where the field has already been turned into JSON. Here the types
// must agree: 5 and 5.0 are equal, but "5" does not equal 5.
bool matches(const QJsonValue& expected, const QJsonValue& actual) {
    if (expected.isDouble() && actual.isDouble())
        return closeEnough(expected.toDouble(), actual.toDouble());
    return expected == actual;
}

// A cell of a rows check: null, true or false, the shortest text of a number, a text as it is.
QString cellText(const QJsonValue& value) {
    // Texts go in without quotes, so a null cell and the text "null" look alike in a row; a field
    // check tells them apart.
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::fromUtf8(jsonNumber(value.toDouble()));
    return jsonText(value);
}

QString listText(const QJsonArray& values) {
    // The compact form keeps a list on one line of a failure message, as in [1,"a",null].
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

// The project of a scenario: inline (a project object), or a shared project file with the
// scenario's own records for its tables. The file is read here, so that a missing one is
// reported before anything runs.
void readScenarioProjectPart(Scenario& scenario, const QJsonValue& value, const JsonSource& source,
                             const JsonPlace& place, const QString& baseDir) {
    // toObject() gives an empty object for a value of another type, so the test below is well
    // defined for whatever "project" holds.
    const QJsonObject object = value.toObject();
    // Whatever does not name a file is taken as an inline project and stored unread;
    // readScenarioProject has it read later. Source and place are stored with it, so that errors
    // found then still point into the scenario.
    if (!value.isObject() || !object.contains(QStringLiteral("file"))) {
        scenario.project = value;
        scenario.projectSource = source.name();
        scenario.projectPlace = place.toString();
        return;
    }
    checkKeys(object, {QStringLiteral("file"), QStringLiteral("records")}, source, place);
    const QJsonValue file = object.value(QStringLiteral("file"));
    if (!file.isString() || file.toString().isEmpty())
        source.fail(place.key(QStringLiteral("file")),
                    QStringLiteral("\"file\" must be the path of a project file, not %1")
                        .arg(jsonText(file)));
    // A relative path counts from the scenario's folder, not from where the program was started:
    // "../p.json" in a scenario from "/a/b" means "/a/p.json". An absolute path is kept.
    const QString path = QDir::cleanPath(
        QDir(baseDir.isEmpty() ? QDir::currentPath() : baseDir).filePath(file.toString()));
    scenario.project = readJsonRoot(path);
    scenario.projectSource = path;
    // The shared file is a document of its own, so its errors are placed from its own root.
    scenario.projectPlace = QStringLiteral("$");
    if (object.contains(QStringLiteral("records")))
        scenario.records = requireObject(object.value(QStringLiteral("records")), source,
                                         place.key(QStringLiteral("records")),
                                         QStringLiteral("\"records\" (records by table name)"));
}

}  // namespace

int Expectation::checkCount() const {
    // The leading 1 is the outcome, which is checked even if none was stated. An expectation with
    // a message and two field checks counts 1 + 2 + 1 = 4. A field check counts once even if it
    // states both a value and an expression, although each of them can add a failure.
    return 1 +
           static_cast<int>(fields.size() + exists.size() + absent.size() + counts.size() +
                            orders.size() + rows.size()) +
           (message ? 1 : 0);
}

// Checks the parts in the order project, edits, expectations, failRoutines, and the first error
// ends the reading. baseDir is only used to find a shared project file.
Scenario readScenario(const QJsonValue& root, const JsonSource& source, const QString& baseDir) {
    const JsonPlace place;
    const QJsonObject object = requireObject(root, source, place, QStringLiteral("a scenario"));
    checkKeys(object,
              {QStringLiteral("description"), QStringLiteral("project"), QStringLiteral("edits"),
               QStringLiteral("failRoutines")},
              source, place);
    Scenario scenario;
    scenario.source = source.name();
    if (object.contains(QStringLiteral("description"))) {
        const QJsonValue description = object.value(QStringLiteral("description"));
        if (!description.isString())
            source.fail(place.key(QStringLiteral("description")),
                        QStringLiteral("a description is a string"));
        scenario.description = description.toString();
    }
    if (!object.contains(QStringLiteral("project")))
        source.fail(place, QStringLiteral("the scenario has no \"project\""));
    readScenarioProjectPart(scenario, object.value(QStringLiteral("project")), source,
                            place.key(QStringLiteral("project")), baseDir);
    if (!object.contains(QStringLiteral("edits")))
        source.fail(place, QStringLiteral("the scenario has no \"edits\""));
    const JsonPlace editsAt = place.key(QStringLiteral("edits"));
    scenario.edits = readEdits(object.value(QStringLiteral("edits")), source, editsAt);
    // An expectation is added for every edit, with or without "expect", which is what keeps both
    // lists at the same index. The place is continued from the edit's own, so an error names the
    // edit it belongs to.
    for (const Edit& edit : scenario.edits)
        scenario.expectations.push_back(readExpectation(
            edit.expect, source, JsonPlace(edit.place.toString() + QStringLiteral(".expect"))));
    if (object.contains(QStringLiteral("failRoutines"))) {
        const JsonPlace at = place.key(QStringLiteral("failRoutines"));
        const QJsonArray array = requireArray(object.value(QStringLiteral("failRoutines")), source,
                                              at, QStringLiteral("\"failRoutines\""));
        for (int i = 0; i < array.size(); ++i) {
            // Only the form of the name is tested here, not whether such a routine exists.
            if (!array[i].isString() || !array[i].toString().contains(QLatin1String("::")))
                source.fail(at.index(i),
                            QStringLiteral("a routine is named as \"Family::routine\", not %1")
                                .arg(jsonText(array[i])));
            scenario.failRoutines << array[i].toString();
        }
    }
    return scenario;
}

Scenario loadScenarioFile(const QString& fileName) {
    // Standard input has no folder, so the current one stands in for it when a shared project file
    // is looked up.
    const QString baseDir =
        fileName == QLatin1String("-") ? QDir::currentPath() : QFileInfo(fileName).absolutePath();
    return readScenario(readJsonRoot(fileName), JsonSource(displayName(fileName)), baseDir);
}

// Builds a new model from the stored JSON and leaves the scenario unchanged, so each call starts
// from the same state. For an inline project the list of records is empty and the loop below does
// nothing.
VelModel readScenarioProject(const Scenario& scenario) {
    VelModel model = readProject(scenario.project, JsonSource(scenario.projectSource),
                                 JsonPlace(scenario.projectPlace));
    // The scenario's own records, added to the shared project's tables.
    const JsonSource source(scenario.source);
    // The place of the records in the scenario file. Errors in them are reported there, not in the
    // shared project file, whose tables they are added to.
    const QString at = QStringLiteral("$.project.records");
    for (auto it = scenario.records.begin(); it != scenario.records.end(); ++it) {
        const JsonPlace root(at);
        const JsonPlace place = root.key(it.key());
        VelTable table;
        // Searches the databases in model order and stops at the first that has the table. If two
        // databases hold a table of that name, the records go into the earlier one.
        for (int i = 0; i < model.databaseCount() && table.isEmpty(); ++i)
            table = model[i].findTable(it.key());
        if (table.isEmpty())
            source.fail(place, QStringLiteral("the project %1 has no table %2")
                                   .arg(scenario.projectSource, it.key()));
        const QJsonArray records =
            requireArray(it.value(), source, place, QStringLiteral("the records of a table"));
        // An error raised by the platform while the records are added is reported as an input
        // error at the table's entry, like the other mistakes in the file.
        try {
            readRecords(table, records, source, place);
        } catch (const PaxException& e) {
            source.fail(place, e.message());
        }
    }
    return model;
}

namespace {

// Collects every mismatch and does not stop at the first, so one run shows all that is wrong with
// an edit. It only reads the model; an empty list means that all checks held.
QStringList checksOf(const Expectation& expectation, const EditOutcome& outcome,
                     const VelModel& model) {
    QStringList failures;
    // Cuts off the 8 characters of "edit 0: ", so the message shows what follows the number, as
    // the edit's own line would. The 0 is only a filler for the number being removed.
    const QString got = outcome.line(0).mid(QStringLiteral("edit 0: ").size());
    if (expectation.outcome) {
        if (*expectation.outcome != outcome.kind)
            failures << QStringLiteral("outcome: expected %1, got %2")
                            .arg(EditOutcome{*expectation.outcome, {}, {}}.kindText(), got);
    } else if (outcome.kind == EditOutcome::Kind::Failed) {
        // Without a stated outcome an edit may be ok or refused; only a failure counts against it.
        // A scenario that expects a failure has to say so.
        failures
            << QStringLiteral("outcome: the edit failed unexpectedly: %1").arg(outcome.message);
    }
    // A part of the message is enough, so a check need not repeat the full text. It is made
    // whatever the outcome check found.
    if (expectation.message && !outcome.message.contains(*expectation.message))
        failures << QStringLiteral("message: expected it to contain %1, got %2")
                        .arg(jsonText(QJsonValue(*expectation.message)),
                             jsonText(QJsonValue(outcome.message)));

    // Each check names the table; what is missing fails the check with the reason.
    auto table = [&](const Expectation::Target& target, VelTable& into) {
        // Turns an unknown table or database into a failure of this one check. The caller moves on
        // when it gets false, so the reason is reported once and the other checks still run.
        try {
            into = resolveTable(model, target.database, target.table);
            return true;
        } catch (const RunnerError& e) {
            failures << QStringLiteral("%1: %2").arg(target.table.toString(), e.message());
            return false;
        }
    };
    for (const Expectation::FieldCheck& check : expectation.fields) {
        VelTable t;
        if (!table(check.target, t)) continue;
        const QString where = fieldAddress(tableAddress(t), check.id, check.field);
        const VelRecord record = t.findByID(check.id);
        // A missing record and a missing field each get their own message and end this check, as
        // there is no value left to compare.
        if (record.isEmpty()) {
            failures << QStringLiteral("%1: there is no record %2").arg(where).arg(check.id);
            continue;
        }
        const VelField field = record.findField(check.field);
        if (field.isEmpty()) {
            failures << QStringLiteral("%1: table %2 has no field %3")
                            .arg(where, tableAddress(t), check.field);
            continue;
        }
        // Value and expression are compared independently, so one check can add two failures.
        if (check.value && !matches(*check.value, field))
            failures << QStringLiteral("%1: expected %2, got %3")
                            .arg(where, jsonText(*check.value), jsonText(actualValue(field)));
        if (check.expression && field.expression() != *check.expression)
            failures << QStringLiteral("%1: expected expression %2, got %3")
                            .arg(where, jsonText(QJsonValue(*check.expression)),
                                 jsonText(QJsonValue(field.expression())));
    }
    for (const Expectation::RecordCheck& check : expectation.exists) {
        VelTable t;
        // The && keeps an unresolved table to the single failure that the lambda has added.
        if (table(check.target, t) && t.findByID(check.id).isEmpty())
            failures << QStringLiteral("%1: expected to exist")
                            .arg(recordAddress(tableAddress(t), check.id));
    }
    for (const Expectation::RecordCheck& check : expectation.absent) {
        VelTable t;
        // A table that cannot be found fails this check too; it does not count as proof that the
        // record is absent.
        if (table(check.target, t) && !t.findByID(check.id).isEmpty())
            failures << QStringLiteral("%1: expected to be absent")
                            .arg(recordAddress(tableAddress(t), check.id));
    }
    for (const Expectation::CountCheck& check : expectation.counts) {
        VelTable t;
        if (table(check.target, t) && t.recordCount() != check.count)
            failures << QStringLiteral("%1: expected %2 records, got %3")
                            .arg(tableAddress(t))
                            .arg(check.count)
                            .arg(t.recordCount());
    }
    for (const Expectation::OrderCheck& check : expectation.orders) {
        VelTable t;
        if (!table(check.target, t)) continue;
        // "$id" stands for the record's id, which is not looked up among the fields.
        const bool ids = check.field == QLatin1String("$id");
        // The first record is asked for the field, so the test needs at least one. In an empty
        // table the name goes unchecked, and the comparison is then between an empty list and the
        // expected values.
        if (!ids && t.recordCount() > 0 && t[0].findField(check.field).isEmpty()) {
            failures
                << QStringLiteral("%1: table has no field %2").arg(tableAddress(t), check.field);
            continue;
        }
        QJsonArray actual;
        for (int i = 0; i < t.recordCount(); ++i)
            actual.append(ids ? QJsonValue(t[i].id()) : actualValue(t[i].findField(check.field)));
        // The sizes are compared first, which keeps the index valid for both lists in the loop.
        // The order is that of the table, so the same values in another order fail.
        bool same = actual.size() == check.values.size();
        for (int i = 0; same && i < actual.size(); ++i) same = matches(check.values[i], actual[i]);
        if (!same)
            failures << QStringLiteral("%1.%2 in table order: expected %3, got %4")
                            .arg(tableAddress(t), check.field, listText(check.values),
                                 listText(actual));
    }
    for (const Expectation::RowsCheck& check : expectation.rows) {
        VelTable t;
        if (!table(check.target, t)) continue;
        // Asks the table's schema and not a record, so an unknown column is found in an empty
        // table too. All missing columns are gathered for one message.
        QStringList missingColumns;
        for (const QString& column : check.columns)
            if (column != QLatin1String("$id") && t.tableSchema().findFieldSchema(column).isEmpty())
                missingColumns << column;
        if (!missingColumns.isEmpty()) {
            failures << QStringLiteral("%1: table has no field %2")
                            .arg(tableAddress(t), missingColumns.join(QStringLiteral(", ")));
            continue;
        }
        QStringList actual;
        for (int i = 0; i < t.recordCount(); ++i) {
            // Builds one text per record in the order of the named columns: id 3, the text Wall
            // and a null field give "3 | Wall | null".
            QStringList cells;
            for (const QString& column : check.columns)
                cells << (column == QLatin1String("$id")
                              ? QString::number(t[i].id())
                              : cellText(actualValue(t[i].findField(column))));
            actual << cells.join(QStringLiteral(" | "));
        }
        // Compares whole texts, so the number of rows, their order and each character count.
        // Numbers get no tolerance here, unlike in field and order checks.
        if (actual != check.expected)
            failures << QStringLiteral("%1 rows (%2): expected %3, got %4")
                            .arg(tableAddress(t), check.columns.join(QStringLiteral(", ")),
                                 listText(QJsonArray::fromStringList(check.expected)),
                                 listText(QJsonArray::fromStringList(actual)));
    }
    return failures;
}

}  // namespace

QStringList failedChecks(const Expectation& expectation, const EditOutcome& outcome,
                         const VelModel& model) {
    // A value that cannot be read (a calculated field whose formula reaches itself, say) fails
    // the check with the platform's reason instead of ending the run.
    try {
        // The exception leaves checksOf as a whole, so failures it had already gathered are
        // dropped and the reason returned below is the only entry.
        return checksOf(expectation, outcome, model);
    } catch (const PaxException& e) {
        return {QStringLiteral("the model cannot be read: %1").arg(e.message())};
    }
}

}  // namespace zorhost
