// Consistency of derived data: for every rule that keeps a state, the relation it keeps, checked
// on a loaded model. Each check states the outcome (what holds after any sequence of edits), not
// the rule's steps, so that it catches the rule's own faults. A check reads what it needs
// through indexes and links, once per record: checking costs about what loading does.
//
// A violation names the record and field, the value found, the value the rule keeps, the
// trigger whose rule it is, and the edit that makes the write the rule would have made (an
// edit-script object), so that a repair runs through the rules and their cascades follow.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "vel/VelModel.h"

namespace zorcheck {

struct Violation {
    QString table;  // the table's full name ("FBFX:BQItem")
    int id = 0;     // the record
    QString field;
    QJsonValue found;
    QJsonValue kept;     // what the rule keeps there
    QJsonObject repair;  // the edit making the rule's write; empty when none can
    QString note;        // what the relation is about, where found and kept do not say it
};

// What a check reports into: the violations of one check, in the order found.
using Violations = std::vector<Violation>;

struct Check {
    const char* name;     // the relation, "zero-quantity flag"
    const char* trigger;  // the trigger whose rule keeps it
    void (*run)(const VelModel& model, Violations& out);
    // The edits the rule does not follow: "T.F", a write of field F of table T; "T", an insert or
    // delete in table T; "+T" an insert only, "-T" a delete only. Most write what the rule
    // derives (the data is then edited by hand); the others are the limits of the rule, listed
    // in docs/consistency.md. After one of them the model may be inconsistent without a fault.
    QStringList handEdits;
};

// Every check, in registry order of their triggers.
const std::vector<Check>& allChecks();

// Whether the edit (an edit-script object) is one that some check's rule does not follow.
bool isHandEdit(const QJsonObject& edit);

// The violations of one check, or of every check, grouped by check in allChecks() order.
struct CheckResult {
    const Check* check;
    Violations violations;
};
std::vector<CheckResult> checkModel(const VelModel& model);
int violationCount(const std::vector<CheckResult>& results);

// Text: each violated check with its trigger, a line per violation, then the count of every
// check, last. "consistent" when none is violated.
QString resultsText(const std::vector<CheckResult>& results);
// One JSON object: {"consistent": bool, "violations": N, "checks": [{name, trigger, count,
// violations: [{record, field, found, kept, repair}]}]}.
QJsonObject resultsJson(const std::vector<CheckResult>& results);

// The repair edits, in check order: the rule's writes for every violation that has one.
std::vector<QJsonObject> repairEdits(const std::vector<CheckResult>& results);

// Makes the model consistent through the rules: checks, hands every repair edit to apply
// (which applies one edit-script object with the triggers attached), and checks again, for at
// most maxRounds rounds while repairs are left. Gives the last check's results and adds the
// number of edits applied to applied.
std::vector<CheckResult> repairModel(const VelModel& model,
                                     const std::function<void(const QJsonObject&)>& apply,
                                     int& applied, int maxRounds = 8);

// "FBFX:BQItem[3].QuantityIsZero".
QString violationAddress(const Violation& violation);

}  // namespace zorcheck
