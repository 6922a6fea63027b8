// The quantity routines of the common-core library, on a model without any trigger attached.
#include <gtest/gtest.h>

#include <tuple>

#include "host/zorshare/src/ZorShareQuantityDetails.h"
#include "support/QuantityTestSupport.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorShareQuantityDetailCalcMacro.h"
#include "zorshare/ZorShareQuantityUtils.h"

using namespace quantitytest;

namespace {

// Exercises the routines that turn quantity expressions into quantities and keep an item's detail
// text and its detail rows in step. With no triggers on the model nothing follows by itself, so
// each test calls the routine it is about and then reads the records, the rows or the journal of
// calls. Expressions draw on variables, on the parent item's quantity (QDL) and on the total of
// the item's own rows (GCLMXHJ), so the order in which row, item and dependent items are computed
// matters. Further tests cover models lacking tables or fields, injected failures and expressions
// that read the quantity they set.
class QuantityUtilsTest : public ::testing::Test {
  protected:
    QuantityUtilsTest() : model(makeModel()) {
        add(model, ptnVarDict, 1, {{pfnCode, QStringLiteral("CD")}, {pfnValue, 4.0}});
        add(model, ptnVarDict, 2, {{pfnCode, QStringLiteral("KD")}, {pfnValue, 0.5}});
        bill = add(model, ptnFBFXBQItem, 1,
                   {{pfnCode, QStringLiteral("010101001")},
                    {pfnQuantity, 2.5},
                    {pfnQuantityExpr, QStringLiteral("2.5")}});
    }

    // The id serves as record id and as NormItemID, and the item hangs under the fixture's bill
    // item, so QDL is 2.5 in its expression unless a test changes the bill's quantity.
    VelRecord normItem(int id, const QString& expression, double quantity = 0) {
        return add(model, ptnFBFXNormItem, id,
                   {{pfnBQItemID, bill.id()},
                    {pfnNormItemID, id},
                    {pfnQuantity, quantity},
                    {pfnQuantityExpr, expression}});
    }

    VelModel model;
    VelRecord bill;
    JournalRecorder journal;
};

TEST(QuantityDetailTextTest, UnpacksRowsAndPacksThemBack) {
    struct Case {
        QString text;
        QString rows;    // "expression|remark" joined by "; "
        QString packed;  // the text packed from those rows
    };
    // A line is a row and its first tab parts expression from remark. In the fourth case the ends
    // are trimmed, which also takes off the carriage return, the blank line is dropped, and the
    // second tab becomes a space: "3" and "4" with remark "a b". A row with just a remark is kept,
    // as the last case shows.
    const Case cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("2*L"), QStringLiteral("2*L|"), QStringLiteral("2*L")},
        {QStringLiteral("2*L\tlong wall\nQDL*0.5"), QStringLiteral("2*L|long wall; QDL*0.5|"),
         QStringLiteral("2*L\tlong wall\nQDL*0.5")},
        {QStringLiteral(" 3 \r\n\r\n 4\t a\tb "), QStringLiteral("3|; 4|a b"),
         QStringLiteral("3\n4\ta b")},
        {QStringLiteral("\tremark only\n  \n"), QStringLiteral("|remark only"),
         QStringLiteral("\tremark only")},
    };
    for (const Case& c : cases) {
        const QVector<ZorQuantityDetailRow> rows = zorshare_detail::unpackQuantityDetail(c.text);
        QStringList shown;
        for (const ZorQuantityDetailRow& row : rows) shown << row.expression + '|' + row.remark;
        EXPECT_EQ(shown.join(QStringLiteral("; ")), c.rows) << c.text.toStdString();
        const QString packed = zorshare_detail::packQuantityDetail(rows);
        EXPECT_EQ(packed, c.packed) << c.text.toStdString();
        // Packing tidies the text but must lose nothing: reading the packed text again has to give
        // the very same rows. Otherwise a trip from rows to text and back would change an item's
        // details.
        EXPECT_EQ(zorshare_detail::unpackQuantityDetail(packed), rows);
    }
}

