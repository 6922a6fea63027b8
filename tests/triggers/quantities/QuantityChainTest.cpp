// The three quantity triggers together on a small bill: one edit runs the whole chain, and the
// echoes between rows and text, and between a quantity and its zero flag, die out.
#include <gtest/gtest.h>

#include <functional>

#include "host/zorshare/src/ZorShareQuantityDetails.h"
#include "triggers/quantities/QuantityTriggerFixture.h"
#include "zorshare/ZorShareQuantityUtils.h"

using namespace quantitytest;

namespace {

// A bill item (quantity 2.5), a norm item priced by QDL, one worked out in detail rows that use
// QDL and the variable CD, and a measure item.
class QuantityBill : public QuantityWorld {
  public:
    // The base class has already attached the three triggers, so each add below runs their
    // handlers. The variable and the macro go in first because the triggers bind no insert event
    // of the two dictionaries: an item worked out before CD existed would not be worked out again
    // when CD arrived.
    QuantityBill() {
        // A runaway echo fails fast instead of climbing to the default bound.
        model.setMaxEventDepth(40);
        add(model, ptnVarDict, 1, {{pfnCode, QStringLiteral("CD")}, {pfnValue, 4.0}});
        add(model, ptnMacroDict, 1,
            {{pfnCode, QStringLiteral("QDL")}, {pfnIsUsedByQuantity, true}});
        add(model, ptnFBFXBQItem, 1, {{pfnQuantity, 2.5}, {pfnQuantityExpr, "2.5"}});
        add(model, ptnFBFXNormItem, 2, {{pfnBQItemID, 1}, {pfnNormItemID, 2}});
        // GCLMXHJ makes the item take its quantity from its detail text. Each line of that text is
        // one row, with the remark after the tab. QDL stands for the bill item's 2.5, so the total
        // is 2.5*0.5 + 4 = 5.25.
        add(model, ptnFBFXNormItem, 3,
            {{pfnBQItemID, 1},
             {pfnNormItemID, 3},
             {pfnQuantityExpr, "GCLMXHJ"},
             {pfnQuantityDetail, "QDL*0.5\tslab\nCD"}});
        add(model, ptnCSXMMeasureItem, 4, {{pfnQuantity, 1.0}, {pfnQuantityExpr, "1"}});
    }

