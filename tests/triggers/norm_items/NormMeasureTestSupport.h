// Helpers for the tests of norm item and measure item rules: declaring tables, adding records,
// rendering records, bindings and the model to text, and recording what the rules change and
// which shared routines they call.
#pragma once

#include "support/JournalRecorder.h"
#include "support/QtPrinters.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace normtest {

using Values = std::initializer_list<std::pair<QString, QVariant>>;

inline VelFieldDef field(const QString& name, VelDataType type, const QString& link = QString(),
                         int kind = vfkData) {
    return VelFieldDef(name, type, kind, link);
}
inline VelFieldDef intField(const QString& name, const QString& link = QString()) {
    return field(name, VelDataType::Integer, link);
}
inline VelFieldDef textField(const QString& name) {
    return field(name, VelDataType::String);
}
inline VelFieldDef boolField(const QString& name) {
    return field(name, VelDataType::Boolean);
}
inline VelFieldDef floatField(const QString& name) {
    return field(name, VelDataType::Float);
}

// Fills a new record (an invalid QVariant leaves a field null), gives it the id, and appends
// it, raising the table's insert events.
inline VelRecord add(VelTable table, int id, Values values) {
    VelRecord record = table.newRecord();
    if (id > 0) record.setId(id);
    for (const auto& value : values) {
        if (value.second.isValid()) record.setValue(value.first, value.second);
    }
    EXPECT_TRUE(table.append(record)) << table.fullName().toStdString();
    return record;
}

// The option table's first record: the estimate type and bill estimate style, and more.
inline VelTable addOptions(VelDatabase db, int estimateType, int billStyle,
                           std::vector<VelFieldDef> more = {}, Values values = {}) {
    std::vector<VelFieldDef> fields = {intField(pfnEstiType),
                                       intField(QStringLiteral("BQEstiStyle"))};
    for (const VelFieldDef& def : more) fields.push_back(def);
    VelTable options = db.addTable(VelTableDef(ptnOption, fields));
    VelRecord record =
        add(options, 1, {{pfnEstiType, estimateType}, {QStringLiteral("BQEstiStyle"), billStyle}});
    for (const auto& value : values) {
        if (value.second.isValid()) record.setValue(value.first, value.second);
    }
    return options;
}

// A field as these tests compare it: "-" when the record has no such field, "null", or the value
// (an expression is not shown).
inline QString cell(const VelField& field) {
    if (field.isEmpty()) return QStringLiteral("-");
    return field.isNull() ? QStringLiteral("null") : field.asString();
}

// The named fields of every record, in table order: "1{Code=A,Rate=2} 2{Code=B,Rate=-}".
inline QString render(const VelTable& table, const QStringList& fields) {
    return zortest::render(table, fields, cell);
}

// Every stored field of every record of every table: what "the model is unchanged" compares.
inline QString renderModel(const VelModel& model) {
    QStringList lines;
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase database = model[d];
        for (int t = 0; t < database.tables().count(); ++t) {
            const VelTable table = database.tables()[t];
            QStringList rows;
            for (int i = 0; i < table.recordCount(); ++i) {
                const VelRecord record = table[i];
                QStringList cells;
                for (int f = 0; f < record.fieldCount(); ++f) {
                    const VelField field = record.field(f);
                    if (field.fieldKind() == vfkCalculated || field.fieldKind() == vfkTable)
                        continue;
                    cells << field.fieldName() + QLatin1Char('=') + cell(field);
                }
                rows << QStringLiteral("%1{%2}").arg(record.id()).arg(cells.join(QLatin1Char(',')));
            }
            lines << table.fullName() + QStringLiteral(": ") + rows.join(' ');
        }
    }
    return lines.join('\n');
}

// The model's bindings, one per line: "after-update FBFX:NormItem.BQItemID Handler", with
// "delayed" after the kind of a delayed binding and the description in brackets when there is
// one. Every binding must name the business database; one that does not shows it.
inline QString bindings(const VelModel& model) {
    QStringList lines;
    for (const VelBindingInfo& binding : model.bindings()) {
        QString line = velEventKindName(binding.kind);
        if (binding.delayed) line += QStringLiteral(" delayed");
        if (binding.database != pdnBusinessDB) line += QStringLiteral(" @") + binding.database;
        line += QLatin1Char(' ') + binding.table;
        if (!binding.field.isEmpty()) line += QLatin1Char('.') + binding.field;
        line += QLatin1Char(' ') + binding.handlerClass;
        if (!binding.description.isEmpty())
            line += QStringLiteral(" [") + binding.description + QLatin1Char(']');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// The shared routines called while it lives, "Family::routine(arg,arg)".
class Journal : public zortest::JournalRecorder {
  public:
    Journal() : zortest::JournalRecorder(QStringLiteral(",")) {}
    QString text() const { return calls.join(QLatin1Char('\n')); }
    // The calls that start with the prefix ("Family" or "Family::routine"), one per line.
    QString of(const QString& prefix) const {
        QStringList lines;
        for (const QString& call : calls) {
            if (call.startsWith(prefix)) lines << call;
        }
        return lines.join(QLatin1Char('\n'));
    }
};

// What the platform stores while it is attached, in order: "write NormItem#3.BQItemID=2",
// "insert FormulaEstiItem#1", "delete BQNormItemCouple#5" (tables by their name).
class Changes : public VelObserver {
  public:
    explicit Changes(VelModel model) : model_(std::move(model)) { model_.setObserver(this); }
    ~Changes() override { model_.setObserver(nullptr); }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    void onWrite(const VelRecord& record, const QString& field, const VelFieldValue&,
                 const VelFieldValue& after) override {
        if (!record.isInTable()) return;  // a record being filled before it is inserted
        lines << QStringLiteral("write %1#%2.%3=%4")
                     .arg(record.table().name())
                     .arg(record.id())
                     .arg(field, after.isNull() ? QStringLiteral("null") : after.data.toString());
    }
    void onInsert(const VelRecord& record, int) override {
        lines << QStringLiteral("insert %1#%2").arg(record.table().name()).arg(record.id());
    }
    void onDelete(const VelRecord& record, int) override {
        lines << QStringLiteral("delete %1#%2").arg(record.table().name()).arg(record.id());
    }
    QString text() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;

  private:
    VelModel model_;
};

}  // namespace normtest
