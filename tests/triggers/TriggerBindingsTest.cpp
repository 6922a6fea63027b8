// The bindings of every trigger of the built plug-in, attached and detached, on models that open
// and close every gate the triggers read: the estimate type, the option table, and the optional
// tables and fields. TriggerBindings.txt holds what is expected, one block per trigger in
// registry order; a new trigger adds its block there.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

#include "support/LoadedPlugin.h"
#include "support/ModelBuilder.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::fieldDef;

// What a model holds of what the triggers' gates read.
struct GateModel {
    QString name;
    int estimateType = 1;  // 0: the option record leaves it empty
    bool options = true;   // the option table and its record
    QStringList without;   // optional tables left out
    enum class Detail { Table, Data, Absent } tradeSummaryDetail = Detail::Table;
    bool summaryRemark = true;
};

const QStringList kOptionalTables = {ptnBidderCostView, ptnBidNode, ptnProjectInfo, ptnTradeSummary,
                                     ptnSummary};

void addOptionalTable(VelDatabase db, const QString& table, const GateModel& gates) {
    if (table == ptnBidderCostView || table == ptnProjectInfo) {
        db.addTable(VelTableDef(table, {fieldDef(pfnCode, VelDataType::String),
                                        fieldDef(pfnContent, VelDataType::String)}));
    } else if (table == ptnBidNode) {
        db.addTable(VelTableDef(table, {fieldDef(pfnNodeName, VelDataType::String),
                                        fieldDef(pfnNodeType, VelDataType::Integer),
                                        fieldDef(pfnPID, VelDataType::Integer, vfkData, table),
                                        fieldDef(pfnAmount, VelDataType::Float),
                                        fieldDef(pfnFloorArea, VelDataType::Float)}));
    } else if (table == ptnTradeSummary) {
        std::vector<VelFieldDef> fields = {fieldDef(pfnCode, VelDataType::String)};
        if (gates.tradeSummaryDetail == GateModel::Detail::Table) {
            fields.push_back(fieldDef(pfnSummaryDetail, VelDataType::String, vfkTable, {}, {},
                                      {fieldDef(pfnGUID, VelDataType::String)}));
        } else if (gates.tradeSummaryDetail == GateModel::Detail::Data) {
            fields.push_back(fieldDef(pfnSummaryDetail, VelDataType::String));
        }
        db.addTable(VelTableDef(table, fields));
    } else if (table == ptnSummary) {
        std::vector<VelFieldDef> fields = {
            fieldDef(pfnBaseAmount, VelDataType::Float, vfkExpression),
            fieldDef(pfnCostCode, VelDataType::String),
            fieldDef(pfnDescription, VelDataType::String), fieldDef(pfnAmount, VelDataType::Float)};
        if (gates.summaryRemark)
            fields.push_back(fieldDef(QStringLiteral("Remark"), VelDataType::String));
        db.addTable(VelTableDef(table, fields));
    }
}

VelModel makeModel(const GateModel& gates) {
    VelModel model = VelModel::create();
    VelDatabase db = model.addDatabase(pdnBusinessDB);
    if (gates.options) {
        VelTable options =
            db.addTable(VelTableDef(ptnOption, {fieldDef(pfnEstiType, VelDataType::Integer)}));
        zortest::addRecord(
            options,
            {{pfnEstiType, gates.estimateType == 0 ? QVariant() : QVariant(gates.estimateType)}});
    }
    for (const QString& table : kOptionalTables) {
        if (!gates.without.contains(table)) addOptionalTable(db, table, gates);
    }
    return model;
}

