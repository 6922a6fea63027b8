// Scenarios: a project, edits, and what must hold after each edit.
//
// A scenario file is an object: "description" (optional), "project", "edits" (an edit script,
// each edit with an optional "expect"), and "failRoutines" (optional: common-core routines made
// to fail for the whole scenario). "project" is a project object as project files have it, or
// {"file": PATH, "records": {TABLE: [records]}}: a shared project file (PATH relative to the
// scenario file) and, optionally, records added to its tables. "expect" may hold:
//   "outcome": "ok", "refused" or "failed" (without it an edit may be ok or refused, not failed);
//   "message": a text that the outcome's message must contain;
//   "fields":  [{"table", "id", "field", "value" and/or "expression"}]: null means the field is
//              null; numbers agree within 1e-9 (relative beyond 1);
//   "exists", "absent": [{"table", "id"}];
//   "count":   [{"table", "count"}];
//   "order":   [{"table", "field", "values"}]: the field of every record in table order ("$id"
//              for the ids);
//   "rows":    [{"table", "columns", "expected"}]: every record in table order as a text of its
//              columns' cells joined by " | " ("$id" for the id; null as "null", a number as the
//              shortest text that reads back as it, a text as it is).
// Every check may name a "database"; a table may be a nested address ("BidNode[3].PrjInfo").
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "input/EditScript.h"
#include "run/Runner.h"
#include "vel/VelModel.h"

namespace zorhost {

struct Expectation {
    struct Target {
        QString database;
        TableAddress table;
        QString place;  // for messages about the check itself
    };
    struct FieldCheck {
        Target target;
        int id = 0;
        QString field;
        std::optional<QJsonValue> value;
        std::optional<QString> expression;
    };
    struct RecordCheck {
        Target target;
        int id = 0;
    };
    struct CountCheck {
        Target target;
        int count = 0;
    };
    struct OrderCheck {
        Target target;
        QString field;
        QJsonArray values;
    };
    struct RowsCheck {
        Target target;
        QStringList columns;
        QStringList expected;
    };

    std::optional<EditOutcome::Kind> outcome;
    std::optional<QString> message;
    std::vector<FieldCheck> fields;
    std::vector<RecordCheck> exists;
    std::vector<RecordCheck> absent;
    std::vector<CountCheck> counts;
    std::vector<OrderCheck> orders;
    std::vector<RowsCheck> rows;

    // The number of checks (the outcome counts as one, so does an unexpected failure).
    int checkCount() const;
};

struct Scenario {
    QString source;  // display name of the file
    QString description;
    QJsonValue project;     // the project object, inline or read from its file
    QString projectSource;  // the display name of the file it is in
    QString projectPlace;   // its place there ("$.project", or "$" in a file of its own)
    QJsonObject records;    // table name -> records added to the shared project's tables
    std::vector<Edit> edits;
    std::vector<Expectation> expectations;  // one per edit
    QStringList failRoutines;
};

// Reads and checks a scenario file, its edits and their expectations; the project is checked
// when it is built (readScenarioProject). Throws RunnerError.
Scenario loadScenarioFile(const QString& fileName);
// baseDir is where a shared project's path starts (the scenario file's folder; empty: the
// current folder).
Scenario readScenario(const QJsonValue& root, const JsonSource& source,
                      const QString& baseDir = QString());

// Builds the scenario's project. Throws RunnerError naming the place in the file.
VelModel readScenarioProject(const Scenario& scenario);

// The checks of one expectation that do not hold after an edit, one text each ("Summary[4]:
// expected to exist"); empty when all hold.
QStringList failedChecks(const Expectation& expectation, const EditOutcome& outcome,
                         const VelModel& model);

}  // namespace zorhost
