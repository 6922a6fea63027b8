// A resource's supply type: its owner-supply kind, its materials for evaluation, the sweep of
// owner-supplied rows and the partial rows of a partly owner-supplied resource.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorOSMResourceTriggers.h"
#include "triggers/resources/ZorSupplyTypeTrigger.h"
#include "zorshare/ZorShareJournal.h"

using namespace materialstest;

namespace {

// Changes the supply type of a resource in a small project and checks what the attached triggers
// make of it: its kind, the materials it stands for, the OSMRes rows and the two partial tables.
// SupplyProject builds the data, tests edit it through resource(), and render turns the tables
// into text to compare. Further tests cover a bid structure, repeated edits and failures thrown
// midway, after which no partial row may remain.
const QStringList kPartialFields = {pfnResID, pfnNormItemID, pfnLMMDetailID, pfnQuantity};

// Resource 1 (supply type 1, kind 4, partly supplied) is used by bill norm items 100 (row 10)
// and 101 (row 11, through mix 5 at 0.5 a unit) and by measure norm item 300 (row 30); it stands
// for material 7 (general) and 9 (regional). Resource 2 is owner-supplied with its OSMRes row;
// OSMRes also holds rows for resource 1 and for resource 8, which no longer exists.
struct SupplyProject {
    explicit SupplyProject(const Without& without = Without(), bool bidNode = false)
        : model(makeModel(without, bidNode)) {
        add(model, ptnResource, 1,
            {{pfnSupplyTypeID, 1}, {pfnOSMKindID, 4}, {pfnIsTotalOSMSupply, false}});
        add(model, ptnResource, 2, {{pfnSupplyTypeID, 2}, {pfnOSMKindID, 4}});
        add(model, ptnMaterialForEvaluation, 7, {{pfnSupplyTypeID, 1}});
        add(model, ptnMaterialForEvaluation_Jiangsu, 9, {{pfnSupplyTypeID, 1}});
        add(model, ptnEvaluationDetailResource, 1,
            {{pfnMaterialForEvaluationID, 7}, {pfnResID, 1}});
        add(model, ptnEvaluationDetailResource_JiangSu, 1,
            {{pfnMaterialForEvaluationID, 9}, {pfnResID, 1}});
        add(model, ptnOSMRes, 1, {{pfnResID, 2}});
        // This row and the next are stale from the start: resource 1 has supply type 1 and
        // resource 8 does not exist. They give the sweep something to remove.
        add(model, ptnOSMRes, 2, {{pfnResID, 1}});
        add(model, ptnOSMRes, 3, {{pfnResID, 8}});
        add(model, ptnFBFXLMMDetail, 10, {{pfnResID, 1}, {pfnNormItemID, 100}, {pfnQuantity, 4}});
        // This row uses mix 5, not resource 1 itself. With 0.5 of resource 1 in a unit of the mix,
        // its 10 units hold 10 × 0.5 = 5 of resource 1.
        add(model, ptnFBFXLMMDetail, 11, {{pfnResID, 5}, {pfnNormItemID, 101}, {pfnQuantity, 10}});
        add(model, ptnFBFXLMMDetail, 12, {{pfnResID, 2}, {pfnNormItemID, 102}, {pfnQuantity, 1}});
        if (!without.tables.contains(ptnMixResLMMDetail))
            add(model, ptnMixResLMMDetail, 1,
                {{pfnMixResID, 5}, {pfnResID, 1}, {pfnQuantity, 0.5}});
        add(model, ptnCSXMLMMDetail, 30, {{pfnResID, 1}, {pfnNormItemID, 300}, {pfnQuantity, 2}});
        // Attached after the last row is in, so that building the project sets off no rule and a
        // test sees only the effects of its own edits.
        osm.attach(model);
        trigger.attach(model);
    }
    // The model is declared before both triggers and so is destroyed after them; detaching in the
    // body happens while all three still exist.
    ~SupplyProject() {
        osm.detach(model);
        trigger.detach(model);
    }
    // The method is const, but the record it returns writes into the model, which is how the tests
    // make their edits.
    VelRecord resource(int id) const { return find(model, ptnResource, id); }
    // The bill table comes before the bar and the measure table after it, so " | " alone means
    // that neither holds a row.
    QString partial() const {
        return render(model, ptnFBFXPartialOSM, kPartialFields) + " | " +
               render(model, ptnCSXMPartialOSM, kPartialFields);
    }
    VelModel model;
    ZorOSMResourceTriggers osm;
    ZorSupplyTypeTrigger trigger;
};

// Supply types 2 and 3 keep kind 4, while 0 and 4 clear it. Both material tables take over the new
// type. OSMRes row 3 goes in all four cases, but row 2, which belongs to resource 1, stays only
// under type 2.
TEST(SupplyTypeTriggerTest, KindMaterialsAndOwnerSuppliedRowsFollowTheSupplyType) {
    struct Case {
        int supplyType;
        const char* resource;
        const char* materials;
        const char* osm;
    } cases[] = {
        {0, "1{SupplyTypeID=0,OSMKindID=null}", "7{SupplyTypeID=0} | 9{SupplyTypeID=0}",
         "1{ResID=2}"},
        {2, "1{SupplyTypeID=2,OSMKindID=4}", "7{SupplyTypeID=2} | 9{SupplyTypeID=2}",
         "1{ResID=2} 2{ResID=1}"},
        {3, "1{SupplyTypeID=3,OSMKindID=4}", "7{SupplyTypeID=3} | 9{SupplyTypeID=3}", "1{ResID=2}"},
        {4, "1{SupplyTypeID=4,OSMKindID=null}", "7{SupplyTypeID=4} | 9{SupplyTypeID=4}",
         "1{ResID=2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supplyType);
        SupplyProject project;
        project.resource(1).setAsInteger(pfnSupplyTypeID, c.supplyType);
        // Rendered rows are separated by spaces, so the first section is resource 1 alone and
        // resource 2 stays out of the comparison.
        EXPECT_EQ(
            render(project.model, ptnResource, {pfnSupplyTypeID, pfnOSMKindID}).section(' ', 0, 0),
            c.resource);
        EXPECT_EQ(render(project.model, ptnMaterialForEvaluation, {pfnSupplyTypeID}) + " | " +
                      render(project.model, ptnMaterialForEvaluation_Jiangsu, {pfnSupplyTypeID}),
                  c.materials);
        EXPECT_EQ(render(project.model, ptnOSMRes, {pfnResID}), c.osm);
    }
}

// Records the ids of the rows deleted from a table, in the order their events come.
class DeleteOrder : public VelAfterDeleteRecordImpl {
  public:
    QStringList ids;

  protected:
    void doAfterDeleteRecord(const VelRecord& record) override {
        ids << QString::number(record.id());
    }
};

TEST(SupplyTypeTriggerTest, TheSweepRemovesStaleRowsTogetherFromTheLastUp) {
    SupplyProject project;
    // A second row for resource 2, which is owner-supplied. It survives the sweep, so a repeated
    // ResID is no ground for removal.
    add(project.model, ptnOSMRes, 4, {{pfnResID, 2}});
    add(project.model, ptnOSMRes, 5, {{pfnResID, 0}});
    DeleteOrder order;
    // Bound after the rows are added and before the edits, so the list holds just what the edits
    // delete.
    project.model.bindAfterDelete(pdnBusinessDB, ptnOSMRes, &order, QString());
    project.resource(2).setAsInteger(pfnSupplyTypeID, 2);  // unchanged: no event, no sweep
    EXPECT_EQ(order.ids.join(' '), "");
    project.resource(1).setAsInteger(pfnSupplyTypeID, 4);  // rows of resources 1, 8 and 0 go
    EXPECT_EQ(order.ids.join(' '), "5 3 2");
    EXPECT_EQ(render(project.model, ptnOSMRes, {pfnResID}), "1{ResID=2} 4{ResID=2}");
    // The recorder is declared after the project and destroyed before it, so its binding has to go
    // while it still exists.
    project.model.unbindAfterDelete(pdnBusinessDB, ptnOSMRes, &order);
}

// Without the bid node, supply type 0 would clear the kind, pass 0 to material 7 and sweep OSMRes
// rows 2 and 3, as the first test shows. Here all of them keep their starting values.
TEST(SupplyTypeTriggerTest, ABidStructureStopsAllButTheOwnerSuppliedRow) {
    SupplyProject project(Without(), true);
    project.resource(1).setAsInteger(pfnSupplyTypeID, 2);
    project.resource(1).setAsInteger(pfnSupplyTypeID, 0);
    EXPECT_EQ(render(project.model, ptnResource, {pfnOSMKindID}), "1{OSMKindID=4} 2{OSMKindID=4}");
    EXPECT_EQ(render(project.model, ptnMaterialForEvaluation, {pfnSupplyTypeID}),
              "7{SupplyTypeID=1}");
    EXPECT_EQ(render(project.model, ptnOSMRes, {pfnResID}), "1{ResID=2} 2{ResID=1} 3{ResID=8}");
    EXPECT_EQ(project.partial(), " | ");
}

// A use through a mix gets a partial row under resource 1, not under the mix: detail row 11 gives
// ResID 1 and quantity 10 × 0.5 = 5. Without the mix table that use cannot be traced and only the
// direct ones remain. Ids count separately in the two tables.
TEST(SupplyTypeTriggerTest, PartlySuppliedResourcesGetOnePartialRowPerUse) {
    struct Case {
        const char* name;
        Without without;
        QVariant total;
        int supplyType;
        const char* expected;
    } cases[] = {
        {"supply type 3, partly supplied", Without(), false, 3,
         "1{ResID=1,NormItemID=100,LMMDetailID=10,Quantity=4} "
         "2{ResID=1,NormItemID=101,LMMDetailID=11,Quantity=5} | "
         "1{ResID=1,NormItemID=300,LMMDetailID=30,Quantity=2}"},
        {"wholly supplied", Without(), true, 3, " | "},
        {"no wholly-supplied flag", Without{{}, {"Resource.IsTotalOSMSupply"}, {}}, QVariant(), 3,
         " | "},
        {"another supply type", Without(), false, 2, " | "},
        {"no mixed resources", Without{{ptnMixResLMMDetail}, {}, {}}, false, 3,
         "1{ResID=1,NormItemID=100,LMMDetailID=10,Quantity=4} | "
         "1{ResID=1,NormItemID=300,LMMDetailID=30,Quantity=2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupplyProject project(c.without);
        // A null total leaves the flag alone, as the case whose table lacks that field needs.
        // Otherwise the flag is set first, so that the supply type change already sees it.
        if (!c.total.isNull())
            project.resource(1).setAsBoolean(pfnIsTotalOSMSupply, c.total.toBool());
        project.resource(1).setAsInteger(pfnSupplyTypeID, c.supplyType);
        EXPECT_EQ(project.partial(), c.expected);
    }
}

TEST(SupplyTypeTriggerTest, AResourceSetTo3AgainKeepsOneRowPerUseWithItsQuantityUpToDate) {
    SupplyProject project;
    project.resource(1).setAsInteger(pfnSupplyTypeID, 3);
    // Writing 3 over 3 would raise no event, so the type has to leave 3 before it can be set
    // again.
    project.resource(1).setAsInteger(pfnSupplyTypeID, 1);
    // The uses change while the type is 1: row 10 goes from 4 to 6 and measure row 31 is new.
    // After the return to 3 the partial rows must show both, with no use listed twice.
    find(project.model, ptnFBFXLMMDetail, 10).setAsFloat(pfnQuantity, 6);
    add(project.model, ptnCSXMLMMDetail, 31,
        {{pfnResID, 1}, {pfnNormItemID, 301}, {pfnQuantity, 1}});
    project.resource(1).setAsInteger(pfnSupplyTypeID, 3);
    EXPECT_EQ(project.partial(),
              "1{ResID=1,NormItemID=100,LMMDetailID=10,Quantity=6} "
              "2{ResID=1,NormItemID=101,LMMDetailID=11,Quantity=5} | "
              "1{ResID=1,NormItemID=300,LMMDetailID=30,Quantity=2} "
              "2{ResID=1,NormItemID=301,LMMDetailID=31,Quantity=1}");
}

TEST(SupplyTypeTriggerTest, AFailureWhilePartialRowsAreAddedCancelsThemAndReachesTheCaller) {
    SupplyProject project;
    bool inUpdate = false;
    ActionAfterInsert thrower([&](const VelRecord& record) {
        // Read before the throw, so that the value from the second insert, the last one reached,
        // is still there to check afterwards.
        inUpdate = record.table().model().inUpdate();
        if (record.id() == 2) throwHostFailure();
    });
    project.model.bindAfterInsert(pdnBusinessDB, ptnFBFXPartialOSM, &thrower, QString());
    EXPECT_THROW(project.resource(1).setAsInteger(pfnSupplyTypeID, 3), TeskException);
    EXPECT_TRUE(inUpdate);
    // The update opened around the inserts must be closed even when an exception leaves it; the
    // first partial row, already added by then, is cancelled with it.
    EXPECT_FALSE(project.model.inUpdate());
    EXPECT_EQ(project.partial(), " | ");
    project.model.unbindAfterInsert(pdnBusinessDB, ptnFBFXPartialOSM, &thrower);
}

TEST(SupplyTypeTriggerTest, FailingRoutinesReachTheCaller) {
    for (const char* routine : {"ZorShareMaterialForEvaluationUtils::getMFEResByResID",
                                "ZorShareLMMUtils::getLMMsOfRes"}) {
        SCOPED_TRACE(routine);
        SupplyProject project;
        Journal journal;
        ZorShareJournal::failOn(QString::fromLatin1(routine));
        // Resource 1 is partly supplied, so type 3 would normally give three partial rows. Finding
        // none shows that the failure came before any could stay.
        EXPECT_THROW(project.resource(1).setAsInteger(pfnSupplyTypeID, 3), TeskException);
        EXPECT_EQ(project.partial(), " | ");
    }
}

}  // namespace
