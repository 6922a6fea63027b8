// Quantity details: rows, packed text and derived expression in step, and recalculation when a
// variable or a bill item's quantity changes.
#include <gtest/gtest.h>

#include <functional>

#include "triggers/quantities/QuantityTriggersTestSupport.h"
#include "zorshare/TeskException.h"

using namespace quantitytest;

namespace {

// Only the detail trigger is attached, so each test sees its handlers alone.
class ZorQuantityDetailTriggerTest : public ::testing::Test {
  protected:
    // The variables go in before the trigger is attached, so their inserts reach none of its
    // handlers. Derived fixtures pass a Without to drop tables, fields or the index from the model
    // before anything is bound to it.
    explicit ZorQuantityDetailTriggerTest(const Without& without = Without())
        : model(makeModel(without)) {
        // CD is record 1 with value 4 and KD is record 2 with value 0.5. The tests rely on both
        // the ids and the values: findByID(1) is CD, and CD*2 is expected to be 8. A model built
        // without the variable table skips this step.
        if (!without.tables.contains(ptnVarDict)) {
            add(model, ptnVarDict, 1, {{pfnCode, QStringLiteral("CD")}, {pfnValue, 4.0}});
            add(model, ptnVarDict, 2, {{pfnCode, QStringLiteral("KD")}, {pfnValue, 0.5}});
        }
        trigger.attach(model);
    }
    // The destructor body runs before any member is destroyed, so both the trigger and the model
    // still exist when they are taken apart.
    ~ZorQuantityDetailTriggerTest() override { trigger.detach(model); }

    // The item is added with a quantity of 10, which is what QDL stands for in the norm items
    // below it. The caller's values are filled in afterwards, so a detail text given here arrives
    // as an edit of an existing item and not as part of its insert.
    VelRecord bill(int id, Values values = {}) {
        VelRecord r = add(model, ptnFBFXBQItem, id, {{pfnQuantity, 10.0}});
        fill(r, values);
        return r;
    }
    // Here the detail text is part of the insert itself, unlike in bill(). Add the bill item
    // first: a row such as QDL is worked out from its quantity. The expression GCLMXHJ makes the
    // item's own quantity follow the total of its rows.
    VelRecord normItem(int id, int billId, const QString& detailText) {
        return add(model, ptnFBFXNormItem, id,
                   {{pfnBQItemID, billId},
                    {pfnNormItemID, id},
                    {pfnQuantityExpr, "GCLMXHJ"},
                    {pfnQuantityDetail, detailText}});
    }
    VelTable table(const QString& name) const { return model.findTable(pdnBusinessDB, name); }

    // Members are destroyed in reverse order, so the trigger declared before the model outlives
    // it. Keep this order.
    ZorQuantityDetailTrigger trigger;
    VelModel model;
    // Recording starts before the constructor body runs, so calls made while a test sets up its
    // records are kept too. Tests that count calls therefore clear the list just before the edit
    // they examine.
    JournalRecorder journal;
};

TEST_F(ZorQuantityDetailTriggerTest, ATextChangeSetsTheDerivedExpressionAndRebuildsTheRows) {
    VelRecord item = bill(1, {{pfnQuantityExpr, "GCLMXHJ"}});
    // Each line of the text becomes one row, and a tab parts the expression from its description.
    // The description stays out of the derived expression, which puts each row in brackets and
    // joins them with plus signs.
    item.setAsString(pfnQuantityDetail, QStringLiteral("CD*2\tlong wall\nQDL*KD"));
    EXPECT_EQ(show(item, pfnQuantityDummy), QStringLiteral("null[(CD*2)+(QDL*KD)]"));
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("CD*2=8 long wall; QDL*KD=null"));  // no row draws on its own total
    // A row without a value adds nothing to the total: 8 from CD*2 and null from QDL*KD give 8,
    // not null.
    EXPECT_EQ(show(item, pfnQuantity), QStringLiteral("8"));     // the total follows