TEST_F(QuantityUtilsTest, DummyStringAddsUpTheRowExpressions) {
    struct Case {
        QString text;
        QString dummy;
    };
    // The sum is taken from the item's text field, as no detail row exists in the table here. Each
    // expression gets its own brackets, and a row with just a remark adds no term, so a note
    // followed by 3 gives "(3)" rather than an empty pair of brackets.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("2*L"), QStringLiteral("(2*L)")},
        {QStringLiteral("2*L\twall\nQDL*0.5"), QStringLiteral("(2*L)+(QDL*0.5)")},
        {QStringLiteral("\tnote\n3\r\n"), QStringLiteral("(3)")},
    };
    for (const Case& c : cases) {
        bill.setAsString(pfnQuantityDetail, c.text);
        EXPECT_EQ(ZorShareQuantityUtils::getQuantityDummyString(bill), c.dummy)
            << c.text.toStdString();
    }
}

TEST_F(QuantityUtilsTest, DetailTotalMacroIsAWholeWordInAnyLetterCase) {
    struct Case {
        QString expression;
        bool uses;
    };
    // A digit, letter or underscore directly beside the word makes it a different name, while an
    // operator such as * or + ends it. A plain substring search would wrongly accept the fourth to
    // sixth cases.
    const Case cases[] = {
        {QStringLiteral("GCLMXHJ"), true},
        {QStringLiteral("gclmxhj*2"), true},
        {QStringLiteral("1+GclMxhj"), true},
        {QStringLiteral("GCLMXHJ2"), false},
        {QStringLiteral("XGCLMXHJ"), false},
        {QStringLiteral("_GCLMXHJ"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        bill.setExpression(pfnQuantityExpr, c.expression);
        EXPECT_EQ(ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(bill), c.uses)
            << c.expression.toStdString();
    }
    // This model's bill table has no QuantityExpr field at all; the answer is then false, not an
    // error.
    const VelModel bare = makeModel(Without{{}, {ptnFBFXBQItem + ".QuantityExpr"}, false});
    EXPECT_FALSE(ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(add(bare, ptnFBFXBQItem, 1)));
}

TEST_F(QuantityUtilsTest, ForeignKeyOfEachDetailTable) {
    // The field names the item a detail row belongs to. Norm items use NormItemID in both groups
    // of tables, and a table that holds no detail rows, like a null table, gives an empty name
    // that callers can test for.
    const std::pair<QString, QString> cases[] = {
        {ptnFBFXBQItemQuantityDetail, pfnBQItemID},
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID},
        {ptnCSXMMeasureItemQuantityDetail, pfnMeasureItemID},
        {ptnCSXMNormItemQuantityDetail, pfnNormItemID},
        {ptnFBFXBQItem, QString()},
        {ptnVarDict, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZorShareQuantityUtils::getForeignKeyFieldNameByTable(
                      model.findTable(pdnBusinessDB, c.first)),
                  c.second)
            << c.first.toStdString();
    }
    EXPECT_EQ(ZorShareQuantityUtils::getForeignKeyFieldNameByTable(VelTable()), QString());
}

TEST_F(QuantityUtilsTest, EvaluatesTheExpressionWithMacrosAndVariables) {
    VelRecord norm = normItem(3, QString(), 7);
    // The stored results differ from what the expressions 1 and 2 would give. That shows what the
    // total is made of: (1.5 + 2.5) * 2 = 8, where evaluating the rows afresh would give 6.
    add(model, ptnFBFXNormItemQuantityDetail, 1,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, QStringLiteral("1")}, {pfnQuantity, 1.5}});
    add(model, ptnFBFXNormItemQuantityDetail, 2,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, QStringLiteral("2")}, {pfnQuantity, 2.5}});
    struct Case {
        QString expression;
        QString quantity;  // as the record shows it afterwards; 7 is the value before
    };
    // With the bill at 2.5, 2*qdl gives 5, and CD*kd+QDL gives 4 * 0.5 + 2.5 = 4.5. Macros and
    // variables are both found whatever their letter case.
    const Case cases[] = {
        {QStringLiteral("2*qdl"), QStringLiteral("5")},
        {QStringLiteral("CD*kd+QDL"), QStringLiteral("4.5")},
        {QStringLiteral("GCLMXHJ*2"), QStringLiteral("8")},  // the rows' results: 1.5 + 2.5
        {QStringLiteral("gclmxhj"), QStringLiteral("4")},
        // Expressions that give no number leave the quantity as it is.
        {QStringLiteral("UNKNOWN*2"), QStringLiteral("7")},
        {QStringLiteral("1/0"), QStringLiteral("7")},
        {QStringLiteral("2*("), QStringLiteral("7")},
        {QStringLiteral("'abc'"), QStringLiteral("7")},
        {QStringLiteral("   "), QStringLiteral("7")},
    };
    for (const Case& c : cases) {
        // The quantity goes back to 7 before each case, so an expression without a result shows 7
        // and not the number left by the case before.
        norm.setAsFloat(pfnQuantity, 7);
        norm.setExpression(pfnQuantityExpr, c.expression);
        ZorShareQuantityUtils::calcNormItemUsage(norm, false);
        EXPECT_EQ(show(norm, pfnQuantity), c.quantity) << c.expression.toStdString();
    }
    // A bill item belongs to no item: QDL means nothing on it.
    bill.setExpression(pfnQuantityExpr, QStringLiteral("QDL*2"));
    ZorShareQuantityUtils::calcNormItemUsage(bill, false);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("2.5"));
}

