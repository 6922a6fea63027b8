// Quantity expressions: recomputation, macro letter case and the clearing of quantity details.
#include <gtest/gtest.h>

#include "triggers/quantities/QuantityTriggersTestSupport.h"
#include "zorshare/TeskException.h"

using namespace quantitytest;

namespace {

// Only the expression trigger is attached: what it does is all that happens.
class ZorQuantityExprTrigerTest : public ::testing::Test {
  protected:
    // The bill item goes in before the trigger is attached, so seeding its quantity of 2.5 runs no
    // trigger code. When a test drops the bill table, bill stays a default-constructed record.
    explicit ZorQuantityExprTrigerTest(const Without& without = Without())
        : model(makeModel(without)) {
        if (!without.tables.contains(ptnFBFXBQItem))
            bill = add(model, ptnFBFXBQItem, 1, {{pfnQuantity, 2.5}, {pfnQuantityExpr, "2.5"}});
        trigger.attach(model);
    }
    // Detaching in the destructor body happens while trigger and model both still exist; the
    // members are destroyed only afterwards, model before trigger.
    ~ZorQuantityExprTrigerTest() override { trigger.detach(model); }

    // The row is linked to bill item 1 when it is added. The extra values follow in a separate
    // step, so an expression passed here is written to a row that already has its bill item.
    VelRecord normItem(int id, Values values = {}) {
        VelRecord r = add(model, ptnFBFXNormItem, id, {{pfnBQItemID, 1}, {pfnNormItemID, id}});
        fill(r, values);
        return r;
    }
    void macro(int id, const QString& code, bool usedByQuantity) {
        add(model, ptnMacroDict, id, {{pfnCode, code}, {pfnIsUsedByQuantity, usedByQuantity}});
    }

