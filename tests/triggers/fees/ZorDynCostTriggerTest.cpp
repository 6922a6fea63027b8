// Cost summary codes: kept in upper case, refused on norm items that hang below another record,
// and checked across the model whenever a coded record comes, goes or changes its code.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorDynCostTrigger.h"
#include "zorshare/ZorDynCostTriggerCommonFunction.h"

using namespace feestest;

namespace {

// The model check leaves its result in this flag, and the last test reads it back.
const QString kRepeated = QStringLiteral("SummaryCodeRepeated");
// The recorded calls are compared with this text, so it has to match the spelling under which
// Routines logs the check.
const QString kCheck = QStringLiteral("ZorDynCostTriggerCommonFunction::checkSummaryCode()");

const QStringList kCodedTables = {ptnFBFXBQItemTitle, ptnFBFXBQItem,           ptnFBFXNormItemTitle,
                                  ptnFBFXNormItem,    ptnCSXMMeasureItemTitle, ptnCSXMMeasureItem,
                                  ptnCSXMNormItem};

// Each coded table gets the same three fields, so a table without bindings is explained by the
// estimate type and not by a field it lacks. The type is stored in the options record before the
// model is returned, because attach chooses its tables by it.
VelModel codedModel(int estiType) {
    std::vector<VelTableDef> tables;
    for (const QString& name : kCodedTables)
        tables.push_back(
            VelTableDef{name, {text(pfnSummaryCode), integer(pfnPID), flag(kRepeated)}});
    tables.push_back(VelTableDef{ptnOption, {integer(pfnEstiType)}});
    VelModel model = makeModel(tables);
    add(model, ptnOption, 1, {{pfnEstiType, estiType}});
    return model;
}

// The expected bindings are cut into pieces where the estimate types differ: this head and the
// tail are common to them, and the piece between them depends on the type. The before-update
// bindings of the norm items stand here, apart from their other bindings in the tail.
const char* const kCommonHead =
    "before-update BusinessDB FBFX:NormItem.SummaryCode ZorBoforeSummaryCodeFieldChangeEvent\n"
    "before-update BusinessDB CSXM:NormItem.SummaryCode ZorBoforeSummaryCodeFieldChangeEvent\n";
// The middle piece for estimate type 1: two bill tables with four bindings each.
const char* const kBillTables =
    "after-insert BusinessDB FBFX:BQItemTitle ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB FBFX:BQItemTitle ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB FBFX:BQItemTitle.SummaryCode ZorAfterSummaryCodeFieldChangeEvent\n"
    "before-update BusinessDB FBFX:BQItemTitle.SummaryCode ZorBoforeSummaryCodeFieldChangeEvent\n"
    "after-insert BusinessDB FBFX:BQItem ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB FBFX:BQItem ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB FBFX:BQItem.SummaryCode ZorAfterSummaryCodeFieldChangeEvent\n"
    "before-update BusinessDB FBFX:BQItem.SummaryCode ZorBoforeSummaryCodeFieldChangeEvent\n";
// The middle piece for types 2 and 3, where the norm item titles take the place of both bill
// tables with the same four bindings.
const char* const kNormTitleTable =
    "after-insert BusinessDB FBFX:NormItemTitle ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB FBFX:NormItemTitle ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB FBFX:NormItemTitle.SummaryCode ZorAfterSummaryCodeFieldChangeEvent\n"
    "before-update BusinessDB FBFX:NormItemTitle.SummaryCode "
    "ZorBoforeSummaryCodeFieldChangeEvent\n";
// The last line carries no line break, since this piece ends the joined text and the binding table
// is compared exactly.
const char* const kCommonTail =
    "after-insert BusinessDB FBFX:NormItem ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB FBFX:NormItem ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB FBFX:NormItem.SummaryCode ZorAfterSummaryCodeFieldChangeEvent\n"
    "after-insert BusinessDB CSXM:MeasureItemTitle ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB CSXM:MeasureItemTitle ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB CSXM:MeasureItemTitle.SummaryCode "
    "ZorAfterSummaryCodeFieldChangeEvent\n"
    "after-insert BusinessDB CSXM:MeasureItem ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB CSXM:MeasureItem ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB CSXM:MeasureItem.SummaryCode ZorAfterSummaryCodeFieldChangeEvent\n"
    "after-insert BusinessDB CSXM:NormItem ZorAfterInsertItemEvent\n"
    "after-delete BusinessDB CSXM:NormItem ZorAfterDeleteItemEvent\n"
    "after-update BusinessDB CSXM:NormItem.SummaryCode ZorAfterSummaryCodeFieldChangeEvent\n"
    "before-update BusinessDB CSXM:MeasureItemTitle.SummaryCode "
    "ZorBoforeSummaryCodeFieldChangeEvent\n"
    "before-update BusinessDB CSXM:MeasureItem.SummaryCode ZorBoforeSummaryCodeFieldChangeEvent";

TEST(ZorDynCostTriggerTest, TheEstimateTypeChoosesTheBillTablesOrTheNormItemTitles) {
    struct Case {
        int estiType;
        QString bindings;
    };
    // Type 1 expects 2 + 8 + 14 = 24 bindings, types 2 and 3 expect 2 + 4 + 14 = 20. A binding
    // added to the trigger belongs in the piece that matches the types it applies to, at the
    // position where attach makes it.
    const Case cases[] = {
        {1, QString(kCommonHead) + kBillTables + kCommonTail},
        {2, QString(kCommonHead) + kNormTitleTable + kCommonTail},
        {3, QString(kCommonHead) + kNormTitleTable + kCommonTail},
    };
    for (const Case& c : cases) {
        ZorDynCostTrigger trigger;
        const VelModel model = codedModel(c.estiType);
        trigger.attach(model);
        EXPECT_EQ(bindingTable(model), c.bindings) << c.estiType;
        trigger.detach(model);
        EXPECT_EQ(model.bindingCount(), 0) << c.estiType;
    }
}

// Detach removes what attach made even when the project's estimate type changed meanwhile:
// bindings read from the new type would leave the old tables bound to a detached trigger.
TEST(ZorDynCostTriggerTest, DetachAfterTheEstimateTypeChangedLeavesNoBinding) {
    // Both directions are needed because each would strand different tables: from 1 to 2 the two
    // bill tables would stay bound, from 2 to 1 the norm item titles.
    for (const auto& change : {std::pair<int, int>{1, 2}, std::pair<int, int>{2, 1}}) {
        ZorDynCostTrigger trigger;
        const VelModel model = codedModel(change.first);
        trigger.attach(model);
        // The type changes between attach and detach, so the options no longer describe the tables
        // that were bound.
        find(model, ptnOption, 1).setAsInteger(pfnEstiType, change.second);
        trigger.detach(model);
        EXPECT_EQ(bindingTable(model), QString()) << change.first << " to " << change.second;
    }
}

TEST(ZorDynCostTriggerTest, ACodeIsStoredInUpperCaseAndTheModelIsChecked) {
    struct Case {
        const char* name;
        QString table;
        QString code;
        const char* stored;
        int checks;
    };
    // A code whose letters have to change, such as ab1 becoming AB1, is expected to bring two
    // checks. One already in upper case brings one, and so does clearing the code, since a code
    // that disappears can end a repetition elsewhere.
    const Case cases[] = {
        {"lower case on a bill item", ptnFBFXBQItem, "ab1", "AB1", 2},
        {"upper case on a bill item", ptnFBFXBQItem, "AB1", "AB1", 1},
        {"mixed case on a measure item", ptnCSXMMeasureItem, "Cs-01", "CS-01", 2},
        {"cleared on a measure item title", ptnCSXMMeasureItemTitle, "", "", 1},
    };
    for (const Case& c : cases) {
        ZorDynCostTrigger trigger;
        const VelModel model = codedModel(1);
        // The record starts with a code so that clearing it is a real change. The parent 5 shows
        // at the same time that the tables used here accept a code below another record.
        VelRecord record = add(model, c.table, 1, {{pfnSummaryCode, "OLD"}, {pfnPID, 5}});
        trigger.attach(model);
        // Recording begins after the record is built, so the count belongs to the single write
        // that follows.
        Routines routines;
        EXPECT_TRUE(record.setAsString(pfnSummaryCode, c.code)) << c.name;
        EXPECT_EQ(record.asString(pfnSummaryCode), c.stored) << c.name;
        EXPECT_EQ(routines.calls.count(kCheck), c.checks) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorDynCostTriggerTest, OnlyCodedRecordsComingOrGoingAreChecked) {
    ZorDynCostTrigger trigger;
    const VelModel model = codedModel(1);
    trigger.attach(model);
    Routines routines;
    // Both inserts and both deletes go through this one table, and the counts are taken between
    // them to tell which step caused a check.
    VelTable items = model.findTable(pdnBusinessDB, ptnFBFXBQItem);
    add(items, 1, {{pfnSummaryCode, "A"}});
    add(items, 2);
    const int afterInserts = routines.calls.size();
    items.remove(items.findByID(2));
    const int afterUncodedDelete = routines.calls.size();
    items.remove(items.findByID(1));
    // The counts trace the steps: the coded insert gives 1 and the uncoded insert adds nothing,
    // deleting item 2 leaves 1, and deleting the coded item 1 makes it 2. The whole call list is
    // counted, so a call to another recorded routine would fail the test too.
    EXPECT_EQ(QStringLiteral("%1 %2 %3")
                  .arg(afterInserts)
                  .arg(afterUncodedDelete)
                  .arg(routines.calls.size()),
              "1 1 2");
    trigger.detach(model);
}

TEST(ZorDynCostTriggerTest, ANormItemBelowAnotherRecordTakesNoCode) {
    struct Case {
        const char* name;
        QString table;
        QVariant parent;
        QVariant code;  // invalid: cleared
        bool allowed;
    };
    // A refusal needs three things together: a norm item table, a parent and a code that is not
    // empty. Each allowed case lacks one of them. Both an empty text and a null count as clearing,
    // so a norm item below another record can still lose an old code.
    const Case cases[] = {
        {"sub-item norm item with a parent", ptnFBFXNormItem, 4, "A1", false},
        {"measure norm item with a parent", ptnCSXMNormItem, 4, "A1", false},
        {"norm item with a parent, code cleared", ptnFBFXNormItem, 4, "", true},
        {"norm item with a parent, code null", ptnFBFXNormItem, 4, QVariant(), true},
        {"norm item at the top", ptnFBFXNormItem, QVariant(), "A1", true},
        {"bill item with a parent", ptnFBFXBQItem, 4, "A1", true},
        {"measure item with a parent", ptnCSXMMeasureItem, 4, "A1", true},
    };
    for (const Case& c : cases) {
        ZorDynCostTrigger trigger;
        // Type 1 suits the whole list: the norm items are bound under each tested type, but the
        // bill items only under this one.
        const VelModel model = codedModel(1);
        VelRecord record = add(model, c.table, 1, {{pfnSummaryCode, "OLD"}, {pfnPID, c.parent}});
        trigger.attach(model);
        bool stored = false;
        // A refusal has to come back as a false result and not as an exception, hence the check
        // around the write. An invalid code takes the route through setIsNull, so both ways of
        // clearing are tried.
        EXPECT_NO_THROW(stored = c.code.isValid() ? record.setValue(pfnSummaryCode, c.code)
                                                  : record.setIsNull(pfnSummaryCode, true))
            << c.name;
        EXPECT_EQ(stored, c.allowed) << c.name;
        // The old code must still be there exactly when the write was refused. This catches a
        // write that reports false but stores the code, and one that reports true but stores
        // nothing.
        EXPECT_EQ(record.asString(pfnSummaryCode) == QLatin1String("OLD"), !c.allowed) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorDynCostTriggerTest, StandsStillInCommandMode) {
    ZorDynCostTrigger trigger;
    VelModel model = codedModel(1);
    // With parent 4 this norm item would refuse a code outside command mode, so the write below
    // that succeeds proves the guard is skipped.
    VelRecord normItem = add(model, ptnFBFXNormItem, 1, {{pfnPID, 4}});
    VelRecord item = add(model, ptnFBFXBQItem, 1);
    trigger.attach(model);
    model.setCommandMode(1);
    Routines routines;
    EXPECT_TRUE(normItem.setAsString(pfnSummaryCode, "n1"));
    EXPECT_TRUE(item.setAsString(pfnSummaryCode, "b1"));
    // A coded insert and the removal of a coded record would each call for a check outside command
    // mode. Here the call list has to stay empty.
    add(model, ptnFBFXBQItem, 2, {{pfnSummaryCode, "c"}});
    model.findTable(pdnBusinessDB, ptnFBFXBQItem).remove(item);
    // Both codes keep their lower case, so neither the refusal nor the change to upper case took
    // place.
    EXPECT_EQ(normItem.asString(pfnSummaryCode) + item.asString(pfnSummaryCode), "n1b1");
    EXPECT_EQ(routines.calls, QStringList());
    trigger.detach(model);
}

// The stand-in check marks the records of a table that share a code, letter case ignored.
TEST(ZorDynCostTriggerTest, TheModelCheckMarksCodesSharedWithinATable) {
    const VelModel model = codedModel(1);
    add(model, ptnFBFXBQItem, 1, {{pfnSummaryCode, "A"}});
    add(model, ptnFBFXBQItem, 2, {{pfnSummaryCode, "a "}});
    add(model, ptnFBFXBQItem, 3, {{pfnSummaryCode, "B"}});
    add(model, ptnFBFXBQItem, 4, {{pfnSummaryCode, ""}});
    add(model, ptnFBFXBQItem, 5, {{pfnSummaryCode, ""}});
    add(model, ptnCSXMMeasureItem, 1, {{pfnSummaryCode, "B"}});
    // The check is called directly with no trigger attached, so the marks come from the routine
    // alone.
    ZorDynCostTriggerCommonFunction::checkSummaryCode(model);
    // Items 1 and 2 are marked although one code has a trailing blank. The code B occurs twice in
    // the model but in two tables, so neither is marked, and the two empty codes of items 4 and 5
    // do not count as shared.
    EXPECT_EQ(render(model, ptnFBFXBQItem, {kRepeated}) + QLatin1Char(';') +
                  render(model, ptnCSXMMeasureItem, {kRepeated}),
              "1{SummaryCodeRepeated=true} 2{SummaryCodeRepeated=true} "
              "3{SummaryCodeRepeated=false} 4{SummaryCodeRepeated=false} "
              "5{SummaryCodeRepeated=false};1{SummaryCodeRepeated=false}");
}

}  // namespace
