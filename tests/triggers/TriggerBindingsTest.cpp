// The bindings of every trigger of the built plug-in, attached and detached, on models that open
// and close every gate the triggers read: the estimate type, the bill estimate style, the option
// table, and the optional tables and the fields their schemas must have. TriggerBindings.txt holds
// what is expected, one block per trigger in registry order; a new trigger adds its block there.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "support/LoadedPlugin.h"
#include "support/ModelBuilder.h"
#include "support/TriggerBindingsTable.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::fieldDef;

// The option that holds the bill estimate style.
const QString kBillEstimateStyle = QStringLiteral("BQEstiStyle");

// What a model holds of what the triggers' gates read.
struct GateModel {
    // Appears in the rendered text when the model is outside the largest group, so renaming a
    // model can change what TriggerBindings.txt must say.
    QString name;
    int estimateType = 1;                                    // 0: the option record leaves it empty
    // Written to the option record even when estimateType is 0, so the two gates can be closed
    // independently.
    int billStyle = 1;                                       // the bill estimate style
    // When false, makeModel reads neither estimateType nor billStyle, because there is no record
    // to hold them.
    bool options = true;                                     // the option table and its record
    // Names are matched exactly against kOptionalTables; a table that is not in that list cannot
    // be left out this way.
    QStringList without;                                     // optional tables left out
    // A pair has an effect only when its table is itself present, since the fields are filtered
    // while the table is being added.
    std::vector<std::pair<QString, QString>> withoutFields;  // (table, field) left out
    // Table gives the detail field a nested table with a GUID field, Data gives a plain string
    // field under the same name, and Absent leaves the field out. A gate that checks only the
    // field's name cannot tell the first two apart.
    enum class Detail { Table, Data, Absent } tradeSummaryDetail = Detail::Table;
};

// makeModel adds the tables in this order. Each name here needs a branch in fieldsOf, or its table
// is created without fields.
const QStringList kOptionalTables = {ptnBidderCostView,
                                     ptnBidNode,
                                     ptnProjectInfo,
                                     ptnTradeSummary,
                                     ptnSummary,
                                     ptnFBFXBQItemTitle,
                                     ptnFBFXNormItemTitle,
                                     ptnEvaluationDetailResource_JiangSu,
                                     ptnPartyAEvalMaterialDetailRes,
                                     ptnProvisionalResource,
                                     ptnRelatedResDetail};

