// Writing a model as a project file: every database, every table with its schema, indexes and
// macros, every field of every record in schema order, one record a line. What is written reads
// back into the same model and writes out as the same bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include "vel/VelModel.h"

namespace zorhost {

// The project file text of a model. Linear in the size of the model.
QByteArray writeProject(const VelModel& model);

// Writes the project file as saveFile writes a file (OutputFile.h). Throws RunnerError with exit
// code 3 and the system's reason.
void saveProjectFile(const VelModel& model, const QString& fileName);

}  // namespace zorhost