TEST_F(QuantityUtilsTest, BillItemRecomputesOnlyItsQdlNormItems) {
    // After the bill changes to 4, these become 2 * 4 = 8 and 4 + 1 = 5. The other two keep their
    // 1: the expression 9 does not depend on the bill, and QDL2 is a different word. That the
    // plain item stays at 1 instead of 9 proves it was not evaluated at all.
    VelRecord usesQdl = normItem(3, QStringLiteral("2*QDL"), 5);
    VelRecord usesQdlToo = normItem(4, QStringLiteral("qdl+1"), 0);
    VelRecord plain = normItem(5, QStringLiteral("9"), 1);
    VelRecord lookalike = normItem(6, QStringLiteral("QDL2"), 1);
    bill.setExpression(pfnQuantityExpr, QStringLiteral("4"));
    ZorShareQuantityUtils::calcNormItemUsage(bill, false);
    EXPECT_EQ(QStringList({show(bill, pfnQuantity), show(usesQdl, pfnQuantity),
                           show(usesQdlToo, pfnQuantity), show(plain, pfnQuantity),
                           show(lookalike, pfnQuantity)})
                  .join(' '),
              QStringLiteral("4 8 5 1 1"));
    // The bill item comes first because its new quantity has to be written before the norm items
    // read it through QDL. They are then recomputed through the same routine, with the flag handed
    // on.
    EXPECT_EQ(journal.callsOf(QStringLiteral("calcNormItemUsage")),
              QStringList({"ZorShareQuantityUtils::calcNormItemUsage(FBFX:BQItem#1, false)",
                           "ZorShareQuantityUtils::calcNormItemUsage(FBFX:NormItem#3, false)",
                           "ZorShareQuantityUtils::calcNormItemUsage(FBFX:NormItem#4, false)"}));
}

TEST_F(QuantityUtilsTest, OptimiseSkipsNormItemsWhoseQuantityStays) {
    normItem(3, QStringLiteral("2*QDL"), 5);  // already 2 * 2.5
    VelRecord stale = normItem(4, QStringLiteral("QDL"), 1);
    // The flag true asks for the saving: item 3 would get 2 * 2.5 = 5, which it already has, so no
    // call is made for it. Item 4 holds 1 where 2.5 is due and is recomputed.
    ZorShareQuantityUtils::calcNormItemUsage(bill, true);
    EXPECT_EQ(show(stale, pfnQuantity), QStringLiteral("2.5"));
    EXPECT_EQ(journal.callsOf(QStringLiteral("calcNormItemUsage")),
              QStringList({"ZorShareQuantityUtils::calcNormItemUsage(FBFX:BQItem#1, true)",
                           "ZorShareQuantityUtils::calcNormItemUsage(FBFX:NormItem#4, true)"}));
}