// The fields of an optional table when nothing is left out.
std::vector<VelFieldDef> fieldsOf(const QString& table, const GateModel& gates) {
    if (table == ptnBidderCostView || table == ptnProjectInfo)
        return {fieldDef(pfnCode, VelDataType::String), fieldDef(pfnContent, VelDataType::String)};
    if (table == ptnBidNode)
        return {
            fieldDef(pfnNodeName, VelDataType::String), fieldDef(pfnNodeType, VelDataType::Integer),
            fieldDef(pfnPID, VelDataType::Integer, vfkData, table),
            fieldDef(pfnAmount, VelDataType::Float), fieldDef(pfnFloorArea, VelDataType::Float)};
    // The one branch that reads gates: the detail field changes its kind here, which the
    // name-based filter in addOptionalTable cannot express.
    if (table == ptnTradeSummary) {
        std::vector<VelFieldDef> fields = {fieldDef(pfnCode, VelDataType::String)};
        if (gates.tradeSummaryDetail == GateModel::Detail::Table) {
            fields.push_back(fieldDef(pfnSummaryDetail, VelDataType::String, vfkTable, {}, {},
                                      {fieldDef(pfnGUID, VelDataType::String)}));
        } else if (gates.tradeSummaryDetail == GateModel::Detail::Data) {
            fields.push_back(fieldDef(pfnSummaryDetail, VelDataType::String));
        }
        return fields;
    }
    // Four of these fields are each removed in turn by gateModels: base amount, cost code,
    // description and Remark. Amount stays in every model that has the table.
    if (table == ptnSummary)
        return {fieldDef(pfnBaseAmount, VelDataType::Float, vfkExpression),
                fieldDef(pfnCostCode, VelDataType::String),
                fieldDef(pfnDescription, VelDataType::String),
                fieldDef(pfnAmount, VelDataType::Float),
                fieldDef(QStringLiteral("Remark"), VelDataType::String)};
    // Both title tables get the same schema, with PID linking back to the table itself. Only the
    // second template field is ever left out, by the "without template mirror" models.
    if (table == ptnFBFXBQItemTitle || table == ptnFBFXNormItemTitle)
        return {fieldDef(pfnPID, VelDataType::Integer, vfkData, table),
                fieldDef(pfnGrossRateTempletID, VelDataType::Integer),
                fieldDef(pfn_GrossRateTempletID, VelDataType::Integer)};
    if (table == ptnEvaluationDetailResource_JiangSu)
        return {fieldDef(pfnMaterialForEvaluationID, VelDataType::Integer),
                fieldDef(pfnResID, VelDataType::Integer)};
    if (table == ptnPartyAEvalMaterialDetailRes)
        return {fieldDef(pfnPartyAEvalMaterialID, VelDataType::Integer),
                fieldDef(pfnResID, VelDataType::Integer)};
    if (table == ptnProvisionalResource)
        return {fieldDef(pfnDescription, VelDataType::String),
                fieldDef(pfnUnit, VelDataType::String), fieldDef(pfnSpec, VelDataType::String),
                fieldDef(pfnRate, VelDataType::Float), fieldDef(pfnLocked, VelDataType::Boolean)};
    if (table == ptnRelatedResDetail)
        return {fieldDef(pfnProvisionalResourceID, VelDataType::Integer),
                fieldDef(pfnResID, VelDataType::Integer)};
    // A name without a branch gives an empty field list, not an error, so a forgotten branch shows
    // up only as missing bindings.
    return {};
}

// Adds one table with the schema of fieldsOf minus the fields that gates leaves out. It serves
// both makeModel and the change cases, which call it on a model that already has triggers attached
// and pass a default GateModel to get the full schema.
void addOptionalTable(VelDatabase db, const QString& table, const GateModel& gates) {
    std::vector<VelFieldDef> fields;
    for (const VelFieldDef& field : fieldsOf(table, gates)) {
        // Table and field must both match. Leaving out the description of the summaries, for
        // example, keeps the description of the provisional resources.
        if (std::find(gates.withoutFields.begin(), gates.withoutFields.end(),
                      std::make_pair(table, field.name)) == gates.withoutFields.end())
            fields.push_back(field);
    }
    db.addTable(VelTableDef(table, fields));
}

VelModel makeModel(const GateModel& gates) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    if (gates.options) {
        VelTable options = db.addTable(
            VelTableDef(ptnOption, {fieldDef(pfnEstiType, VelDataType::Integer),
                                    fieldDef(kBillEstimateStyle, VelDataType::Integer)}));
        zortest::addRecord(
            options,
            {{pfnEstiType, gates.estimateType == 0 ? QVariant() : QVariant(gates.estimateType)},
             {kBillEstimateStyle, gates.billStyle}});
    }
    for (const QString& table : kOptionalTables) {
        if (!gates.without.contains(table)) addOptionalTable(db, table, gates);
    }
    return model;
}

// Every optional table and field present, under an estimate type and a bill estimate style.
GateModel allOpen(int type, int style = 1) {
    GateModel gates;
    gates.estimateType = type;
    gates.billStyle = style;
    // Style 1 is the default and is not mentioned: allOpen(2) is "estimate type 2", while
    // allOpen(1, 3) is "estimate type 1, bill estimate style 3".
    gates.name =
        style == 1
            ? QStringLiteral("estimate type %1").arg(type)
            : QStringLiteral("estimate type %1, bill estimate style %2").arg(type).arg(style);
    return gates;
}