    // Going from two lines to one shows that the old rows are replaced: a leftover CD*2 row would
    // appear in the list and raise the total above 3.
    item.setAsString(pfnQuantityDetail, QStringLiteral("3"));
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("3=3"));
    EXPECT_EQ(show(item, pfnQuantity), QStringLiteral("3"));
}

TEST(ZorQuantityDetailPartialModelTest, InsertedItemsGetWhatTheirTablesAllow) {
    // A null rows pointer marks the case whose detail table does not exist. There is then nothing
    // to read back, so the check turns to the journal.
    struct Case {
        const char* name;
        Without without;
        const char* dummy;
        const char* rows;
    };
    const Case cases[] = {
        {"full", Without(), "5[(2)+(3)]", "2=2; 3=3"},
        {"no derived expression", Without{{}, {ptnCSXMMeasureItem + ".QuantityDummy"}, false},
         "absent", "2=2; 3=3"},
        {"no detail table", Without{{ptnCSXMMeasureItemQuantityDetail}, {}, false}, "5[(2)+(3)]",
         nullptr},
    };
    for (const Case& c : cases) {
        const VelModel model = makeModel(c.without);
        ZorQuantityDetailTrigger trigger;
        trigger.attach(model);
        // Created after attach, so the journal covers the insert below and nothing from the
        // binding.
        JournalRecorder journal;
        const VelRecord item =
            add(model, ptnCSXMMeasureItem, 1, {{pfnQuantityDetail, QStringLiteral("2\n3")}});
        // Unlike in the fixture, the trigger is declared after the model and so is destroyed
        // first. It has to be detached while both are still alive.
        trigger.detach(model);
        EXPECT_EQ(show(item, pfnQuantityDummy), QString::fromLatin1(c.dummy)) << c.name;
        if (c.rows) {
            EXPECT_EQ(detailRows(model, ptnCSXMMeasureItemQuantityDetail, pfnMeasureItemID, 1),
                      QString::fromLatin1(c.rows))
                << c.name;
        } else {
            // Without the table the handler must not even call the routine that fills it, while
            // the derived expression 5[(2)+(3)] is still set on the item.
            EXPECT_TRUE(
                journal.callsOf(QStringLiteral("synQuantityDetailFromFieldToTbl")).isEmpty())
                << c.name;
        }
    }
}

// This is the opposite direction to the text tests: the rows are edited and the item's text and
// derived expression follow. A row with a description gives "CD", a tab and "a"; a row without one
// gives just "QDL", with no trailing tab.
TEST_F(ZorQuantityDetailTriggerTest, RowsInsertedOrDeletedRebuildTheText) {
    VelRecord item = bill(1);
    VelRecord first = add(model, ptnFBFXBQItemQuantityDetail, 1,
                          {{pfnBQItemID, 1}, {pfnQuantityExpr, "CD"}, {pfnDescription, "a"}});
    add(model, ptnFBFXBQItemQuantityDetail, 2, {{pfnBQItemID, 1}, {pfnQuantityExpr, "QDL"}});
    EXPECT_EQ(item.asString(pfnQuantityDetail), QStringLiteral("CD\ta\nQDL"));
    EXPECT_EQ(show(item, pfnQuantityDummy), QStringLiteral("null[(CD)+(QDL)]"));
    table(ptnFBFXBQItemQuantityDetail).remove(first);
    EXPECT_EQ(item.asString(pfnQuantityDetail), QStringLiteral("QDL"));
    // The rows that echo back from the text are the rows that were there.
    EXPECT_EQ(table(ptnFBFXBQItemQuantityDetail).recordCount(), 1);
    // The surviving row must still have id 2. A count of 1 alone would also be met by a row
    // deleted and created anew from the text.
    EXPECT_EQ(table(ptnFBFXBQItemQuantityDetail)[0].id(), 2);
}