TEST_F(QuantityUtilsTest, MeasureItemRecomputesItsMeasureNormItems) {
    // Measure items pass their quantity on in the same way, through MeasureItemID: CD*3 gives 12,
    // and the norm item's QDL/2 then reads that 12 and gives 6.
    VelRecord measure = add(model, ptnCSXMMeasureItem, 1,
                            {{pfnQuantity, 1.0}, {pfnQuantityExpr, QStringLiteral("CD*3")}});
    VelRecord norm = add(model, ptnCSXMNormItem, 2,
                         {{pfnMeasureItemID, 1}, {pfnQuantityExpr, QStringLiteral("QDL/2")}});
    ZorShareQuantityUtils::calcNormItemUsage(measure, false);
    EXPECT_EQ(show(measure, pfnQuantity) + ' ' + show(norm, pfnQuantity), QStringLiteral("12 6"));
}

TEST_F(QuantityUtilsTest, WritesAreRecalculations) {
    // Notes for each update whether it came flagged as a user's edit or as a recalculation.
    // Handlers can tell the two apart by this flag, so the quantity routines have to pass it
    // correctly.
    class FlagSeen : public VelAfterUpdateFieldImpl {
      public:
        QStringList seen;

      protected:
        void doAfterUpdateField(const VelField& field, bool flag) override {
            seen << field.fieldName() + (flag ? "=user" : "=recalc");
        }
    } handler;
    model.bindAfterUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnQuantity, &handler, QString(), false);
    model.bindAfterUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnQuantityDetail, &handler, QString(),
                          false);
    bill.setExpression(pfnQuantityExpr, QStringLiteral("3"));
    ZorShareQuantityUtils::calcNormItemUsage(bill, false);
    // The bill's expression is 3 and does not use the row total. Writing the detail text therefore
    // brings no second write of Quantity, and the list below holds one entry for each field.
    add(model, ptnFBFXBQItemQuantityDetail, 1, {{pfnBQItemID, 1}, {pfnQuantityExpr, "1"}});
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(
        bill, model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail), pfnBQItemID);
    EXPECT_EQ(handler.seen, QStringList({"Quantity=recalc", "QuantityDetail=recalc"}));
    // The model belongs to the fixture and outlives this local handler, so both bindings are taken
    // off before the handler goes out of scope.
    model.unbindAfterUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnQuantity, &handler, false);
    model.unbindAfterUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnQuantityDetail, &handler, false);
}

TEST(QuantityUtilsToleranceTest, ModelsWithoutTablesOrFieldsAreNoFault) {
    // No variable dictionary, no detail tables, no Quantity on norm items.
    const VelModel model =
        makeModel(Without{{ptnVarDict, ptnFBFXBQItemQuantityDetail, ptnFBFXNormItemQuantityDetail},
                          {ptnFBFXNormItem + ".Quantity"},
                          false});
    JournalRecorder journal;
    VelRecord bill = add(model, ptnFBFXBQItem, 1,
                         {{pfnQuantityExpr, QStringLiteral("CD+GCLMXHJ")}, {pfnQuantity, 1.0}});
    VelRecord norm = add(model, ptnFBFXNormItem, 2,
                         {{pfnBQItemID, 1}, {pfnQuantityExpr, QStringLiteral("QDL")}});
    // Computing the bill also leads to its QDL norm item, which has no Quantity field to write to.
    // The next two calls start from that norm item directly and from a null record.
    EXPECT_NO_THROW(ZorShareQuantityUtils::calcNormItemUsage(bill, false));
    EXPECT_NO_THROW(ZorShareQuantityUtils::calcNormItemUsage(norm, true));
    EXPECT_NO_THROW(ZorShareQuantityUtils::calcNormItemUsage(VelRecord(), false));
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("1"));  // CD is unknown here
    bill.setExpression(pfnQuantityExpr, QStringLiteral("GCLMXHJ+2"));
    ZorShareQuantityUtils::calcNormItemUsage(bill, false);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("2"));  // no detail table: total 0
    // A null table, a null record and an empty link name are accepted here and leave nothing to
    // do.
    EXPECT_NO_THROW(
        ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(bill, VelTable(), pfnBQItemID));
    EXPECT_NO_THROW(
        ZorShareQuantityUtils::synQuantityDetailFromTblToField(VelRecord(), VelTable(), QString()));
    EXPECT_EQ(ZorShareQuantityUtils::getQuantityDummyString(VelRecord()), QString());
}

