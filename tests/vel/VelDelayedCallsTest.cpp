// Delayed after-update calls: one per record, field and handler with the last write's flag, run
// once the model is settled (no update open, no edit's cascade in progress).
#include "VelTestSupport.h"

using namespace veltest;

namespace {

const QString kQuantity = QStringLiteral("Quantity");
const QString kCount = QStringLiteral("Count");

class VelDelayedCallsTest : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        bindAfter(delayed_, kQuantity, true);
    }
    AfterUpdate delayed_{trace, QStringLiteral("delayed")};
};

// Regression: inside a batch the call kept the first write's flag, so a later plain write of the
// same field was handled as if it skipped the rule's work.
TEST_F(VelDelayedCallsTest, AQueuedCallCarriesTheLastWritesFlag) {
    const struct {
        const char* name;
        std::function<void(VelModel&, VelTable&)> batch;  // inside beginUpdate/endUpdate
        const char* seen;
    } cases[] = {
        {"false then true",
         [](VelModel&, VelTable& t) {
             t[0].setAsFloat(kQuantity, 3, false);
             t[0].setAsFloat(kQuantity, 4, true);
         },
         "delayed:after 1.Quantity=4"},
        {"true then false",
         [](VelModel&, VelTable& t) {
             t[0].setAsFloat(kQuantity, 3, true);
             t[0].setAsFloat(kQuantity, 4, false);
         },
         "delayed:after 1.Quantity=4 (flag false)"},
        // What a cancelled inner update did is undone, the flag it gave the waiting call too.
        {"a cancelled write's flag",
         [](VelModel& m, VelTable& t) {
             t[0].setAsFloat(kQuantity, 3, true);
             m.beginUpdate();
             t[0].setAsFloat(kQuantity, 4, false);
             m.cancelUpdate();
         },
         "delayed:after 1.Quantity=3"},
        // A rolled-back edit gives the waiting call back the flag it had before the edit.
        {"a rolled-back write's flag",
         [](VelModel& m, VelTable& t) {
             t[0].setAsFloat(kQuantity, 3, false);
             m.beginTransaction();
             t[0].setAsFloat(kQuantity, 4, true);
             m.rollbackTransaction();
         },
         "delayed:after 1.Quantity=3 (flag false)"},
    };
    QStringList got, expected;
    for (const auto& c : cases) {
        items[0].setAsFloat(kQuantity, 1);
        trace.clear();
        model.beginUpdate();
        c.batch(model, items);
        model.endUpdate();
        got << QStringLiteral("%1: %2").arg(QLatin1String(c.name), traceText());
        expected << QStringLiteral("%1: %2").arg(QLatin1String(c.name), QLatin1String(c.seen));
    }
    EXPECT_EQ(got.join('\n'), expected.join('\n'));
}

// A plain rule on Count that writes Quantity twice in one cascade (up, then back down), as a rule
// may match a template and then clear it. Regression: outside a batch the delayed handler ran at
// each write and saw the passing value; in a batch of its own it ran once and saw the last one.
TEST_F(VelDelayedCallsTest, AnEditAloneAndInItsOwnBatchEndAlike) {
    AfterUpdate rule(trace, QStringLiteral("rule"), [](const VelField& field) {
        VelRecord record = field.record();
        record.setAsFloat(kQuantity, 10);
        record.setAsFloat(kQuantity, field.asInteger());
    });
    bindAfter(rule, kCount);
    QStringList endings;
    for (const bool batch : {false, true}) {
        items[0].setAsFloat(kQuantity, 1);
        trace.clear();
        if (batch) model.beginUpdate();
        items[0].setAsInteger(kCount, 7);
        if (batch) model.endUpdate();
        endings << traceText();
        items[0].setIsNull(kCount);
    }
    EXPECT_EQ(endings[0].toStdString(), "rule:after 1.Count=7\ndelayed:after 1.Quantity=7");
    EXPECT_EQ(endings[1], endings[0]);
}