    ZorQuantityExprTriger trigger;
    VelModel model;
    VelRecord bill;
    JournalRecorder journal;
};

TEST_F(ZorQuantityExprTrigerTest, MacroCodesTypedInLowerCaseTakeTheStoredLetterCase) {
    macro(1, QStringLiteral("QDL"), true);
    macro(2, QStringLiteral("Mj"), true);
    macro(3, QStringLiteral("ZC"), false);
    // Codes with characters that a pattern would read as operators match only themselves.
    macro(4, QStringLiteral("("), true);
    macro(5, QStringLiteral("C+D"), true);
    struct Case {
        QString typed;
        bool flag;
        QString stored;
    };
    // A code is replaced only where it stands as a whole word typed entirely in lower case: qdl
    // becomes QDL, while Qdl, qdlx and qdl2 stay. The row cd*2+ccd guards against reading C+D as a
    // pattern, where it would mean one or more C followed by D and would match both cd and ccd.
    // Only the literal c+d may change.
    const Case cases[] = {
        {QStringLiteral("2*qdl"), true, QStringLiteral("2*QDL")},
        {QStringLiteral("2*qdl"), false, QStringLiteral("2*qdl")},
        {QStringLiteral("qdl+qdl*mj"), true, QStringLiteral("QDL+QDL*Mj")},
        {QStringLiteral("2*Qdl"), true, QStringLiteral("2*Qdl")},  // mixed case stays
        {QStringLiteral("qdlx*2+qdl2"), true, QStringLiteral("qdlx*2+qdl2")},
        {QStringLiteral("zc*2"), true, QStringLiteral("zc*2")},  // not used by quantities
        {QStringLiteral("(1+2)"), true, QStringLiteral("(1+2)")},
        {QStringLiteral("cd*2+ccd"), true, QStringLiteral("cd*2+ccd")},
        {QStringLiteral("c+d*2"), true, QStringLiteral("C+D*2")},
    };
    VelRecord norm = normItem(3);
    for (const Case& c : cases) {
        // Two neighbouring cases type the same text with different flags. Going back to 0 in
        // between makes each typed expression a real change of the field.
        norm.setExpression(pfnQuantityExpr, QStringLiteral("0"));
        norm.setExpression(pfnQuantityExpr, c.typed, c.flag);
        EXPECT_EQ(norm.expression(pfnQuantityExpr), c.stored)
            << c.typed.toStdString() << (c.flag ? " (flag true)" : " (flag false)");
    }
}

TEST_F(ZorQuantityExprTrigerTest, TheItemIsRecomputedWhateverTheFlag) {
    VelRecord norm = normItem(3);
    // The flag governs the rewriting of macro codes, not the calculation: qdl is still evaluated
    // as the bill item's quantity, and 2*2.5 gives 5.
    norm.setExpression(pfnQuantityExpr, QStringLiteral("2*qdl"), false);
    EXPECT_EQ(show(norm, pfnQuantity), QStringLiteral("5"));
    // A new bill quantity must also reach the norm items below it: 4 on the bill makes the norm
    // item 2*4 = 8.
    bill.setExpression(pfnQuantityExpr, QStringLiteral("4"), false);
    EXPECT_EQ(show(bill, pfnQuantity) + ' ' + show(norm, pfnQuantity), QStringLiteral("4 8"));
}

// The option value cannot be read from the item, so it is checked through the journal entry of
// calcNormItemUsage, whose last argument is the flag passed. Anything short of a stored true,
// including a missing table, field or record, must arrive as false.
TEST(ZorQuantityExprOptionTest, OptimiseIsTrueOnlyWhenTheOptionSaysSo) {
    struct Case {
        const char* name;
        Without without;
        int optionRecords;  // -1: the option's record holds true; 1: false; 0: none
        const char* passed;
    };
    const Case cases[] = {
        {"no option table", Without{{ptnOption}, {}, false}, 0, "false"},
        {"option table without the field",
         Without{{}, {ptnOption + ".OptimizeCalcNormItemUsage"}, false}, 1, "false"},
        {"option table without records", Without(), 0, "false"},
        {"option false", Without(), 1, "false"},
        {"option true", Without(), -1, "true"},
    };
    for (const Case& c : cases) {
        const VelModel model = makeModel(c.without);
        // A count of 0 skips the lookup as well, because in the first case there is no option
        // table to find.
        if (c.optionRecords != 0) {
            VelTable option = model.findTable(pdnBusinessDB, ptnOption);
            VelRecord r = option.newRecord();
            if (c.optionRecords < 0)
                r.setAsBoolean(pfnOptimizeCalcNormItemUsage, true);
            else if (!r.findField(pfnOptimizeCalcNormItemUsage).isEmpty())
                r.setAsBoolean(pfnOptimizeCalcNormItemUsage, false);
            option.append(r);
        }
        VelRecord bill = add(model, ptnFBFXBQItem, 1);
        ZorQuantityExprTriger trigger;
        trigger.attach(model);
        // The recorder is created after the setup, right before the edit it observes. If the
        // routine is never called, value(0) yields an empty string and the comparison fails with
        // the case name.
        JournalRecorder journal;
        bill.setExpression(pfnQuantityExpr, QStringLiteral("3"));
        // The trigger is destroyed before the model at the end of the iteration, so it has to be
        // detached while it still exists.
        trigger.detach(model);
        EXPECT_EQ(journal.callsOf(QStringLiteral("calcNormItemUsage")).value(0),
                  QStringLiteral("ZorShareQuantityUtils::calcNormItemUsage(FBFX:BQItem#1, %1)")
                      .arg(QLatin1String(c.passed)))
            << c.name;
    }
}

TEST_F(ZorQuantityExprTrigerTest, ANormItemMovedUnderAnotherBillItemTakesItsQuantity) {
    macro(1, QStringLiteral("QDL"), true);
    add(model, ptnFBFXBQItem, 2, {{pfnQuantity, 10.0}});
    VelRecord norm = normItem(3, {{pfnQuantityExpr, "2*QDL"}, {pfnQuantityDetail, "1"}});
    // Writing the link alone must recompute the item from its new bill item: 2*QDL with a quantity
    // of 10 gives 20, where bill item 1 would have given 5.
    norm.setAsInteger(pfnBQItemID, 2);
    EXPECT_EQ(show(norm, pfnQuantity), QStringLiteral("20"));
    // The link is a data field: the macro step has no expression to rewrite there and must not
    // clear it.
    EXPECT_EQ(show(norm, pfnBQItemID), QStringLiteral("2"));
    // The text shows the field's value and then its expression in brackets: no plain value, and
    // the expression unchanged.
    EXPECT_EQ(show(norm, pfnQuantityExpr), QStringLiteral("null[2*QDL]"));
    // The moved item's expression does not draw on its details: they go.
    EXPECT_EQ(show(norm, pfnQuantityDetail), QStringLiteral("null"));
}

// Regression: a norm item moved under another bill item worked out its expression only; its
// rows that draw on QDL kept the old bill item's quantity, and so did its total.
TEST_F(ZorQuantityExprTrigerTest, AMovedNormItemWorksOutItsQdlRowsAgainstTheNewBillItem) {
    add(model, ptnFBFXBQItem, 2, {{pfnQuantity, 10.0}});
    add(model, ptnFBFXBQItem, 4, {{pfnQuantity, 5.0}});
    VelRecord norm = normItem(3, {{pfnBQItemID, 2},
                                  {pfnQuantity, 6.0},
                                  {pfnQuantityExpr, "GCLMXHJ"},
                                  {pfnQuantityDetail, "QDL*0.5\n1"},
                                  {pfnQuantityDummy, "(QDL*0.5)+(1)"}});
    add(model, ptnFBFXNormItemQuantityDetail, 30,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "QDL*0.5"}, {pfnQuantity, 5.0}});
    add(model, ptnFBFXNormItemQuantityDetail, 31,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "1"}, {pfnQuantity, 1.0}});
    norm.setAsInteger(pfnBQItemID, 4);
    EXPECT_EQ(detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 3) + " | " +
                  show(norm, pfnQuantity) + " | " + show(norm, pfnQuantityDetail),
              QStringLiteral("QDL*0.5=2.5; 1=1 | 3.5 | QDL*0.5\n1"));
}

