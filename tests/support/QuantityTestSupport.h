// A small take-off project for the quantity tests: bill items and measure items, their norm
// items, the four quantity-detail tables, the variable and macro dictionaries and the option
// table, each of which a test may leave out; and renderings of records as text.
#pragma once

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <utility>

#include "pax/PaxUtils.h"
#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace quantitytest {

// What the model leaves out.
struct Without {
    QSet<QString> tables;              // table full names
    QSet<QString> fields;              // "Table.Field"
    bool normItemDetailIndex = false;  // the norm item table's index of its detail rows
};

using zortest::fieldDef;
using zortest::fill;
using zortest::renderBindings;
using zortest::Values;

// The quantity tests read a routine's arguments separated by ", ".
class JournalRecorder : public zortest::JournalRecorder {
  public:
    JournalRecorder() : zortest::JournalRecorder(QStringLiteral(", ")) {}
};

inline std::vector<VelFieldDef> itemFields(const QString& linkField = QString(),
                                           const QString& linkTable = QString()) {
    std::vector<VelFieldDef> fields = {
        fieldDef(pfnCode, VelDataType::String),
        fieldDef(pfnQuantity, VelDataType::Float),
        fieldDef(pfnQuantityExpr, VelDataType::Float, vfkExpression),
        fieldDef(pfnQuantityIsZero, VelDataType::Boolean),
        fieldDef(pfnQuantityDetail, VelDataType::String),
        fieldDef(pfnQuantityDummy, VelDataType::Float, vfkExpression),
        fieldDef(pfnIsPreDeleted, VelDataType::Boolean),
    };
    if (!linkField.isEmpty()) {
        fields.push_back(fieldDef(linkField, VelDataType::Integer, vfkData, linkTable));
        fields.push_back(fieldDef(pfnNormItemID, VelDataType::Integer));
    }
    return fields;
}

inline std::vector<VelFieldDef> detailFields(const QString& linkField, const QString& itemTable) {
    return {
        fieldDef(linkField, VelDataType::Integer, vfkData, itemTable),
        fieldDef(pfnQuantityExpr, VelDataType::Float, vfkExpression),
        fieldDef(pfnQuantity, VelDataType::Float),
        fieldDef(pfnDescription, VelDataType::String),
    };
}

// Builds the project; every table and field is there unless left out.
inline VelModel makeModel(const Without& without = Without()) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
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
    add(VelTableDef{
        ptnVarDict,
        {fieldDef(pfnCode, VelDataType::String), fieldDef(pfnValue, VelDataType::Float)},
        {},
        {}});
    add(VelTableDef{ptnMacroDict,
                    {fieldDef(pfnCode, VelDataType::String),
                     fieldDef(pfnIsUsedByQuantity, VelDataType::Boolean)},
                    {},
                    {}});
    add(VelTableDef{
        ptnOption, {fieldDef(pfnOptimizeCalcNormItemUsage, VelDataType::Boolean)}, {}, {}});
    return model;
}

// Appends a record with that id (raising the insert events) and returns it.
inline VelRecord add(const VelModel& model, const QString& table, int id, Values values = {}) {
    VelTable t = model.findTable(pdnBusinessDB, table);
    EXPECT_FALSE(t.isEmpty()) << table.toStdString();
    return zortest::addRecord(t, values, id);
}

inline VelRecord find(const VelModel& model, const QString& table, int id) {
    return model.findTable(pdnBusinessDB, table).findByID(id);
}

// A field as the tests compare it: "null", the value, and "[expression]" when there is one.
inline QString show(const VelRecord& record, const QString& name) {
    const VelField f = record.findField(name);
    return f.isEmpty() ? QStringLiteral("absent") : zortest::cell(f);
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
