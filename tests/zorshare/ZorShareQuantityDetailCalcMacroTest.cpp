// The calculator of quantity-detail rows.
#include <gtest/gtest.h>

#include "support/QuantityTestSupport.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorShareQuantityDetailCalcMacro.h"
#include "zorshare/ZorShareQuantityUtils.h"

using namespace quantitytest;

namespace {

// Works out the expressions of quantity-detail rows by handing row lists or a view to the
// calculator and reading the Quantity left on the rows. The fixture gives every test a fresh model
// with variables, a bill item of quantity 10 and a norm item under it; row() adds detail rows that
// point at an item by its id. A row's result can go on to change the quantity of the item it
// belongs to, and the recorded journal shows which calls that took.
class QuantityCalcMacroTest : public ::testing::Test {
  protected:
    QuantityCalcMacroTest() : model(makeModel()) {
        // The two codes differ in letter case alone, so the expression Cd*2 tells which one was
        // used: 4 * 2 = 8 from this row, 198 from the next.
        add(model, ptnVarDict, 1, {{pfnCode, QStringLiteral("CD")}, {pfnValue, 4.0}});
        add(model, ptnVarDict, 2, {{pfnCode, QStringLiteral("cd")}, {pfnValue, 99.0}});  // later
        bill = add(model, ptnFBFXBQItem, 1, {{pfnQuantity, 10.0}});
        norm = add(model, ptnFBFXNormItem, 2,
                   {{pfnBQItemID, 1}, {pfnNormItemID, 2}, {pfnQuantity, 0.0}});
    }

    // The result starts at -1 by default, a value no expression in these tests gives, so a row
    // left alone can be told from one worked out.
    VelRecord row(const QString& table, const QString& link, int item, int id,
                  const QString& expression, double result = -1) {
        return add(model, table, id,
                   {{link, item}, {pfnQuantityExpr, expression}, {pfnQuantity, result}});
    }

    VelModel model;
    VelRecord bill;
    VelRecord norm;
    JournalRecorder journal;
};

TEST_F(QuantityCalcMacroTest, WorksOutEachRowWithQdlAndVariables) {
    struct Case {
        QString table;
        QString link;
        int item;
        QString expression;
        QString result;  // -1 is the value before
    };
    const Case cases[] = {
        // A norm item's row: QDL is the norm item's bill item.
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, QStringLiteral("QDL*0.5"), "5"},
        // A bill item's row belongs to the bill item itself.
        {ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1, QStringLiteral("qdl+1"), "11"},
        // The first variable of a code counts, letter case ignored.
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, QStringLiteral("Cd*2"), "8"},
        // Rows that give no number keep their value.
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, QStringLiteral("L*2"), "-1"},
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, QString(), "-1"},
        // A row of no item has no QDL.
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID, 77, QStringLiteral("QDL"), "-1"},
        {ptnFBFXNormItemQuantityDetail, pfnNormItemID, 77, QStringLiteral("CD"), "4"},
    };
    int id = 1;
    for (const Case& c : cases) {
        // Rows pile up in the tables from case to case, hence a new id each time. The list holds
        // just the current row, so the cases do not affect each other.
        const VelRecord r = row(c.table, c.link, c.item, id++, c.expression);
        VelRecordList rows;
        rows.add(r);
        ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows);
        EXPECT_EQ(show(r, pfnQuantity), c.result) << c.expression.toStdString();
    }
}

TEST_F(QuantityCalcMacroTest, ItemTotalFollowsOnlyForItemsThatUseIt) {
    // The item's quantity becomes the total of its rows: QDL gives 10 and CD gives 4, so 14. Item
    // 3 has the plain expression 5 and keeps its 0, although its own row is worked out.
    norm.setExpression(pfnQuantityExpr, QStringLiteral("GCLMXHJ"));
    VelRecord other = add(model, ptnFBFXNormItem, 3,
                          {{pfnBQItemID, 1}, {pfnQuantity, 0.0}, {pfnQuantityExpr, "5"}});
    VelRecordList rows;
    rows.add(row(ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, 1, QStringLiteral("QDL")));
    rows.add(row(ptnFBFXNormItemQuantityDetail, pfnNormItemID, 3, 2, QStringLiteral("1")));
    rows.add(row(ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, 3, QStringLiteral("CD")));
    ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows);
    EXPECT_EQ(show(norm, pfnQuantity) + ' ' + show(other, pfnQuantity), QStringLiteral("14 0"));
    // Item 2 has two rows in the list but is checked and recomputed once, after all rows have
    // results. Doing it row by row would repeat the work and add up a total with results still
    // missing.
    EXPECT_EQ(
        journal.calls,
        QStringList({"ZorShareQuantityDetailCalcMacro::calcMacro(FBFX:NormItemQuantityDetail#1, "
                     "FBFX:NormItemQuantityDetail#2, FBFX:NormItemQuantityDetail#3)",
                     "ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(FBFX:NormItem#2)",
                     "ZorShareQuantityUtils::calcNormItemUsage(FBFX:NormItem#2, false)",
                     "ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(FBFX:NormItem#3)"}));
}

TEST_F(QuantityCalcMacroTest, AViewIsWorkedOutLikeAList) {
    row(ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, 1, QStringLiteral("QDL*2"));
    row(ptnFBFXNormItemQuantityDetail, pfnNormItemID, 9, 2, QStringLiteral("QDL*3"));
    const VelTable detail = model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
    // The filter decides which rows take part: item 2's row gives 10 * 2 = 20, while item 9's row
    // lies outside the view.
    ZorShareQuantityDetailCalcMacro::instance().calcMacro(
        model, detail.createStaticView(QStringLiteral("rows"), QStringLiteral("NormItemID = 2")));
    EXPECT_EQ(detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2),
              QStringLiteral("QDL*2=20"));
    EXPECT_EQ(detailRows(model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 9),
              QStringLiteral("QDL*3=-1"));
}

TEST_F(QuantityCalcMacroTest, RowsOutsideDetailTablesAreLeftAlone) {
    // An item record and a null record are both passed over without an error. Had the bill item
    // been evaluated, its expression 3 would have replaced the 10.
    VelRecordList rows;
    rows.add(bill);
    rows.add(VelRecord());
    bill.setExpression(pfnQuantityExpr, QStringLiteral("3"));
    ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows);
    EXPECT_EQ(show(bill, pfnQuantity), QStringLiteral("10"));
}

TEST_F(QuantityCalcMacroTest, InjectedFailureThrows) {
    ZorShareJournal::failOn(QStringLiteral("ZorShareQuantityDetailCalcMacro::calcMacro"));
    VelRecordList rows;
    rows.add(row(ptnFBFXNormItemQuantityDetail, pfnNormItemID, 2, 1, QStringLiteral("1")));
    // The throw comes before any row is evaluated; otherwise the expression 1 would have turned
    // the -1 into 1.
    EXPECT_THROW(ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows), TeskException);
    EXPECT_EQ(show(rows[0], pfnQuantity), QStringLiteral("-1"));
}

}  // namespace
