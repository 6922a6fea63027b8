// Labour, material and machine detail rows: base-quantity expressions of percent resources, the
// provisional link made on insert, the folding of the markup factor, and the bindings.
#include <gtest/gtest.h>

#include "framework/ZorException.h"
#include "tests/triggers/resources/ProvisionalTestSupport.h"
#include "triggers/resources/ZorLMMDetailTrigger.h"

using namespace restest;

namespace {

// Resources of every kind the expression rule tells apart; norm items 1 (type 200), 2 (3) and
// 3 (5) in both norm item tables; provisional resource 11 matches resource 9.
struct DetailWorld : World {
    // The base class builds the model from the extended shape first, and the rows are added
    // afterwards. Tests attach their trigger only once the world is complete, so none of these
    // rows is handled as an insert.
    explicit DetailWorld(Shape shape = Shape()) : World(withTables(std::move(shape))) {
        const auto percent = [&](int id, const QVariant& base, bool isPercent = true) {
            add(ptnResource, id, {{pfnIsPercentRes, isPercent}, {pfnBaseQuantity, base}});
        };
        percent(1, "A+B");
        percent(2, "A+C");
        // Same expression as resource 1 but not a percent resource, so a different result can come
        // only from that mark.
        percent(3, "A+B", false);
        percent(4, QVariant());
        percent(5, "JXJS_M");
        percent(6, "jxjs_M");
        percent(7, "+A++B+");
        percent(8, "");
        add(ptnResource, 9,
            {{pfnDescription, "Cement"},
             {pfnSpec, "P.O 42.5"},
             {pfnUnit, "t"},
             {pfnIsProvisional, true}});
        // Differs from resource 9 in letter case alone, in the description and the unit, so a link
        // between them shows that matching ignores case there.
        add(ptnProvisionalResource, 11,
            {{pfnDescription, "cement"}, {pfnSpec, "P.O 42.5"}, {pfnUnit, "T"}});
        // Bill rows and measure rows look up their norm item in different tables, so both get the
        // same three items.
        for (const QString& normItems : {ptnFBFXNormItem, ptnCSXMNormItem}) {
            add(normItems, 1, {{pfnNormItemType, 200}});
            add(normItems, 2, {{pfnNormItemType, 3}});
            add(normItems, 3, {{pfnNormItemType, 5}});
        }
    }
    // Static because it runs while the base class is being initialised, before this object's own
    // part exists; one test also calls it without a DetailWorld.
    static Shape withTables(Shape shape) {
        shape.tables += lmmTables();
        return shape;
    }
    // A norm item of 0 is stored as null, meaning no norm item. The base quantities start as "1"
    // and "2", so an expression the trigger leaves alone is recognised by those values.
    VelRecord addRow(const QString& table, int id, int resource, int normItem = 0) const {
        return add(table, id,
                   {{pfnResID, resource},
                    {pfnNormItemID, normItem ? QVariant(normItem) : QVariant()},
                    {pfnBudgetBaseQuantity, "1"},
                    {pfnMarketBaseQuantity, "2"},
                    {pfnFactor1, 2.0},
                    {pfnMarkupFactor, 1.0}});
    }
    // Gives the budget expression first and the market expression second, the order used in the
    // expected texts.
    QString expressions(const QString& table, int id) const {
        const VelRecord row = record(table, id);
        return row.expression(pfnBudgetBaseQuantity) + " | " +
               row.expression(pfnMarketBaseQuantity);
    }
};

struct ExpressionCase {
    const char* name;
    int resource;
    int normItem;
    const char* expected;
};

// Each part between plus signs gets the prefix DE_ for the budget and SC_ for the market. The two
// sides are decided separately: "A+C" gives DE_A+DE_C, but as one market macro is missing the
// market side keeps its old "2" instead of taking half an expression. For "+A++B+" the empty parts
// are dropped first, leaving A and B. Where no parts remain, both old values stay.
const ExpressionCase kExpressionCases[] = {
    {"percent resource, both macros", 1, 2, "DE_A+DE_B | SC_A+SC_B"},
    {"a market macro missing", 2, 2, "DE_A+DE_C | 2"},
    {"not a percent resource", 3, 2, "1 | 2"},
    {"null base quantity", 4, 2, "1 | 2"},
    {"marker on a norm item of type 200", 5, 1, "DE_JXJS_M | SC_JXJS_M"},
    {"marker on a norm item of type 3", 5, 2, "1 | 2"},
    {"marker on a norm item of type 5", 5, 3, "1 | 2"},
    {"marker without a norm item", 5, 0, "1 | 2"},
    {"marker in lower case is no marker", 6, 2, "DE_jxjs_M | SC_jxjs_M"},
    {"empty parts are dropped", 7, 2, "DE_A+DE_B | SC_A+SC_B"},
    {"no parts", 8, 2, "1 | 2"},
    {"no resource", 99, 2, "1 | 2"},
};

TEST(LMMDetailTriggerTest, InsertedRowsTakeTheBaseQuantityExpressions) {
    for (const QString& table : {ptnFBFXLMMDetail, ptnCSXMLMMDetail, ptnMixResLMMDetail}) {
        for (const ExpressionCase& c : kExpressionCases) {
            // A new world for each case lets every row use id 1 and keeps earlier rows from
            // affecting the result.
            DetailWorld world;
            ZorLMMDetailTrigger trigger;
            // Declared after the world and the trigger, so it is destroyed before them, while both
            // can still be used.
            const Attached attached(world.model, {&trigger});
            // Mixed-resource rows have no norm item table to reach.
            const bool noNormItems = table == ptnMixResLMMDetail;
            world.addRow(table, 1, c.resource, c.normItem);
            // Of the cases, only resource 5 depends on the norm item's type. Without a norm item
            // table that type cannot be found, so even the case with norm item 1 keeps "1 | 2".
            const QString expected =
                noNormItems && c.resource == 5 ? "1 | 2" : QString::fromUtf8(c.expected);
            EXPECT_EQ(world.expressions(table, 1), expected)
                << table.toStdString() << ": " << c.name;
        }
    }
}

TEST(LMMDetailTriggerTest, ChangingTheResourceBuildsTheExpressionsAgain) {
    for (const ExpressionCase& c : kExpressionCases) {
        DetailWorld world;
        ZorLMMDetailTrigger trigger;
        const Attached attached(world.model, {&trigger});
        // Resource 98 does not exist, so the insert leaves "1 | 2" and any expression found later
        // comes from the change of ResID.
        VelRecord row = world.addRow(ptnFBFXLMMDetail, 1, 98, c.normItem);
        row.setAsInteger(pfnResID, c.resource);
        EXPECT_EQ(world.expressions(ptnFBFXLMMDetail, 1), c.expected) << c.name;
    }
}

// Fails every write of the budget expression, as a host rule might.
class RefusingBudgetEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField&, const QVariant&, bool, bool& allow) override {
        allow = false;
        throw ZorException(QStringLiteral("budget expressions are read-only"), 7);
    }
};

