// The provisional side of provisional links: what a provisional resource's edit sends to its
// resources, under the options, "DisableProvRate" and the sync mark; and its bindings.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ProvisionalTestSupport.h"
#include "triggers/resources/ZorProvisionalTrigger.h"
#include "triggers/resources/ZorResourceForProvisionalTrigger.h"
#include "vel/VelException.h"

using namespace restest;

namespace {

// These names serve as keys of shape.options, and World turns each key into a field of the option
// table.
const QString kOneToMany = QStringLiteral("IsPermitOneToManySynDesSpec");
const QString kDisable = QStringLiteral("DisableProvRate");
// Two attributes and the three rates that a rate transfer writes, so one row shows changed and
// untouched fields together.
const QStringList kResourceFields = {pfnDescription, pfnUnit, pfn_MarketRate, pfn_SupplyRate,
                                     pfn_MarketPreTaxRate};

// Provisional 11 is linked to resource 1 alone; provisional 12 to resources 2 and 3.
struct LinkedWorld : World {
    // The tables have to exist before records can be added, so the shape is completed in the base
    // initialiser and the body then fills the finished world.
    explicit LinkedWorld(Shape shape) : World(withTables(std::move(shape))) {
        // The three resources start alike, which lets one expected text serve any of them. Their
        // rates 380, 390 and 350 differ from each other and from the provisional 400, so a
        // transferred value can be told from a kept one.
        for (int id : {1, 2, 3})
            add(ptnResource, id,
                {{pfnDescription, "Cement"},
                 {pfnUnit, "t"},
                 {pfn_MarketRate, 380.0},
                 {pfn_SupplyRate, 390.0},
                 {pfn_MarketPreTaxRate, "350"}});
        // AutoDelState is true because, once one-to-many copying is permitted, the resource side
        // writes only to provisional resources that have it set. The echo test needs that way back
        // to be open.
        for (int id : {11, 12})
            add(ptnProvisionalResource, id,
                {{pfnDescription, "Cement"},
                 {pfnUnit, "t"},
                 {pfnRate, 400.0},
                 {pfnAutoDelState, true}});
        link(1, 11);
        link(2, 12);
        link(3, 12);
    }
    static Shape withTables(Shape shape) {
        shape.tables += provisionalTables();
        return shape;
    }
    QString resources() const {
        QStringList rows;
        for (int id : {1, 2, 3}) rows << show(ptnResource, id, kResourceFields);
        return rows.join(QLatin1Char('\n'));
    }
};

// The id goes unused, since the resources start alike; the parameter gives the three functions the
// one signature that the case table's Row pointers need.
QString unchanged(int) {
    return "Description=Cement,Unit=t,_MarketRate=380,_SupplyRate=390,_MarketPreTaxRate=350[350]";
}
// A provisional rate of 420 arrives in _MarketRate and clears the other two rates. The pre-tax
// rate loses its value but keeps its expression, the 350 in brackets.
QString rated(int) {
    return "Description=Cement,Unit=t,_MarketRate=420,_SupplyRate=null,_MarketPreTaxRate=null[350]";
}
QString described(int) {
    return "Description=White cement,Unit=t,_MarketRate=380,_SupplyRate=390,"
           "_MarketPreTaxRate=350[350]";
}

// The rate crosses both kinds of link unless DisableProvRate is true. The description crosses only
// from the shared provisional 12 with one-to-many copying permitted, and DisableProvRate stops
// that as well. From provisional 11 it does not arrive with or without that permission.
TEST(ProvisionalTriggerTest, EditsReachTheLinkedResourcesByLinkKindAndOptions) {
    using Row = QString (*)(int);
    struct Case {
        const char* name;
        QMap<QString, QVariant> options;
        int provisional;
        QString field;
        QVariant value;
        Row first, second, third;
    };
    const Case cases[] = {
        {"one-to-one rate", {}, 11, pfnRate, 420.0, rated, unchanged, unchanged},
        {"one-to-one description",
         {},
         11,
         pfnDescription,
         "White cement",
         unchanged,
         unchanged,
         unchanged},
        {"one-to-one description, one-to-many permitted",
         {{kOneToMany, true}},
         11,
         pfnDescription,
         "White cement",
         unchanged,
         unchanged,
         unchanged},
        {"one-to-many rate", {}, 12, pfnRate, 420.0, unchanged, rated, rated},
        {"one-to-many description",
         {},
         12,
         pfnDescription,
         "White cement",
         unchanged,
         unchanged,
         unchanged},
        {"one-to-many description, permitted",
         {{kOneToMany, true}},
         12,
         pfnDescription,
         "White cement",
         unchanged,
         described,
         described},
        {"one-to-many rate, permitted",
         {{kOneToMany, true}},
         12,
         pfnRate,
         420.0,
         unchanged,
         rated,
         rated},
        {"provisional rates disabled",
         {{kDisable, true}},
         11,
         pfnRate,
         420.0,
         unchanged,
         unchanged,
         unchanged},
        {"disabled, one-to-many permitted",
         {{kDisable, true}, {kOneToMany, true}},
         12,
         pfnDescription,
         "White cement",
         unchanged,
         unchanged,
         unchanged},
        {"provisional rates enabled",
         {{kDisable, false}},
         11,
         pfnRate,
         420.0,
         rated,
         unchanged,
         unchanged},
    };
    for (const Case& c : cases) {
        // The braces follow the order of Shape's members. The table set can stay empty because
        // LinkedWorld adds the provisional tables itself.
        LinkedWorld world(Shape{{}, {}, true, c.options, true});
        ZorResourceForProvisionalTrigger resourceSide;
        ZorProvisionalTrigger provisionalSide;
        // With both sides attached, an edit meets the same pair of triggers as in a project that
        // uses both, and a wrong copy through the resource side would show in the rows.
        const Attached attached(world.model, {&resourceSide, &provisionalSide});
        world.record(ptnProvisionalResource, c.provisional).setValue(c.field, c.value);
        EXPECT_EQ(world.resources(), c.first(1) + '\n' + c.second(2) + '\n' + c.third(3)) << c.name;
    }
}

TEST(ProvisionalTriggerTest, RateTransferWithoutAPreTaxRateSetsTheOtherTwo) {
    Shape shape;
    // The table is built without this field, and World::add passes over the value that the fixture
    // gives for it. The trigger in turn has to treat the pre-tax rate as optional and still write
    // the other two.
    shape.withoutFields = {ptnResource + "._MarketPreTaxRate"};
    LinkedWorld world(shape);
    ZorProvisionalTrigger provisionalSide;
    const Attached attached(world.model, {&provisionalSide});
    world.record(ptnProvisionalResource, 11).setAsFloat(pfnRate, 420);
    EXPECT_EQ(world.show(ptnResource, 1, {pfn_MarketRate, pfn_SupplyRate}),
              "_MarketRate=420,_SupplyRate=null");
}

// Neither side's copy is copied back: the resource side sees its own resource marked, the
// provisional side its own provisional resource.
TEST(ProvisionalTriggerTest, NoCopyEchoesBackAcrossTheLink) {
    LinkedWorld world(Shape{{}, {}, true, {{kOneToMany, true}}, true});
    ZorResourceForProvisionalTrigger resourceSide;
    ZorProvisionalTrigger provisionalSide;
    const Attached attached(world.model, {&resourceSide, &provisionalSide});
    {
        // Writing kg to resources 2 and 3 raises their update events too. If the resource side did
        // not stand still for marked resources, its isOne2OneRelatedByResItem calls would appear
        // in this journal.
        const zortest::JournalRecorder journal;
        world.record(ptnProvisionalResource, 12).setAsString(pfnUnit, "kg");
        EXPECT_EQ(
            journal.calls.join('\n'),
            "ZorShareProvisionalUtils::isOne2OneRelatedByProvisionalItem(ProvisionalResource#12)\n"
            "ZorShareProvisionalUtils::getResItemsRelatedByProvisional(ProvisionalResource#12)");
    }
    {
        // Now the other direction: resource 2 sends m to provisional 12, and the provisional side
        // must not pass it on to resource 3.
        const zortest::JournalRecorder journal;
        world.record(ptnResource, 2).setAsString(pfnUnit, "m");
        EXPECT_EQ(journal.calls.join('\n'),
                  "ZorShareProvisionalUtils::isOne2OneRelatedByResItem(Resource#2)\n"
                  "ZorShareProvisionalUtils::getRelatedProvisionalByResItem(Resource#2)");
    }
    // Resource 3 still holds kg from the first edit and resource 1 its original t, so the units
    // show how far each edit went.
    EXPECT_EQ(world.render(ptnResource, {pfnUnit}), "1{Unit=t} 2{Unit=m} 3{Unit=kg}");
    EXPECT_EQ(world.show(ptnProvisionalResource, 12, {pfnUnit}), "Unit=m");
    EXPECT_EQ(world.render(ptnProvisionalResource, {pfnUnit}), "11{Unit=t} 12{Unit=m}");
}

// While a resource is being written, its tag carries the sync mark. The old tag has to come back
// afterwards, also when an exception cuts the write short.
TEST(ProvisionalTriggerTest, ResourcesKeepTheirWholeTagAlsoWhenAWriteFails) {
    for (const bool failing : {false, true}) {
        Shape shape;
        // Without _SupplyRate the transfer fails with a VelException, for this rate is required,
        // unlike the pre-tax rate that an earlier test leaves out.
        if (failing) shape.withoutFields = {ptnResource + "._SupplyRate"};
        LinkedWorld world(shape);
        ZorProvisionalTrigger provisionalSide;
        const Attached attached(world.model, {&provisionalSide});
        world.record(ptnResource, 2).setTag(kWideTag);
        // A different tag for each resource shows that each gets back its own value and not its
        // neighbour's.
        world.record(ptnResource, 3).setTag(kWideTag + 1);
        VelRecord provisional = world.record(ptnProvisionalResource, 12);
        if (failing)
            EXPECT_THROW(provisional.setAsFloat(pfnRate, 420), VelException);
        else
            provisional.setAsFloat(pfnRate, 420);
        EXPECT_EQ(world.record(ptnResource, 2).tag(), kWideTag) << failing;
        EXPECT_EQ(world.record(ptnResource, 3).tag(), kWideTag + 1) << failing;
    }
}

// Each case holds the transfer back for another reason, and the empty journal shows that not even
// the link lookups run. A tag of 1000 is the sync mark; 0 means unmarked.
TEST(ProvisionalTriggerTest, CommandModeMarksAndLocksStandStill) {
    struct Case {
        const char* name;
        bool commandMode;
        qint64 tag;
        QString field;
    };
    const Case cases[] = {{"command mode", true, 0, pfnRate},
                          {"marked provisional resource", false, 1000, pfnRate},
                          {"lock changed", false, 0, pfnLocked}};
    for (const Case& c : cases) {
        LinkedWorld world{Shape()};
        ZorProvisionalTrigger provisionalSide;
        const Attached attached(world.model, {&provisionalSide});
        // Switched on after the fixture has added its records and the trigger is attached, so that
        // it governs the edit and not the setup.
        world.model.setCommandMode(c.commandMode ? 1 : 0);
        VelRecord provisional = world.record(ptnProvisionalResource, 11);
        provisional.setTag(c.tag);
        const zortest::JournalRecorder journal;
        // The rate needs a number and the lock a flag; wrapping both in QVariant gives the
        // conditional one common type.
        provisional.setValue(c.field, c.field == pfnRate ? QVariant(420.0) : QVariant(true));
        EXPECT_EQ(journal.calls, QStringList()) << c.name;
        EXPECT_EQ(world.show(ptnResource, 1, {pfn_MarketRate}), "_MarketRate=380") << c.name;
        // A mark set from outside must survive the skipped edit, so 1000 is still expected here.
        EXPECT_EQ(provisional.tag(), c.tag) << c.name;
    }
}

// All five bindings depend on the link table and the provisional resources both being there. With
// either one missing, attach binds nothing, and detach must cope with that.
TEST(ProvisionalTriggerTest, BindsOnlyWithTheProvisionalFeature) {
    const QString full =
        "after-update BusinessDB ProvisionalResource.Description "
        "ZorProvisionalAfterAttributeFieldUpdateEvent ''\n"
        "after-update BusinessDB ProvisionalResource.Unit "
        "ZorProvisionalAfterAttributeFieldUpdateEvent ''\n"
        "after-update BusinessDB ProvisionalResource.Spec "
        "ZorProvisionalAfterAttributeFieldUpdateEvent ''\n"
        "after-update BusinessDB ProvisionalResource.Rate "
        "ZorProvisionalAfterAttributeFieldUpdateEvent ''\n"
        "after-update BusinessDB ProvisionalResource.Locked ZorAfterLockedFieldUpdateEvent ''";
    struct Case {
        const char* name;
        QSet<QString> tables;
        QString expected;
    };
    const Case cases[] = {
        {"feature on", provisionalTables(), full},
        {"no link table", {ptnResource, ptnProvisionalResource}, ""},
        {"no provisional resources", {ptnResource, ptnRelatedResDetail}, ""},
    };
    for (const Case& c : cases) {
        Shape shape;
        shape.tables = c.tables;
        // Estimate type 2 makes the resource side bind its mark event even without the feature; on
        // this side it must make no difference.
        shape.options = {{pfnEstiType, 2}};
        World world(shape);
        ZorProvisionalTrigger trigger;
        trigger.attach(world.model);
        EXPECT_EQ(zortest::renderBindings(world.model), c.expected) << c.name;
        trigger.detach(world.model);
        EXPECT_EQ(world.model.bindingCount(), 0) << c.name;
    }
}

}  // namespace