// The cascade is the outermost write, insert, delete or move and everything it sets off: the
// delayed calls run after the last of its handlers, and writes of the delayed handlers themselves
// queue calls for the same round rather than running nested.
TEST_F(VelDelayedCallsTest, DelayedCallsRunWhenTheOutermostChangeEnds) {
    AfterUpdate later(trace, QStringLiteral("plain"));
    bindAfter(later, kQuantity);
    AfterUpdate chain(trace, QStringLiteral("chain"), [](const VelField& field) {
        if (field.asFloat() < 3) VelRecord(field.record()).setAsFloat(kQuantity, 3);
    });
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(), kQuantity, &chain,
                          QString(), true);
    RecordEvents inserted(trace);
    model.bindAfterInsert(QStringLiteral("BusinessDB"), items.fullName(), &inserted, QString());
    struct OnInsert : VelAfterInsertRecordImpl {
        void doAfterInsertRecord(const VelRecord& record) override {
            VelRecord(record).setAsFloat(kQuantity, 2);
        }
    } onInsert;
    model.bindAfterInsert(QStringLiteral("BusinessDB"), items.fullName(), &onInsert, QString());
    addRecord(items, 5, QStringLiteral("E"));
    // addRecord writes Code and Quantity 0 before the insert (no events), then the insert's
    // handlers write 2; the delayed ones run once both insert handlers are done, and chain's write
    // of 3 runs the plain handler at once and the delayed ones in the next round.
    EXPECT_EQ(traceText().toStdString(),
              "inserted 5 at 2\nplain:after 5.Quantity=2\ndelayed:after 5.Quantity=2\n"
              "chain:after 5.Quantity=2\nplain:after 5.Quantity=3\ndelayed:after 5.Quantity=3\n"
              "chain:after 5.Quantity=3");
}

// One call of the host that removes several records is one cascade.
TEST_F(VelDelayedCallsTest, ABatchRemoveIsOneCascade) {
    struct OnDelete : VelAfterDeleteRecordImpl {
        VelTable table;
        void doAfterDeleteRecord(const VelRecord& record) override {
            table.findByID(1).setAsFloat(kQuantity, record.id());
        }
    } onDelete;
    onDelete.table = items;
    model.bindAfterDelete(QStringLiteral("BusinessDB"), items.fullName(), &onDelete, QString());
    VelRecordList gone;
    gone.add(addRecord(items, 5, QStringLiteral("E")));
    gone.add(addRecord(items, 6, QStringLiteral("F")));
    trace.clear();
    model.batchRemoveRecord(gone);
    EXPECT_EQ(traceText().toStdString(), "delayed:after 1.Quantity=6");
}

// An edit that fails outside a batch takes its waiting calls with it: they do not run with the
// next edit.
TEST_F(VelDelayedCallsTest, AFailedCascadeDropsTheCallsItQueued) {
    AfterUpdate failing(trace, QStringLiteral("failing"), [](const VelField& field) {
        if (field.asFloat() == 9) throw VelException(QStringLiteral("rule failed"));
    });
    bindAfter(failing, kQuantity);
    EXPECT_THROW(items[0].setAsFloat(kQuantity, 9), VelException);
    trace.clear();
    items[1].setAsFloat(kQuantity, 5);
    EXPECT_EQ(traceText().toStdString(), "failing:after 2.Quantity=5\ndelayed:after 2.Quantity=5");
}

// The waiting calls are kept in place while few and in a tree past that: a batch on each side of
// the bound, and across it, still runs one call per record in the order of first writes, each
// with its last write's flag, and a cancelled inner update gives its call back its flag.
TEST_F(VelDelayedCallsTest, ManyWaitingCallsKeepOneCallPerRecordAndTheLastFlag) {
    for (int id = 3; id <= 40; ++id) addRecord(items, id, QStringLiteral("R%1").arg(id), 1);
    QStringList got, expected;
    for (const int records : {2, 16, 17, 40}) {
        for (int i = 0; i < records; ++i) items[i].setAsFloat(kQuantity, 1);
        trace.clear();
        model.beginUpdate();
        for (int i = 0; i < records; ++i) items[i].setAsFloat(kQuantity, 5, true);
        for (int i = records - 1; i >= 0; --i) items[i].setAsFloat(kQuantity, 6, i % 2 == 1);
        model.beginUpdate();
        items[0].setAsFloat(kQuantity, 7, true);
        model.cancelUpdate();
        model.endUpdate();
        got << QStringLiteral("%1 records:\n%2").arg(records).arg(traceText());
        QStringList calls;
        for (int i = 0; i < records; ++i)
            calls << QStringLiteral("delayed:after %1.Quantity=6%2")
                         .arg(i + 1)
                         .arg(i % 2 == 1 ? QString() : QStringLiteral(" (flag false)"));
        expected << QStringLiteral("%1 records:\n%2").arg(records).arg(calls.join('\n'));
    }
    EXPECT_EQ(got.join('\n'), expected.join('\n'));
}

}  // namespace
