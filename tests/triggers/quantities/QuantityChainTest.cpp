// The three quantity triggers together on a small bill: one edit runs the whole chain, and the
// echoes between rows and text, and between a quantity and its zero flag, die out.
#include <gtest/gtest.h>

#include <functional>

#include "host/zorshare/src/ZorShareQuantityDetails.h"
#include "triggers/quantities/QuantityTriggersTestSupport.h"
#include "zorshare/TeskException.h"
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

// Regression: "Quantity*2" as a quantity expression doubled the quantity at each recalculation
// and ran until events nested 1000 deep ("events nested deeper than 1000 levels", a 25 MB trace).
// It fails at once now, naming both fields, on each of the four item tables.
TEST(QuantityChainTest, AnExpressionReadingItsOwnQuantityFailsAtOnceNamingBothFields) {
    QuantityBill bill;
    bill.model.setMaxEventDepth(1000);
    add(bill.model, ptnCSXMNormItem, 5,
        {{pfnMeasureItemID, 4}, {pfnNormItemID, 5}, {pfnQuantityExpr, "1"}});
    const std::pair<QString, int> items[] = {
        {ptnFBFXBQItem, 1}, {ptnFBFXNormItem, 2}, {ptnCSXMMeasureItem, 4}, {ptnCSXMNormItem, 5}};
    for (const auto& item : items) {
        VelRecord record = bill.record(item.first, item.second);
        EventCounter counter(QStringLiteral("ZorAfterQuantityExprUpdateEvent"));
        bill.model.setObserver(&counter);
        QString message;
        try {
            record.setExpression(pfnQuantityExpr, QStringLiteral("quantity*2"));
        } catch (const TeskException& e) {
            message = e.message();
        }
        bill.model.setObserver(nullptr);
        EXPECT_EQ(message,
                  QStringLiteral("quantity expression %1.QuantityExpr depends on %1.Quantity, the "
                                 "quantity it sets")
                      .arg(item.first));
        EXPECT_EQ(counter.handlerCalls, 1) << item.first.toStdString();
    }
}

// Regression: If(QuantityIsZero,5,0) on a bill item flipped its quantity 0, 5, 0 ... until the
// depth bound: each write-back of the unchanged expression was evaluated again against the flag
// the last round had changed. The expression is worked out once, against the item as the edit
// (or the batch) found it: from quantity 0 it settles on 5, and the flag follows to false.
TEST(QuantityChainTest, AnExpressionOnItsOwnZeroFlagSettlesOnceAlsoInABatch) {
    for (const bool batch : {false, true}) {
        QuantityBill bill;
        VelRecord item = bill.record(ptnFBFXBQItem, 1);
        item.setExpression(pfnQuantityExpr, QStringLiteral("0"));
        EventCounter counter(QStringLiteral("ZorAfterQuantityExprUpdateEvent"));
        bill.model.setObserver(&counter);
        if (batch) bill.model.beginUpdate();
        item.setExpression(pfnQuantityExpr, QStringLiteral("If(QuantityIsZero,5,0)"));
        if (batch) bill.model.endUpdate();
        bill.model.setObserver(nullptr);
        EXPECT_EQ(show(item, pfnQuantity) + ' ' + show(item, pfnQuantityIsZero) + ' ' +
                      show(item, pfnQuantityExpr),
                  QStringLiteral("5 false 5[If(QuantityIsZero,5,0)]"))
            << (batch ? "in a batch" : "alone");
        EXPECT_EQ(counter.handlerCalls, 1) << (batch ? "in a batch" : "alone");
    }
}

// The sync routines called, "routine(item)" in order.
QStringList syncCalls(const JournalRecorder& journal) {
    QStringList syncs;
    for (const QString& call : journal.calls)
        if (call.contains(QStringLiteral("synQuantityDetailFrom")))
            syncs << call.section(QStringLiteral("::"), 1).section(',', 0, 0) + ')';
    return syncs;
}

// An item's text, derived expression, quantity and rows, and its tag.
QString itemState(const QuantityBill& bill, const QString& table, int id) {
    const VelRecord item = bill.record(table, id);
    const QString detail =
        table == ptnFBFXNormItem ? ptnFBFXNormItemQuantityDetail : ptnCSXMMeasureItemQuantityDetail;
    const QString link = table == ptnFBFXNormItem ? pfnNormItemID : pfnMeasureItemID;
    return QStringList({show(item, pfnQuantityDetail).replace('\n', '/').replace('\t', ' '),
                        show(item, pfnQuantityDummy), show(item, pfnQuantity),
                        detailRows(bill.model, detail, link, id), QString::number(item.tag())})
        .join(QStringLiteral(" | "));
}

