// Small fixtures for the platform's tests: a model with one bill table and handlers that write
// what they see into a shared trace.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "support/QtPrinters.h"
#include "vel/vel.h"

namespace veltest {

// One table with plain fields of every type the tests write, an expression field and a calculated
// one. PID is given the table's own name, whatever name is passed in. Double follows Quantity by
// its formula, so tests set Quantity and never Double.
inline VelTableDef itemTable(const QString& name = QStringLiteral("FBFX:BQItem")) {
    return VelTableDef{
        name,
        {VelFieldDef{QStringLiteral("Code"), VelDataType::String},
         VelFieldDef{QStringLiteral("Quantity"), VelDataType::Float},
         VelFieldDef{QStringLiteral("QuantityExpr"), VelDataType::Float, vfkExpression},
         VelFieldDef{QStringLiteral("Count"), VelDataType::Integer},
         VelFieldDef{QStringLiteral("Locked"), VelDataType::Boolean},
         VelFieldDef{QStringLiteral("PID"), VelDataType::Integer, vfkData, name},
         VelFieldDef{QStringLiteral("Double"),
                     VelDataType::Float,
                     vfkCalculated,
                     {},
                     QStringLiteral("Quantity*2")}},
        {VelIndexDef{QStringLiteral("Code"), QStringLiteral("Code"), {}}},
        {QStringLiteral("QDL")}};
}

// Fills the record before appending it, so handlers bound to its fields do not run for these
// writes, though an observer sees them.
inline VelRecord addRecord(VelTable table, int id, const QString& code, double quantity = 0) {
    VelRecord r = table.newRecord();
    r.setId(id);
    r.setAsString(QStringLiteral("Code"), code);
    r.setAsFloat(QStringLiteral("Quantity"), quantity);
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    // After a refused insert the test is marked failed and the caller still gets the record.
    EXPECT_TRUE(table.append(r));
    return r;
}

// Every field of every record, in table order: "1{Code=A,Quantity=2}".
inline QString dump(const VelTable& table) {
    QStringList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        VelRecord r = table[i];
        QStringList cells;
        for (int f = 0; f < r.fieldCount(); ++f) {
            VelField field = r.field(f);
            // Calculated values are left out because they follow from fields already shown; a
            // nested table has no single text to show.
            if (field.fieldKind() == vfkTable || field.fieldKind() == vfkCalculated) continue;
            // A null text gives "Code=null" and an empty one "Code=", so a mix-up of the two
            // changes the dump.
            QString cell = field.fieldName() + QLatin1Char('=') +
                           (field.isNull() ? QStringLiteral("null") : field.asString());
            if (!field.expression().isEmpty())
                cell += QLatin1Char('[') + field.expression() + QLatin1Char(']');
            cells << cell;
        }
        // The cells go in last: a "%1" inside a value would otherwise be filled by a later arg.
        rows << QStringLiteral("%1#%2{%3}")
                    .arg(r.id())
                    .arg(r.tag())
                    .arg(cells.join(QLatin1Char(',')));
    }
    return QStringLiteral("tag=%1 ").arg(table.tag()) + rows.join(QLatin1Char(' '));
}

using Trace = QStringList;

// Traces the write first and then runs the action, so lines caused by the action's own writes come
// after this one. The trace is held by reference and must outlive the handler.
class AfterUpdate : public VelAfterUpdateFieldImpl {
  public:
    AfterUpdate(Trace& trace, QString name, std::function<void(const VelField&)> action = {})
        : trace_(trace), name_(std::move(name)), action_(std::move(action)) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override {
        trace_ << QStringLiteral("%1:after %2.%3=%4%5")
                      .arg(name_)
                      .arg(field.record().id())
                      .arg(field.fieldName(), field.asString(),
                           flag ? QString() : QStringLiteral(" (flag false)"));
        // The action is optional, and calling an empty std::function throws.
        if (action_) action_(field);
    }

  private:
    Trace& trace_;
    QString name_;
    std::function<void(const VelField&)> action_;
};