TEST(LMMDetailTriggerTest, FailureWhileSettingExpressionsLeavesAsThePlugInsOwn) {
    DetailWorld world;
    ZorLMMDetailTrigger trigger;
    const Attached attached(world.model, {&trigger});
    RefusingBudgetEvent refusing;
    // Bound on the budget field alone; the trigger's own write of the expression runs into it.
    world.model.bindBeforeUpdate(pdnBusinessDB, ptnFBFXLMMDetail, pfnBudgetBaseQuantity,
                                 VelBeforeUpdateFieldEvent(&refusing), QString());
    // With the missing resource 98 the insert has no expression to set, so the refusal is met
    // first by the ResID change in the try block.
    VelRecord row = world.addRow(ptnFBFXLMMDetail, 1, 98);
    try {
        row.setAsInteger(pfnResID, 1);
        ADD_FAILURE() << "no exception";
    } catch (const ZorException&) {
        ADD_FAILURE() << "the original exception left";
    } catch (const PaxException& e) {
        // The message passes through unchanged, but the code 7 given when throwing is replaced by
        // -1.
        EXPECT_EQ(e.message(), "budget expressions are read-only");
        EXPECT_EQ(e.code(), -1);
    }
    // The handler is a local declared after the world and is destroyed first, so its binding has
    // to go before that.
    world.model.unbindBeforeUpdate(pdnBusinessDB, ptnFBFXLMMDetail, pfnBudgetBaseQuantity,
                                   VelBeforeUpdateFieldEvent(&refusing));
}

