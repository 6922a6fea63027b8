// The common-core routines of materials for evaluation.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "zorshare/ZorShareMaterialForEvaluationUtils.h"

using namespace materialstest;

namespace {

// Tests two routines that work on the detail rows tying a material for evaluation to resources:
// one joins the codes of the rows' resources into the master's code, the other goes from a
// resource back to its masters. In both the order of the detail rows decides the order of the
// result. Records are shown as table#id, because the plain and the Jiangsu masters live in
// separate tables and an id alone would not tell them apart.
QString ids(const VelRecordList& records) {
    QStringList texts;
    for (const VelRecord& r : records)
        texts << QStringLiteral("%1#%2").arg(r.table().fullName()).arg(r.id());
    return texts.join(QLatin1Char(' '));
}

TEST(ZorShareMaterialForEvaluationUtilsTest, RebuildCodeJoinsTheRowsResourceCodesInRowOrder) {
    const VelModel model = makeModel();
    add(model, ptnResource, 1, {{pfnCode, "C1"}});
    add(model, ptnResource, 2, {{pfnCode, "C2"}});
    add(model, ptnResource, 3, {{pfnCode, ""}});
    // The code starts as "old" so that the first case shows it being replaced, not extended.
    VelRecord master = add(model, ptnMaterialForEvaluation, 7, {{pfnCode, "old"}});
    const VelRecord a = add(model, ptnEvaluationDetailResource, 1,
                            {{pfnMaterialForEvaluationID, 7}, {pfnResID, 2}});
    const VelRecord b = add(model, ptnEvaluationDetailResource, 2,
                            {{pfnMaterialForEvaluationID, 7}, {pfnResID, 1}});
    const VelRecord blank = add(model, ptnEvaluationDetailResource, 3,
                                {{pfnMaterialForEvaluationID, 7}, {pfnResID, 3}});
    // No resource 99 is added, so this row points at nothing.
    const VelRecord missing = add(model, ptnEvaluationDetailResource, 4,
                                  {{pfnMaterialForEvaluationID, 7}, {pfnResID, 99}});
    // The order within rows is what is tested: a names resource 2 and b resource 1, so {a, b}
    // gives "C2+C1". In the second case the blank code and the missing resource add neither text
    // nor a stray "+".
    struct Case {
        std::vector<VelRecord> rows;
        const char* code;
    } cases[] = {{{a, b}, "C2+C1"}, {{b, blank, missing, a}, "C1+C2"}, {{}, ""}};
    Journal journal;
    // All cases write to the same master, so the last one, without rows, must clear the "C1+C2"
    // left by the case before.
    for (const Case& c : cases) {
        VelRecordList rows;
        for (const VelRecord& r : c.rows) rows.add(r);
        ZorShareMaterialForEvaluationUtils::rebuildCode(master, rows);
        EXPECT_EQ(master.asString(pfnCode), c.code);
    }
    EXPECT_EQ(journal.calls[0],
              "ZorShareMaterialForEvaluationUtils::rebuildCode("
              "MaterialForEvaluation#7,[EvaluationDetailResource#1,"
              "EvaluationDetailResource#2])");
}

TEST(ZorShareMaterialForEvaluationUtilsTest, MastersStandingForAResourceComeOnceEachInRowOrder) {
    const VelModel model = makeModel();
    add(model, ptnResource, 1);
    for (int id : {7, 8}) add(model, ptnMaterialForEvaluation, id);
    add(model, ptnMaterialForEvaluation_Jiangsu, 9);
    // Row 1 names master 8, so 8 comes before 7 in the result despite its higher id.
    add(model, ptnEvaluationDetailResource, 1, {{pfnMaterialForEvaluationID, 8}, {pfnResID, 1}});
    // This row ties master 7 to another resource; 7 is found through row 3 instead.
    add(model, ptnEvaluationDetailResource, 2, {{pfnMaterialForEvaluationID, 7}, {pfnResID, 2}});
    add(model, ptnEvaluationDetailResource, 3, {{pfnMaterialForEvaluationID, 7}, {pfnResID, 1}});
    // Master 8 a second time, which must not list it again.
    add(model, ptnEvaluationDetailResource, 4, {{pfnMaterialForEvaluationID, 8}, {pfnResID, 1}});
    // There is no master 55, so the row yields no record.
    add(model, ptnEvaluationDetailResource, 5, {{pfnMaterialForEvaluationID, 55}, {pfnResID, 1}});
    add(model, ptnEvaluationDetailResource_JiangSu, 1,
        {{pfnMaterialForEvaluationID, 9}, {pfnResID, 1}});
    // With true as the last argument the Jiangsu master follows the plain ones; with false it is
    // left out.
    EXPECT_EQ(ids(ZorShareMaterialForEvaluationUtils::getMFEResByResID(model, 1, true)),
              "MaterialForEvaluation#8 MaterialForEvaluation#7 MaterialForEvaluation_Jiangsu#9");
    EXPECT_EQ(ids(ZorShareMaterialForEvaluationUtils::getMFEResByResID(model, 1, false)),
              "MaterialForEvaluation#8 MaterialForEvaluation#7");
    EXPECT_EQ(ids(ZorShareMaterialForEvaluationUtils::getMFEResByResID(model, 3, true)), "");
    // A model lacking the master table must give an empty list.
    EXPECT_EQ(ids(ZorShareMaterialForEvaluationUtils::getMFEResByResID(
                  makeModel(Without{{ptnMaterialForEvaluation}, {}, {}}), 1, true)),
              "");
}

}  // namespace