// Regression: the expression was written back after the letter-case step whether or not a code
// was rewritten; the platform evaluated it again, and an expression whose value rests on what the
// rule's own cascade changed came back as a change, again and again.
TEST_F(ZorQuantityExprTrigerTest, TheExpressionIsWrittenBackOnlyWhenALetterCaseChangedIt) {
    macro(1, QStringLiteral("QDL"), true);
    macro(2, QStringLiteral("Mj"), true);
    struct Case {
        QString typed;
        int writes;  // of the expression, the user's own included
    };
    const Case cases[] = {
        {QStringLiteral("2*QDL"), 1},
        {QStringLiteral("2*Qdl"), 1},
        {QStringLiteral("2*qdl"), 2},
        {QStringLiteral("qdl*mj+qdl"), 2},  // every code rewritten, written back once
    };
    VelRecord norm = normItem(3);
    for (const Case& c : cases) {
        norm.setExpression(pfnQuantityExpr, QStringLiteral("0"), false);
        journal.calls.clear();
        EventCounter counter(QStringLiteral("ZorAfterQuantityExprUpdateEvent"), pfnQuantityExpr);
        model.setObserver(&counter);
        norm.setExpression(pfnQuantityExpr, c.typed);
        model.setObserver(nullptr);
        EXPECT_EQ(counter.writes, c.writes) << c.typed.toStdString();
        // A rewritten text is worked out once more, in the round of delayed calls its write-back
        // queued, and finds nothing left to rewrite: no third write, no third round.
        EXPECT_EQ(journal.callsOf(QStringLiteral("calcNormItemUsage")).count(), c.writes)
            << c.typed.toStdString();
    }
}

