/*
 * Builds a model in two passes: readProjectSchema and buildModel give a model whose tables are
 * empty, then fillTables adds the records and sets the id counters. The records come either
 * straight from the text, through ProjectStream, or from the parsed document; fillTables is the
 * same for both and takes the difference as its fill function. readProjectText tries the text
 * first and parses a document only when that yields no model, so the message for a faulty project
 * comes from the document route.
 */
#include "input/ProjectFile.h"

#include <functional>
#include <optional>

#include "base/RunnerError.h"
#include "input/ProjectSchema.h"
#include "input/ProjectStream.h"
#include "input/Records.h"
#include "pax/PaxException.h"
#include "vel/VelTable.h"

namespace zorhost {

namespace {

// The records of every table, once every table exists (links may point forward).
// fill(table, declaration, database position, table position) appends a table's records.
using RecordsFill = std::function<void(const VelTable&, const TableDecl&, int, int)>;

// The databases must be the list the model was built from: tables are looked up by the declared
// names, and the positions given to fill count within that list.
void fillTables(const VelModel& model, const std::vector<DatabaseDecl>& databases,
                const JsonSource& source, const RecordsFill& fill) {
    for (size_t d = 0; d < databases.size(); ++d) {
        const DatabaseDecl& decl = databases[d];
        const VelDatabase database = model.findDatabase(decl.name);
        for (size_t t = 0; t < decl.tables.size(); ++t) {
            const TableDecl& table = decl.tables[t];
            VelTable target = database.findTable(table.def.name);
            fill(target, table, static_cast<int>(d), static_cast<int>(t));
            // The saved counter, so that an id a deleted record had is not given again.
            if (table.nextId == 0) continue;
            // A nextId of 0 stands for a table that gave none, since readTableDecl refuses
            // anything below 1.
            try {
                target.setNextId(table.nextId);
            } catch (const PaxException& e) {
                throw RunnerError(QStringLiteral("%1: %2.nextId: %3")
                                      .arg(source.name(), table.place, e.message()));
            }
        }
    }
}

// The records of a table from its document.
void fillFromDocument(const VelTable& target, const TableDecl& table, const JsonSource& source) {
    if (!table.records.isEmpty()) {
        const JsonPlace at(table.place + QStringLiteral(".records"));
        // The message gets the path of the whole array, such as $.tables[2].records, not that of
        // one record.
        try {
            readRecords(target, table.records, source, at);
        } catch (const PaxException& e) {
            throw RunnerError(
                QStringLiteral("%1: %2: %3").arg(source.name(), at.toString(), e.message()));
        }
    }
}

}  // namespace

VelModel readProject(const QJsonValue& value, const JsonSource& source, const JsonPlace& place) {
    const std::vector<DatabaseDecl> databases = readProjectSchema(value, source, place);
    VelModel model = buildModel(databases, source);
    fillTables(model, databases, source,
               [&](const VelTable& target, const TableDecl& table, int, int) {
                   fillFromDocument(target, table, source);
               });
    return model;
}

std::optional<VelModel> readProjectStreaming(const QByteArray& text, const JsonSource& source) {
    const std::optional<ProjectStream> stream = ProjectStream::scan(text);
    if (!stream) return std::nullopt;
    try {
        const std::vector<DatabaseDecl> databases =
            readProjectSchema(stream->schema(), source, JsonPlace());
        VelModel model = buildModel(databases, source);
        // Once one table is declined, the && keeps readRecords from being called for the rest.
        // fillTables still runs to its end, and the model is then dropped.
        bool taken = true;
        fillTables(model, databases, source,
                   [&](const VelTable& target, const TableDecl&, int database, int table) {
                       taken = taken && stream->readRecords(target, database, table);
                   });
        if (taken) return model;
    } catch (const RunnerError&) {
    }
    // The swallowed error loses nothing for readProjectText, which reads the text again through
    // its document and reports from there.
    return std::nullopt;
}

VelModel readProjectText(const QByteArray& text, const QString& name) {
    const JsonSource source(name);
    if (std::optional<VelModel> model = readProjectStreaming(text, source))
        return std::move(*model);
    // The text has a fault, or is unusual: its document says which.
    return readProject(documentRoot(parseJson(text, name)), source, JsonPlace());
}

VelModel loadProjectFile(const QString& fileName) {
    return readProjectText(readInputFile(fileName), displayName(fileName));
}

}  // namespace zorhost
