/*
 * Builds the models the benchmarks edit and attaches triggers to them. A model begins as the
 * schema text, read from disk once and parsed anew for each model, and the builders then append
 * records table by table, parents before the records that name their ids. The returned struct
 * carries the model together with handles to the records a workload will edit. Triggers come last,
 * by a separate call: attachAll goes through the loaded plug-in, attachRule through one linked-in
 * trigger. The plug-in and those triggers are static and shared by all models of the process.
 */
#include "Workloads.h"

#include <QFile>

#include "base/RunnerError.h"
#include "framework/ZorTriggerRegistry.h"
#include "input/ProjectFile.h"
#include "run/PluginLoader.h"
#include "triggers/bill_items/ZorBQRateLockedTrigger.h"
#include "triggers/bill_items/ZorSetGUIDBeforeInsertTrigger.h"
#include "triggers/fees/ZorTradeSummaryFieldUpdateTrigger.h"
#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"
#include "triggers/resources/ZorUpdateDetailResourceRateTrigger.h"

namespace zorbench {

namespace {

const QString kBusinessDB = QStringLiteral("BusinessDB");

// The static is filled on the first call, so later models cost no disk access. A file that cannot
// be opened ends the program through qFatal, since no workload can run without the schema.
const QByteArray& schemaText() {
    static const QByteArray text = [] {
        QFile file(QStringLiteral(ZOR_BENCH_SCHEMA));
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", ZOR_BENCH_SCHEMA);
        return file.readAll();
    }();
    return text;
}

VelTable table(const VelModel& model, const QString& name) {
    return model.findDatabase(kBusinessDB).findTable(name);
}

}  // namespace

// Only the text is shared between calls. Each call parses it and reads a project of its own, so
// edits to one model do not show in the next.
VelModel emptyProject() {
    const QString name = QStringLiteral("project-schema.json");
    const QJsonDocument document = zorhost::parseJson(schemaText(), name);
    return zorhost::readProject(QJsonValue(document.object()), zorhost::JsonSource(name),
                                zorhost::JsonPlace());
}

void attachAll(const VelModel& model) {
    // The pointer is static and its object is never deleted, so no destructor runs at exit while
    // models may still hold the plug-in's triggers.
    static const zorhost::Plugin* plugin = [] {
        auto* loaded = new zorhost::Plugin(QStringLiteral(ZOR_PLUGIN_PATH));
        loaded->initEngine(QString());
        return loaded;
    }();
    plugin->attach(model);
}

void attachRule(const VelModel& model, Rule rule) {
    // One instance of each (the identifier's trigger registers itself, and a second instance
    // of its class would be refused), attached through a registry of one, as the plug-in
    // attaches its own.
    static ZorQuantityIsZeroTrigger zeroFlag;
    static ZorTradeSummaryFieldUpdateTrigger tradeSummary;
    static ZorSetGUIDBeforeInsertTrigger freshId;
    static ZorUpdateDetailResourceRateTrigger evaluationRate;
    static ZorBQRateLockedTrigger lock;
    // Rule's value is the index here: Rule::FreshId is 2 and picks freshId. A rule added or moved
    // in the enum needs the same change in this array, or another trigger is measured without any
    // error.
    ZorBaseTrigger* const triggers[] = {&zeroFlag, &tradeSummary, &freshId, &evaluationRate,
                                        &lock};  // in the order of Rule
    ZorTriggerRegistry registry;
    registry.registerTrigger(*triggers[static_cast<int>(rule)]);
    zorAttachAll(registry, model);
}

// Titles are appended first because each item stores the id of its title. With items to make,
// `titles` must be at least 1, as the title is chosen by a remainder.
BillItems billItems(int items, int titles) {
    BillItems world;
    world.model = emptyProject();
    world.titles = table(world.model, QStringLiteral("FBFX:BQItemTitle"));
    world.items = table(world.model, QStringLiteral("FBFX:BQItem"));
    const QString pid = QStringLiteral("PID"), code = QStringLiteral("Code"),
                  quantity = QStringLiteral("Quantity"), locked = QStringLiteral("BQRateLocked");
    std::vector<int> titleIds;
    for (int t = 0; t < titles; ++t) {
        VelRecord title = world.titles.newRecord();
        title.setAsString(code, QString::number(t + 1));
        title.setAsBoolean(locked, false);
        world.titles.append(title);
        titleIds.push_back(title.id());
    }
    world.records.reserve(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
        VelRecord item = world.items.newRecord();
        // Deals the items out in turn: with 1000 titles, items 0, 1000 and 2000 fall under the
        // first title, and a million items give each title 1000.
        item.setAsInteger(pid, titleIds[static_cast<size_t>(i) % titleIds.size()]);
        // Five digits is a minimum width: item 42 gets 010100042, while item 100000 gets the
        // longer 0101100000.
        item.setAsString(code, QStringLiteral("0101%1").arg(i, 5, 10, QLatin1Char('0')));
        item.setAsFloat(quantity, 1.0);
        item.setAsBoolean(locked, false);
        world.items.append(item);
        world.records.push_back(item);
    }
    return world;
}

// Walks down the levels, moving `first` past each and multiplying its size by the fanout. With
// fanout 3 and depth 2, `first` goes 0, 1, 4 and `count` 1, 3, 9, so the result is records 4 to
// 12. The depth must not exceed the one the tree was built with, or the range runs past the end of
// `records`.
std::vector<VelRecord> TitleTree::level(int depth) const {
    size_t first = 0, count = 1;
    for (int d = 0; d < depth; ++d) {
        first += count;
        count *= static_cast<size_t>(fanout);
    }
    return std::vector<VelRecord>(records.begin() + static_cast<std::ptrdiff_t>(first),
                                  records.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// Grows the tree one level at a time from the records already made, which gives the breadth-first
// order that level() relies on. Depth 2 with fanout 3 makes 1 + 3 + 9 = 13 titles.
TitleTree titleTree(int depth, int fanout) {
    TitleTree tree;
    tree.fanout = fanout;
    tree.model = emptyProject();
    tree.titles = table(tree.model, QStringLiteral("FBFX:BQItemTitle"));
    const QString pid = QStringLiteral("PID"), code = QStringLiteral("Code"),
                  trade = QStringLiteral("TradeSummaryID"), locked = QStringLiteral("BQRateLocked");
    VelRecord top = tree.titles.newRecord();
    top.setAsString(code, QStringLiteral("A"));
    top.setAsInteger(trade, 1);
    top.setAsBoolean(locked, false);
    tree.titles.append(top);
    tree.records.push_back(top);
    size_t levelBegin = 0;
    for (int d = 1; d <= depth; ++d) {
        // Taken before any child is added: `records` grows inside the loop, and the bound must
        // stay at the end of the parents' level.
        const size_t levelEnd = tree.records.size();
        for (size_t p = levelBegin; p < levelEnd; ++p) {
            // A copy of the handle, not a reference, since push_back below may move the vector's
            // elements.
            const VelRecord parent = tree.records[p];
            for (int c = 0; c < fanout; ++c) {
                VelRecord title = tree.titles.newRecord();
                title.setAsInteger(pid, parent.id());
                // The code spells the path from the top: the second child of A.1 is A.1.2.
                title.setAsString(
                    code, parent.asString(code) + QLatin1Char('.') + QString::number(c + 1));
                title.setAsInteger(trade, 1);
                title.setAsBoolean(locked, false);
                tree.titles.append(title);
                tree.records.push_back(title);
            }
        }
        levelBegin = levelEnd;
    }
    return tree;
}

// Each group is one master record with `rows` detail rows, and each detail row links that master
// to a resource made just for it.
Materials materials(int groups, int rows) {
    Materials world;
    world.model = emptyProject();
    world.resources = table(world.model, QStringLiteral("Resource"));
    VelTable masters = table(world.model, QStringLiteral("MaterialForEvaluation"));
    VelTable details = table(world.model, QStringLiteral("EvaluationDetailResource"));
    const QString code = QStringLiteral("Code"), rate = QStringLiteral("_MarketRate"),
                  tax = QStringLiteral("TaxRatio"), source = QStringLiteral("PriceSource"),
                  locked = QStringLiteral("MarketRateLocked"),
                  master = QStringLiteral("MaterialForEvaluationID"),
                  resource = QStringLiteral("ResID"), factor = QStringLiteral("UnitFactor"),
                  relation = QStringLiteral("RelationshipType");
    for (int g = 0; g < groups; ++g) {
        VelRecord material = masters.newRecord();
        material.setAsString(code, QStringLiteral("M%1").arg(g));
        material.setAsInteger(relation, 1);
        masters.append(material);
        for (int r = 0; r < rows; ++r) {
            // Odd rows have rate 4000 with factor 1000, even rows rate 4 with factor 1, so the
            // rate divided by the factor is 4 in every row at the start.
            const bool big = r % 2 == 1;
            VelRecord res = world.resources.newRecord();
            res.setAsString(code, QStringLiteral("C%1-%2").arg(g).arg(r));
            res.setAsFloat(rate, big ? 4000.0 : 4.0);
            res.setAsFloat(tax, 0.09);
            res.setAsString(source, QStringLiteral("信息价"));
            // With a single row per group, the locked resource is also the one listed in
            // `changed`.
            res.setAsBoolean(locked, r == rows - 1);
            world.resources.append(res);
            if (r == 0) world.changed.push_back(res);
            VelRecord row = details.newRecord();
            row.setAsInteger(master, material.id());
            row.setAsInteger(resource, res.id());
            row.setAsFloat(factor, big ? 1000.0 : 1.0);
            details.append(row);
        }
    }
    return world;
}

}  // namespace zorbench
