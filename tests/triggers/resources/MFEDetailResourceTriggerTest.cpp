// Masters of materials for evaluation after their detail rows are deleted, for each kind.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorMFEDetailResourceTrigger.h"

using namespace materialstest;

namespace {

// Checks that deleting a detail row makes its master rebuild the joined code from the rows left,
// and that a master without rows is reset but kept. The same tests run over three kinds of detail
// and master tables, whose differences are held as data. Each test fills a project, attaches the
// trigger, starts a journal of utility calls and deletes rows, then compares both the calls and
// the masters. The journal is started after the setup, just before the deletions it has to record.
struct Kind {
    const char* name;
    QString details;
    QString masters;
    QString masterField;
    const char* emptied;  // the master once its last row is gone
};

// The kinds differ in their tables, the field that links to the master, and the reset: the owner's
// master keeps its quantity of 5 where the other two go to 0.
const Kind kKinds[] = {
    {"general", ptnEvaluationDetailResource, ptnMaterialForEvaluation, pfnMaterialForEvaluationID,
     "7{Code=null,RelationshipType=0,_Quantity=0}"},
    {"regional", ptnEvaluationDetailResource_JiangSu, ptnMaterialForEvaluation_Jiangsu,
     pfnMaterialForEvaluationID, "7{Code=null,RelationshipType=0,_Quantity=0}"},
    {"owner's", ptnPartyAEvalMaterialDetailRes, ptnPartyAEvalMaterial, pfnPartyAEvalMaterialID,
     "7{Code=null,RelationshipType=0,_Quantity=5}"},
};

// Master 7 groups resources 1, 2 and 3 through rows 1, 2 and 3; master 8 groups resource 4.
VelModel project(const Kind& kind, const Without& without = Without()) {
    const VelModel model = makeModel(without);
    for (int id : {1, 2, 3, 4})
        add(model, ptnResource, id, {{pfnCode, QStringLiteral("R%1").arg(id)}});
    add(model, kind.masters, 7,
        {{pfnCode, "R1+R2+R3"}, {pfnRelationshipType, 2}, {pfn_Quantity, 5}});
    add(model, kind.masters, 8, {{pfnCode, "R4"}, {pfnRelationshipType, 1}, {pfn_Quantity, 3}});
    for (int id : {1, 2, 3}) add(model, kind.details, id, {{kind.masterField, 7}, {pfnResID, id}});
    add(model, kind.details, 4, {{kind.masterField, 8}, {pfnResID, 4}});
    return model;
}

QString master(const VelModel& model, const Kind& kind) {
    return render(model, kind.masters, {pfnCode, pfnRelationshipType, pfn_Quantity});
}

TEST(MFEDetailResourceTriggerTest, TheMasterRebuildsItsCodeAndIsResetWhenLeftWithoutRows) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const VelModel model = project(kind);
        ZorMFEDetailResourceTrigger trigger;
        trigger.attach(model);
        Journal journal;
        VelTable details = table(model, kind.details);
        details.remove(details.findByID(2));
        // The rebuild must receive the two remaining rows, 1 and 3, in order, and not the row
        // being deleted.
        EXPECT_EQ(
            journal.of("ZorShareMaterialForEvaluationUtils"),
            QStringLiteral("ZorShareMaterialForEvaluationUtils::rebuildCode(%1#7,[%2#1,%2#3])")
                .arg(kind.masters, kind.details));
        EXPECT_EQ(master(model, kind),
                  "7{Code=R1+R3,RelationshipType=2,_Quantity=5} "
                  "8{Code=R4,RelationshipType=1,_Quantity=3}");
        // After this deletion row 3 is still there; only the next one empties master 7. Master 8
        // must stay the same throughout.
        details.remove(details.findByID(1));
        details.remove(details.findByID(3));
        EXPECT_EQ(master(model, kind),
                  QString::fromLatin1(kind.emptied) + " 8{Code=R4,RelationshipType=1,_Quantity=3}");
        trigger.detach(model);
    }
}

// Row 1 belongs to an existing master, so in the first case only the missing index stops the
// rebuild. Row 5 names master 9, which was never added.
TEST(MFEDetailResourceTriggerTest, WithoutTheMasterIndexOrTheMasterNothingHappens) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        struct Case {
            const char* name;
            Without without;
            int deleted;
        } cases[] = {
            {"no index on the master field",
             Without{{}, {}, {kind.details + QLatin1Char('.') + kind.masterField}}, 1},
            {"the row's master is gone", Without(), 5},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const VelModel model = project(kind, c.without);
            add(model, kind.details, 5, {{kind.masterField, 9}, {pfnResID, 1}});
            ZorMFEDetailResourceTrigger trigger;
            trigger.attach(model);
            const QString before = master(model, kind);
            Journal journal;
            VelTable details = table(model, kind.details);
            details.remove(details.findByID(c.deleted));
            // An unchanged master alone would not rule out a rebuild that gave the same values, so
            // the journal must be empty too.
            EXPECT_EQ(journal.calls.join('\n'), "");
            EXPECT_EQ(master(model, kind), before);
            trigger.detach(model);
        }
    }
}

}  // namespace
