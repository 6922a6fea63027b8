// The bid trigger's bindings and its structure rules: summary rows that follow inserted, moved
// and re-parented nodes, and distinct single works names.
#include <gtest/gtest.h>

#include <functional>

#include "framework/ZorException.h"
#include "tests/triggers/bid/BidTestSupport.h"

namespace {

using bidtest::BidShape;
using bidtest::BidWorld;

// One line of renderBindings: the moment, the database, the table with its field, the handler
// class and its argument. This binding sits on the summary table but appears only if the bidder
// cost view, its target, exists.
const QString kCostViewBinding =
    "after-update BusinessDB Summary.Amount ZorAfterSummaryChangeEvent ''";
// Bound together when the node table exists. The lines stand in binding order, and the test
// compares the joined text, so reordering the trigger's subscriptions shows up as a failure.
const QString kNodeBindings =
    "after-update BusinessDB BidNode.Amount ZorAfterBidNodeAmountChangeEvent ''\n"
    "after-insert BusinessDB BidNode ZorAfterBidNodeInsertEvent ''\n"
    "after-update BusinessDB BidNode.NodeName ZorAfterBidNodeNameUpdateEvent ''\n"
    "after-update BusinessDB BidNode.FloorArea ZorAfterBidNodeFloorAreaUpdateEvent ''\n"
    "before-update BusinessDB BidNode.NodeName ZorBeforeNodeNameUpdateEvent ''\n"
    "before-move BusinessDB BidNode ZorBeforeMoveBidNodeEvent ''\n"
    "before-update BusinessDB BidNode.PID ZorBeforeNodePIDUpdateEvent ''\n"
    "after-update BusinessDB BidNode.PID ZorAfterBidNodePIDUpdateEvent ''";
// Present only with the project information table. It stays bound without a node table, although
// its handler then changes nothing.
const QString kProjectInfoBinding =
    "after-update BusinessDB ProjectInfo.Content ZorAfterBidProjectInfoUpdateEvent ''";

// Each case drops one gate table and expects exactly that group to vanish while the others keep
// their order. The estimate type case expects the full set.
TEST(BidTriggerBindings, EachGroupIsBoundWhereItsGateTableExistsAndDetachRemovesIt) {
    struct Case {
        const char* name;
        BidShape shape;
        QStringList expected;
    } cases[] = {
        {"every gate table", BidShape{}, {kCostViewBinding, kNodeBindings, kProjectInfoBinding}},
        {"another estimate type",
         [] {
             BidShape s;
             s.estiType = 2;
             return s;
         }(),
         {kCostViewBinding, kNodeBindings, kProjectInfoBinding}},
        {"no bidder cost view",
         [] {
             BidShape s;
             s.costView = false;
             return s;
         }(),
         {kNodeBindings, kProjectInfoBinding}},
        {"no bid nodes",
         [] {
             BidShape s;
             s.nodes = false;
             return s;
         }(),
         {kCostViewBinding, kProjectInfoBinding}},
        {"no project information",
         [] {
             BidShape s;
             s.projectInfo = false;
             return s;
         }(),
         {kCostViewBinding, kNodeBindings}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world(c.shape);
        // Compares text and not a set, so a missing, extra, doubled or reordered binding fails
        // alike.
        EXPECT_EQ(zortest::renderBindings(world.model), c.expected.join('\n'));
        // Detached by hand to check that nothing stays bound. The world's destructor then detaches
        // again from a model that has no bindings left.
        world.trigger.detach(world.model);
        EXPECT_EQ(world.model.bindingCount(), 0);
    }
}

// The first check reads the rows made while the world was built: node 4 hangs under A and has
// none, and no node had an amount yet.
TEST(BidStructure, InsertedTopLevelChildrenGetSummaryRowsInTheNodesOrder) {
    BidWorld world;
    EXPECT_EQ(world.summaryRows(),
              "1{BidNodeID=2,Description=A,BaseAmount=null} "
              "2{BidNodeID=3,Description=B,BaseAmount=null} "
              "3{BidNodeID=5,Description=C,BaseAmount=null}");
    // A node inserted between two top-level children takes its row between theirs.
    VelRecord d = world.nodes.newRecord();
    // The record is filled before it goes into the table, so the insert rule already sees its
    // parent, name and amount and can set the row's base amount to 40.
    d.setId(6);
    d.setAsString(pfnNodeName, "D");
    d.setAsInteger(pfnNodeType, 1);
    d.setAsInteger(pfnPID, 1);
    d.setAsFloat(pfnAmount, 40);
    // Positions count from 0, so 3 is the place of U and the nodes become 1 2 3 6 4 5. Among the
    // project's children D stands between B and C. Its row has id 4 yet comes third, because row
    // ids follow creation and not position.
    ASSERT_TRUE(world.nodes.insert(3, d));
    EXPECT_EQ(zortest::render(world.summary, {pfnBidNodeID, pfnBaseAmount}),
              "1{BidNodeID=2,BaseAmount=null} 2{BidNodeID=3,BaseAmount=null} "
              "4{BidNodeID=6,BaseAmount=40[40]} 3{BidNodeID=5,BaseAmount=null}");
}

// Positions count from 0 in the order 1 2 3 4 5. Moving 1 to 4 takes A to the place of C, and its
// row goes last as well. In the last case A goes to the place of U: the nodes read 1 3 4 2 5, but
// the summary keeps 2 3 5, because the place aimed at did not hold a top-level child.
TEST(BidStructure, MovingATopLevelChildMovesItsSummaryRowAndDeeperMovesChangeNothing) {
    struct Case {
        const char* name;
        int from, to;
        const char* nodeOrder;
        const char* summaryOrder;
    } cases[] = {
        {"a top-level child to the place of another", 1, 4, "1 3 4 5 2", "3 5 2"},
        {"a top-level child upwards", 4, 2, "1 2 5 3 4", "2 5 3"},
        {"a deeper node", 3, 1, "1 4 2 3 5", "2 3 5"},
        {"a top-level child to the place of a deeper node", 1, 3, "1 3 4 2 5", "2 3 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world;
        ASSERT_TRUE(world.nodes.move(c.from, c.to));
        QStringList nodeIds, summaryIds;
        for (int i = 0; i < world.nodes.recordCount(); ++i)
            nodeIds << QString::number(world.nodes[i].id());
        for (int i = 0; i < world.summary.recordCount(); ++i) {
            summaryIds << world.summary[i].asString(pfnBidNodeID);
        }
        EXPECT_EQ(nodeIds.join(' '), c.nodeOrder);
        EXPECT_EQ(summaryIds.join(' '), c.summaryOrder);
    }
}

// A summary row exists exactly while its node hangs directly under the project. Node 4 moved there
// gets its row between those of 3 and 5, following the node order, and is the only case in which
// the library is asked to fill a row.
TEST(BidStructure, ReParentingKeepsOneSummaryRowForEachTopLevelChild) {
    struct Case {
        const char* name;
        int node;
        QVariant parent;
        const char* summaryOrder;
        const char* syncCalls;
    } cases[] = {
        {"a top-level child under a single works loses its row", 3, 2, "2 5", ""},
        {"a deeper node moved to the project gains a row in the nodes' order", 4, 1, "2 3 4 5",
         "ZorShareBidSyncUtils::syncSummaryTable(BidNode#4)"},
        {"a deeper node moved under another single works stays without", 4, 3, "2 3 5", ""},
        {"a top-level child whose parent is cleared loses its row", 5, QVariant(), "2 3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world;
        // Created after the world, so the synchronisation calls made by the constructor's inserts
        // do not appear in it.
        zortest::JournalRecorder journal;
        ASSERT_TRUE(world.byId(c.node).setValue(pfnPID, c.parent));
        QStringList summaryIds;
        for (int i = 0; i < world.summary.recordCount(); ++i) {
            summaryIds << world.summary[i].asString(pfnBidNodeID);
        }
        EXPECT_EQ(summaryIds.join(' '), c.summaryOrder);
        EXPECT_EQ(journal.of("ZorShareBidSyncUtils"), c.syncCalls);
    }
}

// Edits a node's name inside an edit transaction, as the host does, and rolls back on failure.
struct RenameOutcome {
    bool refused = false;
    QString message;
    int code = 0;
};

// The refusing rule throws out of setAsString, so the commit is skipped and the catch rolls back.
// Only ZorException counts as a refusal. Any other exception leaves the function and fails the
// test.
RenameOutcome rename(BidWorld& world, int node, const QString& name) {
    RenameOutcome outcome;
    world.model.beginTransaction();
    try {
        world.byId(node).setAsString(pfnNodeName, name);
        world.model.commitTransaction();
    } catch (const ZorException& e) {
        world.model.rollbackTransaction();
        outcome.refused = true;
        outcome.message = e.message();
        outcome.code = e.code();
    }
    return outcome;
}

// Names are compared without regard to case: "b" clashes with B, and "y" with Y. The message names
// the parent, which is the renamed project for node 2 and A for node 6.
TEST(BidStructure, ADuplicateSingleWorksNameIsRefusedNamingTheParentAndChangesNothing) {
    BidShape otherLink;
    otherLink.linkBeforePID = true;
    struct Case {
        const char* name;
        BidShape shape;
        int node;
        const char* newName;
        const char* message;
    } cases[] = {
        {"under the project", BidShape{}, 2, "b", "项目 城南项目 下已存在同名的单项工程"},
        {"under a single works, which the message names", BidShape{}, 6, "y",
         "项目 A 下已存在同名的单项工程"},
        {"siblings are found through PID, not through another link to nodes", otherLink, 2, "b",
         "项目 城南项目 下已存在同名的单项工程"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world(c.shape);
        world.byId(1).setAsString(pfnNodeName, "城南项目");
        // Two single works under A, so that a clash can also arise below the top level.
        world.node(6, "X", 1, 2);
        world.node(7, "Y", 1, 2);
        // Taken after the set-up, so comparing it with the state after the rollback covers the
        // whole model and not just the name.
        const QString before = zortest::renderModel(world.model);

        const RenameOutcome outcome = rename(world, c.node, c.newName);
        EXPECT_TRUE(outcome.refused);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.code, -1);
        EXPECT_EQ(zortest::renderModel(world.model), before);
        EXPECT_FALSE(world.model.eventsPaused());
    }
}

// A clash needs another single works under the same parent. C is a unit works, "a" meets only the
// node itself, and B is no sibling of node 6. The last two cases use "B", which would be refused
// without the batch tag or the command mode.
TEST(BidStructure, OtherRenamesAreAllowed) {
    struct Case {
        const char* name;
        int node;
        const char* newName;
        qint64 tableTag;
        int commandMode;
    } cases[] = {
        {"a single works named like a sibling unit works", 2, "c", 0, 0},
        {"a unit works named like a sibling single works", 5, "A", 0, 0},
        {"a single works renamed to its own name in other letters", 2, "a", 0, 0},
        {"a single works named like one under another parent", 6, "b", 0, 0},
        {"a batch rename", 2, "B", c_nBatchModifyBidStructureName, 0},
        {"a rename in command mode", 2, "B", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world;
        world.node(6, "X", 1, 2);  // a single works under A
        world.nodes.setTag(c.tableTag);
        world.model.setCommandMode(c.commandMode);
        const RenameOutcome outcome = rename(world, c.node, c.newName);
        EXPECT_FALSE(outcome.refused) << outcome.message.toStdString();
        EXPECT_EQ(world.byId(c.node).asString(pfnNodeName), c.newName);
    }
}

// The library decides what a node needs: the rules call it for every inserted node and for
// every node that has come to hang under the project, and its failure is not theirs to drop.
TEST(BidStructure, AFailingSummarySynchronisationReachesTheCaller) {
    struct Case {
        const char* name;
        std::function<void(BidWorld&)> edit;
    } cases[] = {
        {"a top-level child inserted", [](BidWorld& w) { w.node(6, "D", 1, 1); }},
        {"a deeper node inserted", [](BidWorld& w) { w.node(6, "D", 2, 2); }},
        {"a deeper node moved to the project",
         [](BidWorld& w) { w.byId(4).setAsInteger(pfnPID, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world;
        zortest::JournalRecorder journal;
        // Armed only once the world stands, because the constructor's own inserts call the same
        // function and would fail too.
        ZorShareJournal::failOn("ZorShareBidSyncUtils::syncSummaryTable");
        // Stays 0 if nothing is thrown, so the check for -2 also proves that the failure got out
        // of the edit.
        int code = 0;
        try {
            c.edit(world);
        } catch (const TeskException& e) {
            code = e.code();
        }
        EXPECT_EQ(code, -2);
    }
}

// The edits are an insert under the project, a move of a top-level child and a re-parenting in
// each direction. Outside command mode each of these kinds changes the summary, as the tests above
// show.
TEST(BidStructure, InCommandModeTheSummaryFollowsNoStructureChange) {
    BidWorld world;
    zortest::JournalRecorder journal;
    world.model.setCommandMode(1);
    const QString summaryBefore = zortest::renderAll(world.summary);

    world.node(6, "D", 1, 1);
    ASSERT_TRUE(world.nodes.move(1, 4));
    ASSERT_TRUE(world.byId(3).setAsInteger(pfnPID, 2));
    ASSERT_TRUE(world.byId(4).setAsInteger(pfnPID, 1));

    EXPECT_EQ(zortest::renderAll(world.summary), summaryBefore);
    // An empty list means the rules did not even ask the library, so the unchanged summary is not
    // the result of calls that had no effect.
    EXPECT_EQ(journal.calls, QStringList());
}

}  // namespace