// The first row goes into the bill table and the second into the measure table, both for resource
// 9. The second must not add another link, and the list of provisional resources must still hold
// 11 alone, so the match is reused and no new resource is made.
TEST(LMMDetailTriggerTest, InsertingARowOfAProvisionalResourceLinksItOnce) {
    struct Case {
        const char* name;
        QMap<QString, QVariant> options;
        bool bidStructure;
        qint64 firstRowTag;
        const char* afterFirst;
        const char* afterSecond;
    };
    const Case cases[] = {
        {"ordinary project", {}, false, 0, "9->11", "9->11"},
        {"with a bid structure", {}, true, 0, "9->11", "9->11"},
        {"estimate style 4 outside region 2",
         {{"BQEstiStyle", 4}, {"RegionType", 1}},
         false,
         0,
         "",
         ""},
        {"estimate style 4 in region 2",
         {{"BQEstiStyle", 4}, {"RegionType", 2}},
         false,
         0,
         "9->11",
         "9->11"},
        {"first row carries the sync mark", {}, false, 1000, "", "9->11"},
    };
    for (const Case& c : cases) {
        Shape shape;
        shape.options = c.options;
        // The presence of this table is what makes the project one with a bid structure; no row in
        // it is needed.
        if (c.bidStructure) shape.tables += ptnBidNode;
        DetailWorld world(shape);
        ZorLMMDetailTrigger trigger;
        const Attached attached(world.model, {&trigger});
        VelTable details = world.table(ptnFBFXLMMDetail);
        VelRecord row = details.newRecord();
        row.setAsInteger(pfnResID, 9);
        // The tag must be set before the append, since the insert is handled at that point. With
        // 1000 the row makes no link, and the untagged second row then makes it.
        row.setTag(c.firstRowTag);
        details.append(row);
        EXPECT_EQ(world.links(), c.afterFirst) << c.name;
        world.addRow(ptnCSXMLMMDetail, 2, 9);
        EXPECT_EQ(world.links(), c.afterSecond) << c.name;
        EXPECT_EQ(world.ids(ptnProvisionalResource), "11") << c.name;
    }
}

// Row 1 would get expressions on insert, row 2 would get a link on insert and expressions on the
// change to resource 1. In command mode none of the three happens.
TEST(LMMDetailTriggerTest, CommandModeLeavesInsertedAndChangedRowsAlone) {
    DetailWorld world;
    ZorLMMDetailTrigger trigger;
    const Attached attached(world.model, {&trigger});
    world.model.setCommandMode(2);
    world.addRow(ptnFBFXLMMDetail, 1, 1);
    world.addRow(ptnFBFXLMMDetail, 2, 9);
    world.record(ptnFBFXLMMDetail, 2).setAsInteger(pfnResID, 1);
    EXPECT_EQ(
        world.expressions(ptnFBFXLMMDetail, 1) + " / " + world.expressions(ptnFBFXLMMDetail, 2),
        "1 | 2 / 1 | 2");
    EXPECT_EQ(world.links(), "");
}

