// Norm items inherit the over-height statistics type of the item above them, and, where the
// project keeps a dictionary of types, their trade follows their type.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/measure_items/ZorOverHighTrigger.h"

using namespace normtest;

namespace {

// Settings from which one OverHighWorld is built. The tests fill it by position, so the order of
// the fields matters: Shape{2, 3} means estimate type 2 and bill style 3, with the dictionary and
// the parent type field left at their defaults.
struct Shape {
    int estimateType = 1;
    int billStyle = 3;
    bool dictionary = true;
    bool parentTypeField = true;  // bill items carry a type
};

// A model with both norm item tables and every parent a norm item can hang from. The parents hold
// different types on purpose: bill item 1 has 4, while title 1 and measure item 1 have 6, so an
// inherited value shows which link it came through. The dictionary maps type 4 to trade 40 and
// type 6 to trade 60.
class OverHighWorld {
  public:
    explicit OverHighWorld(Shape shape = Shape()) {
        options = addOptions(db, shape.estimateType, shape.billStyle);
        std::vector<VelFieldDef> billFields = {textField(pfnCode)};
        // Without the flag the column is missing from the table altogether, which is a different
        // case from a column that holds null.
        if (shape.parentTypeField) billFields.push_back(intField(pfnOverHighStatType));
        bills = db.addTable(VelTableDef(ptnFBFXBQItem, billFields));
        titles = db.addTable(
            VelTableDef(ptnFBFXNormItemTitle, {textField(pfnCode), intField(pfnOverHighStatType)}));
        measures = db.addTable(
            VelTableDef(ptnCSXMMeasureItem, {textField(pfnCode), intField(pfnOverHighStatType)}));
        fbfx = db.addTable(VelTableDef(
            ptnFBFXNormItem,
            {textField(pfnCode), intField(pfnBQItemID, ptnFBFXBQItem),
             intField(pfnNormItemTitleID, ptnFBFXNormItemTitle), intField(pfnNormItemType),
             intField(pfnOverHighStatType), intField(pfnTradeOfOverHighStatType)}));
        csxm = db.addTable(VelTableDef(
            ptnCSXMNormItem, {textField(pfnCode), intField(pfnMeasureItemID, ptnCSXMMeasureItem),
                              intField(pfnNormItemType), intField(pfnOverHighStatType),
                              intField(pfnTradeOfOverHighStatType)}));
        // When the project has no dictionary, the table is not declared at all and the dictionary
        // member stays a default VelTable.
        if (shape.dictionary) {
            dictionary =
                db.addTable(VelTableDef(ptnOverHighStatTypeDict, {intField(pfnTradeType12)}));
            add(dictionary, 4, {{pfnTradeType12, 40}});
            add(dictionary, 6, {{pfnTradeType12, 60}});
        }
        // If the column is missing, the value passed is an invalid QVariant. add() skips invalid
        // values, so the absent field is never written.
        add(bills, 1,
            {{pfnCode, "B1"}, {pfnOverHighStatType, shape.parentTypeField ? 4 : QVariant()}});
        // Bill item 2 has the field, when the table has it, but no value: the parent with nothing
        // to give.
        add(bills, 2, {{pfnCode, "B2"}});
        add(titles, 1, {{pfnCode, "T1"}, {pfnOverHighStatType, 6}});
        add(measures, 1, {{pfnCode, "M1"}, {pfnOverHighStatType, 6}});
    }

