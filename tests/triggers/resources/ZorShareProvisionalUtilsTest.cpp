// The common-core routines of provisional links and of material-for-evaluation relations, on
// their own: link kinds, matching, linking twice, unlinking, and partial projects.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ProvisionalTestSupport.h"
#include "zorshare/ZorMaterialForEvaluationUtils.h"
#include "zorshare/ZorShareProvisionalUtils.h"

using namespace restest;
using U = ZorShareProvisionalUtils;

namespace {

// Resource 1 alone on provisional 11; resources 2 and 3 on 12; resource 4 unlinked; a link row
// naming the missing resource 9 on provisional 13.
struct Links : World {
    // Provisional 11 has one link, 12 has two and 13 has one whose resource does not exist, which
    // covers the link kinds the tests tell apart. Tests that change links build their own Links,
    // so these rows are the known start of each.
    Links() : World(shape()) {
        for (int id : {1, 2, 3, 4}) add(ptnResource, id, {});
        for (int id : {11, 12, 13}) add(ptnProvisionalResource, id, {});
        link(1, 11);
        link(2, 12);
        link(3, 12);
        link(9, 13);
    }
    // Static because the constructor needs the shape for its World base, before any Links object
    // exists; other tests also take it to get the same tables without the rows.
    static Shape shape() {
        Shape s;
        s.tables = provisionalTables();
        return s;
    }
    VelRecord resource(int id) const { return record(ptnResource, id); }
    VelRecord provisional(int id) const { return record(ptnProvisionalResource, id); }
};

QString ids(const VelRecordList& list) {
    QStringList out;
    for (const VelRecord& r : list) out << QString::number(r.id());
    return out.join(' ');
}

TEST(ZorShareProvisionalUtilsTest, LinkKindsAndTheirRecords) {
    const Links world;
    // One line per record is collected and compared at the end, so a failure shows all the answers
    // side by side.
    QStringList seen;
    // Resource 3 is left out because it shares provisional 12 just as resource 2 does.
    for (int id : {1, 2, 4})
        seen << QStringLiteral("resource %1: one-to-one %2, linked %3, provisional %4")
                    .arg(id)
                    .arg(U::isOne2OneRelatedByResItem(world.resource(id)))
                    .arg(U::provisionalRelatedExist(world.resource(id)))
                    .arg(U::getRelatedProvisionalByResItem(world.resource(id)).id());
    for (int id : {11, 12, 13})
        seen << QStringLiteral("provisional %1: one-to-one %2, its resource %3, resources [%4]")
                    .arg(id)
                    .arg(U::isOne2OneRelatedByProvisionalItem(world.provisional(id)))
                    .arg(U::getOne2OneResItemRelatedByProvisional(world.provisional(id)).id())
                    .arg(ids(U::getResItemsRelatedByProvisional(world.provisional(id))));
    // An id of 0 stands for no record. Provisional 12 has two resources, so it has no single one
    // to return. Provisional 13 counts as one-to-one by its single link row, yet gives resource 0
    // and an empty list because resource 9 is missing.
    EXPECT_EQ(seen.join('\n'),
              "resource 1: one-to-one 1, linked 1, provisional 11\n"
              "resource 2: one-to-one 0, linked 1, provisional 12\n"
              "resource 4: one-to-one 0, linked 0, provisional 0\n"
              "provisional 11: one-to-one 1, its resource 1, resources [1]\n"
              "provisional 12: one-to-one 0, its resource 0, resources [2 3]\n"
              "provisional 13: one-to-one 1, its resource 0, resources []");
}

TEST(ZorShareProvisionalUtilsTest, MatchIgnoresLetterCaseAndTakesTheFirst) {
    // Only the tables of Links are taken, so the three provisionals below are the only candidates.
    Shape shape = Links::shape();
    World world(shape);
    const VelRecord resource =
        world.add(ptnResource, 1, {{pfnDescription, "Cement"}, {pfnUnit, "t"}});
    // Same description but another unit, so this earlier row must be passed over.
    world.add(ptnProvisionalResource, 11, {{pfnDescription, "Cement"}, {pfnUnit, "kg"}});
    world.add(ptnProvisionalResource, 12,
              {{pfnDescription, "CEMENT"}, {pfnSpec, ""}, {pfnUnit, "T"}});
    // Matches as well as 12 does, but comes later.
    world.add(ptnProvisionalResource, 13, {{pfnDescription, "cement"}, {pfnUnit, "t"}});
    // 12 matches although its letter case differs in description and unit, and its spec is set to
    // blank where the resource's was never set.
    EXPECT_EQ(U::checkProvisionalResExist(world.model, resource).id(), 12);
    EXPECT_TRUE(U::checkProvisionalResExist(world.model, VelRecord()).isEmpty());
}

TEST(ZorShareProvisionalUtilsTest, ConnectingTwiceKeepsOneRowAndDisconnectingRemovesAll) {
    const Links world;
    U::connectProvisionalRelated(world.resource(4), world.provisional(11));
    // Repeating the same pair must add no second row, while the next call, with another
    // provisional, does add one.
    U::connectProvisionalRelated(world.resource(4), world.provisional(11));
    U::connectProvisionalRelated(world.resource(4), world.provisional(12));
    EXPECT_EQ(world.links(), "1->11 2->12 3->12 9->13 4->11 4->12");
    // Resource 1 still has its one link, but provisional 11 is now shared with resource 4, so the
    // relation is no longer one-to-one.
    EXPECT_FALSE(U::isOne2OneRelatedByResItem(world.resource(1)));
    // Both links of resource 4 go, and 1->11 stays although it shares provisional 11.
    U::disConnectAllProvisionalRelatedInJob(world.resource(4), false);
    EXPECT_EQ(world.links(), "1->11 2->12 3->12 9->13");
}

TEST(ZorShareProvisionalUtilsTest, PartialProjectsGiveEmptyAnswers) {
    Shape shape;
    // Both kinds of record exist but no table that could hold a link between them.
    shape.tables = {ptnResource, ptnProvisionalResource};
    World world(shape);
    const VelRecord resource = world.add(ptnResource, 1, {});
    const VelRecord provisional = world.add(ptnProvisionalResource, 11, {});
    EXPECT_FALSE(U::needHandleProvisionalRelated(world.model));
    EXPECT_FALSE(U::needHandleProvisionalRelated(VelModel()));
    EXPECT_FALSE(U::provisionalRelatedExist(resource));
    EXPECT_FALSE(U::isOne2OneRelatedByProvisionalItem(provisional));
    // Connecting and disconnecting must do nothing here, and so must the evaluation routine, whose
    // tables are absent too; the resource is still there afterwards.
    U::connectProvisionalRelated(resource, provisional);
    U::disConnectAllProvisionalRelatedInJob(resource, true);
    ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated(resource);
    ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated(VelRecord());
    EXPECT_EQ(world.ids(ptnResource), "1");
    EXPECT_TRUE(U::needHandleProvisionalRelated(Links().model));
}

TEST(ZorShareProvisionalUtilsTest, EvaluationRelationsGoWithOrWithoutAnIndexFile) {
    // The rows to remove must be the same whether or not the tables have their resource id
    // indexes.
    for (const bool indexes : {true, false}) {
        Shape shape;
        shape.tables = evaluationTables();
        shape.resIdIndexes = indexes;
        World world(shape);
        const VelRecord resource = world.add(ptnResource, 1, {});
        world.add(ptnResource, 2, {});
        // The master is marked for automatic deletion, but row 102 still belongs to it after the
        // call, and it is expected to stay.
        world.add(ptnMaterialForEvaluation, 1, {{pfnAutoDelState, true}});
        // Rows 101 and 103 name resource 1 and row 102 names resource 2, so the survivor lies
        // between two removed rows.
        for (int id : {101, 102, 103})
            world.add(ptnEvaluationDetailResource, id,
                      {{pfnResID, id == 102 ? 2 : 1}, {pfnMaterialForEvaluationID, 1}});
        world.add(ptnEvaluationDetailResource_JiangSu, 201, {{pfnResID, 1}});
        // Names resource 1 too, but this table is not among those the call clears, so the row must
        // remain.
        world.add(ptnPartyAEvalMaterialDetailRes, 301, {{pfnResID, 1}});
        // Created after the rows are in place and compared as a whole, so the call must leave
        // exactly one entry.
        const zortest::JournalRecorder journal;
        ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated(resource);
        EXPECT_EQ(journal.calls.join('\n'),
                  "ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated("
                  "Resource#1)");
        // The streamed flag tells which of the two passes failed.
        EXPECT_EQ(world.ids(ptnEvaluationDetailResource), "102") << indexes;
        EXPECT_EQ(world.ids(ptnEvaluationDetailResource_JiangSu), "") << indexes;
        EXPECT_EQ(world.ids(ptnPartyAEvalMaterialDetailRes), "301") << indexes;
        EXPECT_EQ(world.ids(ptnMaterialForEvaluation), "1") << indexes;
    }
}

}  // namespace
