// The project file: a model's databases, tables, schemas and records as JSON.
//
// Reading checks the whole file and builds a new model from it, with no event raised and no
// trigger attached; any fault throws InputError naming the file, the JSON path and what is
// wrong. Writing gives the same format, every field of every record in schema order, so that
// the written file reads back into the same model and writes out as the same bytes.
//
// Costs: reading and writing are linear in the size of the project (one hash look-up per value).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

#include "JsonInput.h"
#include "vel/VelModel.h"

namespace zorhost {

// Builds a model from a project object (the "databases" form, or "tables" for one database
// named "BusinessDB"). The model's event bound is the platform's default at the time.
VelModel readProject(const QJsonValue& project, const JsonSource& source, const JsonPlace& place);

// Reads a project file ("-": standard input).
VelModel loadProjectFile(const QString& fileName);

// The project file text of a model.
QByteArray writeProject(const VelModel& model);

// Writes the project file atomically: a temporary file beside it, renamed into place once
// complete, so that a failed write leaves no partial file. Throws InputError.
void saveProjectFile(const VelModel& model, const QString& fileName);

// The name of a data type as project files spell it: "bool", "int", "float", "string".
QString dataTypeName(VelDataType type);

// Converts a JSON value for a data field of that type: null gives null (an invalid QVariant);
// a bool field takes a boolean, an int field a whole number, a float field a number, a string
// field a string. On a mismatch returns null and sets error to what is wrong.
QVariant fieldValueFromJson(VelDataType type, const QJsonValue& value, QString& error);

// A field's stored data as JSON for its type (null for null).
QJsonValue fieldValueToJson(VelDataType type, const QVariant& data);

// Sets the fields of a record that is not yet in its table from a record object (field name ->
// value; "$id" is skipped): data fields first, then expression fields (their text is evaluated
// on the record), calculated fields skipped. Values of table fields are left for
// fillNestedRecords. A bad value throws InputError at its place under the object's place.
void fillRecordValues(const VelRecord& record, const QJsonObject& values, const JsonSource& source,
                      const JsonPlace& place);

// Appends the nested records given for the table fields of a record, in field order and then
// file order, with the checks of a project file's records. The record should be in its table
// already, so that the nested records raise their events as any insert does. filling, when
// given, is told true before each nested record's values are filled and false after (also when
// filling throws), so that a trace can leave those writes out.
void fillNestedRecords(const VelRecord& record, const QJsonObject& values, const JsonSource& source,
                       const JsonPlace& place,
                       const std::function<void(bool)>& filling = std::function<void(bool)>());

}  // namespace zorhost
