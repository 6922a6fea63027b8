/*
 * Marks the records whose summary code occurs more than once within their own table. One pass over
 * a table counts the codes and a second writes the flag, so a code shared by two different tables
 * does not count as repeated.
 */
#include "zorshare/ZorDynCostTriggerCommonFunction.h"

#include <QHash>

#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

namespace {

const QString kRepeated = QStringLiteral("SummaryCodeRepeated");

// Codes compare trimmed and in upper case, so " ab1" and "AB1" are the same code.
QString codeOf(const VelRecord& record) {
    return record.asString(pfnSummaryCode).trimmed().toUpper();
}

void checkTable(VelTable table) {
    const VelTableSchema schema = table.tableSchema();
    if (schema.findFieldSchema(pfnSummaryCode).isEmpty() ||
        schema.findFieldSchema(kRepeated).isEmpty())
        return;
    QHash<QString, int> uses;
    for (int position = 0; position < table.recordCount(); ++position) {
        const QString code = codeOf(table[position]);
        if (!code.isEmpty()) ++uses[code];
    }
    for (int position = 0; position < table.recordCount(); ++position) {
        VelRecord record = table[position];
        const QString code = codeOf(record);
        // Records with a blank code are never marked, however many there are.
        const bool repeated = !code.isEmpty() && uses.value(code) > 1;
        // A null flag is filled in even with false; one that already agrees is not written again.
        if (record.isNull(kRepeated) || record.asBoolean(kRepeated) != repeated)
            record.setAsBoolean(kRepeated, repeated, false);
    }
}

}  // namespace

void ZorDynCostTriggerCommonFunction::checkSummaryCode(const VelModel& model) {
    const ZorShareCall call("ZorDynCostTriggerCommonFunction", "checkSummaryCode");
    if (model.isEmpty()) return;
    for (const QString& name :
         {ptnFBFXBQItemTitle, ptnFBFXBQItem, ptnFBFXNormItemTitle, ptnFBFXNormItem,
          ptnCSXMMeasureItemTitle, ptnCSXMMeasureItem, ptnCSXMNormItem}) {
        const VelTable table = model.findTable(pdnBusinessDB, name);
        if (!table.isEmpty()) checkTable(table);
    }
}
