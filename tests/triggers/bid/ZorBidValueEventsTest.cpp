// The bid trigger's value rules: names, floor areas, amounts and project information copied
// between nodes, summaries and the bidder cost view, and the event wiring around their writes.
#include <gtest/gtest.h>

#include <functional>

#include "pax/PaxException.h"
#include "tests/triggers/bid/BidTestSupport.h"

namespace {

using bidtest::BidShape;
using bidtest::BidWorld;
using zortest::addRecord;

// An after-update handler of some other rule: counts its calls and may act.
class OtherAfterUpdate : public VelAfterUpdateFieldImpl {
  public:
    // Without an action the handler only counts.
    explicit OtherAfterUpdate(std::function<void(const VelField&)> action = {})
        : action_(std::move(action)) {}
    int calls = 0;

  protected:
    // Counted before the action runs, so a call is recorded even when the action throws. The guard
    // is needed because calling an empty std::function throws.
    void doAfterUpdateField(const VelField& field, bool) override {
        ++calls;
        if (action_) action_(field);
    }

  private:
    std::function<void(const VelField&)> action_;
};

// A before-update handler of some other rule that refuses every write by throwing.
class ThrowingBeforeUpdate : public VelBeforeUpdateFieldImpl {
  protected:
    // The code 5 marks this refusal. Tests that let it through check for 5 to be sure that they
    // caught this exception and not another.
    void doBeforeUpdateField(const VelField&, const QVariant&, bool, bool& allow) override {
        allow = false;
        throw PaxException(QStringLiteral("refused by another rule"), 5);
    }
};

// Only nodes directly under the project have a summary row to receive the amount. Setting 100 on
// node 2 fills row 1 and on node 5 fills row 3, whatever the node's type. For U and for the
// project itself nothing changes.
TEST(BidNodeAmount, ATopLevelChildsAmountBecomesItsSummaryBaseAmount) {
    struct Case {
        const char* name;
        int node;
        const char* summary;
    } cases[] = {
        {"a single works", 2,
         "1{BidNodeID=2,BaseAmount=100[100]} 2{BidNodeID=3,BaseAmount=null} "
         "3{BidNodeID=5,BaseAmount=null}"},
        {"a unit works directly under the project", 5,
         "1{BidNodeID=2,BaseAmount=null} 2{BidNodeID=3,BaseAmount=null} "
         "3{BidNodeID=5,BaseAmount=100[100]}"},
        {"a deeper unit works", 4,
         "1{BidNodeID=2,BaseAmount=null} 2{BidNodeID=3,BaseAmount=null} "
         "3{BidNodeID=5,BaseAmount=null}"},
        {"the project node", 1,
         "1{BidNodeID=2,BaseAmount=null} 2{BidNodeID=3,BaseAmount=null} "
         "3{BidNodeID=5,BaseAmount=null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world;
        ASSERT_TRUE(world.byId(c.node).setAsFloat(pfnAmount, 100));
        EXPECT_EQ(zortest::render(world.summary, {pfnBidNodeID, pfnBaseAmount}), c.summary);
    }
}

// The names as the project, A's own project information and the summary hold them.
QString names(const BidWorld& world) {
    // Node 2 is the one node whose own information the world fills, so a rename of A must show
    // here and a rename of P in the project's table.
    const VelTable own = world.byId(2).asTable(pfnPrjInfo);
    // The form of arg with several strings replaces all the markers in one pass, so a value that
    // itself contains a percent marker would not be expanded again.
    return QStringLiteral("project %1/%2 A %3/%4 summary %5")
        .arg(world.content(world.projectInfo, CBidNameID),
             world.content(world.projectInfo, CBidProjNameID), world.content(own, CBidNameID),
             world.content(own, CBidProjNameID), zortest::render(world.summary, {pfnDescription}));
}

// The descriptions as the world builds them. As a plain pointer it cannot be added to a string
// literal, so the cases that use it start with a QStringLiteral.
const char* const kSummaryNames = "1{Description=A} 2{Description=B} 3{Description=C}";

// Copying to project information stops only when IsOwner and the switch are both true. With the
// field missing or either one false, BidName and BidProjName both take the new name. The summary
// description follows a renamed single works in any case. Node 5 has a summary row too, but as a
// unit works its rename leaves the description at C.
TEST(BidNodeName, ARenameReachesTheNodesProjectInformationUnlessTheOwnerTurnedItOff) {
    struct Case {
        const char* name;
        BidShape shape;
        bool isOwner, noSync;
        int node;
        QString expected;
    } cases[] = {
        {"the project node", BidShape{}, false, false, 1,
         QStringLiteral("project Q/Q A a-BidName/a-BidProjName summary ") + kSummaryNames},
        {"a single works", BidShape{}, false, false, 2,
         "project p-BidName/p-BidProjName A Q/Q summary "
         "1{Description=Q} 2{Description=B} 3{Description=C}"},
        {"an owner who turned copying off keeps the information, not the description", BidShape{},
         true, true, 2,
         "project p-BidName/p-BidProjName A a-BidName/a-BidProjName summary "
         "1{Description=Q} 2{Description=B} 3{Description=C}"},
        {"an owner who did not turn copying off", BidShape{}, true, false, 2,
         "project p-BidName/p-BidProjName A Q/Q summary "
         "1{Description=Q} 2{Description=B} 3{Description=C}"},
        {"no such option: copied whoever the owner is",
         [] {
             BidShape s;
             s.noSyncOption = false;
             return s;
         }(),
         true, true, 2,
         "project p-BidName/p-BidProjName A Q/Q summary "
         "1{Description=Q} 2{Description=B} 3{Description=C}"},
        {"a unit works has no project information and stops there", BidShape{}, false, false, 5,
         QStringLiteral("project p-BidName/p-BidProjName A a-BidName/a-BidProjName summary ") +
             kSummaryNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world(c.shape);
        // Set through the option row after the world is built. In the case without the field the
        // switch is never written, so that case rests on IsOwner alone.
        world.setOptions(c.isOwner, c.noSync);
        ASSERT_TRUE(world.byId(c.node).setAsString(pfnNodeName, "Q"));
        EXPECT_EQ(names(world), c.expected);
        EXPECT_FALSE(world.model.eventsPaused());
    }
}

// A missing option table counts as copying not being turned off. The result matches that of a
// single works with default options.
TEST(BidNodeName, WithoutAnOptionTableNamesAreCopied) {
    BidShape shape;
    shape.options = false;
    BidWorld world(shape);
    ASSERT_TRUE(world.byId(2).setAsString(pfnNodeName, "Q"));
    EXPECT_EQ(names(world),
              "project p-BidName/p-BidProjName A Q/Q summary "
              "1{Description=Q} 2{Description=B} 3{Description=C}");
}

// The name rule pauses events around its writes, so handlers bound by others to the very fields it
// writes must not be called, and neither must the trigger's own project information rule.
TEST(BidNodeName, ItsWritesReachNoHandlerAtAll) {
    BidWorld world;
    // Declared after the world and therefore destroyed before it, which is why the test unbinds
    // them itself at the end.
    OtherAfterUpdate onContent, onDescription;
    world.model.bindAfterUpdate(pdnBusinessDB, ptnProjectInfo, pfnContent, &onContent, QString(),
                                false);
    world.model.bindAfterUpdate(pdnBusinessDB, ptnSummary, pfnDescription, &onDescription,
                                QString(), false);
    // A nested table is addressed by its owner's name and the field. The same counter serves both
    // information tables, so one check covers them.
    world.model.bindAfterUpdate(pdnBusinessDB, "BidNode.PrjInfo", pfnContent, &onContent, QString(),
                                false);
    ASSERT_TRUE(world.byId(1).setAsString(pfnNodeName, "Q"));
    ASSERT_TRUE(world.byId(2).setAsString(pfnNodeName, "R"));
    // Shows that the writes took place. Without this, zero calls could simply mean that nothing
    // was written.
    EXPECT_EQ(world.content(world.projectInfo, CBidNameID), "Q");
    EXPECT_EQ(zortest::render(world.summary, {pfnDescription}),
              "1{Description=R} 2{Description=B} 3{Description=C}");
    // Renaming P wrote the project's contents and renaming A wrote its own contents and a
    // description, so each bound field was written at least once.
    EXPECT_EQ(onContent.calls, 0);
    EXPECT_EQ(onDescription.calls, 0);
    // The project information's own rule did not run either: the project node kept its code.
    EXPECT_EQ(zortest::cell(world.byId(1).findField(pfnNodeCode)), "null");
    EXPECT_FALSE(world.model.eventsPaused());
    // The handlers must be gone from the model before they go out of scope, or the model would
    // keep pointers to destroyed objects.
    world.model.unbindAfterUpdate(pdnBusinessDB, ptnProjectInfo, pfnContent, &onContent, false);
    world.model.unbindAfterUpdate(pdnBusinessDB, ptnSummary, pfnDescription, &onDescription, false);
    world.model.unbindAfterUpdate(pdnBusinessDB, "BidNode.PrjInfo", pfnContent, &onContent, false);
}

// A calculated field refuses the copied name. The rename itself must still succeed, since the rule
// swallows the failure, and events must be running again afterwards, or every later edit would go
// unnoticed by the handlers.
TEST(BidNodeName, AFailingWriteIsDroppedAndThePauseStillEnds) {
    struct Case {
        const char* name;
        BidShape shape;
        int node;
    } cases[] = {
        {"the project information cannot be written",
         [] {
             BidShape s;
             s.contentWritable = false;
             return s;
         }(),
         1},
        {"the summary description cannot be written",
         [] {
             BidShape s;
             s.descriptionWritable = false;
             return s;
         }(),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world(c.shape);
        // The write reports success although the copy behind it failed, so whoever edits the name
        // sees no error.
        EXPECT_TRUE(world.byId(c.node).setAsString(pfnNodeName, "Q"));
        EXPECT_EQ(world.byId(c.node).asString(pfnNodeName), "Q");
        EXPECT_FALSE(world.model.eventsPaused());
    }
}

// What the floor-area rule wrote and what the project-information rule would have written.
QString floorAreas(const BidWorld& world) {
    // The dash stands for a node table without a PrjInfo field and cannot be confused with an
    // empty or null content.
    QString own = QStringLiteral("-");
    if (!world.byId(2).findField(pfnPrjInfo).isEmpty()) {
        own = world.content(world.byId(2).asTable(pfnPrjInfo), CFloorAreaID);
    }
    // The last part is the witness: the project information rule copies the area into _FloorArea
    // of the project node, so null there means that the rule did not run while the floor-area rule
    // was writing.
    return QStringLiteral("project %1 A %2 _FloorArea %3")
        .arg(world.content(world.projectInfo, CFloorAreaID), own,
             zortest::cell(world.byId(1).findField(pfn_FloorArea)));
}

// The area is written as text, so 120 becomes "120" in the project's table for P and in A's own
// table for A. In the cases with fixed content the calculated text "FloorArea" remains. The
// handler detaches and attaches once in every case, also when it finds nothing to write or the
// write fails.
TEST(BidNodeFloorArea, TheAreaReachesTheProjectInformationAndTheTriggerIsReattachedOnce) {
    BidShape noPrjInfo;
    noPrjInfo.prjInfoField = false;
    BidShape fixedContent;
    fixedContent.contentWritable = false;
    struct Case {
        const char* name;
        BidShape shape;
        int node;
        const char* expected;
    } cases[] = {
        {"the project node", BidShape{}, 1, "project 120 A a-FloorArea _FloorArea null"},
        {"a single works", BidShape{}, 2, "project p-FloorArea A 120 _FloorArea null"},
        {"a unit works has none", BidShape{}, 5,
         "project p-FloorArea A a-FloorArea _FloorArea null"},
        {"a single works without its own information", noPrjInfo, 2,
         "project p-FloorArea A - _FloorArea null"},
        {"the project's information cannot be written", fixedContent, 1,
         "project FloorArea A FloorArea _FloorArea null"},
        {"a single works' information cannot be written", fixedContent, 2,
         "project FloorArea A FloorArea _FloorArea null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world(c.shape);
        // The trigger is the only one bound here, so taking it off and putting it back must give
        // the same bindings in the same order.
        const QString bindings = zortest::renderBindings(world.model);
        EXPECT_TRUE(world.byId(c.node).setAsFloat(pfnFloorArea, 120));
        EXPECT_EQ(floorAreas(world), c.expected);
        EXPECT_EQ(world.trigger.detaches, 1);
        EXPECT_EQ(world.trigger.attaches, 1);
        EXPECT_EQ(zortest::renderBindings(world.model), bindings);
    }
}

// The trigger removes its bindings, the running one included, while the model is still going
// through the handlers of this update. A handler further down the list must still get its call,
// and the second edit must find the trigger bound again.
TEST(BidNodeFloorArea, DetachingInsideTheHandlerLeavesTheRestOfTheEventAndTheNextOnesIntact) {
    BidWorld world;
    OtherAfterUpdate later;
    // Bound after the trigger and so called after it the first time. From then on the re-attached
    // trigger comes behind it, and the second edit checks that order as well.
    world.model.bindAfterUpdate(pdnBusinessDB, ptnBidNode, pfnFloorArea, &later, QString(), false);

    ASSERT_TRUE(world.byId(1).setAsFloat(pfnFloorArea, 120));
    EXPECT_EQ(later.calls, 1);
    EXPECT_EQ(world.trigger.attaches, 1);
    ASSERT_TRUE(world.byId(1).setAsFloat(pfnFloorArea, 80));
    EXPECT_EQ(later.calls, 2);
    // One more pair for the second edit, so the trigger was neither lost nor bound twice by the
    // first.
    EXPECT_EQ(world.trigger.attaches, 2);
    EXPECT_EQ(world.content(world.projectInfo, CFloorAreaID), "80");
    world.model.unbindAfterUpdate(pdnBusinessDB, ptnBidNode, pfnFloorArea, &later, false);
}

TEST(BidNodeFloorArea, OnlyTheEditedModelLosesTheTriggerMeanwhile) {
    // The second world's own trigger is taken off and the first world's trigger takes its place,
    // so a single trigger object answers for two models.
    BidWorld first, second;
    // One trigger serves both models.
    second.trigger.detach(second.model);
    first.trigger.attach(second.model);
    const QString secondBindings = zortest::renderBindings(second.model);

    ASSERT_TRUE(first.byId(1).setAsFloat(pfnFloorArea, 120));
    EXPECT_EQ(zortest::renderBindings(second.model), secondBindings);
    ASSERT_TRUE(second.byId(1).setAsFloat(pfnFloorArea, 80));
    // The first area is still 120 after the second edit, so the handler works on the model of the
    // field that was edited and not on the one it was attached to first or last.
    EXPECT_EQ(first.content(first.projectInfo, CFloorAreaID), "120");
    EXPECT_EQ(second.content(second.projectInfo, CFloorAreaID), "80");
    // The first world's destructor detaches only from its own model, so this extra attachment has
    // to be undone by hand.
    first.trigger.detach(second.model);
}

// The project node's copied values and the norm-price option.
QString projectValues(const BidWorld& world) {
    // Rows are rendered with a blank between them, and the section call keeps the first one, the
    // project node. This works only while the values contain no blanks, as with "X-1", "Tower" and
    // "Job2". A missing NodeCode field is shown as null.
    return zortest::render(world.nodes, {pfnNodeCode, pfnNodeName, pfn_FloorArea})
               .section(' ', 0, 0) +
           QStringLiteral(" NormPriceID=%1 BidProjName=%2")
               .arg(world.options[0].asString(pfnNormPriceID),
                    world.content(world.projectInfo, CBidProjNameID));
}

// Kept void because the ASSERT macros return without a value. A missing code ends only this
// helper, so the calling test goes on with the failure recorded.
void setContent(BidWorld& world, const QString& code, const QString& content) {
    VelRecord record = world.info(code);
    ASSERT_FALSE(record.isEmpty()) << code.toStdString();
    record.setAsString(pfnContent, content);
}

// Whichever record changes, the rule reads all its codes again. The edit is to the job name, yet
// the node gets code X-1, name Tower and area 1250.5, and the option goes from 7 to 3. The owner's
// switch holds back code and name only. "large" becomes 0, while an empty norm price is skipped
// and leaves 7.
TEST(BidProjectInfo, AnyChangeReCopiesCodeNameFloorAreaAndNormPrice) {
    struct Case {
        const char* name;
        BidShape shape;
        bool isOwner, noSync;
        bool withBidName;
        const char* floorArea;
        const char* normPrice;
        const char* expected;
    } cases[] = {
        {"everything copied", BidShape{}, false, false, true, "1250.5", "3",
         "1{NodeCode=X-1,NodeName=Tower,_FloorArea=1250.5} NormPriceID=3 "
         "BidProjName=p-BidProjName"},
        {"an owner who turned copying off still gets area and norm price", BidShape{}, true, true,
         true, "1250.5", "3",
         "1{NodeCode=null,NodeName=P,_FloorArea=1250.5} NormPriceID=3 BidProjName=p-BidProjName"},
        {"no such option: names copied whoever the owner is",
         [] {
             BidShape s;
             s.noSyncOption = false;
             return s;
         }(),
         true, true, true, "1250.5", "3",
         "1{NodeCode=X-1,NodeName=Tower,_FloorArea=1250.5} NormPriceID=3 "
         "BidProjName=p-BidProjName"},
        {"without a bid name the job name is taken", BidShape{}, false, false, false, "1250.5", "3",
         "1{NodeCode=X-1,NodeName=Job2,_FloorArea=1250.5} NormPriceID=3 BidProjName=p-BidProjName"},
        {"an area that is no number gives 0", BidShape{}, false, false, true, "large", "3",
         "1{NodeCode=X-1,NodeName=Tower,_FloorArea=0} NormPriceID=3 BidProjName=p-BidProjName"},
        {"an empty norm price leaves the option", BidShape{}, false, false, true, "1250.5", "",
         "1{NodeCode=X-1,NodeName=Tower,_FloorArea=1250.5} NormPriceID=7 "
         "BidProjName=p-BidProjName"},
        {"no option table: names copied, no norm-price option to set",
         [] {
             BidShape s;
             s.options = false;
             return s;
         }(),
         true, true, true, "1250.5", "3",
         "1{NodeCode=X-1,NodeName=Tower,_FloorArea=1250.5} NormPriceID= "
         "BidProjName=p-BidProjName"},
        {"a node table without a code field gets the rest",
         [] {
             BidShape s;
             s.nodeCode = false;
             return s;
         }(),
         false, false, true, "1250.5", "3",
         "1{NodeCode=null,NodeName=Tower,_FloorArea=1250.5} NormPriceID=3 "
         "BidProjName=p-BidProjName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world(c.shape);
        world.setOptions(c.isOwner, c.noSync);
        // The contents are laid down without the rule; then one unrelated record changes.
        world.trigger.detach(world.model);
        // With the trigger off, these writes copy nothing, so the node still has its first values
        // until the one edit below.
        setContent(world, CBidCodeID, "X-1");
        setContent(world, CBidNameID, "Tower");
        setContent(world, pfnFloorArea, c.floorArea);
        setContent(world, pfnNormPriceID, c.normPrice);
        // The record is removed and not emptied, so the rule has no bid name to find and falls
        // back to the job name.
        if (!c.withBidName) world.projectInfo.remove(world.info(CBidNameID));
        world.trigger.attach(world.model);
        // The detach and attach above went through the counting trigger too and must not be
        // mistaken for the handler's.
        world.trigger.attaches = world.trigger.detaches = 0;

        // The single edit that sets off the rule. Job2 becomes the node's name only in the case
        // without a bid name.
        setContent(world, CJobNameID, "Job2");
        // BidProjName is part of the text to show that the copied node name is not sent back to
        // the project information: it keeps p-BidProjName although a rename of the node would
        // overwrite it.
        EXPECT_EQ(projectValues(world), c.expected);
        EXPECT_EQ(world.trigger.detaches, 1);
        EXPECT_EQ(world.trigger.attaches, 1);
    }
}

// The handler works with the trigger detached, so each way out must put it back: the normal end,
// no project node to write to, and a write that throws. One lost attach would silence all the
// rules, and one too many would run them twice.
TEST(BidProjectInfo, TheTriggerIsReattachedExactlyOnceOnEveryPath) {
    struct Case {
        const char* name;
        std::function<void(BidWorld&)> prepare;
        int expectedCycles;  // detach/attach pairs made by the handler
        const char* expectedName;
    } cases[] = {
        {"with a project node", [](BidWorld&) {}, 1, "p-BidName"},
        {"without a project node",
         [](BidWorld& w) {
             w.trigger.detach(w.model);
             // Type 9 leaves no node of type 0, so the rule finds no project node and the name
             // stays P.
             w.byId(1).setAsInteger(pfnNodeType, 9);
             w.trigger.attach(w.model);
         },
         1, "P"},
        {"when writing the project node's name throws",
         [](BidWorld& w) {
             // Static because this case never unbinds it: the handler has to outlive the world
             // that is built and destroyed in the loop.
             static ThrowingBeforeUpdate refuse;
             w.model.bindBeforeUpdate(pdnBusinessDB, ptnBidNode, pfnNodeName, &refuse, QString());
         },
         1, "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidWorld world;
        c.prepare(world);
        // Clears what the preparation counted, as one case detaches and attaches on its own.
        world.trigger.attaches = world.trigger.detaches = 0;
        const QString bindings = zortest::renderBindings(world.model);
        // The refusal by the other rule must not reach the caller. The edited content stays in
        // place, and only the copy to the node is lost.
        EXPECT_NO_THROW(setContent(world, CJobNameID, "Job2"));
        EXPECT_EQ(world.content(world.projectInfo, CJobNameID), "Job2");
        EXPECT_EQ(world.byId(1).asString(pfnNodeName), c.expectedName);
        EXPECT_EQ(world.trigger.detaches, c.expectedCycles);
        EXPECT_EQ(world.trigger.attaches, c.expectedCycles);
        // Re-attached, the bindings are the ones there were; the trigger's now come after
        // those of the other rule.
        QStringList before = bindings.split('\n'),
                    after = zortest::renderBindings(world.model).split('\n');
        // Sorted because only the set of bindings must match. Comparing whole lists still catches
        // a doubled binding.
        before.sort();
        after.sort();
        EXPECT_EQ(after, before);
    }
}

// The rule gives up before it touches the trigger when there is no node table. It then leaves the
// norm price alone as well, and the option stays at 7 although the content is now 4.
TEST(BidProjectInfo, WithoutBidNodesNothingIsDetached) {
    BidShape shape;
    shape.nodes = false;
    BidWorld world(shape);
    setContent(world, pfnNormPriceID, "4");
    EXPECT_EQ(world.trigger.detaches, 0);
    EXPECT_EQ(world.trigger.attaches, 0);
    EXPECT_EQ(world.options[0].asInteger(pfnNormPriceID), 7);
}

// Item type 2 marks the total, and a row of type 1 changes nothing. For 25000 the view gets 25000
// / 10000 = 2.5, the plain number 25000 and the amount in Chinese capital numerals, each under a
// Bidder code and a Bid code. JobName keeps "old", so rows with other codes are left alone.
TEST(BidderCostView, TheSummaryTotalFillsTheCostViewInThreeForms) {
    BidWorld world;
    for (const QString& code :
         {CBidderAmountTenThousandID, CBidderAmountID, CBidderAmountUpperID,
          CBidAmountTenThousandID, CBidAmountUpperID, CBidAmountID, CJobNameID}) {
        addRecord(world.costView, {{pfnCode, code}, {pfnContent, "old"}});
    }
    VelRecord total = addRecord(world.summary, {{pfnSummaryItemType, 2}});
    VelRecord other = addRecord(world.summary, {{pfnSummaryItemType, 1}});
    // Taken after both summary rows are added, so the comparison below concerns only the edit of
    // the other row.
    const QString untouched = zortest::render(world.costView, {pfnCode, pfnContent});

    ASSERT_TRUE(other.setAsFloat(pfnAmount, 999));
    EXPECT_EQ(zortest::render(world.costView, {pfnCode, pfnContent}), untouched);

    ASSERT_TRUE(total.setAsFloat(pfnAmount, 25000));
    EXPECT_EQ(
        zortest::render(world.costView, {pfnCode, pfnContent}),
        "1{Code=BidderAmountTenThousand,Content=2.5} 2{Code=BidderAmount,Content=25000} "
        "3{Code=BidderAmountUpper,Content=贰万伍仟元整} "
        "4{Code=BidAmountTenThousand,Content=2.5} 5{Code=BidAmountUpper,Content=贰万伍仟元整} "
        "6{Code=BidAmount,Content=25000} 7{Code=JobName,Content=old}");
}

// Just one of the six codes has a row. The rule must write that one, 1234.5, and neither fail on
// the others nor add rows for them.
TEST(BidderCostView, MissingCodesAreSkipped) {
    BidWorld world;
    addRecord(world.costView, {{pfnCode, CBidAmountID}});
    VelRecord total = addRecord(world.summary, {{pfnSummaryItemType, 2}});
    ASSERT_TRUE(total.setAsFloat(pfnAmount, 1234.5));
    EXPECT_EQ(zortest::render(world.costView, {pfnCode, pfnContent}),
              "1{Code=BidAmount,Content=1234.5}");
}

// Unlike the rename, floor-area and project-information rules, the two amount rules keep
// neither a pause nor a detached trigger around their writes, and drop nothing.
TEST(BidValues, TheAmountRulesLetTheirWritesFailToTheCaller) {
    struct Case {
        // The field that the rule writes, not the one the test edits. A refusal there can only
        // come from the rule's own write.
        const char* name;
        QString refusedTable, refusedField;
        std::function<VelRecord(BidWorld&)> edited;  // the record whose Amount is set
    } cases[] = {
        {"a top-level child's amount", ptnSummary, pfnBaseAmount,
         [](BidWorld& w) { return w.byId(2); }},
        {"the summary total's amount", ptnBidderCostView, pfnContent,
         [](BidWorld& w) {
             // The row has to exist, because a missing code is skipped and there would be no write
             // to refuse.
             addRecord(w.costView, {{pfnCode, CBidAmountID}});
             return addRecord(w.summary, {{pfnSummaryItemType, 2}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the world so that it is destroyed after it, even if the test ends early.
        ThrowingBeforeUpdate refuse;
        BidWorld world;
        VelRecord edited = c.edited(world);
        // Bound only after the records are prepared, so the refusal meets the rule's write and not
        // the set-up.
        world.model.bindBeforeUpdate(pdnBusinessDB, c.refusedTable, c.refusedField, &refuse,
                                     QString());
        int code = 0;
        try {
            edited.setAsFloat(pfnAmount, 25000);
        } catch (const PaxException& e) {
            code = e.code();
        }
        // The exception passes through the rule and out of setAsFloat unchanged.
        EXPECT_EQ(code, 5);
        // Zero on both counters means that no detached trigger could be left behind by the
        // exception, which is why these rules can let it through.
        EXPECT_EQ(world.trigger.detaches, 0);
        EXPECT_EQ(world.trigger.attaches, 0);
        EXPECT_FALSE(world.model.eventsPaused());
        world.model.unbindBeforeUpdate(pdnBusinessDB, c.refusedTable, c.refusedField, &refuse);
    }
}

// Comparing whole models catches any copied value, also in a table that this test does not name.
TEST(BidValues, InCommandModeNoValueIsCopied) {
    // The same edits on a model without the trigger give the same model.
    auto edit = [](BidWorld& world) {
        addRecord(world.costView, {{pfnCode, CBidAmountID}});
        VelRecord total = addRecord(world.summary, {{pfnSummaryItemType, 2}});
        world.model.setCommandMode(1);
        world.byId(2).setAsFloat(pfnAmount, 100);
        world.byId(2).setAsString(pfnNodeName, "Q");
        world.byId(1).setAsString(pfnNodeName, "R");
        world.byId(1).setAsFloat(pfnFloorArea, 120);
        setContent(world, CBidNameID, "Tower");
        total.setAsFloat(pfnAmount, 25000);
    };
    BidWorld guarded;
    edit(guarded);
    BidWorld bare;
    // Detached only after building, so both worlds start with the same summary rows made by the
    // trigger.
    bare.trigger.detach(bare.model);
    edit(bare);
    // Attached again before the comparison, so that the two models are compared in the same state,
    // each with its trigger bound.
    bare.trigger.attach(bare.model);
    EXPECT_EQ(zortest::renderModel(guarded.model), zortest::renderModel(bare.model));
    // The floor-area and project information rules return before detaching, so in command mode
    // they do not even take the trigger off for a moment.
    EXPECT_EQ(guarded.trigger.detaches, 0);
    EXPECT_EQ(guarded.trigger.attaches, 0);
}

}  // namespace
