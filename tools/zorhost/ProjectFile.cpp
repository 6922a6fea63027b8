#include "ProjectFile.h"

#include "OutputFile.h"
#include "ProjectSchema.h"
#include "Records.h"
#include "RunnerError.h"
#include "pax/PaxException.h"
#include "vel/VelTable.h"

namespace zorhost {

namespace {

// The model's databases and tables, empty. Everything the platform checks is checked while
// the schema is read; its refusal here is a last guard.
VelModel buildModel(const std::vector<DatabaseDecl>& databases, const JsonSource& source) {
    VelModel model = VelModel::create();
    for (const DatabaseDecl& decl : databases) {
        VelDatabase database = model.addDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            try {
                database.addTable(table.def);
            } catch (const PaxException& e) {
                throw RunnerError(
                    QStringLiteral("%1: %2: %3").arg(source.name(), table.place, e.message()));
            }
        }
    }
    return model;
}

// The records of every table, once every table exists (links may point forward).
void fillTables(const VelModel& model, const std::vector<DatabaseDecl>& databases,
                const JsonSource& source) {
    for (const DatabaseDecl& decl : databases) {
        const VelDatabase database = model.findDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            VelTable target = database.findTable(table.def.name);
            if (!table.records.isEmpty()) {
                const JsonPlace at(table.place + QStringLiteral(".records"));
                try {
                    readRecords(target, table.records, source, at);
                } catch (const PaxException& e) {
                    throw RunnerError(QStringLiteral("%1: %2: %3")
                                          .arg(source.name(), at.toString(), e.message()));
                }
            }
            // The saved counter, so that an id a deleted record had is not given again.
            if (table.nextId == 0) continue;
            try {
                target.setNextId(table.nextId);
            } catch (const PaxException& e) {
                throw RunnerError(QStringLiteral("%1: %2.nextId: %3")
                                      .arg(source.name(), table.place, e.message()));
            }
        }
    }
}

}  // namespace

VelModel readProject(const QJsonValue& value, const JsonSource& source, const JsonPlace& place) {
    const std::vector<DatabaseDecl> databases = readProjectSchema(value, source, place);
    VelModel model = buildModel(databases, source);
    fillTables(model, databases, source);
    return model;
}

VelModel loadProjectFile(const QString& fileName) {
    return readProject(readJsonRoot(fileName), JsonSource(displayName(fileName)), JsonPlace());
}

void saveProjectFile(const VelModel& model, const QString& fileName) {
    saveFile(fileName, writeProject(model));
}

}  // namespace zorhost