TEST_F(QuantityUtilsTest, RowsFromTextReplaceTheItemsRowsWithEventsPaused) {
    // Counts the insert events that reach a handler while the rows are being replaced.
    class InsertSeen : public VelAfterInsertRecordImpl {
      public:
        int inserts = 0;

      protected:
        void doAfterInsertRecord(const VelRecord&) override { ++inserts; }
    } watcher;
    VelTable detail = model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
    // This row must disappear when the text is read in, while row 51 of the other item must stay.
    // Row 51 has no result, which shows as null and would become 7 if it were calculated by
    // mistake.
    add(model, ptnFBFXBQItemQuantityDetail, 50, {{pfnBQItemID, 1}, {pfnQuantityExpr, "9"}});
    VelRecord other = add(model, ptnFBFXBQItem, 2, {{pfnQuantity, 1.0}});
    add(model, ptnFBFXBQItemQuantityDetail, 51, {{pfnBQItemID, 2}, {pfnQuantityExpr, "7"}});
    // Bound after the two rows above were added, so the count covers just the inserts made by the
    // routine.
    model.bindAfterInsert(pdnBusinessDB, ptnFBFXBQItemQuantityDetail, &watcher, QString());

    bill.setAsString(pfnQuantityDetail, QStringLiteral("CD*2\twall\nQDL*KD"));
    // Both new rows are also calculated: 4 * 2 = 8 and 2.5 * 0.5 = 1.25. That happens although the
    // inserts raise no event, so the routine has to start the calculation itself.
    ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(bill, detail, pfnBQItemID);
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("CD*2=8 wall; QDL*KD=1.25"));
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 2),
              QStringLiteral("7=null"));  // another item's row is not touched
    EXPECT_EQ(watcher.inserts, 0);
    EXPECT_FALSE(model.eventsPaused());

    // The same rows again: nothing is replaced.
    const int firstId = detail[1].id();
    // The id noted above is that of the item's first new row: row 50 is gone and the other item's
    // row 51 sits at index 0. Emptying the list keeps the first round's calls out of the check
    // below.
    journal.calls.clear();
    bill.setAsString(pfnQuantityDetail, QStringLiteral(" CD*2 \t wall \n\nQDL*KD"));
    ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(bill, detail, pfnBQItemID);
    // The extra spaces and the blank line vanish on unpacking, so the comparison is between rows,
    // not raw texts. An unchanged id shows that the row was not deleted and inserted again, and no
    // calculation is run either.
    EXPECT_EQ(detail[1].id(), firstId);
    EXPECT_TRUE(journal.callsOf(QStringLiteral("calcMacro")).isEmpty());

    // An empty text leaves the item without rows.
    bill.setIsNull(pfnQuantityDetail);
    ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(bill, detail, pfnBQItemID);
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1), QString());
    // The one row left is that of item 2.
    EXPECT_EQ(detail.recordCount(), 1);
    (void)other;
    model.unbindAfterInsert(pdnBusinessDB, ptnFBFXBQItemQuantityDetail, &watcher);
}

