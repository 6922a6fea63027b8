// Day-work items take their title's gross-rate template, and compute their rate again when the
// template's content changes.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorDayWorkTrigger.h"

using namespace feestest;

namespace {

// The rate cases that use an expression or a formula refer to this field. The recompute test
// stores 2.5 in it, so Base*2 reads as 5 and Base*3 as 7.5.
const QString kBase = QStringLiteral("Base");

// The definition of the rate field is a parameter, so the recompute test can run the same three
// tables with a plain, an expression or a calculated rate. Tests that don't care about the rate
// kind take the plain number.
VelModel dayWorkModel(const VelFieldDef& rate = number(pfnRate)) {
    return makeModel({
        VelTableDef{ptnDayWorkItemTitle, {text(pfnCode), integer(pfnDayWorkGrossRateTempletID)}},
        VelTableDef{ptnDayWorkItem,
                    {integer(pfnDayWorkItemTitleID, ptnDayWorkItemTitle),
                     integer(pfnDayWorkGrossRateTempletID), number(kBase), rate}},
        VelTableDef{ptnDayWorkGrossRateTempletDict, {text(pfnTempletContent)}},
    });
}

// One string holds the template of each item as id{field=value}, with an unset template shown as
// null, so a single comparison also covers the items that must stay as they were.
QString templets(const VelModel& model) {
    return render(model, ptnDayWorkItem, {pfnDayWorkGrossRateTempletID});
}

TEST(ZorDayWorkTriggerTest, BindsInsertTitleAndTemplateAndDetachRemovesThem) {
    ZorDayWorkTrigger trigger;
    const VelModel model = dayWorkModel();
    trigger.attach(model);
    // The whole table is compared as one text, so an extra binding fails the test just as a
    // missing one does.
    EXPECT_EQ(bindingTable(model),
              "after-insert BusinessDB DayWorkItem ZorAfterDayWorkInsertEvent\n"
              "after-update BusinessDB DayWorkItemTitle.DayWorkGrossRateTempletID "
              "ZorAfterDayWorkTitleChangeEvent\n"
              "after-update BusinessDB DayWorkGrossRateTempletDict.TempletContent "
              "ZorAfterGrossRateTempletChangeEvent");
    trigger.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

TEST(ZorDayWorkTriggerTest, AnInsertedItemTakesItsTitlesTemplate) {
    // titleTemplet is the template stored on title 1, and titleLink is the title the new item
    // names. Link 2 therefore points at a title that was never added.
    struct Case {
        const char* name;
        QVariant titleTemplet;
        QVariant titleLink;
        const char* expected;
    };
    // Each item arrives with template 9, so a 9 in the outcome means that the insert left the item
    // alone. An existing title wins even when it has no template: its null replaces the 9. Without
    // a title to read from, the 9 stays.
    const Case cases[] = {
        {"under a title", 5, 1, "1{DayWorkGrossRateTempletID=5}"},
        {"under a title without template", QVariant(), 1, "1{DayWorkGrossRateTempletID=null}"},
        {"without a title", 5, QVariant(), "1{DayWorkGrossRateTempletID=9}"},
        {"under a title that does not exist", 5, 2, "1{DayWorkGrossRateTempletID=9}"},
    };
    for (const Case& c : cases) {
        ZorDayWorkTrigger trigger;
        const VelModel model = dayWorkModel();
        // The title is in place before attach, so the insert of the item is the first change the
        // trigger sees.
        add(model, ptnDayWorkItemTitle, 1, {{pfnDayWorkGrossRateTempletID, c.titleTemplet}});
        trigger.attach(model);
        add(model, ptnDayWorkItem, 1,
            {{pfnDayWorkItemTitleID, c.titleLink}, {pfnDayWorkGrossRateTempletID, 9}});
        EXPECT_EQ(templets(model), c.expected) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorDayWorkTriggerTest, ATitlesTemplateGoesToEveryItemOfTheTitle) {
    ZorDayWorkTrigger trigger;
    const VelModel model = dayWorkModel();
    VelRecord title = add(model, ptnDayWorkItemTitle, 1, {{pfnDayWorkGrossRateTempletID, 5}});
    add(model, ptnDayWorkItemTitle, 2, {{pfnDayWorkGrossRateTempletID, 5}});
    add(model, ptnDayWorkItem, 1, {{pfnDayWorkItemTitleID, 1}, {pfnDayWorkGrossRateTempletID, 5}});
    add(model, ptnDayWorkItem, 2, {{pfnDayWorkItemTitleID, 1}, {pfnDayWorkGrossRateTempletID, 6}});
    add(model, ptnDayWorkItem, 3, {{pfnDayWorkItemTitleID, 2}, {pfnDayWorkGrossRateTempletID, 5}});
    trigger.attach(model);
    // Items 1 and 2 start with templates 5 and 6 and both end with 7, so an item's earlier
    // template plays no part. Item 3 shares template 5 with the title but belongs to title 2 and
    // keeps 5, which shows that items are chosen by their title link and not by the old template.
    title.setAsInteger(pfnDayWorkGrossRateTempletID, 7);
    EXPECT_EQ(templets(model),
              "1{DayWorkGrossRateTempletID=7} 2{DayWorkGrossRateTempletID=7} "
              "3{DayWorkGrossRateTempletID=5}");
    trigger.detach(model);
}

// A title whose template is cleared leaves its items without a template, not with template 0.
TEST(ZorDayWorkTriggerTest, AClearedTitleTemplateClearsTheItemsTemplate) {
    ZorDayWorkTrigger trigger;
    const VelModel model = dayWorkModel();
    VelRecord title = add(model, ptnDayWorkItemTitle, 1, {{pfnDayWorkGrossRateTempletID, 5}});
    add(model, ptnDayWorkItem, 1, {{pfnDayWorkItemTitleID, 1}, {pfnDayWorkGrossRateTempletID, 5}});
    trigger.attach(model);
    title.setIsNull(pfnDayWorkGrossRateTempletID, true);
    EXPECT_EQ(templets(model), "1{DayWorkGrossRateTempletID=null}");
    trigger.detach(model);
}

// Items 1 to 3 use template 5, item 4 uses template 6; the content of template 5 changes. Each
// rate of kind 2 or 4 is written through 0 and back and ends as it was; a rate whose rewrite
// changes nothing raises nothing; other kinds and other templates' items are not touched.
TEST(ZorDayWorkTriggerTest, ATemplatesContentChangeRecomputesTheRatesOfItsItems) {
    const QVariant null;
    struct Case {
        const char* name;
        VelFieldDef rate;
        // rates[id - 1] is the starting rate of item id, so the fourth entry belongs to the item
        // under the other template.
        QVariant rates[4];
        const char* writes;
        const char* expected;
    };
    // In the plain case item 1 goes 12.5, 0, 12.5 and item 2 goes null, 0, null, which gives two
    // log lines each. Item 3 already holds 0, so writing 0 leaves no line. Expression rates appear
    // as value[text], and the text has to survive the trip through 0 as well as the value.
    const Case cases[] = {
        {"plain rates",
         number(pfnRate),
         {12.5, null, 0.0, 3.0},
         "write DayWorkItem[1].Rate: 12.5 -> 0\n"
         "write DayWorkItem[1].Rate: 0 -> 12.5\n"
         "write DayWorkItem[2].Rate: null -> 0\n"
         "write DayWorkItem[2].Rate: 0 -> null",
         "1{Rate=12.5} 2{Rate=null} 3{Rate=0} 4{Rate=3}"},
        {"expression rates",
         number(pfnRate, vfkExpression),
         {"Base*2", null, "0", "Base"},
         "write DayWorkItem[1].Rate: 5[Base*2] -> 0[0]\n"
         "write DayWorkItem[1].Rate: 0[0] -> 5[Base*2]\n"
         "write DayWorkItem[2].Rate: null -> 0[0]\n"
         "write DayWorkItem[2].Rate: 0[0] -> null",
         "1{Rate=5[Base*2]} 2{Rate=null} 3{Rate=0[0]} 4{Rate=2.5[Base]}"},
        // An expression that does not evaluate at the moment keeps its text.
        {"an expression without value",
         number(pfnRate, vfkExpression),
         {"Missing*2", "0", "0", null},
         "write DayWorkItem[1].Rate: null[Missing*2] -> 0[0]\n"
         "write DayWorkItem[1].Rate: 0[0] -> null[Missing*2]",
         "1{Rate=null[Missing*2]} 2{Rate=0[0]} 3{Rate=0[0]} 4{Rate=null}"},
        {"calculated rates",
         VelFieldDef{pfnRate, VelDataType::Float, vfkCalculated, QString(), kBase + "*3"},
         {null, null, null, null},
         "",
         "1{Rate=7.5} 2{Rate=7.5} 3{Rate=7.5} 4{Rate=7.5}"},
    };
    for (const Case& c : cases) {
        ZorDayWorkTrigger trigger;
        const VelModel model = dayWorkModel(c.rate);
        VelRecord templet = add(model, ptnDayWorkGrossRateTempletDict, 5);
        add(model, ptnDayWorkGrossRateTempletDict, 6);
        for (int id = 1; id <= 4; ++id) {
            // Item 4 gets template 6 and the others template 5. A calculated rate is handed no
            // value of its own, since its formula supplies it: 2.5 * 3 gives 7.5.
            add(model, ptnDayWorkItem, id,
                {{pfnDayWorkGrossRateTempletID, id == 4 ? 6 : 5},
                 {kBase, 2.5},
                 {pfnRate, c.rate.kind == vfkCalculated ? QVariant() : c.rates[id - 1]}});
        }
        trigger.attach(model);
        // The log starts once the records are built and the trigger is attached, so it holds what
        // the content change sets off and not the setup.
        EventLog log(model);
        templet.setAsString(pfnTempletContent, QStringLiteral("Rate=10%"));
        // The filter drops the write to the template's own content. The order of the remaining
        // lines counts, because 0 has to come before the value that is put back.
        EXPECT_EQ(log.of(QStringLiteral("write DayWorkItem")), QString(c.writes)) << c.name;
        EXPECT_EQ(render(model, ptnDayWorkItem, {pfnRate}), c.expected) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorDayWorkTriggerTest, StandsStillInCommandMode) {
    ZorDayWorkTrigger trigger;
    VelModel model = dayWorkModel();
    VelRecord title = add(model, ptnDayWorkItemTitle, 1, {{pfnDayWorkGrossRateTempletID, 5}});
    VelRecord templet = add(model, ptnDayWorkGrossRateTempletDict, 5);
    add(model, ptnDayWorkItem, 1,
        {{pfnDayWorkItemTitleID, 1}, {pfnDayWorkGrossRateTempletID, 5}, {pfnRate, 12.5}});
    trigger.attach(model);
    model.setCommandMode(1);
    EventLog log(model);
    // Outside command mode each of these three changes would show: the insert would swap 9 for the
    // title's 5, the title change would move both items to 7, and the new content would send item
    // 1's rate from 12.5 to 0 and back.
    add(model, ptnDayWorkItem, 2, {{pfnDayWorkItemTitleID, 1}, {pfnDayWorkGrossRateTempletID, 9}});
    title.setAsInteger(pfnDayWorkGrossRateTempletID, 7);
    templet.setAsString(pfnTempletContent, QStringLiteral("changed"));
    // The bracket ends the table name, so the test's own write to DayWorkItemTitle is not counted
    // as a write to an item.
    EXPECT_EQ(log.of(QStringLiteral("write DayWorkItem[")), "");
    EXPECT_EQ(templets(model), "1{DayWorkGrossRateTempletID=5} 2{DayWorkGrossRateTempletID=9}");
    trigger.detach(model);
}

}  // namespace
