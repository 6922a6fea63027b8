// A small take-off project for the quantity tests: bill items and measure items, their norm
// items, the four quantity-detail tables, the variable and macro dictionaries and the option
// table, each of which a test may leave out; a journal recorder; and renderings of bindings and
// records as text.
#pragma once

#include "support/QtPrinters.h"
#include "support/RoutineRecorder.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <initializer_list>
#include <ostream>
#include <utility>

#include "pax/PaxUtils.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareJournal.h"

// Texts in failure messages as text.

namespace quantitytest {

// What the model leaves out.
struct Without {
    QSet<QString> tables;              // table full names
    QSet<QString> fields;              // "Table.Field"
    bool normItemDetailIndex = false;  // the norm item table's index of its detail rows
};

inline VelFieldDef field(const QString& name, VelDataType type, int kind = vfkData,
                         const QString& link = QString()) {
    return VelFieldDef{name, type, kind, link, QString(), {}};
}

inline std::vector<VelFieldDef> itemFields(const QString& linkField = QString(),
                                           const QString& linkTable = QString()) {
    std::vector<VelFieldDef> fields = {
        field(pfnCode, VelDataType::String),
        field(pfnQuantity, VelDataType::Float),
        field(pfnQuantityExpr, VelDataType::Float, vfkExpression),
        field(pfnQuantityIsZero, VelDataType::Boolean),
        field(pfnQuantityDetail, VelDataType::String),
        field(pfnQuantityDummy, VelDataType::Float, vfkExpression),
        field(pfnIsPreDeleted, VelDataType::Boolean),
    };
    if (!linkField.isEmpty()) {
        fields.push_back(field(linkField, VelDataType::Integer, vfkData, linkTable));
        fields.push_back(field(pfnNormItemID, VelDataType::Integer));
    }
    return fields;
}

inline std::vector<VelFieldDef> detailFields(const QString& linkField, const QString& itemTable) {
    return {
        field(linkField, VelDataType::Integer, vfkData, itemTable),
        field(pfnQuantityExpr, VelDataType::Float, vfkExpression),
        field(pfnQuantity, VelDataType::Float),
        field(pfnDescription, VelDataType::String),
    };
}

// Builds the project; every table and field is there unless left out.
inline VelModel makeModel(const Without& without = Without()) {
    VelModel model = VelModel::create();
    VelDatabase db = model.addDatabase(pdnBusinessDB);
    auto add = [&](VelTableDef def) {
        if (without.tables.contains(def.name)) return;
        std::vector<VelFieldDef> kept;
        for (const VelFieldDef& f : def.fields)
            if (!without.fields.contains(def.name + QLatin1Char('.') + f.name)) kept.push_back(f);
        def.fields = kept;
        db.addTable(def);
    };
    add(VelTableDef{ptnFBFXBQItem, itemFields(), {}, {QStringLiteral("QDL")}});
    std::vector<VelIndexDef> normIndexes;
    if (!without.normItemDetailIndex)
        normIndexes.push_back(VelIndexDef{ptnFBFXNormItemQuantityDetail, pfnNormItemID,
                                          ptnFBFXNormItemQuantityDetail});
    add(VelTableDef{ptnFBFXNormItem,
                    itemFields(pfnBQItemID, ptnFBFXBQItem),
                    normIndexes,
                    {QStringLiteral("QDL")}});
    add(VelTableDef{ptnCSXMMeasureItem, itemFields(), {}, {}});
    add(VelTableDef{ptnCSXMNormItem, itemFields(pfnMeasureItemID, ptnCSXMMeasureItem), {}, {}});
    add(VelTableDef{ptnFBFXBQItemQuantityDetail, detailFields(pfnBQItemID, ptnFBFXBQItem), {}, {}});
    add(VelTableDef{
        ptnFBFXNormItemQuantityDetail, detailFields(pfnNormItemID, ptnFBFXNormItem), {}, {}});
    add(VelTableDef{ptnCSXMMeasureItemQuantityDetail,
                    detailFields(pfnMeasureItemID, ptnCSXMMeasureItem),
                    {},
                    {}});
    add(VelTableDef{
        ptnCSXMNormItemQuantityDetail, detailFields(pfnNormItemID, ptnCSXMNormItem), {}, {}});
    add(VelTableDef{ptnVarDict,
                    {field(pfnCode, VelDataType::String), field(pfnValue, VelDataType::Float)},
                    {},
                    {}});
    add(VelTableDef{
        ptnMacroDict,
        {field(pfnCode, VelDataType::String), field(pfnIsUsedByQuantity, VelDataType::Boolean)},
        {},
        {}});
    add(VelTableDef{
        ptnOption, {field(pfnOptimizeCalcNormItemUsage, VelDataType::Boolean)}, {}, {}});
    return model;
}

using Values = std::initializer_list<std::pair<QString, QVariant>>;

// Fills a record outside its table: a text for an expression field is its expression.
inline void fill(VelRecord& record, Values values) {
    for (const auto& value : values) {
        VelField f = record.fieldByName(value.first);
        if (f.fieldKind() == vfkExpression && value.second.userType() == QMetaType::QString)
            f.setExpression(value.second.toString());
        else
            f.setValue(value.second);
    }
}

// Appends a record with that id (raising the insert events) and returns it.
inline VelRecord add(const VelModel& model, const QString& table, int id, Values values = {}) {
    VelTable t = model.findTable(pdnBusinessDB, table);
    EXPECT_FALSE(t.isEmpty()) << table.toStdString();
    VelRecord record = t.newRecord();
    record.setId(id);
    fill(record, values);
    EXPECT_TRUE(t.append(record));
    return record;
}

inline VelRecord find(const VelModel& model, const QString& table, int id) {
    return model.findTable(pdnBusinessDB, table).findByID(id);
}

// Each binding on a line: "after-update delayed FBFX:BQItem.QuantityExpr Handler [description]".
inline QString bindingTable(const VelModel& model) {
    QStringList lines;
    for (const VelBindingInfo& b : model.bindings()) {
        QString where = b.table;
        if (!b.field.isEmpty()) where += QLatin1Char('.') + b.field;
        QString line =
            QStringLiteral("%1 %2%3 %4 %5")
                .arg(b.database, velEventKindName(b.kind),
                     b.delayed ? QStringLiteral(" delayed") : QString(), where, b.handlerClass);
        if (!b.description.isEmpty()) line += QStringLiteral(" [%1]").arg(b.description);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// A field as the tests compare it: "null", the value, and "[expression]" when there is one.
inline QString show(const VelRecord& record, const QString& name) {
    const VelField f = record.findField(name);
    if (f.isEmpty()) return QStringLiteral("absent");
    QString text = f.isNull() ? QStringLiteral("null") : f.asString();
    if (!f.expression().isEmpty()) text += QStringLiteral("[%1]").arg(f.expression());
    return text;
}

// The rows of a detail table that belong to an item: "expression=result remark" joined by "; ".
inline QString detailRows(const VelModel& model, const QString& detailTable,
                          const QString& linkField, int itemId) {
    QStringList rows;
    const VelTable t = model.findTable(pdnBusinessDB, detailTable);
    for (int i = 0; i < t.recordCount(); ++i) {
        const VelRecord r = t[i];
        if (r.asInteger(linkField) != itemId) continue;
        QString row = r.expression(pfnQuantityExpr) + QLatin1Char('=') +
                      (r.isNull(pfnQuantity) ? QStringLiteral("null") : r.asString(pfnQuantity));
        const QString remark = r.asString(pfnDescription);
        if (!remark.isEmpty()) row += QLatin1Char(' ') + remark;
        rows << row;
    }
    return rows.join(QStringLiteral("; "));
}

// Records the shared routines called while it lives: "Family::routine(arg, arg)".
class JournalRecorder : public RoutineRecorder {
  public:
    JournalRecorder() : RoutineRecorder(QStringLiteral(", ")) {}

    // The calls of one routine ("calcMacro"), in order.
    QStringList of(const QString& routine) const {
        QStringList found;
        for (const QString& call : calls)
            if (call.contains(QStringLiteral("::") + routine + QLatin1Char('('))) found << call;
        return found;
    }
};

// Counts the handler calls of one class and the writes of one field.
class EventCounter : public VelObserver {
  public:
    explicit EventCounter(QString handlerClass, QString field = QString())
        : handlerClass_(std::move(handlerClass)), field_(std::move(field)) {}
    void onHandlerBegin(VelEventKind, const VelTable&, const QString&, const QString& handlerClass,
                        bool) override {
        if (handlerClass == handlerClass_) ++handlerCalls;
    }
    void onWrite(const VelRecord&, const QString& field, const VelFieldValue&,
                 const VelFieldValue&) override {
        if (!field_.isEmpty() && field.compare(field_, Qt::CaseInsensitive) == 0) ++writes;
    }
    int handlerCalls = 0;
    int writes = 0;

  private:
    QString handlerClass_;
    QString field_;
};

}  // namespace quantitytest