// The models: every gate open under each estimate type (and the bill estimate styles the gates
// read), then, from estimate type 1, one model for each gate closed.
std::vector<GateModel> gateModels() {
    std::vector<GateModel> models;
    // The order of the models matters beyond this function: renderPhase lists groups by first
    // appearance and joins the names within a group in this order, so moving a model can change
    // the expected text.
    for (int type : {1, 2, 3}) models.push_back(allOpen(type));
    for (int style : {2, 3, 4}) models.push_back(allOpen(1, style));
    for (int style : {2, 3}) models.push_back(allOpen(2, style));
    // The option table stays in these models, so they show what each estimate type binds when
    // nothing optional exists.
    for (int type : {1, 2, 3}) {
        GateModel none = allOpen(type);
        none.name += QStringLiteral(", no optional tables");
        none.without = kOptionalTables;
        models.push_back(none);
    }
    // The one variable m is reused for the models below. It is reset with GateModel() before a new
    // gate is closed, so that a gate closed for one model does not stay closed in the next.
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
        {QStringLiteral("no bill item titles"), ptnFBFXBQItemTitle},
        {QStringLiteral("no norm item titles"), ptnFBFXNormItemTitle},
        {QStringLiteral("no regional evaluation details"), ptnEvaluationDetailResource_JiangSu},
        {QStringLiteral("no owner's evaluation details"), ptnPartyAEvalMaterialDetailRes},
        {QStringLiteral("no provisional resources"), ptnProvisionalResource},
        {QStringLiteral("no provisional links"), ptnRelatedResDetail},
    };
    // Each of these closes exactly one gate and leaves the estimate type and style at their
    // default of 1.
    for (const auto& table : absent) {
        m = GateModel();
        m.name = table.first;
        m.without = QStringList{table.second};
        models.push_back(m);
    }
    // Without the links the provisional feature is off: estimate types 2 and 3 still watch the
    // provisional mark, and the reference flag is watched only in a project with bid nodes.
    for (int type : {2, 3}) {
        m = allOpen(type);
        m.name += QStringLiteral(", no provisional links");
        m.without = QStringList{ptnRelatedResDetail};
        models.push_back(m);
    }
    m = GateModel();
    m.name = QStringLiteral("no provisional links, no bid nodes");
    // Two gates closed together, because the links and the bid nodes are each missing alone in the
    // list above and their combination is a case of its own.
    m.without = QStringList{ptnRelatedResDetail, ptnBidNode};
    models.push_back(m);
    m = GateModel();
    m.name = QStringLiteral("trade summaries without detail");
    m.tradeSummaryDetail = GateModel::Detail::Absent;
    models.push_back(m);
    // No reset is needed here: the name and the detail kind are the only members that differ from
    // the defaults, and both are overwritten.
    m.name = QStringLiteral("trade summary detail not a table");
    m.tradeSummaryDetail = GateModel::Detail::Data;
    models.push_back(m);
    const std::pair<QString, std::pair<QString, QString>> fieldless[] = {
        {QStringLiteral("summaries without base amount"), {ptnSummary, pfnBaseAmount}},
        {QStringLiteral("summaries without cost code"), {ptnSummary, pfnCostCode}},
        {QStringLiteral("summaries without description"), {ptnSummary, pfnDescription}},
        {QStringLiteral("summaries without remark"), {ptnSummary, QStringLiteral("Remark")}},
        {QStringLiteral("bill item titles without template mirror"),
         {ptnFBFXBQItemTitle, pfn_GrossRateTempletID}},
        {QStringLiteral("norm item titles without template mirror"),
         {ptnFBFXNormItemTitle, pfn_GrossRateTempletID}},
    };
    // The table stays and loses one field, which separates a gate on the schema from a gate on the
    // table's presence.
    for (const auto& field : fieldless) {
        m = GateModel();
        m.name = field.first;
        m.withoutFields = {field.second};
        models.push_back(m);
    }
    return models;
}

// The bindings of one trigger, one per line.
QString bindingsOf(const std::vector<zortest::TriggerBinding>& bindings, const QString& trigger) {
    // Keeps the order in which the bindings were reported, so two models with the same bindings in
    // a different order fall into different groups. A trigger with no bindings gives an empty
    // string, which renderPhase prints as "nothing bound".
    QStringList lines;
    for (const zortest::TriggerBinding& b : bindings) {
        if (b.trigger == trigger) lines << QStringLiteral("    ") + b.binding;
    }
    return lines.join(QLatin1Char('\n'));
}

