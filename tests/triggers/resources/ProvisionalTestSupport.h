// A small priced project for the resource-link tests: resources, provisional resources and the
// links between them, the option table, the evaluation detail tables with their materials, and
// the labour, material and machine detail tables with their norm items. A test says which tables
// (and which optional fields) the project has, and which options the option table holds.
#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "vel/vel.h"
#include "zorshare/ZorBaseTrigger.h"
#include "zorshare/ZorNames.h"

namespace restest {

using zortest::fieldDef;
using zortest::Values;

// What the project holds. Options are the fields of the option table's one record; the table
// is absent when optionTable is false.
struct Shape {
    QSet<QString> tables;
    QSet<QString> withoutFields;  // "Table.Field"
    bool optionTable = true;
    QMap<QString, QVariant> options;
    bool resIdIndexes = true;  // the evaluation detail tables' index files named ResID
};

// The provisional feature needs the link table and the provisional resources together; the binding
// tests leave one of them out to switch it off.
inline const QSet<QString>& provisionalTables() {
    static const QSet<QString> tables = {ptnResource, ptnProvisionalResource, ptnRelatedResDetail};
    return tables;
}

// Three detail tables, each beside the material table its rows point to, plus the resources. The
// link table and the provisional resources are not in this set.
inline const QSet<QString>& evaluationTables() {
    static const QSet<QString> tables = {ptnResource,
                                         ptnEvaluationDetailResource,
                                         ptnMaterialForEvaluation,
                                         ptnEvaluationDetailResource_JiangSu,
                                         ptnMaterialForEvaluation_Jiangsu,
                                         ptnPartyAEvalMaterialDetailRes,
                                         ptnPartyAEvalMaterial};
    return tables;
}

// The provisional tables together with three detail tables and two norm item tables;
// ptnMixResLMMDetail has no norm item table of its own here.
inline const QSet<QString>& lmmTables() {
    static const QSet<QString> tables = {
        ptnResource,     ptnProvisionalResource, ptnRelatedResDetail, ptnFBFXNormItem,
        ptnCSXMNormItem, ptnFBFXLMMDetail,       ptnCSXMLMMDetail,    ptnMixResLMMDetail};
    return tables;
}

// Picks an option field's type from the value a test gives: 2 makes an Integer field, true a
// Boolean one. An invalid QVariant falls through to String, which lets a test declare an option
// whose value is null.
inline VelDataType typeOf(const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::Bool:
            return VelDataType::Boolean;
        case QMetaType::Int:
        case QMetaType::LongLong:
            return VelDataType::Integer;
        case QMetaType::Double:
            return VelDataType::Float;
        default:
            return VelDataType::String;
    }
}

// The two base quantities are expression fields, so World::add stores a text given for them as the
// expression and a number as the value. ptnMixResLMMDetail passes an empty normItems, which leaves
// its NormItemID without a named table.
inline std::vector<VelFieldDef> lmmDetailFields(const QString& normItems) {
    return {fieldDef(pfnResID, VelDataType::Integer, vfkData, ptnResource),
            fieldDef(pfnNormItemID, VelDataType::Integer, vfkData, normItems),
            fieldDef(pfnBudgetBaseQuantity, VelDataType::Float, vfkExpression),
            fieldDef(pfnMarketBaseQuantity, VelDataType::Float, vfkExpression),
            fieldDef(pfnFactor1, VelDataType::Float),
            fieldDef(pfnMarkupFactor, VelDataType::Float)};
}

// The last two names differ from the two before them in letter case only; both spellings are
// listed, so a lookup that regards case finds either.
inline const QStringList& lmmMacros() {
    static const QStringList macros = {"DE_A",      "DE_B",      "SC_A",      "SC_B",     "DE_C",
                                       "DE_JXJS_M", "SC_JXJS_M", "DE_jxjs_M", "SC_jxjs_M"};
    return macros;
}