// Norm item 99 does not exist, so neither the insert nor the removal has an item to bring up to
// date. The journal is not cleared first, so this also requires that the fixture's own set-up
// records no calls.
TEST_F(ZorQuantityDetailTriggerTest, RowsOfNoItemAreIgnored) {
    VelRecord orphan =
        add(model, ptnFBFXNormItemQuantityDetail, 1, {{pfnNormItemID, 99}, {pfnQuantityExpr, "1"}});
    table(ptnFBFXNormItemQuantityDetail).remove(orphan);
    EXPECT_TRUE(journal.calls.isEmpty()) << journal.calls.join('\n').toStdString();
}

TEST_F(ZorQuantityDetailTriggerTest, RecordsOfOtherTablesMakeTheSharedStepsDoNothing) {
    // The handlers bound, by hand, to tables outside their own: the item and detail lookups
    // find nothing.
    VelDatabase db = model.findDatabase(pdnBusinessDB);
    // The table has the very fields the handlers deal with, a detail text and a link to a bill
    // item. If they do nothing, the reason is the table they were called for and not a missing
    // field.
    db.addTable(VelTableDef{QStringLiteral("Other"),
                            {fieldDef(pfnQuantityDetail, VelDataType::String),
                             fieldDef(pfnBQItemID, VelDataType::Integer, vfkData, ptnFBFXBQItem)},
                            {},
                            {}});
    // The link in the new record points at this existing bill item, so a missing parent cannot be
    // what stops the handlers.
    bill(1);
    ZorQuantityDetailAfterRecordInsertEvent itemInserted;
    ZorAfterQuantityDetailRecordInsertEvent rowInserted;
    model.bindAfterInsert(pdnBusinessDB, QStringLiteral("Other"), &itemInserted, QString());
    model.bindAfterInsert(pdnBusinessDB, QStringLiteral("Other"), &rowInserted, QString());
    journal.calls.clear();
    add(model, QStringLiteral("Other"), 1, {{pfnQuantityDetail, "2"}, {pfnBQItemID, 1}});
    // The handlers are local objects bound by address, while the model is a fixture member that
    // lives on after the test body. They must be unbound before they go out of scope.
    model.unbindAfterInsert(pdnBusinessDB, QStringLiteral("Other"), &itemInserted);
    model.unbindAfterInsert(pdnBusinessDB, QStringLiteral("Other"), &rowInserted);
    EXPECT_TRUE(journal.callsOf(QStringLiteral("synQuantityDetailFromFieldToTbl")).isEmpty());
    EXPECT_TRUE(journal.callsOf(QStringLiteral("synQuantityDetailFromTblToField")).isEmpty());
    EXPECT_EQ(table(ptnFBFXBQItemQuantityDetail).recordCount(), 0);
}

