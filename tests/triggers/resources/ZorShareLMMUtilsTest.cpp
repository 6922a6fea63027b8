// The uses of a resource by norm items, directly and through mixed resources.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "zorshare/ZorShareLMMUtils.h"

using namespace materialstest;

namespace {

// Runs ZorShareLMMUtils::getLMMsOfRes over a small project and checks its two outputs: the detail
// rows that use a resource, and the map of resources expanded on the way. Each test builds an
// LMMProject, hands over its mixed-resource and detail tables, and compares the outputs as
// one-line texts, so a wrong order, row or quantity shows in a single failure. The caller owns the
// list and the map, and what the map already holds changes the result.
QString uses(const QList<ZorLMMResQtyRec>& list) {
    QStringList texts;
    for (const ZorLMMResQtyRec& use : list)
        texts << QStringLiteral("%1/%2=%3")
                     .arg(use.normItemId)
                     .arg(use.lmmDetailId)
                     .arg(use.quantity);
    return texts.join(QLatin1Char(' '));
}

// QMap iterates in ascending key order, so the text does not depend on the order in which the call
// expanded the resources.
QString levels(const QMap<int, int>& map) {
    QStringList texts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        texts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return texts.join(QLatin1Char(' '));
}

// Resource 1 is used directly by rows 10 and 13; it is in mix 5 (0.5 a unit, twice over: 0.2
// and 0.3), and mix 5 is in mix 6 (2 a unit). Row 11 uses mix 5, row 12 mix 6, row 14 resource 2.
struct LMMProject {
    // The argument takes away tables, fields and indexes, in that order of its lists, so the same
    // rows serve the full project and the partial ones.
    explicit LMMProject(const Without& without = Without()) : model(makeModel(without)) {
        add(model, ptnFBFXLMMDetail, 10, {{pfnResID, 1}, {pfnNormItemID, 100}, {pfnQuantity, 4}});
        add(model, ptnFBFXLMMDetail, 11, {{pfnResID, 5}, {pfnNormItemID, 101}, {pfnQuantity, 10}});
        add(model, ptnFBFXLMMDetail, 12, {{pfnResID, 6}, {pfnNormItemID, 102}, {pfnQuantity, 3}});
        add(model, ptnFBFXLMMDetail, 13, {{pfnResID, 1}, {pfnNormItemID, 103}, {pfnQuantity, 1.5}});
        add(model, ptnFBFXLMMDetail, 14, {{pfnResID, 2}, {pfnNormItemID, 104}, {pfnQuantity, 7}});
        // Two rows put resource 1 into mix 5, yet detail row 11 must be listed once, with its own
        // quantity 10 and not 10 * 0.5.
        add(model, ptnMixResLMMDetail, 1, {{pfnMixResID, 5}, {pfnResID, 1}, {pfnQuantity, 0.2}});
        add(model, ptnMixResLMMDetail, 2, {{pfnMixResID, 5}, {pfnResID, 1}, {pfnQuantity, 0.3}});
        add(model, ptnMixResLMMDetail, 3, {{pfnMixResID, 6}, {pfnResID, 5}, {pfnQuantity, 2}});
        // Mix 5 holds resource 2 as well; a search for resource 1 must not reach detail row 14
        // through it.
        add(model, ptnMixResLMMDetail, 4, {{pfnMixResID, 5}, {pfnResID, 2}, {pfnQuantity, 9}});
    }
    VelModel model;
};

TEST(ZorShareLMMUtilsTest, ListsEveryUseInTableOrderWithItsQuantity) {
    struct Case {
        const char* name;
        Without without;
        bool mixes;
        bool withMixedTable;
        const char* expected;
        const char* expanded;
    } cases[] = {
        {"direct and through mixes, nested", Without(), true, true,
         "100/10=4 101/11=5 102/12=3 103/13=1.5", "1:0 5:1 6:2"},
        {"mixes not asked for", Without(), false, true, "100/10=4 103/13=1.5", "1:0"},
        {"no mixed-resource table", Without(), true, false, "100/10=4 103/13=1.5", "1:0"},
        {"detail table without its ResID index reads the table",
         Without{{}, {}, {"FBFX:LMMDetail.ResID"}}, true, true,
         "100/10=4 101/11=5 102/12=3 103/13=1.5", "1:0 5:1 6:2"},
        {"detail rows without a norm item", Without{{}, {"FBFX:LMMDetail.NormItemID"}, {}}, true,
         true, "0/10=4 0/11=5 0/12=3 0/13=1.5", "1:0 5:1 6:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LMMProject project(c.without);
        QList<ZorLMMResQtyRec> list;
        QMap<int, int> expanded;
        // The list follows the detail table, not the depth of the search: row 13 names resource 1
        // directly but comes after row 12, which is reached through mixes 5 and 6. The map gives
        // the depth, 1:0 for the resource itself, then 5:1 and 6:2.
        ZorShareLMMUtils::getLMMsOfRes(
            1, c.withMixedTable ? table(project.model, ptnMixResLMMDetail) : VelTable(),
            table(project.model, ptnFBFXLMMDetail), list, expanded, c.mixes);
        EXPECT_EQ(uses(list), c.expected);
        EXPECT_EQ(levels(expanded), c.expanded);
    }
}

TEST(ZorShareLMMUtilsTest, AMixThatContainsItselfIsFollowedOnceRound) {
    LMMProject project;
    // Mix 6 now also goes into mix 5, which is in mix 6.
    add(project.model, ptnMixResLMMDetail, 9, {{pfnMixResID, 5}, {pfnResID, 6}, {pfnQuantity, 1}});
    QList<ZorLMMResQtyRec> list;
    QMap<int, int> expanded;
    // Without a stop at resources already expanded, 5 and 6 would lead to each other for ever; the
    // uses must equal those without the loop.
    ZorShareLMMUtils::getLMMsOfRes(1, table(project.model, ptnMixResLMMDetail),
                                   table(project.model, ptnFBFXLMMDetail), list, expanded, true);
    EXPECT_EQ(uses(list), "100/10=4 101/11=5 102/12=3 103/13=1.5");
}

TEST(ZorShareLMMUtilsTest, AResourceAlreadyExpandedIsNotListedAgainAndTheCallIsJournaled) {
    LMMProject project;
    Journal journal;
    QList<ZorLMMResQtyRec> list;
    // Resource 1 is marked as expanded beforehand, so neither its direct rows nor those through
    // mixes are listed.
    QMap<int, int> expanded{{1, 0}};
    ZorShareLMMUtils::getLMMsOfRes(1, table(project.model, ptnMixResLMMDetail),
                                   table(project.model, ptnFBFXLMMDetail), list, expanded, true);
    EXPECT_EQ(uses(list), "");
    EXPECT_EQ(journal.calls.join('\n'),
              "ZorShareLMMUtils::getLMMsOfRes(1,MixResLMMDetail,FBFX:LMMDetail,true)");
}

}  // namespace