std::vector<GateModel> gateModels() {
    std::vector<GateModel> models;
    for (int type : {1, 2, 3}) {
        GateModel all;
        all.name = QStringLiteral("estimate type %1").arg(type);
        all.estimateType = type;
        models.push_back(all);
        GateModel none = all;
        none.name += QStringLiteral(", no optional tables");
        none.without = kOptionalTables;
        models.push_back(none);
    }
    GateModel m;
    m.name = QStringLiteral("empty estimate type");
    m.estimateType = 0;
    models.push_back(m);
    m = GateModel();
    m.name = QStringLiteral("no option table");
    m.options = false;
    models.push_back(m);
    const std::pair<QString, QString> absent[] = {
        {QStringLiteral("no bidder cost view"), ptnBidderCostView},
        {QStringLiteral("no bid nodes"), ptnBidNode},
        {QStringLiteral("no project information"), ptnProjectInfo},
        {QStringLiteral("no trade summaries"), ptnTradeSummary},
        {QStringLiteral("no summaries"), ptnSummary},
    };
    for (const auto& table : absent) {
        m = GateModel();
        m.name = table.first;
        m.without = QStringList{table.second};
        models.push_back(m);
    }
    m = GateModel();
    m.name = QStringLiteral("trade summaries without detail");
    m.tradeSummaryDetail = GateModel::Detail::Absent;
    models.push_back(m);
    m.name = QStringLiteral("trade summary detail not a table");
    m.tradeSummaryDetail = GateModel::Detail::Data;
    models.push_back(m);
    m = GateModel();
    m.name = QStringLiteral("summaries without remark");
    m.summaryRemark = false;
    models.push_back(m);
    return models;
}

// The bindings of one trigger, one per line.
QString bindingsOf(const std::vector<zortest::TriggerBinding>& bindings, const QString& trigger) {
    QStringList lines;
    for (const zortest::TriggerBinding& b : bindings) {
        if (b.trigger == trigger) lines << QStringLiteral("    ") + b.binding;
    }
    return lines.join(QLatin1Char('\n'));
}

// For one trigger and phase: the models grouped by the bindings they give, in the order the
// groups first appear; a group of every model is said once.
QString renderPhase(const QString& phase, const QStringList& modelNames,
                    const std::vector<QString>& perModel) {
    QStringList order;
    QMap<QString, QStringList> names;
    for (size_t i = 0; i < perModel.size(); ++i) {
        if (!names.contains(perModel[i])) order << perModel[i];
        names[perModel[i]] << modelNames[static_cast<int>(i)];
    }
    QStringList out;
    for (const QString& bindings : order) {
        const QString where = names[bindings].size() == modelNames.size()
                                  ? QStringLiteral("every model")
                                  : names[bindings].join(QStringLiteral("; "));
        out << QStringLiteral("  %1 in %2:%3")
                   .arg(phase, where,
                        bindings.isEmpty() ? QStringLiteral(" nothing bound")
                                           : QLatin1Char('\n') + bindings);
    }
    return out.join(QLatin1Char('\n'));
}

QString readExpected() {
    QFile file(QStringLiteral(ZOR_SOURCE_DIR "/tests/triggers/TriggerBindings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot read %1)").arg(file.fileName());
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('#'))) lines << line;
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

TEST(TriggerBindingsTest, EveryTriggerAttachedAndDetachedOnEveryGateModel) {
    zortest::LoadedPlugin plugin;
    ASSERT_TRUE(plugin.loaded());
    QStringList triggers;
    QStringList modelNames;
    QMap<QString, std::vector<QString>> attached;
    QMap<QString, std::vector<QString>> detached;
    std::vector<std::vector<zortest::TriggerBinding>> attachedPerModel;
    std::vector<std::vector<zortest::TriggerBinding>> detachedPerModel;
    for (const GateModel& gates : gateModels()) {
        VelModel model = makeModel(gates);
        modelNames << gates.name;
        attachedPerModel.push_back(plugin.attach(model));
        detachedPerModel.push_back(plugin.detach(model));
    }
    for (const QString& trigger : plugin.triggers()) {
        std::vector<QString> a;
        std::vector<QString> d;
        for (size_t i = 0; i < attachedPerModel.size(); ++i) {
            a.push_back(bindingsOf(attachedPerModel[i], trigger));
            d.push_back(bindingsOf(detachedPerModel[i], trigger));
        }
        triggers << trigger + QLatin1Char('\n') +
                        renderPhase(QStringLiteral("attached"), modelNames, a) + QLatin1Char('\n') +
                        renderPhase(QStringLiteral("detached"), modelNames, d);
    }
    const QString rendered = triggers.join(QLatin1Char('\n'));
    if (qEnvironmentVariableIsSet("ZOR_BINDINGS_OUT")) {
        QFile out(qEnvironmentVariable("ZOR_BINDINGS_OUT"));
        if (out.open(QIODevice::WriteOnly)) out.write(rendered.toUtf8() + '\n');
    }
    EXPECT_EQ(rendered, readExpected());
}