// Regression: a bill item priced by its rows, one of which used QDL, took its own previous
// quantity into the new one (and so kept growing as its rows were worked out again).
TEST_F(QuantityUtilsTest, ARowCannotDrawOnTheQuantityItMakesUp) {
    VelTable detail = model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
    bill.setExpression(pfnQuantityExpr, QStringLiteral("GCLMXHJ"));
    bill.setAsString(pfnQuantityDetail, QStringLiteral("CD*2\twall\nQDL*2"));
    QStringList quantities;
    // Each round ends at 8: CD*2 gives 8, and QDL*2 yields no number because the bill's quantity
    // is itself the total of these rows. If QDL counted, the first round would already give 8 + 2
    // * 2.5 = 13.
    for (int round = 0; round < 3; ++round) {
        ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(bill, detail, pfnBQItemID);
        ZorShareQuantityUtils::calcNormItemUsage(bill, false);
        quantities << show(bill, pfnQuantity);
    }
    EXPECT_EQ(quantities.join(QLatin1Char(' ')), QStringLiteral("8 8 8"));
    // Where the item's quantity is its own expression, its rows may use it.
    bill.setExpression(pfnQuantityExpr, QStringLiteral("2.5"));
    // The quantity has to be back at 2.5 before the rows are worked out. With the 8 left by the
    // rounds above, the QDL row would come to 16 instead of 5.
    ZorShareQuantityUtils::calcNormItemUsage(bill, false);
    ZorShareQuantityDetailCalcMacro::instance().calcMacro(
        model, detail.createStaticView(QStringLiteral("rows"), QStringLiteral("BQItemID = 1")));
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("CD*2=8 wall; QDL*2=5"));
}

TEST_F(QuantityUtilsTest, RowsFromTextEndThePauseWhenTheCalculationFails) {
    ZorShareJournal::failOn(QStringLiteral("ZorShareQuantityDetailCalcMacro::calcMacro"));
    bill.setAsString(pfnQuantityDetail, QStringLiteral("1"));
    // The calculation runs while events are paused, so the exception leaves from inside the pause.
    // It must still be ended, or the model would go on holding back events after the failure.
    EXPECT_THROW(
        ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(
            bill, model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail), pfnBQItemID),
        TeskException);
    EXPECT_FALSE(model.eventsPaused());
}

TEST(QuantityUtilsToleranceTest, RowsFromTextWithoutRemarkOrLinkField) {
    // Two fields are taken out, with different effects. Without Description a row loses its remark
    // but keeps its expression; without the link field NormItemID a row could not be tied to its
    // item, so none is inserted.
    const VelModel model = makeModel(Without{{},
                                             {ptnFBFXBQItemQuantityDetail + ".Description",
                                              ptnFBFXNormItemQuantityDetail + ".NormItemID"},
                                             false});
    VelRecord bill = add(model, ptnFBFXBQItem, 1,
                         {{pfnQuantityDetail, QStringLiteral("2\tremark")}, {pfnQuantity, 0.0}});
    VelTable detail = model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
    ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(bill, detail, pfnBQItemID);
    EXPECT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail[0].expression(pfnQuantityExpr), QStringLiteral("2"));

    VelRecord norm = add(model, ptnFBFXNormItem, 2, {{pfnQuantityDetail, QStringLiteral("3")}});
    const VelTable normDetail = model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
    EXPECT_NO_THROW(
        ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl(norm, normDetail, pfnNormItemID));
    EXPECT_EQ(normDetail.recordCount(), 0);
}