// For one trigger and phase: the models grouped by the bindings they give, in the order the
// groups first appear, except that the group of the most models comes last as "every other
// model"; a group of every model is said once.
QString renderPhase(const QString& phase, const QStringList& modelNames,
                    const std::vector<QString>& perModel) {
    // QMap iterates by sorted key, so the order of first appearance is kept separately here.
    QStringList order;
    QMap<QString, QStringList> names;
    for (size_t i = 0; i < perModel.size(); ++i) {
        // The test has to come before the next line, which inserts the key.
        if (!names.contains(perModel[i])) order << perModel[i];
        names[perModel[i]] << modelNames[static_cast<int>(i)];
    }
    // Needs at least one model, since first() on an empty list is invalid; gateModels always
    // returns some.
    QString largest = order.first();
    for (const QString& bindings : order) {
        // The comparison is strict, so of two groups of equal size the one that appeared first
        // stays the largest and the output is stable.
        if (names[bindings].size() > names[largest].size()) largest = bindings;
    }
    // Moves the largest group to the end. If four models give A, B, A and C, the order starts as
    // A, B, C; A has two models, so the output names the models of B and of C and then says "every
    // other model" for A.
    order.removeOne(largest);
    order << largest;
    QStringList out;
    for (const QString& bindings : order) {
        QString where = names[bindings].join(QStringLiteral("; "));
        // Tested first, because a single group is also the largest one and would otherwise be
        // called "every other model".
        if (order.size() == 1) {
            where = QStringLiteral("every model");
        } else if (bindings == largest) {
            where = QStringLiteral("every other model");
        }
        // One arg call fills all three places at once, so a percent sign followed by a digit
        // inside a binding's description is not taken for a placeholder.
        out << QStringLiteral("  %1 in %2:%3")
                   .arg(phase, where,
                        bindings.isEmpty() ? QStringLiteral(" nothing bound")
                                           : QLatin1Char('\n') + bindings);
    }
    return out.join(QLatin1Char('\n'));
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
    // A binding left by detach that no trigger's attach made would be in no block above.
    QStringList stray;
    for (size_t i = 0; i < detachedPerModel.size(); ++i) {
        for (const zortest::TriggerBinding& b : detachedPerModel[i]) {
            if (!plugin.triggers().contains(b.trigger))
                stray << modelNames[static_cast<int>(i)] + ": " + b.binding;
        }
    }
    EXPECT_EQ(stray.join(QLatin1Char('\n')), QString());
    const QString rendered = triggers.join(QLatin1Char('\n'));
    if (qEnvironmentVariableIsSet("ZOR_BINDINGS_OUT")) {
        QFile out(qEnvironmentVariable("ZOR_BINDINGS_OUT"));
        if (out.open(QIODevice::WriteOnly)) out.write(rendered.toUtf8() + '\n');
    }
    EXPECT_EQ(rendered, zortest::bindingsTableText());
}

// Detach removes every binding that attach made, whatever changed in between: the estimate
// type, the bill estimate style, the option record, tables that appeared. (A table or a field
// cannot leave a model, so the schema can only open gates after attach.)
struct ChangeCase {
    const char* name;
    GateModel attachedTo;
    // Runs between attach and detach on the model that attachedTo describes.
    std::function<void(VelModel&)> change;
};

// Changes the option record of a live model. It needs the option table and its first record to
// exist, so a case that adds the table or deletes the record has to do its work by other means.
void setOption(VelModel& model, const QString& option, const QVariant& value) {
    VelRecord options = model.findTable(pdnBusinessDB, ptnOption)[0];
    // An invalid QVariant empties the field; a valid zero would be stored as the number 0, which
    // is a different state.
    if (value.isValid()) {
        options.setAsInteger(option, value.toInt());
    } else {
        options.setIsNull(option, true);
    }
}