// Traces the old and the new value before it decides, so a refused or raising call still leaves
// its line.
class BeforeUpdate : public VelBeforeUpdateFieldImpl {
  public:
    BeforeUpdate(Trace& trace, QString name, bool allow = true, bool raise = false)
        : trace_(trace), name_(std::move(name)), allow_(allow), raise_(raise) {}

  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool,
                             bool& allow) override {
        trace_ << QStringLiteral("%1:before %2.%3 %4->%5")
                      .arg(name_)
                      .arg(field.record().id())
                      .arg(field.fieldName(), field.asString(), newValue.toString());
        // Only turns the answer to no; when this handler allows the write, allow stays as it came
        // in.
        if (!allow_) allow = false;
        if (raise_) throw VelException(QStringLiteral("refused by %1").arg(name_));
    }

  private:
    Trace& trace_;
    QString name_;
    bool allow_;
    bool raise_;
};

class RecordEvents : public VelAfterInsertRecordImpl {
  public:
    explicit RecordEvents(Trace& trace) : trace_(trace) {}

  protected:
    void doAfterInsertRecord(const VelRecord& record) override {
        // The position is read from the record inside the handler, so the trace shows where it
        // stands at that moment.
        trace_ << QStringLiteral("inserted %1 at %2").arg(record.id()).arg(record.recNo());
    }

  private:
    Trace& trace_;
};

// The position comes as an argument, as the record is not in the table yet.
class BeforeInsert : public VelBeforeInsertRecordImpl {
  public:
    BeforeInsert(Trace& trace, bool allow) : trace_(trace), allow_(allow) {}

  protected:
    void doBeforeInsertRecord(int position, const VelRecord& record, bool& allow) override {
        trace_ << QStringLiteral("before insert %1 at %2").arg(record.id()).arg(position);
        // Sets the answer both ways, unlike BeforeUpdate, so it also overwrites a refusal that
        // came in.
        allow = allow_;
    }

  private:
    Trace& trace_;
    bool allow_;
};

// Reads Code after the deletion, so it relies on a deleted record keeping its values.
class AfterDelete : public VelAfterDeleteRecordImpl {
  public:
    explicit AfterDelete(Trace& trace) : trace_(trace) {}

  protected:
    void doAfterDeleteRecord(const VelRecord& record) override {
        trace_ << QStringLiteral("deleted %1 code %2")
                      .arg(record.id())
                      .arg(record.asString(QStringLiteral("Code")));
    }

  private:
    Trace& trace_;
};

// Like BeforeInsert, replaces the incoming answer with its own.
class BeforeMove : public VelBeforeMoveRecordImpl {
  public:
    BeforeMove(Trace& trace, bool allow) : trace_(trace), allow_(allow) {}

  protected:
    void doBeforeMoveRecord(const VelTable& table, int from, int to, bool& allow) override {
        trace_ << QStringLiteral("before move %1 %2->%3").arg(table.name()).arg(from).arg(to);
        allow = allow_;
    }

  private:
    Trace& trace_;
    bool allow_;
};

// A model with database "BusinessDB" and the item table holding records 1 "A" and 2 "B".
class ModelFixture : public ::testing::Test {
  protected:
    // Replaces the model and both handles, so a test may call it again for a new start. The trace
    // is not cleared by that, and handlers have to be bound again.
    void SetUp() override {
        model = VelModel::create();
        db = model.addDatabase(QStringLiteral("BusinessDB"));
        items = db.addTable(itemTable());
        addRecord(items, 1, QStringLiteral("A"), 1);
        addRecord(items, 2, QStringLiteral("B"), 2);
    }
    // Needs items, so it works only after SetUp. The handler is passed by address and must stay
    // alive for as long as a write can reach it.
    void bindAfter(VelAfterUpdateFieldImpl& h, const QString& field, bool delayed = false) {
        model.bindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(), field, &h, QString(),
                              delayed);
    }
    void bindBefore(VelBeforeUpdateFieldImpl& h, const QString& field) {
        model.bindBeforeUpdate(QStringLiteral("BusinessDB"), items.fullName(), field, &h,
                               QString());
    }
    QString traceText() const { return trace.join(QLatin1Char('\n')); }

    VelModel model;
    VelDatabase db;
    VelTable items;
    Trace trace;
};

}  // namespace veltest
