// A resource no longer referenced loses its provisional links and its material-for-evaluation
// relations; the trigger binds with the provisional feature or a bid structure with provisional
// resources; its place in the registry.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ProvisionalTestSupport.h"
#include "triggers/resources/ZorMFEResourceIsReferedTrigger.h"
#include "triggers/resources/ZorResourceIsReferedTrigger.h"
#include "vel/VelObserver.h"

using namespace restest;

namespace {

// Clears the refered flag of resource 1 in a small project and checks what the bound triggers take
// away. Each test that edits the flag builds a fresh ReferencedWorld, attaches its triggers and
// only then makes the edit. Resource 2 shares provisional resource 11 and has a regional row of
// its own, so a routine that removes too much shows up in the rendered links and ids. The binding
// test adds no records: it attaches the trigger to different sets of tables and compares the
// rendered bindings.
struct ReferencedWorld : World {
    ReferencedWorld() : World(shape()) {
        add(ptnResource, 1, {{pfnIsRefered, true}});
        add(ptnResource, 2, {{pfnIsRefered, true}});
        add(ptnProvisionalResource, 11, {});
        link(1, 11);
        link(2, 11);
        // General row 101 is the only one that names this material, so clearing resource 1 leaves
        // the material without general rows. That is what tells the two triggers apart: one keeps
        // the material, the other deletes it.
        add(ptnMaterialForEvaluation, 1, {{pfnAutoDelState, true}});
        add(ptnEvaluationDetailResource, 101, {{pfnResID, 1}, {pfnMaterialForEvaluationID, 1}});
        add(ptnEvaluationDetailResource_JiangSu, 201, {{pfnResID, 1}});
        add(ptnEvaluationDetailResource_JiangSu, 202, {{pfnResID, 2}});
    }
    // Static because the constructor calls it to build the argument of World, before any part of
    // this object exists.
    static Shape shape() {
        Shape s;
        s.tables = provisionalTables() + evaluationTables();
        s.resIdIndexes = false;
        return s;
    }
};

TEST(ResourceIsReferedTriggerTest, ClearedFlagUnlinksThenDropsEvaluationRelations) {
    ReferencedWorld world;
    ZorResourceIsReferedTrigger trigger;
    const Attached attached(world.model, {&trigger});
    // Created after the setup and just before the edit, so the exact comparison below covers the
    // calls of that edit.
    const zortest::JournalRecorder journal;
    world.record(ptnResource, 1).setAsBoolean(pfnIsRefered, false);
    EXPECT_EQ(journal.calls.join('\n'),
              "ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob(Resource#1,true)\n"
              "ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated(Resource#1)");
    EXPECT_EQ(world.links(), "2->11");
    EXPECT_EQ(world.ids(ptnEvaluationDetailResource), "");
    EXPECT_EQ(world.ids(ptnEvaluationDetailResource_JiangSu), "202");
    // The relation routine leaves the materials themselves alone.
    EXPECT_EQ(world.ids(ptnMaterialForEvaluation), "1");
}

// The first pass raises the flag in ordinary editing, the second clears it in command mode.
// Neither may call a shared routine or touch a record.
TEST(ResourceIsReferedTriggerTest, SetFlagAndCommandModeChangeNothing) {
    for (const bool commandMode : {false, true}) {
        ReferencedWorld world;
        ZorResourceIsReferedTrigger trigger;
        const Attached attached(world.model, {&trigger});
        VelRecord resource = world.record(ptnResource, 1);
        const zortest::JournalRecorder journal;
        if (commandMode) {
            world.model.setCommandMode(1);
            resource.setAsBoolean(pfnIsRefered, false);
        } else {
            // The flag starts as true, so it has to be lowered first for the later write to be a
            // real change. Pausing events keeps that lowering from waking the trigger.
            world.model.beginPauseEvents();
            resource.setAsBoolean(pfnIsRefered, false);
            world.model.endPauseEvents();
            resource.setAsBoolean(pfnIsRefered, true);
        }
        EXPECT_EQ(journal.calls, QStringList()) << commandMode;
        EXPECT_EQ(world.links(), "1->11 2->11") << commandMode;
        EXPECT_EQ(world.ids(ptnEvaluationDetailResource_JiangSu), "201 202") << commandMode;
    }
}

// With both triggers of the flag bound, the evaluation side runs first (registry order): its
// master rules apply before the relation routine finds nothing left to remove.
TEST(ResourceIsReferedTriggerTest, EvaluationSideRunsFirstInRegistryOrder) {
    ReferencedWorld world;
    ZorMFEResourceIsReferedTrigger evaluationSide;
    ZorResourceIsReferedTrigger provisionalSide;
    const Attached attached(world.model, {&evaluationSide, &provisionalSide});
    world.record(ptnResource, 1).setAsBoolean(pfnIsRefered, false);
    // The material goes here, whereas it stays when the provisional trigger is attached alone.
    EXPECT_EQ(world.ids(ptnMaterialForEvaluation), "");
    EXPECT_EQ(world.ids(ptnEvaluationDetailResource_JiangSu), "202");
    EXPECT_EQ(world.links(), "2->11");
}

// The rule is the provisional feature, or the bid structure together with provisional resources.
// Either half of the second condition alone binds nothing, and the link table does not stand in
// for the provisional resource table.
TEST(ResourceIsReferedTriggerTest, BindsWithTheFeatureOrABidStructureWithProvisionalResources) {
    const QString bound =
        "after-update BusinessDB Resource.IsRefered ZorProResAfterIsReferedFieldUpdateEvent ''";
    struct Case {
        const char* name;
        QSet<QString> tables;
        QString expected;
    };
    const Case cases[] = {
        {"provisional feature", provisionalTables(), bound},
        {"bid structure and provisional resources",
         {ptnResource, ptnBidNode, ptnProvisionalResource},
         bound},
        {"bid structure alone", {ptnResource, ptnBidNode}, ""},
        {"provisional resources alone", {ptnResource, ptnProvisionalResource}, ""},
        {"link table and bid structure", {ptnResource, ptnBidNode, ptnRelatedResDetail}, ""},
        {"neither", {ptnResource}, ""},
    };
    for (const Case& c : cases) {
        Shape shape;
        shape.tables = c.tables;
        World world(shape);
        ZorResourceIsReferedTrigger trigger;
        trigger.attach(world.model);
        EXPECT_EQ(zortest::renderBindings(world.model), c.expected) << c.name;
        // Also runs for the cases that bound nothing, where detach has to cope with having no
        // binding to remove.
        trigger.detach(world.model);
        EXPECT_EQ(world.model.bindingCount(), 0) << c.name;
    }
}

}  // namespace