// Detach removes every binding that attach made, whatever changed in between: the estimate
// type, the option record, tables that appeared.
struct ChangeCase {
    const char* name;
    GateModel attachedTo;
    std::function<void(VelModel&)> change;
};

void setEstimateType(VelModel& model, const QVariant& type) {
    VelRecord options = model.findTable(pdnBusinessDB, ptnOption)[0];
    if (type.isValid()) {
        options.setAsInteger(pfnEstiType, type.toInt());
    } else {
        options.setIsNull(pfnEstiType, true);
    }
}

GateModel withEstimateType(int type) {
    GateModel gates;
    gates.name = QStringLiteral("estimate type %1").arg(type);
    gates.estimateType = type;
    return gates;
}

TEST(TriggerBindingsTest, DetachLeavesNothingBoundAfterTheGatesChanged) {
    GateModel bare = withEstimateType(1);
    bare.without = kOptionalTables;
    GateModel noOptions;
    noOptions.options = false;
    const ChangeCase cases[] = {
        {"estimate type 1 to 2", withEstimateType(1), [](VelModel& m) { setEstimateType(m, 2); }},
        {"estimate type 1 to 3", withEstimateType(1), [](VelModel& m) { setEstimateType(m, 3); }},
        {"estimate type 2 to 1", withEstimateType(2), [](VelModel& m) { setEstimateType(m, 1); }},
        {"estimate type 3 to 1", withEstimateType(3), [](VelModel& m) { setEstimateType(m, 1); }},
        {"estimate type 2 emptied", withEstimateType(2),
         [](VelModel& m) { setEstimateType(m, QVariant()); }},
        {"option record of type 2 deleted", withEstimateType(2),
         [](VelModel& m) {
             VelTable options = m.findTable(pdnBusinessDB, ptnOption);
             options.remove(options[0]);
         }},
        {"optional tables added, estimate type 1 to 2", bare,
         [](VelModel& m) {
             GateModel all;
             for (const QString& table : kOptionalTables)
                 addOptionalTable(m.findDatabase(pdnBusinessDB), table, all);
             setEstimateType(m, 2);
         }},
        {"option table of type 2 added", noOptions,
         [](VelModel& m) {
             VelTable options = m.findDatabase(pdnBusinessDB)
                                    .addTable(VelTableDef(
                                        ptnOption, {fieldDef(pfnEstiType, VelDataType::Integer)}));
             zortest::addRecord(options, {{pfnEstiType, 2}});
         }},
    };
    zortest::LoadedPlugin plugin;
    ASSERT_TRUE(plugin.loaded());
    for (const ChangeCase& c : cases) {
        VelModel model = makeModel(c.attachedTo);
        ASSERT_FALSE(plugin.attach(model).empty()) << c.name;
        c.change(model);
        QStringList left;
        for (const zortest::TriggerBinding& b : plugin.detach(model))
            left << b.trigger + ": " + b.binding;
        EXPECT_EQ(left.join(QLatin1Char('\n')), QString()) << c.name;
    }
}

}  // namespace