// Regression: each row inserted or deleted inside a batch rebuilt its item's whole text and
// derived expression at once (10,000 deletes of one item's rows in one batch took 177 s). Inside
// a batch each item is rebuilt once, when the batch ends, from the rows it has then, and what the
// batch changed besides (a variable) is in its rows' results.
TEST(QuantityChainTest, RowsChangedInABatchRebuildEachItemOnceWhenItEnds) {
    QuantityBill bill;
    bill.record(ptnCSXMMeasureItem, 4).setAsString(pfnQuantityDetail, QStringLiteral("1"));
    bill.record(ptnCSXMMeasureItem, 4).setExpression(pfnQuantityExpr, QStringLiteral("GCLMXHJ"));
    VelTable normRows = bill.model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
    bill.journal.calls.clear();

    bill.model.beginUpdate();
    add(bill.model, ptnFBFXNormItemQuantityDetail, 50,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "CD+1"}, {pfnDescription, "extra"}});
    add(bill.model, ptnFBFXNormItemQuantityDetail, 51,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "2"}});
    normRows.remove(normRows[0]);
    add(bill.model, ptnCSXMMeasureItemQuantityDetail, 60,
        {{pfnMeasureItemID, 4}, {pfnQuantityExpr, "CD"}});
    bill.model.findTable(pdnBusinessDB, ptnVarDict).findByID(1).setAsFloat(pfnValue, 6);
    EXPECT_EQ(syncCalls(bill.journal), QStringList());
    bill.model.endUpdate();

    EXPECT_EQ(syncCalls(bill.journal),
              QStringList({"synQuantityDetailFromTblToField(FBFX:NormItem#3)",
                           "synQuantityDetailFromFieldToTbl(FBFX:NormItem#3)",  // the text's echo
                           "synQuantityDetailFromTblToField(CSXM:MeasureItem#4)",
                           "synQuantityDetailFromFieldToTbl(CSXM:MeasureItem#4)"}));
    EXPECT_EQ(itemState(bill, ptnFBFXNormItem, 3),
              QStringLiteral("CD/CD+1 extra/2 | null[(CD)+(CD+1)+(2)] | 15 | CD=6; CD+1=7 extra; "
                             "2=2 | 0"));
    EXPECT_EQ(itemState(bill, ptnCSXMMeasureItem, 4),
              QStringLiteral("1/CD | null[(1)+(CD)] | 7 | 1=1; CD=6 | 0"));
}

TEST(QuantityChainTest, ACancelledBatchOfRowsLeavesTheModelAsItWas) {
    QuantityBill bill;
    const QString before = zortest::renderModel(bill.model);
    VelTable normRows = bill.model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
    bill.model.beginUpdate();
    normRows.remove(normRows[0]);
    add(bill.model, ptnFBFXNormItemQuantityDetail, 50,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "9"}});
    bill.model.cancelUpdate();
    EXPECT_EQ(zortest::renderModel(bill.model), before);
    // Nothing waits: the next row, outside a batch, rebuilds the text at once.
    add(bill.model, ptnFBFXNormItemQuantityDetail, 51,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "1"}});
    EXPECT_EQ(itemState(bill, ptnFBFXNormItem, 3),
              QStringLiteral("QDL*0.5 slab/CD/1 | null[(QDL*0.5)+(CD)+(1)] | 6.25 | QDL*0.5=1.25 "
                             "slab; CD=4; 1=1 | 0"));
}

