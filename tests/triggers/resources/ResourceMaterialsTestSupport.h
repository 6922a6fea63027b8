// A small priced project for the tests of resource prices, evaluation materials and
// owner-supplied materials: resources, the norm items that stand for them, the three kinds of
// material for evaluation, the owner-supplied tables, the LMM details and the option table.
// A test may leave out tables, fields and index files. Records are rendered as text.
#pragma once

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/QtPrinters.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>

#include "vel/vel.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorNames.h"

namespace materialstest {

// What the project leaves out.
struct Without {
    QSet<QString> tables;   // full names
    QSet<QString> fields;   // "Table.Field"
    QSet<QString> indexes;  // "Table.IndexName"
};

inline VelFieldDef field(const QString& name, VelDataType type, const QString& link = QString()) {
    return VelFieldDef{name, type, vfkData, link};
}

inline const QString kNeedClearSupplyRate = QStringLiteral("NeedClear_SupplyRate");

// Builds the project; every table, field and index file is there unless left out. withBidNode
// adds the bid structure's table.
inline VelModel makeModel(const Without& without = Without(), bool withBidNode = false) {
    using T = VelDataType;
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    auto add = [&](const QString& name, std::vector<VelFieldDef> fields,
                   const QStringList& indexed = {}) {
        if (without.tables.contains(name)) return;
        std::vector<VelFieldDef> kept;
        for (const VelFieldDef& f : fields)
            if (!without.fields.contains(name + QLatin1Char('.') + f.name)) kept.push_back(f);
        std::vector<VelIndexDef> indexes;
        for (const QString& key : indexed)
            if (!without.indexes.contains(name + QLatin1Char('.') + key))
                indexes.push_back(VelIndexDef{key, key});
        db.addTable(VelTableDef{name, kept, indexes});
    };
    add(ptnResource,
        {field(pfnCode, T::String), field(pfnDescription, T::String),
         field(pfn_MarketRate, T::Float), field(pfn_BudgetRate, T::Float),
         field(pfn_SupplyRate, T::Float), field(pfnTaxRatio, T::Float),
         field(pfnMarketRateLocked, T::Boolean), field(pfnPriceSource, T::String),
         field(pfnLastPriceSource, T::String), field(pfnNotClearSupplyRate, T::Boolean),
         field(pfnIsSysDeltaRes, T::Boolean), field(pfnSupplyTypeID, T::Integer),
         field(pfnOSMKindID, T::Integer), field(pfnIsTotalOSMSupply, T::Boolean)});
    add(ptnOption, {field(kNeedClearSupplyRate, T::Boolean), field(pfnTaxMethod, T::Integer),
                    field(pfnEstiType, T::Integer)});
    for (const QString& normItems : {ptnFBFXNormItem, ptnCSXMNormItem})
        add(normItems, {field(pfnResID, T::Integer, ptnResource), field(pfnDescription, T::String)},
            {pfnResID});
    for (const QString& masters :
         {ptnMaterialForEvaluation, ptnMaterialForEvaluation_Jiangsu, ptnPartyAEvalMaterial})
        add(masters, {field(pfnCode, T::String), field(pfnRelationshipType, T::Integer),
                      field(pfn_Quantity, T::Float), field(pfnSupplyTypeID, T::Integer)});
    add(ptnEvaluationDetailResource,
        {field(pfnMaterialForEvaluationID, T::Integer), field(pfnResID, T::Integer, ptnResource),
         field(pfnUnitFactor, T::Float)},
        {pfnMaterialForEvaluationID, pfnResID});
    add(ptnEvaluationDetailResource_JiangSu,
        {field(pfnMaterialForEvaluationID, T::Integer), field(pfnResID, T::Integer, ptnResource),
         field(pfnUnitFactor, T::Float)},
        {pfnMaterialForEvaluationID, pfnResID});
    add(ptnPartyAEvalMaterialDetailRes,
        {field(pfnPartyAEvalMaterialID, T::Integer), field(pfnResID, T::Integer, ptnResource)},
        {pfnPartyAEvalMaterialID, pfnResID});
    add(ptnOSMRes, {field(pfnResID, T::Integer)}, {pfnResID});
    for (const QString& details : {ptnFBFXLMMDetail, ptnCSXMLMMDetail})
        add(details,
            {field(pfnResID, T::Integer, ptnResource), field(pfnNormItemID, T::Integer),
             field(pfnQuantity, T::Float)},
            {pfnResID});
    add(ptnMixResLMMDetail,
        {field(pfnMixResID, T::Integer), field(pfnResID, T::Integer, ptnResource),
         field(pfnQuantity, T::Float)},
        {pfnResID});
    for (const QString& partial : {ptnFBFXPartialOSM, ptnCSXMPartialOSM})
        add(partial,
            {field(pfnResID, T::Integer), field(pfnNormItemID, T::Integer),
             field(pfnLMMDetailID, T::Integer), field(pfnQuantity, T::Float)},
            {pfnResID});
    if (withBidNode) add(ptnBidNode, {field(pfnNodeName, T::String)});
    return model;
}

using Values = std::initializer_list<std::pair<QString, QVariant>>;

inline VelTable table(const VelModel& model, const QString& name) {
    const VelTable t = model.findTable(pdnBusinessDB, name);
    EXPECT_FALSE(t.isEmpty()) << name.toStdString();
    return t;
}

// Appends a record with that id (raising the insert events) and returns it. Values for fields
// that the project left out are dropped.
inline VelRecord add(const VelModel& model, const QString& name, int id, Values values = {}) {
    VelTable t = table(model, name);
    VelRecord record = t.newRecord();
    record.setId(id);
    for (const auto& value : values)
        if (!record.findField(value.first).isEmpty()) record.setValue(value.first, value.second);
    EXPECT_TRUE(t.append(record)) << name.toStdString();
    return record;
}

inline VelRecord find(const VelModel& model, const QString& name, int id) {
    return table(model, name).findByID(id);
}

// The option table's one record; values for fields the project left out are dropped.
inline void setOptions(const VelModel& model, Values values) {
    VelTable options = table(model, ptnOption);
    if (options.recordCount() == 0) add(model, ptnOption, 1);
    for (const auto& value : values)
        if (!options[0].findField(value.first).isEmpty())
            options[0].setValue(value.first, value.second);
}

// A field as these tests compare it: "absent", "null" or the value (an expression is not shown).
inline QString cell(const VelField& f) {
    if (f.isEmpty()) return QStringLiteral("absent");
    return f.isNull() ? QStringLiteral("null") : f.asString();
}
inline QString cell(const VelRecord& record, const QString& name) {
    return cell(record.findField(name));
}

// The named fields of every record, in table order: "1{Code=A,Rate=2} 2{Code=B,Rate=null}".
inline QString render(const VelModel& model, const QString& name, const QStringList& fields) {
    return zortest::render(table(model, name), fields, cell);
}

// Every stored field of every record of every table: what "nothing changed" compares.
inline QString renderModel(const VelModel& model) {
    QStringList lines;
    const VelDatabase db = model[0];
    for (int t = 0; t < db.tables().count(); ++t) {
        const VelTable table = db.tables()[t];
        QStringList rows;
        for (int i = 0; i < table.recordCount(); ++i) {
            const VelRecord r = table[i];
            QStringList cells;
            for (int f = 0; f < r.fieldCount(); ++f)
                cells << r.field(f).fieldName() + QLatin1Char('=') +
                             cell(r, r.field(f).fieldName());
            rows << QStringLiteral("%1{%2}").arg(r.id()).arg(cells.join(QLatin1Char(',')));
        }
        lines << table.fullName() + QStringLiteral(": ") + rows.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

// Each binding on a line: "after-update Resource._MarketRate Handler [description]".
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

// A handler of the test's own that runs the action when bound; used to make a write fail
// after the rule under test made it, or to look at state while a rule runs.
class ActionAfterUpdate : public VelAfterUpdateFieldImpl {
  public:
    explicit ActionAfterUpdate(std::function<void(const VelField&)> action)
        : action_(std::move(action)) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool) override { action_(field); }

  private:
    std::function<void(const VelField&)> action_;
};

class ActionAfterInsert : public VelAfterInsertRecordImpl {
  public:
    explicit ActionAfterInsert(std::function<void(const VelRecord&)> action)
        : action_(std::move(action)) {}

  protected:
    void doAfterInsertRecord(const VelRecord& record) override { action_(record); }

  private:
    std::function<void(const VelRecord&)> action_;
};

inline void throwHostFailure() {
    throw TeskException(QStringLiteral("host failure"), -2);
}

// Records "Family::routine(arg,arg)" for every shared routine called while it lives.
class Journal : public zortest::JournalRecorder {
  public:
    Journal() : zortest::JournalRecorder(QStringLiteral(",")) {}
    QString of(const QString& prefix) const {
        QStringList lines;
        for (const QString& c : calls)
            if (c.startsWith(prefix)) lines << c;
        return lines.join(QLatin1Char('\n'));
    }
};

}  // namespace materialstest