TEST_F(ZorQuantityDetailTriggerTest, AVariableRecalculatesEachItemThatMentionsItOnce) {
    // Two bill items with three rows each drawing on CD, a third whose rows draw on KD only.
    bill(1, {{pfnQuantityDetail, "CD\nCD*2\nCD*3"}});
    // Only the middle row mentions CD, yet the expected call lists rows 4, 5 and 6: an item is
    // recalculated with all its rows, not just those that use the variable.
    bill(2, {{pfnQuantityDetail, "1\nCD+1\n2"}});
    bill(3, {{pfnQuantityDetail, "KD\nKD\nKD"}});
    // An item whose own rows use CD while its derived expression does not mention it.
    VelRecord stale = bill(4);
    add(model, ptnFBFXBQItemQuantityDetail, 90, {{pfnBQItemID, 4}, {pfnQuantityExpr, "CD*10"}});
    // This overwrites the derived expression alone and leaves the row CD*10 in place. The item is
    // then passed over when CD changes, because the derived expression decides and not the rows.
    stale.setExpression(pfnQuantityDummy, QStringLiteral("(5)"));
    // The second item's first row moves to the top: items go in the order of their first row.
    VelTable details = table(ptnFBFXBQItemQuantityDetail);
    // Row 4 is the first row of item 2. Moving it to index 0 puts item 2 ahead of item 1, and the
    // list compared below depends on that order.
    details.move(details.findByID(4).recNo(), 0);

    journal.calls.clear();
    table(ptnVarDict).findByID(1).setAsFloat(pfnValue, 5);
    // One call per item, although item 1 has three rows that use CD. Item 3, whose rows use KD,
    // and item 4, with its derived expression (5), get none.
    EXPECT_EQ(
        journal.callsOf(QStringLiteral("calcMacro")),
        QStringList({"ZorShareQuantityDetailCalcMacro::calcMacro(FBFX:BQItemQuantityDetail#4, "
                     "FBFX:BQItemQuantityDetail#5, FBFX:BQItemQuantityDetail#6)",
                     "ZorShareQuantityDetailCalcMacro::calcMacro(FBFX:BQItemQuantityDetail#1, "
                     "FBFX:BQItemQuantityDetail#2, FBFX:BQItemQuantityDetail#3)"}));
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("CD=5; CD*2=10; CD*3=15"));
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 2),
              QStringLiteral("1=1; CD+1=6; 2=2"));
    // Worked out when it was inserted, with the old value, and not since.
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 4),
              QStringLiteral("CD*10=40"));
}

// CD goes from 4 to 8. The measure item's row becomes 8, the norm item's CD/2 becomes 4, and
// CD+QDL becomes 8+10=18 with the bill item's quantity of 10. The remaining detail table, that of
// the bill items, is covered by the test before this one.
TEST_F(ZorQuantityDetailTriggerTest, AVariableReachesEveryDetailTable) {
    add(model, ptnCSXMMeasureItem, 1, {{pfnQuantityDetail, "CD"}});
    add(model, ptnCSXMNormItem, 2, {{pfnMeasureItemID, 1}, {pfnNormItemID, 2}});
    table(ptnCSXMNormItem).findByID(2).setAsString(pfnQuantityDetail, QStringLiteral("CD/2"));
    bill(3);
    normItem(4, 3, QStringLiteral("CD+QDL"));
    table(ptnVarDict).findByID(1).setAsFloat(pfnValue, 8);
    EXPECT_EQ(QStringList({detailRows(model, ptnCSXMMeasureItemQuantityDetail, pfnMeasureItemID, 1),
                           detailRows(model, ptnCSXMNormItemQuantityDetail, pfnNormItemID, 2),
                           detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 4)})
                  .join(" | "),
              QStringLiteral("CD=8 | CD/2=4 | CD+QDL=18"));
}

TEST_F(ZorQuantityDetailTriggerTest, AVariableIsFoundInTheDerivedExpressionAsPlainText) {
    // The derived expression is searched for the code as it stands: inside a longer name too,
    // at the very start too, but in its own letter case only.
    struct Case {
        QString dummy;
        bool recalculated;
    };
    const Case cases[] = {
        {QStringLiteral("(CD*2)"), true},
        {QStringLiteral("CD*2"), true},  // the code opens the expression
        {QStringLiteral("(ACD+1)"), true},
        {QStringLiteral("(cd*2)"), false},
        {QStringLiteral("(KD)"), false},
        {QString(), false},
    };
    // The item's only row is "2" and uses no variable, so the outcome of each case rests on the
    // derived expression set in the loop.
    VelRecord item = bill(1, {{pfnQuantityDetail, "2"}});
    for (const Case& c : cases) {
        item.setExpression(pfnQuantityDummy, c.dummy);
        journal.calls.clear();
        VelRecord variable = table(ptnVarDict).findByID(1);
        // Adding 1 gives CD a new value in every round (5, 6, 7 and so on), so each case is tested
        // with a real change.
        variable.setAsFloat(pfnValue, variable.asFloat(pfnValue) + 1);
        EXPECT_EQ(journal.callsOf(QStringLiteral("calcMacro")).count(), c.recalculated ? 1 : 0)
            << c.dummy.toStdString();
    }
}