// The constructor builds the tables and leaves them empty, except for the option table, which gets
// its one record. The derived fixtures then fill the others through add and link before a test
// attaches its triggers, so that setup does not set the triggers off.
class World {
  public:
    explicit World(const Shape& shape) {
        VelDatabase db = zortest::businessDatabase(model);
        // Inside the constructor this lambda hides the member of the same name: here add defines a
        // table, while World::add appends a record. A table that shape.tables does not name is
        // skipped, so the calls below can simply list all the candidates.
        auto add = [&](const QString& name, std::vector<VelFieldDef> fields,
                       std::vector<VelIndexDef> indexes = {}, QStringList macros = {}) {
            if (!shape.tables.contains(name)) return;
            std::vector<VelFieldDef> kept;
            for (const VelFieldDef& f : fields)
                if (!shape.withoutFields.contains(name + QLatin1Char('.') + f.name))
                    kept.push_back(f);
            std::vector<VelIndexDef> keptIndexes;
            // An index goes out together with its field; otherwise taking a field away through
            // withoutFields would leave an index over something the table lacks.
            for (const VelIndexDef& index : indexes)
                if (!shape.withoutFields.contains(name + QLatin1Char('.') + index.field))
                    keptIndexes.push_back(index);
            db.addTable(VelTableDef{name, kept, keptIndexes, macros});
        };
        add(ptnResource,
            {fieldDef(pfnDescription, VelDataType::String), fieldDef(pfnSpec, VelDataType::String),
             fieldDef(pfnUnit, VelDataType::String), fieldDef(pfnCostTypeID, VelDataType::Integer),
             fieldDef(pfnIsProvisional, VelDataType::Boolean),
             fieldDef(pfnMarketRateLocked, VelDataType::Boolean),
             fieldDef(pfn_MarketRate, VelDataType::Float),
             fieldDef(pfn_SupplyRate, VelDataType::Float),
             fieldDef(pfn_MarketPreTaxRate, VelDataType::Float, vfkExpression),
             fieldDef(pfnIsRefered, VelDataType::Boolean),
             fieldDef(pfnIsPercentRes, VelDataType::Boolean),
             fieldDef(pfnBaseQuantity, VelDataType::String)});
        // CostTypeID is text here but an integer in the resource table, so a cost type 3 copied
        // across the link ends up in a text field.
        add(ptnProvisionalResource,
            {fieldDef(pfnDescription, VelDataType::String), fieldDef(pfnUnit, VelDataType::String),
             fieldDef(pfnSpec, VelDataType::String), fieldDef(pfnCostTypeID, VelDataType::String),
             fieldDef(pfnRate, VelDataType::Float), fieldDef(pfnLocked, VelDataType::Boolean),
             fieldDef(pfnAutoDelState, VelDataType::Boolean)});
        add(ptnRelatedResDetail, {fieldDef(pfnResID, VelDataType::Integer, vfkData, ptnResource),
                                  fieldDef(pfnProvisionalResourceID, VelDataType::Integer, vfkData,
                                           ptnProvisionalResource)});
        // None of the three table sets above names this table, so it exists only where a test adds
        // it to shape.tables to get a bid structure.
        add(ptnBidNode, {fieldDef(pfnNodeName, VelDataType::String)});
        // The index and its field are both called ResID. With resIdIndexes off, the three detail
        // tables keep the field but have no index on it.
        const std::vector<VelIndexDef> resIdIndex =
            shape.resIdIndexes ? std::vector<VelIndexDef>{VelIndexDef{pfnResID, pfnResID}}
                               : std::vector<VelIndexDef>{};
        // ResID names no target table here, unlike in the link table, while the material id names
        // the material table that goes with this detail table.
        add(ptnEvaluationDetailResource,
            {fieldDef(pfnResID, VelDataType::Integer),
             fieldDef(pfnMaterialForEvaluationID, VelDataType::Integer, vfkData,
                      ptnMaterialForEvaluation)},
            resIdIndex);
        add(ptnMaterialForEvaluation, {fieldDef(pfnCode, VelDataType::String),
                                       fieldDef(pfnAutoDelState, VelDataType::Boolean)});
        add(ptnEvaluationDetailResource_JiangSu,
            {fieldDef(pfnResID, VelDataType::Integer),
             fieldDef(pfnMaterialForEvaluationID, VelDataType::Integer, vfkData,
                      ptnMaterialForEvaluation_Jiangsu)},
            resIdIndex);
        add(ptnMaterialForEvaluation_Jiangsu, {fieldDef(pfnCode, VelDataType::String),
                                               fieldDef(pfnAutoDelState, VelDataType::Boolean)});
        add(ptnPartyAEvalMaterialDetailRes,
            {fieldDef(pfnResID, VelDataType::Integer),
             fieldDef(pfnPartyAEvalMaterialID, VelDataType::Integer, vfkData,
                      ptnPartyAEvalMaterial)},
            resIdIndex);
        add(ptnPartyAEvalMaterial, {fieldDef(pfnCode, VelDataType::String),
                                    fieldDef(pfnAutoDelState, VelDataType::Boolean)});
        add(ptnFBFXNormItem, {fieldDef(pfnNormItemType, VelDataType::Integer)});
        add(ptnCSXMNormItem, {fieldDef(pfnNormItemType, VelDataType::Integer)});
        add(ptnFBFXLMMDetail, lmmDetailFields(ptnFBFXNormItem), {}, lmmMacros());
        add(ptnCSXMLMMDetail, lmmDetailFields(ptnCSXMNormItem), {}, lmmMacros());
        add(ptnMixResLMMDetail, lmmDetailFields(QString()), {}, lmmMacros());
        // The option table depends on optionTable alone, not on shape.tables. Its fields come from
        // the options themselves: EstiType with the value 2 gives one Integer field and one record
        // holding 2. Empty options still give a table with one record, but without option fields.
        if (shape.optionTable) {
            std::vector<VelFieldDef> fields;
            for (auto it = shape.options.begin(); it != shape.options.end(); ++it)
                fields.push_back(fieldDef(it.key(), typeOf(it.value())));
            VelTable options = db.addTable(VelTableDef{ptnOption, fields});
            VelRecord record = options.newRecord();
            // An invalid value leaves its field null. A null option thus differs from a missing
            // one, which has no field at all, and the tests use both.
            for (auto it = shape.options.begin(); it != shape.options.end(); ++it)
                if (it.value().isValid()) record.setValue(it.key(), it.value());
            options.append(record);
        }
    }