TEST_F(QuantityUtilsTest, TextFromRowsIsWrittenOnlyWhenItDiffers) {
    // Counts the writes to the detail text, to tell a write of the same text from no write at all.
    EventCounter writes(QString(), pfnQuantityDetail);
    model.setObserver(&writes);
    VelTable detail = model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
    // The remark holds a tab, which parts the fields in the text. It is written there as a space,
    // "a b", while the row itself keeps its tab.
    add(model, ptnFBFXBQItemQuantityDetail, 1,
        {{pfnBQItemID, 1}, {pfnQuantityExpr, "CD"}, {pfnDescription, "a\tb"}});
    add(model, ptnFBFXBQItemQuantityDetail, 2, {{pfnBQItemID, 1}, {pfnQuantityExpr, "QDL"}});
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(bill, detail, pfnBQItemID);
    EXPECT_EQ(bill.asString(pfnQuantityDetail), QStringLiteral("CD\ta b\nQDL"));
    EXPECT_EQ(writes.writes, 1);
    // The rows' results are worked out on the way.
    EXPECT_EQ(detailRows(model, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("CD=4 a\tb; QDL=2.5"));

    // Rows and text already agree, so the count stays at 1. Skipping the write spares whatever
    // follows a change of the field.
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(bill, detail, pfnBQItemID);
    EXPECT_EQ(writes.writes, 1);

    // After the first removal the second row moves to index 0, so the same call takes away both.
    // With no rows left the text becomes null.
    detail.remove(detail[0]);
    detail.remove(detail[0]);
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(bill, detail, pfnBQItemID);
    EXPECT_TRUE(bill.isNull(pfnQuantityDetail));
    // The observer is a local object and the model lives longer, so it is detached first.
    model.setObserver(nullptr);
}

// The rows' link text is kept by link field: items of two detail tables read in turn, the same
// field also named by a text of another origin, each find their own rows.
TEST_F(QuantityUtilsTest, TextFromRowsReadsTheRowsOfTheLinkFieldAskedEachTime) {
    // The norm item gets id 1, the same as the bill item. The id alone thus cannot tell their rows
    // apart; the link field and the table have to.
    const VelRecord norm = normItem(1, QStringLiteral("1"));
    const VelTable billRows = model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
    const VelTable normRows = model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
    add(model, ptnFBFXBQItemQuantityDetail, 1, {{pfnBQItemID, 1}, {pfnQuantityExpr, "CD"}});
    add(model, ptnFBFXNormItemQuantityDetail, 1, {{pfnNormItemID, 1}, {pfnQuantityExpr, "KD"}});
    // This constructor copies the characters, giving a string equal to pfnBQItemID with storage of
    // its own. The third read must therefore work by the name's content, not by where it is
    // stored.
    const QString sameField(pfnBQItemID.constData(), pfnBQItemID.size());
    QStringList texts;
    for (const auto& [item, rows, link] : {std::make_tuple(bill, billRows, pfnBQItemID),
                                           std::make_tuple(norm, normRows, pfnNormItemID),
                                           std::make_tuple(bill, billRows, sameField)}) {
        // Clearing the text first makes each read prove itself; the bill's second turn would
        // otherwise find the CD from its first. The temporary is a handle to the same record,
        // needed because the loop's items are const.
        VelRecord(item).setIsNull(pfnQuantityDetail, true, false);
        ZorShareQuantityUtils::synQuantityDetailFromTblToField(item, rows, link);
        texts << item.asString(pfnQuantityDetail);
    }
    EXPECT_EQ(texts.join(QLatin1Char('|')), QStringLiteral("CD|KD|CD"));
}

TEST_F(QuantityUtilsTest, TextFromRowsFollowsTheItemTotalWhenNoRowIsLeft) {
    bill.setExpression(pfnQuantityExpr, QStringLiteral("GCLMXHJ"));
    VelTable detail = model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
    add(model, ptnFBFXBQItemQuantityDetail, 1, {{pfnBQItemID, 1}, {pfnQuantityExpr, "3"}});
    // The row has no result yet, so three steps run in order: the row is worked out to 3, the text
    // is written, and the item's quantity takes the total.
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(bill, detail, pfnBQItemID);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("3"));
    detail.remove(detail[0]);
    // With the last row gone there is no row left to set off the recalculation, yet the quantity
    // must not keep the old 3: the total of no rows is 0.
    ZorShareQuantityUtils::synQuantityDetailFromTblToField(bill, detail, pfnBQItemID);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("0"));
}

TEST_F(QuantityUtilsTest, InjectedFailureThrowsBeforeAnyWork) {
    ZorShareJournal::failOn(QStringLiteral("ZorShareQuantityUtils::calcNormItemUsage"));
    bill.setExpression(pfnQuantityExpr, QStringLiteral("8"));
    // Had the work begun, the expression 8 would have replaced the quantity 2.5.
    EXPECT_THROW(ZorShareQuantityUtils::calcNormItemUsage(bill, false), TeskException);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("2.5"));
}

