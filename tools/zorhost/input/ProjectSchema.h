// The schema of a project file: its databases, and their tables with fields, indexes and
// macros, read and checked completely before any model is built. Links and index targets must
// name tables of the same database; table and field names must be ones that edits can address.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <vector>

#include "input/JsonInput.h"
#include "vel/VelModel.h"
#include "vel/VelSchema.h"

namespace zorhost {

struct TableDecl {
    VelTableDef def;
    QJsonArray records;  // read once the model is built
    QString place;       // of the table's object, written out
    // The table's next fresh id as saved ("nextId"); 0 when the file gives none, and then it is
    // one past the largest id read, as in files written before the counter was kept.
    qint64 nextId = 0;
};

struct DatabaseDecl {
    QString name;
    std::vector<TableDecl> tables;
};

// Reads and checks the schema of a project object (the "databases" form, or "tables" for one
// database named "BusinessDB"). Throws RunnerError.
std::vector<DatabaseDecl> readProjectSchema(const QJsonValue& project, const JsonSource& source,
                                            const JsonPlace& place);

// A new model with the databases and tables declared, empty. Everything the platform checks is
// checked while the schema is read; its refusal here is a last guard. Throws RunnerError.
VelModel buildModel(const std::vector<DatabaseDecl>& databases, const JsonSource& source);

// The name of a data type as project files spell it: "bool", "int", "float", "string".
QString dataTypeName(VelDataType type);

}  // namespace zorhost
