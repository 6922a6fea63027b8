// What the checks share: finding tables and fields, values as JSON, and the edits that repair.
// Internal to checks/.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <initializer_list>

#include "checks/Consistency.h"
#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

namespace zorcheck {

// The table of the business database, or empty when the model lacks it.
VelTable businessTable(const VelModel& model, const QString& name);
// The table has every one of the fields.
bool hasFields(const VelTable& table, std::initializer_list<QString> fields);

// A field's value as a project file holds it: null, a boolean, a number or a text; for an
// expression field its expression text.
QJsonValue fieldJson(const VelRecord& record, const QString& field);

// A field's text: the expression of an expression field, else the value as text; empty when
// the record lacks the field.
QString fieldText(const VelRecord& record, const QString& field);

// A link field's id, 0 when null.
int linkId(const VelRecord& record, const QString& field);

// Edits of an edit script.
QJsonObject setEdit(const VelRecord& record, const QString& field, const QJsonValue& value);
QJsonObject setExprEdit(const VelRecord& record, const QString& field, const QString& text);
QJsonObject insertEdit(const VelTable& table, const QJsonObject& values);
QJsonObject deleteEdit(const VelRecord& record);

// A violation of a field of a record, with a repair that writes the kept value.
Violation fieldViolation(const VelRecord& record, const QString& field, const QJsonValue& kept);

// The checks of each area (one unit each).
void checkTitleLocks(const VelModel& model, Violations& out);
void checkBidSummaryRows(const VelModel& model, Violations& out);
void checkGrossRateMirrors(const VelModel& model, Violations& out);
void checkExtraExpensePairs(const VelModel& model, Violations& out);
void checkEvaluationRowsOfUnusedResources(const VelModel& model, Violations& out);
void checkNormItemKinds(const VelModel& model, Violations& out);
void checkOwnerSuppliedRows(const VelModel& model, Violations& out);
void checkZeroQuantityFlags(const VelModel& model, Violations& out);
void checkQuantityDetails(const VelModel& model, Violations& out);
void checkOwnerSupplyKinds(const VelModel& model, Violations& out);

}  // namespace zorcheck