TEST_F(ZorQuantityDetailTriggerTest, ABillQuantityFindsQdlInTheDerivedExpressionAsPlainText) {
    struct Case {
        QString dummy;
        bool recalculated;
    };
    const Case cases[] = {
        {QStringLiteral("(QDL*2)"), true},
        {QStringLiteral("QDL*2"), true},  // the macro opens the expression
        {QStringLiteral("(XQDL1)"), true},
        {QStringLiteral("(qdl*2)"), false},
        {QStringLiteral("(CD)"), false},
    };
    VelRecord item = bill(1);
    // The row itself stays QDL throughout. The cases that expect no recalculation therefore show
    // that the derived expression is searched and the rows are not.
    VelRecord norm = normItem(2, 1, QStringLiteral("QDL"));
    for (const Case& c : cases) {
        norm.setExpression(pfnQuantityDummy, c.dummy);
        journal.calls.clear();
        // The quantity rises by 1 each time, from 10 to 11 and on, so that every round is a change
        // of the bill item's quantity.
        item.setAsFloat(pfnQuantity, item.asFloat(pfnQuantity) + 1);
        EXPECT_EQ(journal.callsOf(QStringLiteral("calcMacro")).count(), c.recalculated ? 1 : 0)
            << c.dummy.toStdString();
    }
}

TEST_F(ZorQuantityDetailTriggerTest, AFailingRoutinePassesThroughEveryHandler) {
    VelRecord item = bill(1, {{pfnQuantityDetail, "CD\n2"}});
    // The last case needs this item: changing the bill item's quantity reaches calcMacro only
    // through a norm item that draws on QDL.
    normItem(2, 1, QStringLiteral("QDL"));
    VelTable rows = table(ptnFBFXBQItemQuantityDetail);
    struct Case {
        const char* routine;
        std::function<void()> edit;
    };
    // Each edit takes a different way into the trigger: changed text, inserted item, inserted row,
    // deleted row, changed variable and changed bill quantity. The cases share one model and run
    // in order, so each starts from whatever the failed edits before it left behind.
    const Case cases[] = {
        {"ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl",
         [&] { item.setAsString(pfnQuantityDetail, QStringLiteral("CD*3")); }},
        {"ZorShareQuantityUtils::getQuantityDummyString",
         [&] {
             VelTable items = table(ptnFBFXBQItem);
             VelRecord inserted = items.newRecord();
             inserted.setAsString(pfnQuantityDetail, QStringLiteral("1"));
             items.append(inserted);
         }},
        {"ZorShareQuantityUtils::synQuantityDetailFromTblToField",
         [&] {
             VelRecord row = rows.newRecord();
             row.setAsInteger(pfnBQItemID, 1);
             rows.append(row);
         }},
        {"ZorShareQuantityUtils::synQuantityDetailFromTblToField", [&] { rows.remove(rows[0]); }},
        {"ZorShareQuantityDetailCalcMacro::calcMacro",
         [&] { table(ptnVarDict).findByID(1).setAsFloat(pfnValue, 9); }},
        {"ZorShareQuantityDetailCalcMacro::calcMacro", [&] { item.setAsFloat(pfnQuantity, 3); }},
    };
    for (const Case& c : cases) {
        // From here the named routine throws a TeskException with this message. The edit must let
        // it through unchanged, which the catch block checks by comparing the text.
        ZorShareJournal::failOn(QLatin1String(c.routine), QStringLiteral("not today"));
        try {
            c.edit();
            ADD_FAILURE() << c.routine << ": the failure was swallowed";
        } catch (const TeskException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("not today")) << c.routine;
        }
        // Runs whether or not the edit threw, since ADD_FAILURE does not leave the loop. Without
        // it, a failure set for one case could strike during the next case's edit and be taken for
        // its result.
        ZorShareJournal::clearFailures();
    }
}