    // Members are initialized in the order they are declared, so model must stay above db, which
    // is made from it, and both are ready before the constructor body adds tables.
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable options, bills, titles, measures, fbfx, csxm, dictionary;
};

// Renders type and trade together, so one comparison covers both: "6/60" when the trade followed,
// "6/7" when an earlier trade was kept, "null/null" when neither is set.
QString statOf(const VelRecord& record) {
    return cell(record.findField(pfnOverHighStatType)) + QLatin1Char('/') +
           cell(record.findField(pfnTradeOfOverHighStatType));
}

// Estimate type 1 binds the bill item link, types 2 and 3 the title link. The two type bindings
// appear only for 1/3 and 1/4: case 2/3 has bill style 3 but estimate type 2 and goes without
// them. The text is compared whole, so the order of the bindings counts too.
TEST(ZorOverHighTriggerTest, TheBillLinkFollowsTheEstimateTypeAndTheDictionaryTheBillStyle) {
    const char* const links =
        "after-update CSXM:NormItem.MeasureItemID ZorAfterParentChangeEvent\n";
    const char* const inserts =
        "after-insert CSXM:NormItem ZorAfterInsertNormItemEvent\n"
        "after-insert FBFX:NormItem ZorAfterInsertNormItemEvent";
    // Starts with the line break instead of ending in one, so that an expected text without this
    // part has no trailing break.
    const char* const types =
        "\nafter-update FBFX:NormItem.OverHighStatType ZorAfterOverHighStatTypeUpdateEvent\n"
        "after-update CSXM:NormItem.OverHighStatType ZorAfterOverHighStatTypeUpdateEvent";
    const QString bq = "after-update FBFX:NormItem.BQItemID ZorAfterParentChangeEvent\n";
    const QString title = "after-update FBFX:NormItem.NormItemTitleID ZorAfterParentChangeEvent\n";
    struct Case {
        int estimateType, billStyle;
        QString expected;
    } cases[] = {
        {1, 3, links + bq + inserts + types}, {1, 4, links + bq + inserts + types},
        {1, 2, links + bq + inserts},         {2, 3, links + title + inserts},
        {3, 4, links + title + inserts},
    };
    for (const Case& c : cases) {
        OverHighWorld w(Shape{c.estimateType, c.billStyle});
        ZorOverHighTrigger trigger;
        trigger.attach(w.model);
        EXPECT_EQ(bindings(w.model), c.expected) << c.estimateType << "/" << c.billStyle;
        // A binding made under one estimate type goes also when the type changed meanwhile.
        w.options[0].setAsInteger(pfnEstiType, c.estimateType == 1 ? 2 : 1);
        trigger.detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0);
    }
}

