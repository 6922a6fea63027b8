// The project file: a model's databases, tables, schemas and records as JSON.
//
// Reading checks the whole file and builds a new model from it, with no event raised and no
// trigger attached; any fault throws RunnerError naming the file, the JSON path and what is
// wrong. Reading goes in steps: the schema (ProjectSchema), the model's tables, then the
// records (Records). Writing (ProjectWriter) gives the same format.
//
// Costs: reading and writing are linear in the size of the project (one hash look-up per value).
#pragma once

#include <QJsonValue>
#include <QString>

#include "JsonInput.h"
#include "ProjectWriter.h"
#include "vel/VelModel.h"

namespace zorhost {

// Builds a model from a project object (the "databases" form, or "tables" for one database
// named "BusinessDB"). The model's event bound is the platform's default at the time.
VelModel readProject(const QJsonValue& project, const JsonSource& source, const JsonPlace& place);

// Reads a project file ("-": standard input).
VelModel loadProjectFile(const QString& fileName);

// Writes the project file as saveFile writes a file (OutputFile.h). Throws RunnerError with exit
// code 3 and the system's reason.
void saveProjectFile(const VelModel& model, const QString& fileName);

}  // namespace zorhost
