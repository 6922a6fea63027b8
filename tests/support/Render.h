// Model state as text, so that a test compares it once: bindings, records, whole models.
#pragma once

#include <QString>
#include <QStringList>

#include "vel/vel.h"

namespace zortest {

// One binding: "after-update delayed BusinessDB FBFX:BQItem.BQRateLocked Handler 'description'".
inline QString renderBinding(const VelBindingInfo& binding) {
    QString target = binding.table;
    if (!binding.field.isEmpty()) target += QLatin1Char('.') + binding.field;
    return QStringLiteral("%1%2 %3 %4 %5 '%6'")
        .arg(velEventKindName(binding.kind),
             binding.delayed ? QStringLiteral(" delayed") : QString(), binding.database, target,
             binding.handlerClass, binding.description);
}

// The model's bindings in the order they were made, one per line.
inline QString renderBindings(const VelModel& model) {
    QStringList lines;
    for (const VelBindingInfo& binding : model.bindings()) lines << renderBinding(binding);
    return lines.join(QLatin1Char('\n'));
}

// A field as the tests compare it: "null" or the value, then "[expression]" when there is one.
inline QString cell(const VelField& field) {
    QString text = field.isNull() ? QStringLiteral("null") : field.asString();
    if (!field.expression().isEmpty())
        text += QLatin1Char('[') + field.expression() + QLatin1Char(']');
    return text;
}

// How one field is written in a rendering.
using CellText = QString (*)(const VelField& field);

// The named fields of every record, in table order: "1{Code=A,Rate=2} 2{Code=B,Rate=null}",
// each field written by cellText.
inline QString render(const VelTable& table, const QStringList& fields, CellText cellText = cell) {
    QStringList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const VelRecord record = table[i];
        QStringList cells;
        for (const QString& name : fields)
            cells << name + QLatin1Char('=') + cellText(record.findField(name));
        rows << QStringLiteral("%1{%2}").arg(record.id()).arg(cells.join(QLatin1Char(',')));
    }
    return rows.join(QLatin1Char(' '));
}

// Every stored field of every record, nested tables included, with record tags.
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

// Every table of every database with its tag and records: what "the model is unchanged"
// compares.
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

}  // namespace zortest