// Runs each rule along two paths, a norm item inserted with its link set and one linked after its
// insert, and expects the same type from both. Bill style 1 leaves the type bindings out, so only
// inheritance is at work here.
TEST(ZorOverHighTriggerTest, NormItemsWithoutATypeInheritTheirItemsOnInsertAndMove) {
    struct Case {
        const char* name;
        int estimateType;
        bool measure;
        QVariant kind, ownType;
        const char* expected;
    } cases[] = {
        {"below a bill item", 1, false, 0, QVariant(), "4"},
        {"a type of its own is kept", 1, false, 0, 9, "9"},
        {"kind 200 never inherits", 1, false, 200, QVariant(), "null"},
        {"below a norm item title in another estimate type", 2, false, 0, QVariant(), "6"},
        {"below a measure item", 1, true, 0, QVariant(), "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverHighWorld w(Shape{c.estimateType, 1});
        ZorOverHighTrigger trigger;
        trigger.attach(w.model);
        // The FBFX record carries both links at once. Bill item 1 would give 4 and title 1 would
        // give 6, so the result tells which one the estimate type selected.
        VelRecord inserted = c.measure ? add(w.csxm, 1,
                                             {{pfnMeasureItemID, 1},
                                              {pfnNormItemType, c.kind},
                                              {pfnOverHighStatType, c.ownType}})
                                       : add(w.fbfx, 1,
                                             {{pfnBQItemID, 1},
                                              {pfnNormItemTitleID, 1},
                                              {pfnNormItemType, c.kind},
                                              {pfnOverHighStatType, c.ownType}});
        EXPECT_EQ(cell(inserted.findField(pfnOverHighStatType)), c.expected) << "inserted";

        // Inserted without a parent link, so there is nothing to inherit yet. A type seen below
        // must come from the link update.
        VelRecord moved =
            c.measure
                ? add(w.csxm, 2, {{pfnNormItemType, c.kind}, {pfnOverHighStatType, c.ownType}})
                : add(w.fbfx, 2, {{pfnNormItemType, c.kind}, {pfnOverHighStatType, c.ownType}});
        // Writes the link that is bound for this case, because an update of the other one would
        // raise no handler.
        if (c.measure) {
            ASSERT_TRUE(moved.setAsInteger(pfnMeasureItemID, 1));
        } else {
            ASSERT_TRUE(
                moved.setAsInteger(c.estimateType == 1 ? pfnBQItemID : pfnNormItemTitleID, 1));
        }
        EXPECT_EQ(cell(moved.findField(pfnOverHighStatType)), c.expected) << "moved";
    }
}

// A parent whose type is null, or whose table has no type at all, has no type to give: the norm
// item stays without one and can still inherit one later.
TEST(ZorOverHighTriggerTest, OnlyATypeThatTheParentHoldsIsInherited) {
    // Both cases use the default estimate type 1 with bill style 3 and the dictionary, so a type
    // that is inherited also brings its trade.
    const struct {
        const char* name;
        bool parentTypeField;
    } cases[] = {{"a null type", true}, {"a bill item table without the field", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.parentTypeField = c.parentTypeField;
        OverHighWorld w(shape);
        ZorOverHighTrigger trigger;
        trigger.attach(w.model);
        // Bill item 2 has no type to give. The norm item must stay null instead of receiving a
        // zero or some other placeholder, because a type of its own would block the inheritance
        // tried next.
        VelRecord item = add(w.fbfx, 1, {{pfnBQItemID, 2}});
        EXPECT_EQ(statOf(item), "null/null");
        // Bill item 1 holds 4 when the column exists, and the dictionary then gives trade 40.
        // Without the column this parent has nothing to give either.
        ASSERT_TRUE(item.setAsInteger(pfnBQItemID, 1));
        EXPECT_EQ(statOf(item), c.parentTypeField ? "4/40" : "null/null");
    }
}

// Bill item 1 does hold type 4, so an insert that read the bill link under estimate type 2 would
// show it. The title link stays null, which leaves the norm item without any source.
TEST(ZorOverHighTriggerTest, OutsideTheBillOfQuantitiesTheBillItemLinkGivesNothing) {
    OverHighWorld w(Shape{2, 3});
    ZorOverHighTrigger trigger;
    trigger.attach(w.model);
    VelRecord item = add(w.fbfx, 1, {{pfnBQItemID, 1}});
    ASSERT_TRUE(item.setAsInteger(pfnBQItemID, 2));
    EXPECT_EQ(statOf(item), "null/null");
}

// Every item starts at type 9 and trade 7. Neither number is in the dictionary, so a trade that
// was kept (7) can't be mistaken for one that was looked up (40 or 60).
TEST(ZorOverHighTriggerTest, TheTradeFollowsTheTypeThroughTheDictionary) {
    struct Case {
        const char* name;
        int billStyle;
        bool dictionary;
        QVariant type;
        const char* expected;
    } cases[] = {
        {"a dictionary type", 3, true, 6, "6/60"},
        {"in bill style 4", 4, true, 4, "4/40"},
        {"a type the dictionary does not hold keeps the trade", 3, true, 5, "5/7"},
        {"a type emptied keeps the trade", 3, true, QVariant(), "null/7"},
        {"another bill style never writes the trade", 2, true, 6, "6/7"},
        {"a project without the dictionary", 3, false, 6, "6/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverHighWorld w(Shape{1, c.billStyle, c.dictionary});
        ZorOverHighTrigger trigger;
        trigger.attach(w.model);
        for (VelTable table : {w.fbfx, w.csxm}) {
            // The trade is filled in before the insert and stays 7, as the type only changes with
            // the update below.
            VelRecord item =
                add(table, 1, {{pfnOverHighStatType, 9}, {pfnTradeOfOverHighStatType, 7}});
            // For the emptied type c.type is an invalid QVariant, which sets the field to null.
            // The expected "null/7" shows that the trade is not cleared along with it.
            item.setValue(pfnOverHighStatType, c.type);
            EXPECT_EQ(statOf(item), c.expected) << table.fullName().toStdString();
        }
    }
}

// Two handlers work in a chain: the insert copies type 6 from measure item 1, and that write
// raises the type update, which looks up trade 60. If the inherited type were written with events
// paused, the trade would stay null.
TEST(ZorOverHighTriggerTest, InheritanceWritesTheTypeAndTheTradeFollowsInTurn) {
    OverHighWorld w;
    ZorOverHighTrigger trigger;
    trigger.attach(w.model);
    EXPECT_EQ(statOf(add(w.csxm, 1, {{pfnMeasureItemID, 1}})), "6/60");
}

TEST(ZorOverHighTriggerTest, InCommandModeNothingIsInheritedOrLookedUp) {
    OverHighWorld w;
    ZorOverHighTrigger trigger;
    trigger.attach(w.model);
    // Added before command mode starts and without a link, so it has no type until the link is
    // written below.
    VelRecord moved = add(w.fbfx, 2, {});
    w.model.setCommandMode(1);
    VelRecord inserted = add(w.fbfx, 1, {{pfnBQItemID, 1}});
    moved.setAsInteger(pfnBQItemID, 1);
    VelRecord typed = add(w.csxm, 1, {});
    typed.setAsInteger(pfnOverHighStatType, 6);
    // Command mode stops the rules, not the edits: the type 6 written by hand is stored, but its
    // trade is not looked up.
    EXPECT_EQ(statOf(inserted) + " " + statOf(moved) + " " + statOf(typed),
              "null/null null/null 6/null");
}

}  // namespace