    // The item's text and its rows, as rows, must agree.
    void expectSettled(const VelRecord& item, const QString& detailTable, const QString& link) {
        const QVector<ZorQuantityDetailRow> text =
            zorshare_detail::unpackQuantityDetail(item.asString(pfnQuantityDetail));
        QStringList fromText;
        for (const ZorQuantityDetailRow& row : text)
            fromText << row.expression + (row.remark.isEmpty() ? QString() : ' ' + row.remark);
        QStringList fromRows;
        for (const QString& row :
             detailRows(model, detailTable, link, item.id()).split(QStringLiteral("; "))) {
            // Splitting an empty string gives one empty entry, so an item without rows would
            // otherwise count as having one.
            if (row.isEmpty()) continue;
            // The packed text holds no results, so the result is cut out of the rendered row:
            // "QDL*0.5=1.25 slab" becomes "QDL*0.5 slab". The blank is searched for from the
            // equals sign on, so blanks inside the expression do no harm. An expression with its
            // own equals sign, or a remark containing "; ", would break this parsing.
            const int eq = row.indexOf('=');
            const int space = row.indexOf(' ', eq);
            fromRows << row.left(eq) + (space < 0 ? QString() : row.mid(space));
        }
        // Comparing the lists also checks that rows and text keep the same order.
        EXPECT_EQ(fromRows, fromText);
    }
};

TEST(QuantityChainTest, TheBillIsWorkedOutWhenItIsBuilt) {
    QuantityBill bill;
    EXPECT_EQ(QStringList({show(bill.record(ptnFBFXBQItem, 1), pfnQuantity),
                           show(bill.record(ptnFBFXNormItem, 3), pfnQuantity),
                           detailRows(bill.model, ptnFBFXNormItemQuantityDetail, pfnNormItemID, 3)})
                  .join(" | "),
              QStringLiteral("2.5 | 5.25 | QDL*0.5=1.25 slab; CD=4"));
}

TEST(QuantityChainTest, TypingLowerCaseQdlOnANormItem) {
    QuantityBill bill;
    VelRecord norm = bill.record(ptnFBFXNormItem, 2);
    EventCounter counter(QStringLiteral("ZorAfterQuantityExprUpdateEvent"));
    bill.model.setObserver(&counter);
    // QDL is 2.5 here, so the quantity becomes 2*2.5 = 5. The expression field keeps its text and
    // a null value, since the result goes to the quantity field.
    norm.setExpression(pfnQuantityExpr, QStringLiteral("2*qdl"));
    // The model was given the address of a local that is destroyed before the bill, so it has to
    // let go of it first.
    bill.model.setObserver(nullptr);
    EXPECT_EQ(show(norm, pfnQuantityExpr) + ' ' + show(norm, pfnQuantity),
              QStringLiteral("null[2*QDL] 5"));
    // The rewrite comes back once and finds nothing left to rewrite.
    EXPECT_EQ(counter.handlerCalls, 2);
}

TEST(QuantityChainTest, ABillExpressionReachesItsNormItemsAndTheZeroFlag) {
    QuantityBill bill;
    VelRecord item = bill.record(ptnFBFXBQItem, 1);
    bill.record(ptnFBFXNormItem, 2).setExpression(pfnQuantityExpr, QStringLiteral("2*QDL"));
    // The new 4 reaches item 2 as 2*4 = 8 and item 3 as 4*0.5 + 4 = 6.
    item.setExpression(pfnQuantityExpr, QStringLiteral("4"));
    EXPECT_EQ(
        QStringList({show(item, pfnQuantity), show(bill.record(ptnFBFXNormItem, 2), pfnQuantity),
                     show(bill.record(ptnFBFXNormItem, 3), pfnQuantity)})
            .join(' '),
        QStringLiteral("4 8 6"));

    EventCounter counter(QStringLiteral("ZorAfterQuantityUpdateEvent"), pfnQuantityIsZero);
    bill.model.setObserver(&counter);
    // The value is tiny but not zero, and the flag must still become true, so the flag cannot rest
    // on an exact comparison with zero.
    item.setExpression(pfnQuantityExpr, QStringLiteral("1e-13"));
    bill.model.setObserver(nullptr);
    EXPECT_TRUE(item.asBoolean(pfnQuantityIsZero));
    // One quantity change, one flag write, and the flag's write does not come back.
    EXPECT_EQ(counter.handlerCalls, 1);
    EXPECT_EQ(counter.writes, 1);
}

// A change of text calls one sync, text to rows, and the rows written by it do not call the
// opposite one. A change of rows calls two: the rows are packed into the text, and that write is
// echoed once back to the rows.
TEST(QuantityChainTest, RowsAndTextSettleAfterOneEdit) {
    struct Case {
        const char* name;
        std::function<VelRecord(QuantityBill&)> edit;  // returns the item concerned
        QStringList syncs;                             // the sync routines called, in order
    };
    const QString toTbl = QStringLiteral("synQuantityDetailFromFieldToTbl");
    const QString toField = QStringLiteral("synQuantityDetailFromTblToField");
    const Case cases[] = {
        {"text edited",
         [](QuantityBill& b) {
             VelRecord item = b.record(ptnFBFXNormItem, 3);
             // The blanks around the remark are deliberate: whatever is kept of them must be the
             // same in the rows and in the text.
             item.setAsString(pfnQuantityDetail, QStringLiteral("CD*2\nQDL\t wall "));
             return item;
         },
         {toTbl}},
        {"row inserted",
         [](QuantityBill& b) {
             add(b.model, ptnFBFXNormItemQuantityDetail, 50,
                 {{pfnNormItemID, 3}, {pfnQuantityExpr, "CD+1"}, {pfnDescription, "extra"}});
             return b.record(ptnFBFXNormItem, 3);
         },
         {toField, toTbl}},
        {"row deleted",
         [](QuantityBill& b) {
             VelTable rows = b.model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
             rows.remove(rows[0]);
             return b.record(ptnFBFXNormItem, 3);
         },
         {toField, toTbl}},
        {"item inserted with a text",
         [](QuantityBill& b) {
             return add(b.model, ptnFBFXNormItem, 9,
                        {{pfnBQItemID, 1}, {pfnNormItemID, 9}, {pfnQuantityDetail, "1\n2\n3"}});
         },
         {toTbl}},
    };
    for (const Case& c : cases) {
        QuantityBill bill;
        // Building the bill has already called sync routines, which would otherwise show up in the
        // recorded order.
        bill.journal.calls.clear();
        VelRecord item;
        ASSERT_NO_THROW(item = c.edit(bill)) << c.name;
        QStringList syncs;
        // A recorded call reads "Family::routine(args)". Cutting at the bracket leaves the name,
        // so the comparison does not depend on record ids.
        for (const QString& call : bill.journal.calls)
            if (call.contains(toTbl) || call.contains(toField)) syncs << call.section('(', 0, 0);
        QStringList expected;
        for (const QString& routine : c.syncs) expected << "ZorShareQuantityUtils::" + routine;
        EXPECT_EQ(syncs, expected) << c.name;
        bill.expectSettled(item, ptnFBFXNormItemQuantityDetail, pfnNormItemID);
    }
}

TEST(QuantityChainTest, AnEchoedTextKeepsTheRowsThatMadeIt) {
    QuantityBill bill;
    const VelTable rows = bill.model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
    QStringList before;
    // The ids are compared, not the contents: an echo that deleted the rows and wrote equal ones
    // would pass a comparison by content.
    for (int i = 0; i < rows.recordCount(); ++i) before << QString::number(rows[i].id());
    add(bill.model, ptnFBFXNormItemQuantityDetail, 50,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "1"}});
    QStringList after;
    // The table handle was fetched before the insert and still shows the new row. That row adds 1
    // to the total, 5.25 + 1 = 6.25.
    for (int i = 0; i < rows.recordCount(); ++i) after << QString::number(rows[i].id());
    EXPECT_EQ(after, before + QStringList{"50"});
    EXPECT_EQ(show(bill.record(ptnFBFXNormItem, 3), pfnQuantity), QStringLiteral("6.25"));
}

TEST(QuantityChainTest, EditsInsideAnUpdateAreWorkedOutWhenItEnds) {
    QuantityBill bill;
    VelRecord item = bill.record(ptnFBFXBQItem, 1);
    bill.model.beginUpdate();
    item.setExpression(pfnQuantityExpr, QStringLiteral("0"));
    // The expression handler is bound as delayed, so the old quantity stands until the update
    // ends.
    EXPECT_EQ(show(item, pfnQuantity), QStringLiteral("2.5"));
    // The whole chain runs here: the quantity becomes 0, the flag turns true, and item 3 keeps
    // only its CD row, 0*0.5 + 4 = 4.
    bill.model.endUpdate();
    EXPECT_EQ(show(item, pfnQuantity) + ' ' + show(item, pfnQuantityIsZero) + ' ' +
                  show(bill.record(ptnFBFXNormItem, 3), pfnQuantity),
              QStringLiteral("0 true 4"));
}

}  // namespace