// Captures by value, because the change runs in the test's loop, long after the arguments of this
// call are gone.
std::function<void(VelModel&)> setting(const QString& option, const QVariant& value) {
    return [option, value](VelModel& m) { setOption(m, option, value); };
}

TEST(TriggerBindingsTest, DetachLeavesNothingBoundAfterTheGatesChanged) {
    // Only the option table remains, so nearly every gate is closed at attach and the change can
    // open them all.
    GateModel bare = allOpen(1);
    bare.without = kOptionalTables;
    GateModel noOptions;
    noOptions.options = false;
    GateModel type2WithoutLinks = allOpen(2);
    type2WithoutLinks.without = QStringList{ptnRelatedResDetail};
    GateModel type1WithoutLinks;
    type1WithoutLinks.without = QStringList{ptnRelatedResDetail};
    const ChangeCase cases[] = {
        {"estimate type 1 to 2", allOpen(1), setting(pfnEstiType, 2)},
        {"estimate type 1 to 3", allOpen(1), setting(pfnEstiType, 3)},
        {"estimate type 2 to 1", allOpen(2), setting(pfnEstiType, 1)},
        {"estimate type 3 to 1", allOpen(3), setting(pfnEstiType, 1)},
        {"estimate type 2 emptied", allOpen(2), setting(pfnEstiType, QVariant())},
        {"bill estimate style 2 to 1", allOpen(1, 2), setting(kBillEstimateStyle, 1)},
        {"bill estimate style 3 to 1", allOpen(1, 3), setting(kBillEstimateStyle, 1)},
        {"bill estimate style 4 emptied", allOpen(1, 4), setting(kBillEstimateStyle, QVariant())},
        {"estimate type 1 to 2 under bill estimate style 3", allOpen(1, 3),
         setting(pfnEstiType, 2)},
        {"estimate type 2 to 1 without provisional links", type2WithoutLinks,
         setting(pfnEstiType, 1)},
        {"estimate type 2 to 1, provisional links added", type2WithoutLinks,
         [](VelModel& m) {
             // The table is added before the estimate type changes, so both gates differ from what
             // attach saw by the time detach runs.
             addOptionalTable(m.findDatabase(pdnBusinessDB), ptnRelatedResDetail, GateModel());
             setOption(m, pfnEstiType, 1);
         }},
        {"provisional links added, estimate type 1 to 2", type1WithoutLinks,
         [](VelModel& m) {
             addOptionalTable(m.findDatabase(pdnBusinessDB), ptnRelatedResDetail, GateModel());
             setOption(m, pfnEstiType, 2);
         }},
        {"option record of type 2 deleted", allOpen(2),
         [](VelModel& m) {
             VelTable options = m.findTable(pdnBusinessDB, ptnOption);
             // The option table stays without a record, which differs from an emptied field: there
             // is no row left to read the type from.
             options.remove(options[0]);
         }},
        {"optional tables added, estimate type 1 to 2", bare,
         [](VelModel& m) {
             // The case starts from bare, which lacks every table of this list, so no table is
             // added twice.
             for (const QString& table : kOptionalTables)
                 addOptionalTable(m.findDatabase(pdnBusinessDB), table, GateModel());
             setOption(m, pfnEstiType, 2);
         }},
        {"option table of type 2 added", noOptions,
         [](VelModel& m) {
             // The new table has no bill estimate style field, so detach meets an option table
             // with a narrower schema than makeModel gives.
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
        // Without this check a case that bound nothing at attach would pass for no reason. It ends
        // the whole test, while the comparison below lets the remaining cases run.
        ASSERT_FALSE(plugin.attach(model).empty()) << c.name;
        c.change(model);
        QStringList left;
        // What detach returns is what is still bound, so the text is empty when all bindings are
        // gone and otherwise names each leftover with its trigger.
        for (const zortest::TriggerBinding& b : plugin.detach(model))
            left << b.trigger + ": " + b.binding;
        EXPECT_EQ(left.join(QLatin1Char('\n')), QString()) << c.name;
    }
}

}  // namespace