// Writing Factor1 multiplies it by the markup and sets the markup back to 1, which keeps the
// product: 2 times 1.5 gives 3 and 1. A markup of 1.00000001 becomes exactly 1 in single
// precision, so nothing is folded and the stored value keeps its small excess.
TEST(LMMDetailTriggerTest, MarkupFactorFoldsIntoTheFirstFactor) {
    struct Case {
        const char* name;
        QString table;
        QVariant markup;
        bool commandMode;
        const char* expected;
    };
    const Case cases[] = {
        {"bill norm item detail", ptnFBFXLMMDetail, 1.5, false, "Factor1=3,MarkupFactor=1"},
        {"measure norm item detail", ptnCSXMLMMDetail, 1.5, false, "Factor1=3,MarkupFactor=1"},
        {"markup 1", ptnFBFXLMMDetail, 1.0, false, "Factor1=2,MarkupFactor=1"},
        {"markup 1 in single precision", ptnFBFXLMMDetail, 1.00000001, false,
         "Factor1=2,MarkupFactor=1.00000001"},
        {"mixed resource detail", ptnMixResLMMDetail, 1.5, false, "Factor1=2,MarkupFactor=1.5"},
        {"command mode", ptnFBFXLMMDetail, 1.5, true, "Factor1=2,MarkupFactor=1.5"},
        // A null markup factor used to fold in as 0 and wipe the first factor.
        {"null markup factor", ptnFBFXLMMDetail, QVariant(), false, "Factor1=2,MarkupFactor=null"},
    };
    for (const Case& c : cases) {
        DetailWorld world;
        ZorLMMDetailTrigger trigger;
        const Attached attached(world.model, {&trigger});
        VelRecord row = world.add(c.table, 1, {{pfnFactor1, 1.0}});
        // Set before command mode is switched on and before Factor1 is written, because it is the
        // write of Factor1 that starts the folding.
        row.setValue(pfnMarkupFactor, c.markup);
        world.model.setCommandMode(c.commandMode ? 1 : 0);
        row.setAsFloat(pfnFactor1, 2.0);
        EXPECT_EQ(world.show(c.table, 1, {pfnFactor1, pfnMarkupFactor}), c.expected) << c.name;
    }
}

// The order of the lines is part of the check. Mixed-resource details have no Factor1 binding,
// which is why their markup is never folded in the test above.
TEST(LMMDetailTriggerTest, BindsTheThreeDetailTablesInOrder) {
    const char* const expected =
        "after-insert BusinessDB FBFX:LMMDetail ZorAfterLMMDetailInsertEvent ''\n"
        "after-insert BusinessDB CSXM:LMMDetail ZorAfterLMMDetailInsertEvent ''\n"
        "after-insert BusinessDB MixResLMMDetail ZorAfterLMMDetailInsertEvent ''\n"
        "after-update BusinessDB FBFX:LMMDetail.ResID ZorAfterResIDFieldUpdateEvent ''\n"
        "after-update BusinessDB CSXM:LMMDetail.ResID ZorAfterResIDFieldUpdateEvent ''\n"
        "after-update BusinessDB MixResLMMDetail.ResID ZorAfterResIDFieldUpdateEvent ''\n"
        "after-update BusinessDB FBFX:LMMDetail.Factor1 ZorAfterFactor1FieldUpdateEvent ''\n"
        "after-update BusinessDB CSXM:LMMDetail.Factor1 ZorAfterFactor1FieldUpdateEvent ''";
    // The bindings must be the same when the detail tables do not exist, so attaching may not
    // depend on them, and detaching must remove every one.
    for (const bool withTables : {true, false}) {
        Shape shape;
        shape.optionTable = false;
        World world(withTables ? DetailWorld::withTables(shape) : shape);
        ZorLMMDetailTrigger trigger;
        trigger.attach(world.model);
        EXPECT_EQ(zortest::renderBindings(world.model), expected);
        trigger.detach(world.model);
        EXPECT_EQ(world.model.bindingCount(), 0);
    }
}

}  // namespace
