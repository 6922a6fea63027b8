// Small helpers for the tests of the fee, template, summary and option rules: models declared
// table by table, records added and read as text, the model's bindings as text, and a trace of
// what an edit stored and which handlers it ran.
#pragma once

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/QtPrinters.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace feestest {

using Values = std::initializer_list<std::pair<QString, QVariant>>;

inline VelFieldDef text(const QString& name) {
    return VelFieldDef{name, VelDataType::String};
}
inline VelFieldDef integer(const QString& name, const QString& link = QString()) {
    return VelFieldDef{name, VelDataType::Integer, vfkData, link};
}
inline VelFieldDef number(const QString& name, int kind = vfkData) {
    return VelFieldDef{name, VelDataType::Float, kind};
}
inline VelFieldDef flag(const QString& name) {
    return VelFieldDef{name, VelDataType::Boolean};
}
inline VelFieldDef nested(const QString& name, std::vector<VelFieldDef> fields) {
    return VelFieldDef{name,      VelDataType::String, vfkTable,
                       QString(), QString(),           std::move(fields)};
}

using zortest::fill;
using zortest::makeModel;

// Appends a record with that id to the table (raising its insert events) and returns it.
inline VelRecord add(VelTable table, int id, Values values = {}) {
    EXPECT_FALSE(table.isEmpty());
    VelRecord record = table.newRecord();
    record.setId(id);
    fill(record, values);
    EXPECT_TRUE(table.append(record)) << table.fullName().toStdString();
    return record;
}
inline VelRecord add(const VelModel& model, const QString& table, int id, Values values = {}) {
    return add(model.findTable(pdnBusinessDB, table), id, values);
}

inline VelRecord find(const VelModel& model, const QString& table, int id) {
    return model.findTable(pdnBusinessDB, table).findByID(id);
}

// A field as the tests compare it: "absent", "null", the value, and "[expression]".
inline QString show(const VelField& f) {
    if (f.isEmpty()) return QStringLiteral("absent");
    QString shown = f.isNull() ? QStringLiteral("null") : f.asString();
    if (!f.expression().isEmpty()) shown += QStringLiteral("[%1]").arg(f.expression());
    return shown;
}
inline QString show(const VelRecord& record, const QString& name) {
    return show(record.findField(name));
}

// The named fields of every record, in table order: "1{A=x,B=null} 2{A=y,B=3}".
inline QString render(const VelTable& table, const QStringList& fields) {
    return zortest::render(table, fields, show);
}
inline QString render(const VelModel& model, const QString& table, const QStringList& fields) {
    return render(model.findTable(pdnBusinessDB, table), fields);
}

// Each binding on a line: "after-update delayed FBFX:BQItem.Field Handler [description]".
inline QString bindingTable(const VelModel& model) {
    QStringList lines;
    for (const VelBindingInfo& b : model.bindings()) {
        QString where = b.table;
        if (!b.field.isEmpty()) where += QLatin1Char('.') + b.field;
        QString line =
            QStringLiteral("%1%2 %3 %4 %5")
                .arg(velEventKindName(b.kind), b.delayed ? QStringLiteral(" delayed") : QString(),
                     b.database, where, b.handlerClass);
        if (!b.description.isEmpty()) line += QStringLiteral(" [%1]").arg(b.description);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// What an edit did, one line per event: "write T[1].F: old -> new", "insert T[2]",
// "delete T[2]", "call Handler on T.F".
class EventLog : public VelObserver {
  public:
    explicit EventLog(VelModel model) : model_(std::move(model)) { model_.setObserver(this); }
    ~EventLog() override { model_.setObserver(nullptr); }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void onWrite(const VelRecord& record, const QString& field, const VelFieldValue& before,
                 const VelFieldValue& after) override {
        if (!record.isInTable() && !record.isDeleted()) return;  // a record being filled
        lines << QStringLiteral("write %1[%2].%3: %4 -> %5")
                     .arg(record.table().fullName())
                     .arg(record.id())
                     .arg(field, valueText(before), valueText(after));
    }
    void onInsert(const VelRecord& record, int) override {
        lines << QStringLiteral("insert %1[%2]").arg(record.table().fullName()).arg(record.id());
    }
    void onDelete(const VelRecord& record, int) override {
        lines << QStringLiteral("delete %1[%2]").arg(record.table().fullName()).arg(record.id());
    }
    void onHandlerBegin(VelEventKind, const VelTable& table, const QString& field,
                        const QString& handlerClass, bool) override {
        QString where = table.fullName();
        if (!field.isEmpty()) where += QLatin1Char('.') + field;
        lines << QStringLiteral("call %1 on %2").arg(handlerClass, where);
    }

    // The lines that start with the prefix ("write", "call"), joined by new lines.
    QString of(const QString& prefix) const {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(prefix)) found << line;
        return found.join(QLatin1Char('\n'));
    }
    QStringList lines;

  private:
    static QString valueText(const VelFieldValue& v) {
        QString shown = v.isNull() ? QStringLiteral("null") : v.data.toString();
        if (!v.expression.isEmpty()) shown += QStringLiteral("[%1]").arg(v.expression);
        return shown;
    }
    VelModel model_;
};

// What EventLog records of a value passed down records of a table, one by one: for each record
// in order its write from one value to the other, then the call of the handler that it raises.
inline QStringList passedDown(const QString& table, const QString& field, const QString& handler,
                              const std::vector<int>& ids, const QString& from, const QString& to) {
    QStringList lines;
    for (int id : ids)
        lines << QStringLiteral("write %1[%2].%3: %4 -> %5").arg(table).arg(id).arg(field, from, to)
              << QStringLiteral("call %1 on %2.%3").arg(handler, table, field);
    return lines;
}

// Records "Family::routine(arg,arg)" for every shared routine called while it lives.
class Routines : public zortest::JournalRecorder {
  public:
    Routines() : zortest::JournalRecorder(QStringLiteral(",")) {}
    QString joined() const { return calls.join(QLatin1Char('\n')); }
};

}  // namespace feestest