// An item without rows has an empty derived expression and nothing to mark: its first row in a
// batch rebuilds it at once, and that row's derived expression marks it for the rest. An item
// deleted in the batch is left alone at its end.
TEST(QuantityChainTest, ABatchStartsOnAnItemWithoutRowsAndSkipsADeletedItem) {
    QuantityBill bill;
    add(bill.model, ptnFBFXNormItem, 9,
        {{pfnBQItemID, 1}, {pfnNormItemID, 9}, {pfnQuantityExpr, "GCLMXHJ"}});
    bill.journal.calls.clear();
    bill.model.beginUpdate();
    for (int id = 70; id < 73; ++id)
        add(bill.model, ptnFBFXNormItemQuantityDetail, id,
            {{pfnNormItemID, 9}, {pfnQuantityExpr, QString::number(id - 69)}});
    add(bill.model, ptnFBFXNormItemQuantityDetail, 80,
        {{pfnNormItemID, 3}, {pfnQuantityExpr, "1"}});
    bill.model.findTable(pdnBusinessDB, ptnFBFXNormItem).remove(bill.record(ptnFBFXNormItem, 3));
    bill.model.endUpdate();
    EXPECT_EQ(syncCalls(bill.journal),
              QStringList({"synQuantityDetailFromTblToField(FBFX:NormItem#9)",
                           "synQuantityDetailFromFieldToTbl(FBFX:NormItem#9)",
                           "synQuantityDetailFromTblToField(FBFX:NormItem#9)",
                           "synQuantityDetailFromFieldToTbl(FBFX:NormItem#9)"}));
    EXPECT_EQ(itemState(bill, ptnFBFXNormItem, 9),
              QStringLiteral("1/2/3 | 6[(1)+(2)+(3)] | 6 | 1=1; 2=2; 3=3 | 0"));
}

}  // namespace

// Regression: a row deleted alone left a derived expression that no longer matched the item's
// text as it was (the text came out unchanged and raised nothing), while the same delete in a
// batch of its own rebuilt it from the text; the random-edit property test caught the two ending
// apart.
TEST(QuantityChainTest, ARowDeletedAloneOrInItsOwnBatchLeavesTheDerivedExpressionAlike) {
    QString endings[2];
    for (const bool inBatch : {false, true}) {
        QuantityBill bill;
        VelRecord item = bill.record(ptnFBFXNormItem, 3);
        // A derived expression out of step with the text, as an older file may hold it.
        item.setExpression(pfnQuantityDummy, QStringLiteral("(L*W)"));
        VelTable normRows = bill.model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
        add(bill.model, ptnFBFXNormItemQuantityDetail, 50, {{pfnNormItemID, 3}});
        item.setExpression(pfnQuantityDummy, QStringLiteral("(L*W)"));
        if (inBatch) bill.model.beginUpdate();
        normRows.remove(normRows.findByID(50));
        if (inBatch) bill.model.endUpdate();
        endings[inBatch ? 1 : 0] = itemState(bill, ptnFBFXNormItem, 3);
    }
    EXPECT_EQ(endings[0], endings[1]);
    EXPECT_FALSE(endings[0].contains(QStringLiteral("L*W"))) << endings[0].toStdString();
}

// Regression: a detail row's expression or remark edited in place reached no rule: the row kept
// its old quantity, and its item its old text, derived expression and total.
TEST(QuantityChainTest, ARowEditedInPlaceCarriesItsItemAloneAndInABatch) {
    struct Case {
        const char* name;
        const char* field;
        QVariant value;
        const char* expected;
    };
    const Case cases[] = {
        {"expression", "QuantityExpr", QStringLiteral("CD*2"),
         "CD*2 slab/CD | null[(CD*2)+(CD)] | 12 | CD*2=8 slab; CD=4 | 0"},
        {"remark", "Description", QStringLiteral("floor"),
         "QDL*0.5 floor/CD | null[(QDL*0.5)+(CD)] | 5.25 | QDL*0.5=1.25 floor; CD=4 | 0"},
    };
    for (const Case& c : cases) {
        for (const bool inBatch : {false, true}) {
            QuantityBill bill;
            VelTable rows = bill.model.findTable(pdnBusinessDB, ptnFBFXNormItemQuantityDetail);
            if (inBatch) bill.model.beginUpdate();
            VelRecord row = rows[0];  // item 3's "QDL*0.5 slab"
            if (QLatin1String(c.field) == QLatin1String("QuantityExpr"))
                row.setExpression(pfnQuantityExpr, c.value.toString());
            else
                row.setValue(QString::fromLatin1(c.field), c.value);
            if (inBatch) bill.model.endUpdate();
            EXPECT_EQ(itemState(bill, ptnFBFXNormItem, 3), QString::fromUtf8(c.expected))
                << c.name << (inBatch ? " in a batch" : " alone");
        }
    }
}
