// A resource no longer referenced leaves the evaluation detail tables; automatic materials go
// with their last row, under each table's own rule.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ProvisionalTestSupport.h"
#include "triggers/resources/ZorMFEResourceIsReferedTrigger.h"

using namespace restest;

namespace {

// Checks what happens to evaluation data when a resource's reference flag turns false. Its detail
// rows are removed from three pairs of detail and master tables, and a master left without rows
// may go as well, depending on its automatic mark, its table and one option. A test builds a
// world, attaches the trigger, clears the flag on resource 1 and compares the remaining ids, which
// the state text gathers in the order of this list. Resource 2 shares some masters, which shows
// that those stay.
const QStringList kTables = {ptnEvaluationDetailResource,         ptnMaterialForEvaluation,
                             ptnEvaluationDetailResource_JiangSu, ptnMaterialForEvaluation_Jiangsu,
                             ptnPartyAEvalMaterialDetailRes,      ptnPartyAEvalMaterial};

// Resources 1 and 2. General materials: 1 automatic with only resource 1's row, 2 automatic
// shared with resource 2, 3 not automatic, 4 with a null mark; row 106 names no material.
// Regional: 1 automatic shared, 2 automatic with only resource 1's row. Owner's: 1 automatic,
// 2 not automatic, 3 automatic shared.
struct EvaluationWorld : World {
    explicit EvaluationWorld(Shape shape) : World(withTables(std::move(shape))) {
        add(ptnResource, 1, {{pfnIsRefered, true}});
        add(ptnResource, 2, {{pfnIsRefered, true}});
        for (const QString& masters :
             {ptnMaterialForEvaluation, ptnMaterialForEvaluation_Jiangsu, ptnPartyAEvalMaterial}) {
            add(masters, 1, {{pfnAutoDelState, true}});
            // Master 2 is automatic except in the owner's table, and master 3 is automatic only
            // there, so each table has both marked and unmarked masters.
            add(masters, 2, {{pfnAutoDelState, masters != ptnPartyAEvalMaterial}});
            add(masters, 3, {{pfnAutoDelState, masters == ptnPartyAEvalMaterial}});
            // No value is given, so the mark is null; that must count as not automatic.
            add(masters, 4, {});
        }
        const auto general = [&](int id, int resource, int master) {
            add(ptnEvaluationDetailResource, id,
                {{pfnResID, resource}, {pfnMaterialForEvaluationID, master}});
        };
        general(101, 1, 1);
        general(102, 1, 2);
        general(103, 2, 2);
        general(104, 1, 3);
        general(105, 1, 4);
        // Master 99 does not exist. The row must still be removed, and the missing master must not
        // stop the others.
        general(106, 1, 99);
        const auto regional = [&](int id, int resource, int master) {
            add(ptnEvaluationDetailResource_JiangSu, id,
                {{pfnResID, resource}, {pfnMaterialForEvaluationID, master}});
        };
        regional(201, 1, 1);
        regional(202, 2, 1);
        regional(203, 1, 2);
        const auto owners = [&](int id, int resource, int master) {
            add(ptnPartyAEvalMaterialDetailRes, id,
                {{pfnResID, resource}, {pfnPartyAEvalMaterialID, master}});
        };
        owners(301, 1, 1);
        owners(302, 1, 2);
        owners(303, 1, 3);
        owners(304, 2, 3);
    }
    // An empty set of tables means the full evaluation set here, so a test that wants a project
    // without tables has to use World directly.
    static Shape withTables(Shape shape) {
        if (shape.tables.isEmpty()) shape.tables = evaluationTables();
        return shape;
    }
    // A table with no rows is left out entirely, so one emptied by mistake shows as a missing
    // line.
    QString state() const {
        QStringList lines;
        for (const QString& name : kTables)
            if (!table(name).isEmpty()) lines << name + ": " + ids(name);
        return lines.join('\n');
    }
};

// Only the general masters vary between cases. Resource 1's rows go in all three detail tables,
// leaving 103, 202 and 304. Regional master 2 is automatic and loses its only row, yet stays;
// owner's master 1 goes, while 3 is kept by row 304.
QString expected(const char* generalMasters) {
    return QStringLiteral(
               "EvaluationDetailResource: 103\n"
               "MaterialForEvaluation: %1\n"
               "EvaluationDetailResource_JiangSu: 202\n"
               "MaterialForEvaluation_Jiangsu: 1 2 3 4\n"
               "PartyAEvalMaterialDetailRes: 304\n"
               "PartyAEvalMaterial: 2 3 4")
        .arg(QString::fromLatin1(generalMasters));
}

const char* const kUntouched =
    "EvaluationDetailResource: 101 102 103 104 105 106\n"
    "MaterialForEvaluation: 1 2 3 4\n"
    "EvaluationDetailResource_JiangSu: 201 202 203\n"
    "MaterialForEvaluation_Jiangsu: 1 2 3 4\n"
    "PartyAEvalMaterialDetailRes: 301 302 303 304\n"
    "PartyAEvalMaterial: 1 2 3 4";

// The option governs the general masters alone: master 1 stays when it is false and goes when it
// is true or absent. Masters 2, 3 and 4 stay either way, being shared, not automatic and unmarked.
// The owner's master 1 goes whatever the option says.
TEST(MFEResourceIsReferedTriggerTest, EachDetailTableHasItsOwnRemovalRule) {
    const QString cascade = QStringLiteral("IsNeedAascadeDeleteMFE");
    struct Case {
        const char* name;
        bool optionTable;
        QMap<QString, QVariant> options;
        bool resIdIndexes;
        const char* generalMasters;
    };
    const Case cases[] = {
        {"no option table", false, {}, true, "2 3 4"},
        {"option table without the option", true, {{pfnEstiType, 1}}, true, "2 3 4"},
        {"cascading on", true, {{cascade, true}}, true, "2 3 4"},
        {"cascading off", true, {{cascade, false}}, true, "1 2 3 4"},
        {"no ResID index files", true, {{cascade, true}}, false, "2 3 4"},
        {"no ResID index files, cascading off", true, {{cascade, false}}, false, "1 2 3 4"},
    };
    for (const Case& c : cases) {
        Shape shape;
        shape.optionTable = c.optionTable;
        shape.options = c.options;
        // Without the ResID indexes the outcome must be the same, so the rows have to be found in
        // another way.
        shape.resIdIndexes = c.resIdIndexes;
        EvaluationWorld world(shape);
        ZorMFEResourceIsReferedTrigger trigger;
        const Attached attached(world.model, {&trigger});
        world.record(ptnResource, 1).setAsBoolean(pfnIsRefered, false);
        EXPECT_EQ(world.state(), expected(c.generalMasters)) << c.name;
    }
}

// Without the mark field a master cannot be known as automatic, so even master 1, left with no
// rows, is kept. The detail rows are removed all the same.
TEST(MFEResourceIsReferedTriggerTest, MastersWithoutTheAutomaticMarkStay) {
    Shape shape;
    shape.withoutFields = {ptnMaterialForEvaluation + ".AutoDelState",
                           ptnPartyAEvalMaterial + ".AutoDelState"};
    EvaluationWorld world(shape);
    ZorMFEResourceIsReferedTrigger trigger;
    const Attached attached(world.model, {&trigger});
    world.record(ptnResource, 1).setAsBoolean(pfnIsRefered, false);
    EXPECT_EQ(world.ids(ptnMaterialForEvaluation), "1 2 3 4");
    EXPECT_EQ(world.ids(ptnPartyAEvalMaterial), "1 2 3 4");
    EXPECT_EQ(world.ids(ptnEvaluationDetailResource), "103");
}

TEST(MFEResourceIsReferedTriggerTest, NothingHappensUnlessTheFlagTurnsFalse) {
    struct Case {
        const char* name;
        int resource;
        bool value;
        bool commandMode;
    };
    const Case cases[] = {{"set true", 1, true, false},
                          {"command mode", 1, false, true},
                          {"a resource without rows", 3, false, false}};
    for (const Case& c : cases) {
        // Braces are needed: with round brackets this line would declare a function taking a
        // function, not a world.
        EvaluationWorld world{Shape()};
        world.add(ptnResource, 3, {{pfnIsRefered, true}});
        ZorMFEResourceIsReferedTrigger trigger;
        const Attached attached(world.model, {&trigger});
        world.model.setCommandMode(c.commandMode ? 1 : 0);
        VelRecord resource = world.record(ptnResource, c.resource);
        if (c.value) {  // start from false, unseen
            // Resource 1 starts as true, so writing false with events running would already remove
            // its rows. Pausing them makes the write below a real change from false to true.
            world.model.beginPauseEvents();
            resource.setAsBoolean(pfnIsRefered, false);
            world.model.endPauseEvents();
        }
        resource.setAsBoolean(pfnIsRefered, c.value);
        // The text covers the six evaluation tables and not the resources, so the extra resource 3
        // does not disturb it.
        EXPECT_EQ(world.state(), kUntouched) << c.name;
    }
}

// The general and regional tables are absent in both blocks, so the trigger has to pass over them
// and still handle the owner's pair.
TEST(MFEResourceIsReferedTriggerTest, WorksWithWhicheverDetailTablesTheProjectHas) {
    Shape shape;
    shape.tables = {ptnResource, ptnPartyAEvalMaterialDetailRes, ptnPartyAEvalMaterial};
    shape.withoutFields = {ptnPartyAEvalMaterialDetailRes + ".ResID"};
    // Without ResID the owner's rows cannot name resources: nothing is removed.
    {
        // A plain World is used because EvaluationWorld would add rows to tables this shape does
        // not have.
        World world(shape);
        world.add(ptnResource, 1, {{pfnIsRefered, true}});
        world.add(ptnPartyAEvalMaterial, 1, {{pfnAutoDelState, true}});
        world.add(ptnPartyAEvalMaterialDetailRes, 301, {{pfnPartyAEvalMaterialID, 1}});
        ZorMFEResourceIsReferedTrigger trigger;
        const Attached attached(world.model, {&trigger});
        world.record(ptnResource, 1).setAsBoolean(pfnIsRefered, false);
        EXPECT_EQ(world.ids(ptnPartyAEvalMaterialDetailRes), "301");
        EXPECT_EQ(world.ids(ptnPartyAEvalMaterial), "1");
    }
    // With ResID back in the structure, the same single row and master are now both removed.
    shape.withoutFields.clear();
    {
        World world(shape);
        world.add(ptnResource, 1, {{pfnIsRefered, true}});
        world.add(ptnPartyAEvalMaterial, 1, {{pfnAutoDelState, true}});
        world.add(ptnPartyAEvalMaterialDetailRes, 301,
                  {{pfnResID, 1}, {pfnPartyAEvalMaterialID, 1}});
        ZorMFEResourceIsReferedTrigger trigger;
        const Attached attached(world.model, {&trigger});
        world.record(ptnResource, 1).setAsBoolean(pfnIsRefered, false);
        EXPECT_EQ(world.ids(ptnPartyAEvalMaterialDetailRes), "");
        EXPECT_EQ(world.ids(ptnPartyAEvalMaterial), "");
    }
}

TEST(MFEResourceIsReferedTriggerTest, BindsTheFlagWithoutAGate) {
    for (const bool withTables : {true, false}) {
        Shape shape;
        // The empty set is meant literally, as World does not fill it in. The binding must be made
        // even when the Resource table is absent.
        shape.tables = withTables ? evaluationTables() : QSet<QString>{};
        shape.optionTable = false;
        World world(shape);
        ZorMFEResourceIsReferedTrigger trigger;
        trigger.attach(world.model);
        EXPECT_EQ(
            zortest::renderBindings(world.model),
            "after-update BusinessDB Resource.IsRefered ZorAfterIsReferedFieldUpdateEvent ''");
        trigger.detach(world.model);
        EXPECT_EQ(world.model.bindingCount(), 0);
    }
}

}  // namespace
