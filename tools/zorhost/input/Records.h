// Record values as JSON: converting a JSON value for a field and back, and filling records from
// JSON objects. The project reader and the edit applier both fill records this way, so that a
// value means the same in a project file and in an insert edit.
//
// A bad value throws RunnerError at its place, under the place of its object.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "input/JsonInput.h"
#include "input/RecordValues.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

namespace zorhost {

// Converts a JSON value for a data field of that type: null gives null (an invalid QVariant);
// a bool field takes a boolean, an int field a whole number, a float field a number, a string
// field a string. On a mismatch returns null and sets error to what is wrong.
QVariant fieldValueFromJson(VelDataType type, const QJsonValue& value, QString& error);

// A field's stored data as JSON for its type (null for null).
QJsonValue fieldValueToJson(VelDataType type, const QVariant& data);

// The id a record object gives under "$id": 0 when it gives none, else a whole number from 1 to
// 2^31-1; for anything else returns -1 and sets error to what is wrong.
int recordIdFromJson(const QJsonObject& values, QString& error);
int recordIdFromJson(const RecordValues& values, QString& error);

class FieldLookup;

// The field look-ups of record objects, one per table schema, kept from one fill to the next:
// a table's fields are found by name once, not at every edit. Correct for as long as no schema
// it has seen changes: the runner adds, removes and renames no field once a model is read.
class FieldLookups {
  public:
    FieldLookups();
    ~FieldLookups();
    FieldLookups(const FieldLookups&) = delete;
    FieldLookups& operator=(const FieldLookups&) = delete;
    FieldLookup& of(const VelTableSchema& schema);

  private:
    std::unordered_map<const void*, std::unique_ptr<FieldLookup>> byTable_;  // by identity
};

// Told true before the values of a record are filled and false after (also when filling
// throws), so that a trace can leave those writes out; may be empty.
using FillingHook = std::function<void(bool)>;

// Sets the fields of a record that is not yet in its table from a record object (field name ->
// value; "$id" is skipped): data fields first, then expression fields (their text is evaluated
// on the record), calculated fields skipped. Values of table fields are left for
// fillNestedRecords.
// With lookups, the table's fields are found through them (else anew).
void fillRecordValues(const VelRecord& record, const RecordValues& values, const JsonSource& source,
                      const JsonPlace& place, FieldLookups* lookups = nullptr);

// Appends the nested records given for the table fields of a record, in field order and then
// file order, as readRecords does. The record should be in its table already, so that the
// nested records raise their events as any insert does.
void fillNestedRecords(const VelRecord& record, const RecordValues& values,
                       const JsonSource& source, const JsonPlace& place,
                       const FillingHook& filling = FillingHook(), FieldLookups* lookups = nullptr);

// The ids that count records about to be appended to table get: explicitId(i) gives the "$id"
// the i-th names (0 for none) and throws for one it cannot take. Explicit ids must be unique and
// new to the table; the others follow readRecords' rule. Throws RunnerError.
std::vector<int> assignRecordIds(const VelTable& table, int count,
                                 const std::function<int(int)>& explicitId,
                                 const JsonSource& source, const JsonPlace& place);

// New records of table (not in it yet) with the ids given, one each.
std::vector<VelRecord> makeRecords(const VelTable& table, const std::vector<int>& ids);

// Appends the records of a JSON array to a table, in order, with their nested records. A record
// keeps its "$id" (unique in the array, from 1 to 2^31-1); one without gets a fresh id by the
// platform's rule: the next after the largest, and past the 32-bit range the lowest that is free.
void readRecords(VelTable table, const QJsonArray& records, const JsonSource& source,
                 const JsonPlace& place, const FillingHook& filling = FillingHook());

}  // namespace zorhost