// Regression: an expression that read the quantity it is evaluated into built on its last
// result ("Quantity*2" doubled at each recalculation, and the rules that follow the quantity set
// it off again until events nested 1000 deep). It is a cycle now, named in the error, on every
// item table and on detail rows; a variable or macro of that name, and other fields, are not.
TEST_F(QuantityUtilsTest, AnExpressionReadingTheQuantityItSetsIsACycleNamingBothFields) {
    add(model, ptnCSXMMeasureItem, 7, {{pfnQuantity, 3.0}});
    add(model, ptnCSXMNormItem, 8, {{pfnMeasureItemID, 7}, {pfnNormItemID, 8}});
    normItem(2, QStringLiteral("1"), 1);
    add(model, ptnFBFXBQItemQuantityDetail, 9, {{pfnBQItemID, 1}, {pfnQuantity, 1.0}});
    struct Case {
        QString table;
        int id;
        QString expression;
        QString outcome;  // the error, or the quantity
    };
    // The placeholder stands twice and QString::arg fills both with the table name, so the message
    // names the expression field and the quantity field of the same table.
    const QString cycle = QStringLiteral(
        "quantity expression %1.QuantityExpr depends on %1.Quantity, the quantity it sets");
    // The cases run in order on shared records. The second leaves the bill at 6, so QuantityIsZero
    // counts as 0 in the third and the result is 0 + 4 = 4. Capitals and small letters name the
    // same field, as QUANTITY and quantity show.
    const Case cases[] = {
        {ptnFBFXBQItem, 1, QStringLiteral("Quantity*2"), cycle.arg(ptnFBFXBQItem)},
        // A branch that is not taken reads nothing.
        {ptnFBFXBQItem, 1, QStringLiteral("If(0,Quantity,6)"), QStringLiteral("6")},
        {ptnFBFXBQItem, 1, QStringLiteral("QuantityIsZero+4"), QStringLiteral("4")},
        {ptnFBFXNormItem, 2, QStringLiteral("QDL+quantity"), cycle.arg(ptnFBFXNormItem)},
        {ptnCSXMMeasureItem, 7, QStringLiteral("If(1,QUANTITY,0)"), cycle.arg(ptnCSXMMeasureItem)},
        {ptnCSXMNormItem, 8, QStringLiteral("Quantity"), cycle.arg(ptnCSXMNormItem)},
        {ptnFBFXBQItemQuantityDetail, 9, QStringLiteral("Quantity+1"),
         cycle.arg(ptnFBFXBQItemQuantityDetail)},
    };
    for (const Case& c : cases) {
        VelRecord record = find(model, c.table, c.id);
        record.setExpression(pfnQuantityExpr, c.expression, false);
        QString outcome;
        try {
            // Detail rows are evaluated by the calculator and items by calcNormItemUsage, so the
            // cycle has to be noticed on both paths.
            if (c.table == ptnFBFXBQItemQuantityDetail) {
                VelRecordList rows;
                rows.add(record);
                ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows);
            } else {
                ZorShareQuantityUtils::calcNormItemUsage(record, false);
            }
            outcome = show(record, pfnQuantity);
        } catch (const TeskException& e) {
            // The message takes the place of the quantity, so a case that throws where a number is
            // due, or the reverse, fails in the one comparison below. Code -1 sets this error
            // apart from an injected failure, which carries -2.
            outcome = e.message();
            EXPECT_EQ(e.code(), -1);
        }
        EXPECT_EQ(outcome, c.outcome) << c.expression.toStdString();
    }
}

TEST_F(QuantityUtilsTest, AVariableNamedQuantityIsAVariable) {
    // A variable of this name takes precedence over the record's field, so the expression no
    // longer reads what it sets: 7 * 2 = 14, and no cycle is reported.
    add(model, ptnVarDict, 3, {{pfnCode, QStringLiteral("Quantity")}, {pfnValue, 7.0}});
    bill.setExpression(pfnQuantityExpr, QStringLiteral("Quantity*2"), false);
    ZorShareQuantityUtils::calcNormItemUsage(bill, false);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("14"));
}

}  // namespace