class ZorQuantityDetailWithoutTablesTest : public ZorQuantityDetailTriggerTest {
  protected:
    // Of the four detail tables, only the one of the FBFX norm items is left.
    ZorQuantityDetailWithoutTablesTest()
        : ZorQuantityDetailTriggerTest(
              Without{{ptnFBFXBQItemQuantityDetail, ptnCSXMMeasureItemQuantityDetail,
                       ptnCSXMNormItemQuantityDetail},
                      {},
                      false}) {}
};

TEST_F(ZorQuantityDetailWithoutTablesTest, AVariableSkipsMissingDetailTables) {
    bill(1);
    normItem(2, 1, QStringLiteral("CD"));
    journal.calls.clear();
    table(ptnVarDict).findByID(1).setAsFloat(pfnValue, 3);
    // The foreign key field is asked for once, for the table that exists. The three missing tables
    // are skipped before that step, and the remaining one is still recalculated, from CD=4 to
    // CD=3.
    EXPECT_EQ(journal.callsOf(QStringLiteral("getForeignKeyFieldNameByTable")),
              QStringList({"ZorShareQuantityUtils::getForeignKeyFieldNameByTable("
                           "FBFX:NormItemQuantityDetail)"}));
    EXPECT_EQ(detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2),
              QStringLiteral("CD=3"));
}

TEST_F(ZorQuantityDetailTriggerTest, ABillQuantityRecalculatesOnlyItsQdlNormItems) {
    VelRecord item = bill(1);
    VelRecord usesQdl = normItem(2, 1, QStringLiteral("QDL*0.5\nQDL"));
    VelRecord plain = normItem(3, 1, QStringLiteral("7"));
    bill(4);
    VelRecord elsewhere = normItem(5, 4, QStringLiteral("QDL"));
    // Checks the starting point: with a bill quantity of 10, QDL*0.5 gives 5 and QDL gives 10,
    // together 15. With a quantity of 4 the same rows give 2+4=6.
    EXPECT_EQ(show(usesQdl, pfnQuantity), QStringLiteral("15"));

    journal.calls.clear();
    item.setAsFloat(pfnQuantity, 4);
    EXPECT_EQ(detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2),
              QStringLiteral("QDL*0.5=2; QDL=4"));
    EXPECT_EQ(show(usesQdl, pfnQuantity), QStringLiteral("6"));
    EXPECT_EQ(show(plain, pfnQuantity), QStringLiteral("7"));
    // This item uses QDL as well but belongs to bill item 4, whose quantity is still 10.
    EXPECT_EQ(show(elsewhere, pfnQuantity), QStringLiteral("10"));
    // A single call covers both QDL rows of item 2, and the item with the plain 7 causes none.
    EXPECT_EQ(journal.callsOf(QStringLiteral("calcMacro")).count(), 1);
}

class ZorQuantityDetailWithoutIndexTest : public ZorQuantityDetailTriggerTest {
  protected:
    // All tables and fields are present; only the last setting, which leaves out the index,
    // differs from the full model.
    ZorQuantityDetailWithoutIndexTest() : ZorQuantityDetailTriggerTest(Without{{}, {}, true}) {}
};

TEST_F(ZorQuantityDetailWithoutIndexTest, ABillQuantityFindsNoRowsWithoutTheIndexFile) {
    VelRecord item = bill(1);
    normItem(2, 1, QStringLiteral("QDL"));
    journal.calls.clear();
    item.setAsFloat(pfnQuantity, 4);
    EXPECT_TRUE(journal.callsOf(QStringLiteral("calcMacro")).isEmpty());
    // The row was worked out as 10 when the norm item was inserted, so that step does not need the
    // index. The later change to 4 does not reach it, because the norm items' rows are looked up
    // through the index; the edit itself still goes through without an error.
    EXPECT_EQ(detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2),
              QStringLiteral("QDL=10"));
}

}  // namespace