    VelTable table(const QString& name) const { return model.findTable(pdnBusinessDB, name); }
    VelRecord record(const QString& name, int id) const { return table(name).findByID(id); }
    // Appends a record with the values (a field the table lacks is passed over; a text for an
    // expression field is its expression), raising the insert events; id 0 takes a fresh one.
    VelRecord add(const QString& name, int id, Values values) const {
        VelTable t = table(name);
        VelRecord record = t.newRecord();
        if (id > 0) record.setId(id);
        for (const auto& value : values) {
            VelField f = record.findField(value.first);
            if (f.isEmpty() || !value.second.isValid()) continue;
            // The text 350 given for _MarketPreTaxRate becomes its expression, whereas a number
            // for the same field would go through setValue.
            if (f.fieldKind() == vfkExpression && value.second.userType() == QMetaType::QString)
                f.setExpression(value.second.toString());
            else
                f.setValue(value.second);
        }
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a record. After a failed append the test is marked as
        // failed but goes on.
        EXPECT_TRUE(t.append(record)) << name.toStdString();
        return record;
    }
    // Links resource and provisional resource by a row of the link table.
    void link(int resource, int provisional) const {
        // Id 0 leaves the numbering of link rows to the table; the tests compare the ids that a
        // row links, not the row's own.
        add(ptnRelatedResDetail, 0,
            {{pfnResID, resource}, {pfnProvisionalResourceID, provisional}});
    }
    // "resource->provisional" for every link row, in table order.
    QString links() const {
        // A row with the ids 1 and 11 becomes 1->11, and an empty table gives an empty text. Table
        // order is part of what the tests compare.
        QStringList rows;
        const VelTable t = table(ptnRelatedResDetail);
        for (int i = 0; i < t.recordCount(); ++i)
            rows << QStringLiteral("%1->%2")
                        .arg(t[i].asInteger(pfnResID))
                        .arg(t[i].asInteger(pfnProvisionalResourceID));
        return rows.join(QLatin1Char(' '));
    }
    QString render(const QString& name, const QStringList& fields) const {
        return zortest::render(table(name), fields);
    }
    // One record's fields: "Unit=t,Rate=400".
    QString show(const QString& name, int id, const QStringList& fields) const {
        // The cells follow the order of the fields argument, not that of the table definition, so
        // an expected text has to list them in the order asked for.
        QStringList cells;
        const VelRecord r = record(name, id);
        for (const QString& f : fields)
            cells << f + QLatin1Char('=') + zortest::cell(r.findField(f));
        return cells.join(QLatin1Char(','));
    }
    // The ids of the table's records, in table order.
    QString ids(const QString& name) const {
        QStringList list;
        const VelTable t = table(name);
        for (int i = 0; i < t.recordCount(); ++i) list << QString::number(t[i].id());
        return list.join(QLatin1Char(' '));
    }

    // Declared last but initialised before the constructor body runs, so businessDatabase(model)
    // there already has a model to work on.
    VelModel model = zortest::makeModel();
};

// Attaches the triggers for its lifetime, in the order given.
class Attached {
  public:
    // The trigger pointers are not owned, so the triggers must outlive this object. The tests
    // declare it after the world and the triggers; it is therefore destroyed first and detaches
    // while they still exist.
    Attached(const VelModel& model, std::initializer_list<ZorBaseTrigger*> triggers)
        : model_(model), triggers_(triggers) {
        for (ZorBaseTrigger* t : triggers_) t->attach(model_);
    }
    // Detaches in the order of attaching, not in reverse. Being a destructor, it also runs when an
    // exception takes the test out of its scope early.
    ~Attached() {
        for (ZorBaseTrigger* t : triggers_) t->detach(model_);
    }
    // A copy would detach the same triggers a second time when it is destroyed.
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

  private:
    VelModel model_;
    std::vector<ZorBaseTrigger*> triggers_;
};

// A tag that needs all 64 bits: a rule that narrowed it to 32 would put back 1.
constexpr qint64 kWideTag = (qint64{1} << 32) + 1;

}  // namespace restest