TEST_F(ZorQuantityExprTrigerTest, DetailsAreClearedUnlessTheExpressionDrawsOnThem) {
    struct Case {
        QString expression;
        bool preDeleted;
        bool flag;
        bool kept;
    };
    // The name GCLMXHJ keeps the details in either letter case and inside a longer formula, but
    // GCLMXHJ1 is a different word and does not count. The last two rows repeat the expression 3,
    // which would otherwise clear them, to show that a pre-deleted item and a false flag each
    // prevent it.
    const Case cases[] = {
        {QStringLiteral("3"), false, true, false},
        {QStringLiteral("GCLMXHJ"), false, true, true},
        {QStringLiteral("gclmxhj*1.1"), false, true, true},
        {QStringLiteral("GCLMXHJ1"), false, true, false},
        {QStringLiteral("3"), true, true, true},    // pre-deleted
        {QStringLiteral("3"), false, false, true},  // the platform's own recalculation
    };
    for (const Case& c : cases) {
        bill.setAsBoolean(pfnIsPreDeleted, c.preDeleted);
        bill.setAsString(pfnQuantityDetail, QStringLiteral("2*L"));
        bill.setExpression(pfnQuantityDummy, QStringLiteral("(2*L)"));
        // The reset passes false because that leaves the details alone. With true, the expression
        // 0 would clear them before the case under test begins.
        bill.setExpression(pfnQuantityExpr, QStringLiteral("0"), false);
        bill.setExpression(pfnQuantityExpr, c.expression, c.flag);
        const QString state = show(bill, pfnQuantityDetail) + ' ' + show(bill, pfnQuantityDummy);
        EXPECT_EQ(state, c.kept ? QStringLiteral("2*L null[(2*L)]") : QStringLiteral("null null"))
            << c.expression.toStdString() << (c.preDeleted ? " pre-deleted" : "")
            << (c.flag ? "" : " flag false");
    }
}

class ZorQuantityExprBareTest : public ZorQuantityExprTrigerTest {
  protected:
    // The bill table itself stays, so the base class still seeds the bill item; the dictionaries
    // and the fields for details and pre-deletion are gone.
    ZorQuantityExprBareTest()
        : ZorQuantityExprTrigerTest(
              Without{{ptnMacroDict, ptnOption},
                      {ptnFBFXBQItem + ".QuantityDetail", ptnFBFXBQItem + ".QuantityDummy",
                       ptnFBFXBQItem + ".IsPreDeleted"},
                      false}) {}
};

TEST_F(ZorQuantityExprBareTest, ItemsWithoutDetailFieldsOrDictionariesAreRecomputedOnly) {
    ChangeCounter counter;
    model.setObserver(&counter);
    bill.setExpression(pfnQuantityExpr, QStringLiteral("qdl*0+7"));
    // The counter is a local of this test while the model belongs to the fixture and outlives it,
    // so the observer is removed before the test ends.
    model.setObserver(nullptr);
    EXPECT_EQ(show(bill, pfnQuantityExpr), QStringLiteral("null[qdl*0+7]"));
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("2.5"));  // QDL means nothing on a bill item
    // The one change is the expression itself: the quantity stays at 2.5 and no write to a missing
    // field is attempted.
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(ZorQuantityExprTrigerTest, AFailingRoutinePassesThroughTheEdit) {
    ZorShareJournal::failOn(QStringLiteral("ZorShareQuantityUtils::calcNormItemUsage"),
                            QStringLiteral("no usage today"));
    try {
        bill.setExpression(pfnQuantityExpr, QStringLiteral("3"));
        // Reached only when the edit returns normally, which would mean that the exception was
        // lost on the way.
        ADD_FAILURE() << "the routine's failure was swallowed";
    } catch (const TeskException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("no usage today"));
    }
    // The failed edit must not leave a new quantity of 3 behind.
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("2.5"));
}

}  // namespace
