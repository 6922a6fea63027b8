// The resource side of provisional links: attribute copies under the options, the provisional
// mark, the market-rate lock, the sync mark and the bindings.
#include <gtest/gtest.h>

#include "framework/ZorException.h"
#include "tests/triggers/resources/ProvisionalTestSupport.h"
#include "triggers/resources/ZorProvisionalTrigger.h"
#include "triggers/resources/ZorResourceForProvisionalTrigger.h"
#include "zorshare/TeskException.h"

using namespace restest;

namespace {

// With this option true, a copy over either kind of link also depends on AutoDelState of the
// provisional resource, as the first test's cases show.
const QString kOneToMany = QStringLiteral("IsPermitOneToManySynDesSpec");
const QString kOneToOne = QStringLiteral("IsPermitOneToOneSynDesSpec");

// Resource 1 is linked alone to provisional 11; resources 2 and 3 share provisional 12.
// Provisional 13 matches resource 4 (letter case aside); resource 5 matches nothing.
struct LinkedWorld : World {
    // The flags automatic and locked set AutoDelState and Locked on provisional 11 and 12.
    // Provisional 13 gets neither, since it starts without a link.
    explicit LinkedWorld(Shape shape, bool automatic = false, bool locked = false)
        : World(withTables(std::move(shape))) {
        // Both flags start true, so that clearing one of them in a test is a real change, the kind
        // that removes a link.
        for (int id : {1, 2, 3})
            add(ptnResource, id,
                {{pfnDescription, "Cement"},
                 {pfnSpec, "P.O 42.5"},
                 {pfnUnit, "t"},
                 {pfnCostTypeID, 2},
                 {pfnIsProvisional, true},
                 {pfnMarketRateLocked, true}});
        // Starts unmarked, so that setting IsProvisional is a real change, the one that looks for
        // a matching provisional resource.
        add(ptnResource, 4,
            {{pfnDescription, "Steel bar"},
             {pfnSpec, "HRB400"},
             {pfnUnit, "t"},
             {pfnIsProvisional, false},
             {pfnMarketRateLocked, true}});
        // No provisional resource has this description, so marking resource 5 shows what happens
        // without a match.
        add(ptnResource, 5, {{pfnDescription, "Sand"}, {pfnUnit, "m3"}, {pfnIsProvisional, false}});
        for (int id : {11, 12})
            add(ptnProvisionalResource, id,
                {{pfnDescription, "Cement"},
                 {pfnSpec, "P.O 42.5"},
                 {pfnUnit, "t"},
                 {pfnRate, 400.0},
                 {pfnLocked, locked},
                 {pfnAutoDelState, automatic}});
        // The three texts differ from those of resource 4 in letter case: HRB400 there against
        // hrb400 here, t against T. The search for a match has to find the pair all the same.
        add(ptnProvisionalResource, 13,
            {{pfnDescription, "STEEL BAR"},
             {pfnSpec, "hrb400"},
             {pfnUnit, "T"},
             {pfnRate, 4200.0}});
        link(1, 11);
        link(2, 12);
        link(3, 12);
    }
    // Adds to the tables a test asked for and does not replace them, so a test can hand over a
    // shape with just its options, or with ptnBidNode besides.
    static Shape withTables(Shape shape) {
        shape.tables += provisionalTables();
        return shape;
    }
    QString provisional(int id, const QString& field) const {
        return zortest::cell(record(ptnProvisionalResource, id).findField(field));
    }
};

// The table set stays empty here; LinkedWorld completes it.
Shape options(QMap<QString, QVariant> values) {
    Shape shape;
    shape.options = std::move(values);
    return shape;
}

// Without one-to-many permission, a one-to-one link copies unless IsPermitOneToOneSynDesSpec is
// false, and a shared provisional resource gets no copy. With the permission, both kinds copy, but
// only to a provisional resource whose AutoDelState is true; the one-to-one option then does not
// hold back a shared link. A locked provisional resource takes no copy in either case.
TEST(ResourceForProvisionalTriggerTest, AttributeCopiesFollowTheLinkKindAndTheOptions) {
    struct Case {
        const char* name;
        QMap<QString, QVariant> options;
        int resource;  // 1: one-to-one link, 2: one-to-many
        bool automatic;
        bool locked;
        const char* expected;  // the provisional resource's unit afterwards
    };
    const Case cases[] = {
        {"one-to-one, defaults", {}, 1, false, false, "kg"},
        {"one-to-one, no option table values", {{kOneToMany, QVariant()}}, 1, false, false, "kg"},
        {"one-to-one copying not permitted", {{kOneToOne, false}}, 1, false, false, "t"},
        {"one-to-many permitted, not automatic", {{kOneToMany, true}}, 1, false, false, "t"},
        {"one-to-many permitted, automatic", {{kOneToMany, true}}, 1, true, false, "kg"},
        {"one-to-many link, defaults", {}, 2, true, false, "t"},
        {"one-to-many link, permitted, automatic", {{kOneToMany, true}}, 2, true, false, "kg"},
        {"one-to-many link, permitted, not automatic", {{kOneToMany, true}}, 2, false, false, "t"},
        {"one-to-many permitted, one-to-one not",
         {{kOneToMany, true}, {kOneToOne, false}},
         2,
         true,
         false,
         "kg"},
        {"locked provisional resource", {}, 1, false, true, "t"},
        {"locked, one-to-many permitted", {{kOneToMany, true}}, 2, true, true, "t"},
    };
    for (const Case& c : cases) {
        LinkedWorld world(options(c.options), c.automatic, c.locked);
        ZorResourceForProvisionalTrigger resourceSide;
        ZorProvisionalTrigger provisionalSide;
        const Attached attached(world.model, {&resourceSide, &provisionalSide});
        // The fixture links resource 1 to provisional 11 and resource 2 to provisional 12, so this
        // is the record in which the copy has to appear.
        const int provisional = c.resource == 1 ? 11 : 12;
        world.record(ptnResource, c.resource).setAsString(pfnUnit, "kg");
        EXPECT_EQ(world.provisional(provisional, pfnUnit), c.expected) << c.name;
        // No copy came back to the other resource of a shared provisional resource.
        EXPECT_EQ(world.render(ptnResource, {pfnUnit}).count("kg"), 1) << c.name;
    }
}

// The link is one-to-one and no option is set, so copying is permitted. Each edit may change one
// field of provisional 11 and must leave the other three. CostTypeID starts null there because the
// fixture does not fill it, and becomes 3 only through its own edit. Unlocking the market rate
// copies none of the four.
TEST(ResourceForProvisionalTriggerTest, EachAttributeGoesToItsOwnField) {
    struct Case {
        QString field;
        QVariant value;
        const char* expected;  // provisional resource 11 afterwards
    };
    const Case cases[] = {
        {pfnDescription, "White cement",
         "Description=White cement,Spec=P.O 42.5,Unit=t,CostTypeID=null"},
        {pfnSpec, "P.O 52.5", "Description=Cement,Spec=P.O 52.5,Unit=t,CostTypeID=null"},
        {pfnUnit, "kg", "Description=Cement,Spec=P.O 42.5,Unit=kg,CostTypeID=null"},
        {pfnCostTypeID, 3, "Description=Cement,Spec=P.O 42.5,Unit=t,CostTypeID=3"},
        {pfnMarketRateLocked, false, "Description=Cement,Spec=P.O 42.5,Unit=t,CostTypeID=null"}};
    for (const Case& c : cases) {
        LinkedWorld world{Shape()};
        ZorResourceForProvisionalTrigger resourceSide;
        const Attached attached(world.model, {&resourceSide});
        world.record(ptnResource, 1).setValue(c.field, c.value);
        EXPECT_EQ(world.show(ptnProvisionalResource, 11,
                             {pfnDescription, pfnSpec, pfnUnit, pfnCostTypeID}),
                  c.expected)
            << c.field.toStdString();
    }
}

// A provisional resource without a cost type used to make every cost-type edit of a linked
// resource fail.
TEST(ResourceForProvisionalTriggerTest,
     CostTypeEditSucceedsWhenTheProvisionalResourceHasNoCostType) {
    // Takes the field out of the provisional table alone; the resource table keeps its own
    // CostTypeID, which is the one edited below.
    Shape shape;
    shape.withoutFields = {ptnProvisionalResource + ".CostTypeID"};
    LinkedWorld world(shape);
    ZorResourceForProvisionalTrigger resourceSide;
    const Attached attached(world.model, {&resourceSide});
    // The copy has no field to go to and has to be left out, while the edit still reports success
    // and keeps its value 7.
    EXPECT_TRUE(world.record(ptnResource, 1).setAsInteger(pfnCostTypeID, 7));
    EXPECT_EQ(world.record(ptnResource, 1).asInteger(pfnCostTypeID), 7);
}

// The copy borrows the provisional resource's tag for the sync mark, which keeps the provisional
// side from answering. Once the description has arrived, the full 64-bit tag must be back.
TEST(ResourceForProvisionalTriggerTest, CopyKeepsTheProvisionalResourcesWholeTag) {
    LinkedWorld world{Shape()};
    ZorResourceForProvisionalTrigger resourceSide;
    ZorProvisionalTrigger provisionalSide;
    const Attached attached(world.model, {&resourceSide, &provisionalSide});
    world.record(ptnProvisionalResource, 11).setTag(kWideTag);
    world.record(ptnResource, 1).setAsString(pfnDescription, "White cement");
    EXPECT_EQ(world.provisional(11, pfnDescription), "White cement");
    EXPECT_EQ(world.record(ptnProvisionalResource, 11).tag(), kWideTag);
}

// Refuses every change of a provisional resource's unit, as a host rule might.
class RefusingUnitEvent : public VelBeforeUpdateFieldImpl {
  protected:
    // Sets allow to false and also throws; the exception is what has to travel out through the
    // running copy.
    void doBeforeUpdateField(const VelField&, const QVariant&, bool, bool& allow) override {
        allow = false;
        throw ZorException(QStringLiteral("units are fixed"), -1);
    }
};

TEST(ResourceForProvisionalTriggerTest, FailedCopyLeavesWithTheProvisionalResourcesTagRestored) {
    LinkedWorld world{Shape()};
    ZorResourceForProvisionalTrigger resourceSide;
    const Attached attached(world.model, {&resourceSide});
    // Bound by its address and destroyed when the test ends, so it must be unbound before that;
    // the last statement does so.
    RefusingUnitEvent refusing;
    world.model.bindBeforeUpdate(pdnBusinessDB, ptnProvisionalResource, pfnUnit,
                                 VelBeforeUpdateFieldEvent(&refusing), QString());
    world.record(ptnProvisionalResource, 11).setTag(kWideTag);
    // The edit of resource 1 starts the copy, the copy raises the before-update event of
    // provisional 11, and the exception thrown there has to reach this caller as a ZorException.
    EXPECT_THROW(world.record(ptnResource, 1).setAsString(pfnUnit, "kg"), ZorException);
    EXPECT_EQ(world.record(ptnProvisionalResource, 11).tag(), kWideTag);
    // The refused copy leaves the old unit in place, so the provisional resource comes out of the
    // failure with both its tag and its value as before.
    EXPECT_EQ(world.provisional(11, pfnUnit), "t");
    world.model.unbindBeforeUpdate(pdnBusinessDB, ptnProvisionalResource, pfnUnit,
                                   VelBeforeUpdateFieldEvent(&refusing));
}

// Marking links a resource to a matching provisional resource but creates none; unmarking removes
// the row of that resource. A BidNode table switches both off. Estimate style 4 links in region 2
// but not in region 1, while style 1 links in region 1 as well, and with neither option present
// linking goes ahead.
TEST(ResourceForProvisionalTriggerTest, ProvisionalMarkLinksOrUnlinks) {
    struct Case {
        const char* name;
        int resource;
        bool value;
        QMap<QString, QVariant> options;
        bool bidStructure;
        const char* links;
    };
    const char* const before = "1->11 2->12 3->12";
    const Case cases[] = {
        {"marked, a match in another letter case", 4, true, {}, false, "1->11 2->12 3->12 4->13"},
        {"marked, no match: none is created", 5, true, {}, false, before},
        {"unmarked while linked", 2, false, {}, false, "1->11 3->12"},
        {"bid structure", 4, true, {}, true, before},
        {"bid structure, unmarked", 2, false, {}, true, before},
        {"estimate style 4 outside region 2",
         4,
         true,
         {{"BQEstiStyle", 4}, {"RegionType", 1}},
         false,
         before},
        {"estimate style 4 in region 2",
         4,
         true,
         {{"BQEstiStyle", 4}, {"RegionType", 2}},
         false,
         "1->11 2->12 3->12 4->13"},
        {"estimate style 1 outside region 2",
         4,
         true,
         {{"BQEstiStyle", 1}, {"RegionType", 1}},
         false,
         "1->11 2->12 3->12 4->13"},
    };
    for (const Case& c : cases) {
        Shape shape = options(c.options);
        // The table's presence alone makes a bid structure; it gets no records.
        if (c.bidStructure) shape.tables += ptnBidNode;
        LinkedWorld world(shape);
        ZorResourceForProvisionalTrigger resourceSide;
        const Attached attached(world.model, {&resourceSide});
        VelRecord resource = world.record(ptnResource, c.resource);
        resource.setAsBoolean(pfnIsProvisional, c.value);
        EXPECT_EQ(world.links(), c.links) << c.name;
        // The set of provisional resources stays as it was: a missing match adds none, and
        // unlinking resource 2 leaves provisional 12 in place for resource 3.
        EXPECT_EQ(world.ids(ptnProvisionalResource), "11 12 13") << c.name;
        // The resource's tag must be back at 0 after the edit; a mark left behind would make the
        // trigger ignore later edits.
        EXPECT_EQ(resource.tag(), 0) << c.name;
    }
}

TEST(ResourceForProvisionalTriggerTest, MarkingALinkedResourceAgainLinksNothingMore) {
    LinkedWorld world{Shape()};
    ZorResourceForProvisionalTrigger resourceSide;
    const Attached attached(world.model, {&resourceSide});
    // Resource 4 now has a link while its mark is still false, so setting the mark below is a real
    // change that finds the link already there.
    world.link(4, 13);
    // Started after the link row is added, so that it records just the calls made by the edit.
    zortest::JournalRecorder journal;
    world.record(ptnResource, 4).setAsBoolean(pfnIsProvisional, true);
    EXPECT_EQ(world.links(), "1->11 2->12 3->12 4->13");
    // The check for an existing link is the one routine called: neither the search for a match nor
    // the connecting follows, so no second row can appear.
    EXPECT_EQ(journal.of("ZorShareProvisionalUtils"),
              "ZorShareProvisionalUtils::provisionalRelatedExist(Resource#4)");
}

// A failing link routine used to be swallowed: the resource stayed marked but unlinked and the
// edit reported success.
TEST(ResourceForProvisionalTriggerTest, FailingLinkRoutineReachesTheCallerWithTheTagRestored) {
    // The routines that marking resource 4 runs through: look for an existing link, look for a
    // match, connect the two. Failing each in turn stops the work at a different point.
    const char* const routines[] = {"ZorShareProvisionalUtils::provisionalRelatedExist",
                                    "ZorShareProvisionalUtils::checkProvisionalResExist",
                                    "ZorShareProvisionalUtils::connectProvisionalRelated"};
    for (const char* routine : routines) {
        LinkedWorld world{Shape()};
        ZorResourceForProvisionalTrigger resourceSide;
        const Attached attached(world.model, {&resourceSide});
        VelRecord resource = world.record(ptnResource, 4);
        // A tag that is not the sync mark, so the edit is carried out, and one that shows whether
        // all 64 bits come back.
        resource.setTag(kWideTag);
        zortest::JournalRecorder journal;
        ZorShareJournal::failOn(QString::fromLatin1(routine));
        EXPECT_THROW(resource.setAsBoolean(pfnIsProvisional, true), TeskException) << routine;
        EXPECT_EQ(resource.tag(), kWideTag) << routine;
        // Even a failure in the connecting routine leaves no new row behind.
        EXPECT_EQ(world.links(), "1->11 2->12 3->12") << routine;
    }
}

TEST(ResourceForProvisionalTriggerTest, UnlockingTheMarketRateUnlinksAndLockingLinksNothing) {
    LinkedWorld world{Shape()};
    ZorResourceForProvisionalTrigger resourceSide;
    const Attached attached(world.model, {&resourceSide});
    // Resource 4 has no link but does match provisional 13. Unlocking finds nothing to remove, and
    // locking again must not make the link that marking it would make.
    world.record(ptnResource, 4).setAsBoolean(pfnMarketRateLocked, false);
    world.record(ptnResource, 4).setAsBoolean(pfnMarketRateLocked, true);
    EXPECT_EQ(world.links(), "1->11 2->12 3->12");
    // Only the row of resource 2 goes; resource 3 shares provisional 12 and keeps its link.
    world.record(ptnResource, 2).setAsBoolean(pfnMarketRateLocked, false);
    EXPECT_EQ(world.links(), "1->11 3->12");

    // Resource 1 is still linked and locked, so unlocking it reaches the unlinking routine, which
    // is made to fail. The error must come through to the caller and the resource's own tag must
    // be restored.
    VelRecord resource = world.record(ptnResource, 1);
    resource.setTag(kWideTag);
    const zortest::JournalRecorder journal;
    ZorShareJournal::failOn("ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob");
    EXPECT_THROW(resource.setAsBoolean(pfnMarketRateLocked, false), TeskException);
    EXPECT_EQ(resource.tag(), kWideTag);
}

// Each of these edits would otherwise have an effect: the unit would be copied to provisional 11,
// and unlocking or unmarking would remove the link. Command mode and a tag of 1000 on the resource
// must each hold back all of them before any link routine is called.
TEST(ResourceForProvisionalTriggerTest, CommandModeAndTheSyncMarkStandStill) {
    for (const bool commandMode : {true, false}) {
        LinkedWorld world{Shape()};
        ZorResourceForProvisionalTrigger resourceSide;
        const Attached attached(world.model, {&resourceSide});
        VelRecord resource = world.record(ptnResource, 1);
        // One obstacle at a time: the first pass leaves the tag at 0, the second leaves command
        // mode off.
        if (commandMode)
            world.model.setCommandMode(1);
        else
            resource.setTag(1000);
        const zortest::JournalRecorder journal;
        resource.setAsString(pfnUnit, "kg");
        resource.setAsBoolean(pfnMarketRateLocked, false);
        resource.setAsBoolean(pfnIsProvisional, false);
        EXPECT_EQ(journal.calls, QStringList()) << commandMode;
        EXPECT_EQ(world.provisional(11, pfnUnit), "t") << commandMode;
        EXPECT_EQ(world.links(), "1->11 2->12 3->12") << commandMode;
    }
}

// With the link table and the provisional resources both present, all six bindings are made, for
// estimate type 1 as well as 2. Without the feature only the IsProvisional binding can remain, and
// it does for types 2 and 3; types 1 and 4, a null type, a missing one and a missing option table
// give none.
TEST(ResourceForProvisionalTriggerTest, BindingsFollowTheFeatureAndTheEstimateType) {
    // The four attribute bindings share one event name and differ in the quoted parameter at the
    // end, which tells the event which attribute was edited.
    const QString full =
        "after-update BusinessDB Resource.MarketRateLocked "
        "ZorAfterMarketRateLockedFieldUpdateEvent ''\n"
        "after-update BusinessDB Resource.IsProvisional ZorAfterIsProvisionalUpdateEvent ''\n"
        "after-update BusinessDB Resource.Description ZorAfterAttributeFieldUpdateEvent "
        "'c_sAttributeFieldForDes'\n"
        "after-update BusinessDB Resource.Spec ZorAfterAttributeFieldUpdateEvent "
        "'c_sAttributeFieldForSpec'\n"
        "after-update BusinessDB Resource.Unit ZorAfterAttributeFieldUpdateEvent "
        "'c_sAttributeFieldForUnit'\n"
        "after-update BusinessDB Resource.CostTypeID ZorAfterAttributeFieldUpdateEvent "
        "'c_sAttributeFieldForCost'";
    const QString markOnly =
        "after-update BusinessDB Resource.IsProvisional ZorAfterIsProvisionalUpdateEvent ''";
    struct Case {
        const char* name;
        QSet<QString> tables;
        bool optionTable;
        QMap<QString, QVariant> options;
        QString expected;
    };
    // Taking away the link table is enough to switch the feature off; the last case takes away the
    // provisional resources instead.
    const QSet<QString> withoutLinks = {ptnResource, ptnProvisionalResource};
    const Case cases[] = {
        {"feature on", provisionalTables(), true, {{pfnEstiType, 1}}, full},
        {"feature on, type 2", provisionalTables(), true, {{pfnEstiType, 2}}, full},
        {"feature off, type 1", withoutLinks, true, {{pfnEstiType, 1}}, ""},
        {"feature off, type 2", withoutLinks, true, {{pfnEstiType, 2}}, markOnly},
        {"feature off, type 3", withoutLinks, true, {{pfnEstiType, 3}}, markOnly},
        {"feature off, type 4", withoutLinks, true, {{pfnEstiType, 4}}, ""},
        {"feature off, no estimate type", withoutLinks, true, {}, ""},
        {"feature off, null estimate type", withoutLinks, true, {{pfnEstiType, QVariant()}}, ""},
        {"feature off, no option table", withoutLinks, false, {}, ""},
        {"no provisional resources",
         {ptnResource, ptnRelatedResDetail},
         true,
         {{pfnEstiType, 3}},
         markOnly},
    };
    for (const Case& c : cases) {
        Shape shape;
        shape.tables = c.tables;
        shape.optionTable = c.optionTable;
        shape.options = c.options;
        // A plain World without resources is enough, since the test looks at bindings and edits
        // nothing.
        World world(shape);
        ZorResourceForProvisionalTrigger trigger;
        trigger.attach(world.model);
        EXPECT_EQ(zortest::renderBindings(world.model), c.expected) << c.name;
        trigger.detach(world.model);
        // A count of zero after each case shows that detach removes just as much as attach made,
        // be it six bindings, one or none.
        EXPECT_EQ(world.model.bindingCount(), 0) << c.name;
    }
}

// The options may change between attach and detach; detach still removes what attach made.
TEST(ResourceForProvisionalTriggerTest, DetachRemovesTheMarkBindingAfterTheEstimateTypeChanged) {
    // With the resource table alone the feature is off, so estimate type 2 yields the mark binding
    // and no other.
    Shape shape;
    shape.tables = {ptnResource};
    shape.options = {{pfnEstiType, 2}};
    World world(shape);
    ZorResourceForProvisionalTrigger trigger;
    trigger.attach(world.model);
    // Type 1 would have bound nothing. A detach that decided by the current options would
    // therefore leave the mark binding behind, so it has to go by what attach made.
    world.table(ptnOption)[0].setAsInteger(pfnEstiType, 1);
    trigger.detach(world.model);
    EXPECT_EQ(world.model.bindingCount(), 0);
}

}  // namespace
