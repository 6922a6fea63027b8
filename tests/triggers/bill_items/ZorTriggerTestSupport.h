// Small helpers for the tests of bill item and bid rules: building records, rendering tables
// and bindings to text, and recording the calls of the shared routines.
#pragma once

// Qt texts print readably in failure messages.
#include "support/QtPrinters.h"
#include "support/RoutineRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <ostream>
#include <utility>

#include "vel/vel.h"
#include "zorshare/ZorShareJournal.h"

namespace zortest {

using Values = std::initializer_list<std::pair<QString, QVariant>>;

// A field declaration; link names the master table, expr the formula of a calculated field.
inline VelFieldDef fieldDef(const QString& name, VelDataType type, int kind = vfkData,
                            const QString& link = QString(), const QString& expr = QString()) {
    VelFieldDef def;
    def.name = name;
    def.type = type;
    def.kind = kind;
    def.link = link;
    def.expr = expr;
    return def;
}

// Fills a new record of the table with the values (an invalid QVariant leaves a field null) and
// appends it, raising the table's insert events. A positive id is given to the record first.
inline VelRecord addRecord(VelTable table, Values values, int id = 0) {
    VelRecord record = table.newRecord();
    if (id > 0) record.setId(id);
    for (const auto& value : values) {
        if (value.second.isValid()) record.setValue(value.first, value.second);
    }
    EXPECT_TRUE(table.append(record)) << table.fullName().toStdString();
    return record;
}

inline QString cell(const VelField& field) {
    QString text = field.isNull() ? QStringLiteral("null") : field.asString();
    if (!field.expression().isEmpty())
        text += QLatin1Char('[') + field.expression() + QLatin1Char(']');
    return text;
}

// The named fields of every record, in table order: "1{Code=A,Rate=2} 2{Code=B,Rate=null}".
inline QString render(const VelTable& table, const QStringList& fields) {
    QStringList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const VelRecord record = table[i];
        QStringList cells;
        for (const QString& name : fields)
            cells << name + QLatin1Char('=') + cell(record.findField(name));
        rows << QStringLiteral("%1{%2}").arg(record.id()).arg(cells.join(QLatin1Char(',')));
    }
    return rows.join(QLatin1Char(' '));
}

// Every stored field of every record of every table of the model, nested tables included:
// what "the model is unchanged" compares.
inline QString renderAll(const VelTable& table) {
    QStringList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const VelRecord record = table[i];
        QStringList cells;
        for (int f = 0; f < record.fieldCount(); ++f) {
            const VelField field = record.field(f);
            if (field.fieldKind() == vfkCalculated) continue;
            if (field.fieldKind() == vfkTable) {
                cells << field.fieldName() + QStringLiteral("=(") + renderAll(field.asTable()) +
                             QLatin1Char(')');
            } else {
                cells << field.fieldName() + QLatin1Char('=') + cell(field);
            }
        }
        rows << QStringLiteral("%1#%2{%3}")
                    .arg(record.id())
                    .arg(record.tag())
                    .arg(cells.join(QLatin1Char(',')));
    }
    return rows.join(QLatin1Char(' '));
}

inline QString renderModel(const VelModel& model) {
    QStringList tables;
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase database = model[d];
        for (int t = 0; t < database.tables().count(); ++t) {
            const VelTable table = database.tables()[t];
            tables << database.name() + QLatin1Char('/') + table.fullName() +
                          QStringLiteral(" tag=%1: ").arg(table.tag()) + renderAll(table);
        }
    }
    return tables.join(QLatin1Char('\n'));
}

// The model's bindings, one per line: "after-update delayed BusinessDB FBFX:BQItem.BQRateLocked
// ZorAfterBQRateLockedChangeEvent ''".
inline QString renderBindings(const VelModel& model) {
    QStringList lines;
    for (const VelBindingInfo& binding : model.bindings()) {
        QString target = binding.table;
        if (!binding.field.isEmpty()) target += QLatin1Char('.') + binding.field;
        lines << QStringLiteral("%1%2 %3 %4 %5 '%6'")
                     .arg(velEventKindName(binding.kind),
                          binding.delayed ? QStringLiteral(" delayed") : QString(),
                          binding.database, target, binding.handlerClass, binding.description);
    }
    return lines.join(QLatin1Char('\n'));
}

// Records "Family::routine(arg,arg)" for every shared routine called while it lives, and
// clears injected failures when it goes.
class JournalRecorder : public RoutineRecorder {
  public:
    JournalRecorder() : RoutineRecorder(QStringLiteral(",")) {}

    // The calls that start with the prefix ("Family" or "Family::routine"), one per line.
    QString of(const QString& prefix) const {
        QStringList lines;
        for (const QString& call : calls) {
            if (call.startsWith(prefix)) lines << call;
        }
        return lines.join(QLatin1Char('\n'));
    }
};

}  // namespace zortest
