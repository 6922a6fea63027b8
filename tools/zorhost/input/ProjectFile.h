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
#include <optional>

#include "input/JsonInput.h"
#include "vel/VelModel.h"

namespace zorhost {

// Builds a model from a project object (the "databases" form, or "tables" for one database
// named "BusinessDB"). The model's event bound is the platform's default at the time.
VelModel readProject(const QJsonValue& project, const JsonSource& source, const JsonPlace& place);

// Builds a model from the text of a project file: straight from the text where it can (no
// document of it is made), else through its document, with the same model and the same
// messages either way. name is the file's name in messages. Throws RunnerError.
VelModel readProjectText(const QByteArray& text, const QString& name);

// The model built straight from the text, or nothing when the text has a fault or anything the
// streaming reader leaves to the document (ProjectStream.h).
std::optional<VelModel> readProjectStreaming(const QByteArray& text, const JsonSource& source);

// Reads a project file ("-": standard input).
VelModel loadProjectFile(const QString& fileName);

}  // namespace zorhost
