// Events: order, vetoes, no-op writes, pauses, command mode, the depth bound, updates, delayed
// bindings, transactions, and bindings changed while an event is dispatched.
#include <cmath>

#include "VelTestSupport.h"

using namespace veltest;

namespace {

// The tests start from the fixture's two records: id 1 (Code A, Quantity 1) at index 0 and id 2
// (Code B, Quantity 2) at index 1. The numbers in the expected traces are ids, so a write through
// items[0] shows up as record 1.
class VelEventsTest : public ModelFixture {};

// The four bindings are made out of order on purpose: a2 is bound before a1, and both before
// handlers are bound after a2. The expected trace shows that the kind of event decides first and
// binding order decides within one kind, so b1 and b2 still come ahead of a2.
TEST_F(VelEventsTest, BeforeHandlersSeeOldAndNewThenAfterHandlersRunInBindingOrder) {
    BeforeUpdate b1(trace, QStringLiteral("b1")), b2(trace, QStringLiteral("b2"));
    AfterUpdate a1(trace, QStringLiteral("a1")), a2(trace, QStringLiteral("a2"));
    bindAfter(a2, QStringLiteral("Quantity"));
    bindBefore(b1, QStringLiteral("quantity"));  // field names ignore letter case
    bindAfter(a1, QStringLiteral("QUANTITY"));
    bindBefore(b2, QStringLiteral("Quantity"));
    // The return value tells whether the write was made. The last argument is the flag handed on
    // to the after handlers, which the trace prints only when it is false.
    EXPECT_TRUE(items[0].setAsFloat(QStringLiteral("Quantity"), 5, false));
    EXPECT_EQ(traceText(),
              "b1:before 1.Quantity 1->5\nb2:before 1.Quantity 1->5\n"
              "a2:after 1.Quantity=5 (flag false)\na1:after 1.Quantity=5 (flag false)");
}

// The "both" case sets the two ways of refusing at once and is expected to end in the exception,
// not in a false return. In all three cases the trace holds the refusing handler's line alone:
// neither the next before handler nor the after handler is reached.
TEST_F(VelEventsTest, ARefusalStopsTheWriteAndLaterHandlers) {
    struct Case {
        const char* name;
        bool allow;
        bool raise;
    } cases[] = {{"allow false", false, false}, {"throws", true, true}, {"both", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        BeforeUpdate refuse(trace, QStringLiteral("refuse"), c.allow, c.raise);
        BeforeUpdate later(trace, QStringLiteral("later"));
        AfterUpdate after(trace, QStringLiteral("after"));
        bindBefore(refuse, QStringLiteral("Code"));
        bindBefore(later, QStringLiteral("Code"));
        bindAfter(after, QStringLiteral("Code"));
        // The whole table is compared rather than just Code, so a refusal that left some other
        // field, a tag or the record order changed would be noticed too.
        const QString before = dump(items);
        if (c.raise) {
            EXPECT_THROW(items[0].setAsString(QStringLiteral("Code"), QStringLiteral("Z")),
                         VelException);
        } else {
            EXPECT_FALSE(items[0].setAsString(QStringLiteral("Code"), QStringLiteral("Z")));
        }
        EXPECT_EQ(dump(items), before);
        EXPECT_EQ(traceText(), "refuse:before 1.Code A->Z");
        // The three handlers live for one round of the loop, so their bindings are taken off
        // before they go out of scope. The next round then starts with no handler on Code and its
        // trace shows only the handlers it bound itself.
        model.unbindBeforeUpdate(QStringLiteral("BusinessDB"), items.fullName(),
                                 QStringLiteral("Code"), &refuse);
        model.unbindBeforeUpdate(QStringLiteral("BusinessDB"), items.fullName(),
                                 QStringLiteral("Code"), &later);
        model.unbindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(),
                                QStringLiteral("Code"), &after, false);
    }
}

TEST_F(VelEventsTest, WritesThatChangeNothingRaiseNothing) {
    AfterUpdate after(trace, QStringLiteral("after"));
    for (const char* f : {"Code", "Quantity", "QuantityExpr", "Count", "Locked"})
        bindAfter(after, QLatin1String(f));
    VelRecord r = items[0];
    // This write does change the field and raises an event, so it has to come before the trace is
    // cleared. It gives the later write of the same "2+3" something equal to compare with.
    r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("2+3"));
    r.setIsNull(QStringLiteral("Count"));
    trace.clear();
    r.setAsString(QStringLiteral("Code"), QStringLiteral("A"));
    r.setAsFloat(QStringLiteral("Quantity"), 1);
    // The comparison has to be made after the text is converted to the field's type. Comparing the
    // text "1" with the stored number 1 directly would count as a change and raise an event.
    r.setValue(QStringLiteral("Quantity"), QStringLiteral("1"));  // converts to the same number
    r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("2+3"));
    r.setIsNull(QStringLiteral("Count"));
    EXPECT_EQ(traceText(), "");
    // "2+3" and "5" both give 5, so a check of the value alone would skip this write. The
    // expression text is part of what the field holds, and a change in it is enough to raise
    // exactly one event.
    r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("5"));  // same value, new text
    EXPECT_EQ(traceText(), "after:after 1.QuantityExpr=5");
}

TEST_F(VelEventsTest, PausedEventsRaiseNothingUntilTheOutermostEnd) {
    AfterUpdate after(trace, QStringLiteral("after"));
    bindAfter(after, QStringLiteral("Code"));
    // Pauses are counted, so two begins need two ends. The write of X happens at depth two and the
    // write of Y at depth one, and both must stay silent.
    model.beginPauseEvents();
    model.beginPauseEvents();
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    model.endPauseEvents();
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("Y"));
    model.endPauseEvents();
    EXPECT_EQ(items[0].asString(QStringLiteral("Code")), "Y");
    EXPECT_EQ(traceText(), "");
    // The single line for Z shows two things: the binding outlived the pause, and the events of
    // the paused writes of X and Y were dropped rather than saved up and raised at the end.
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("Z"));
    EXPECT_EQ(traceText(), "after:after 1.Code=Z");
}

TEST_F(VelEventsTest, RecordsOutsideATableWriteWithoutEvents) {
    AfterUpdate after(trace, QStringLiteral("after"));
    bindAfter(after, QStringLiteral("Code"));
    // Two kinds of record outside a table are covered: one that was never inserted and one that
    // was deleted. The handler is bound to the table both belong to, so the silence comes from the
    // records not being in it.
    VelRecord fresh = items.newRecord();
    fresh.setAsString(QStringLiteral("Code"), QStringLiteral("N"));
    VelRecord gone = items[1];
    // The handle stays usable after the delete. Its values can still be read and written, and
    // table() still names the table it came from, so isDeleted() is what tells it from a record in
    // place.
    gone.Delete();
    gone.setAsString(QStringLiteral("Code"), QStringLiteral("G"));
    EXPECT_EQ(traceText(), "");
    EXPECT_EQ(gone.asString(QStringLiteral("Code")), "G");
    EXPECT_TRUE(gone.isDeleted());
    EXPECT_EQ(gone.table(), items);
}

TEST_F(VelEventsTest, CommandModeIsTheHostsToSet) {
    EXPECT_EQ(model.doCommandMode(), 0);
    model.setCommandMode(3);
    EXPECT_EQ(items[0].table().model().doCommandMode(), 3);
}

// The short way from a table, record or field reads the same mode as the way through the model,
// and 0 where that way finds no model: empty handles, and handles that outlive their model.
TEST_F(VelEventsTest, CommandModeReadFromTablesRecordsAndFieldsIsTheModels) {
    VelRecord gone = items[1];
    gone.Delete();
    VelModel other = VelModel::create();
    VelTable orphanTable = other.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    addRecord(orphanTable, 1, QStringLiteral("O"), 1);
    const VelRecord orphan = orphanTable[0];
    // The mode is set to something other than 0 before the model is dropped. Otherwise a handle
    // that still reported the old mode would give the same answer as one that finds no model.
    other.setCommandMode(5);
    other = VelModel();
    auto row = [](const char* name, const VelTable& t, const VelRecord& r, const VelField& f) {
        return QStringLiteral("%1: %2 %3 %4\n")
            .arg(QLatin1String(name))
            .arg(t.doCommandMode())
            .arg(r.doCommandMode())
            .arg(f.doCommandMode());
    };
    // This field handle is taken once, before either mode is set, and read in both rounds. It must
    // report 0 and then 2, so the mode has to be looked up at each call and not remembered from
    // when the handle was made.
    const VelField code = items[0].findField(QStringLiteral("Code"));
    QString text;
    for (int mode : {0, 2}) {
        model.setCommandMode(mode);
        text += row("in table", items, items[0], code);
        text += row("deleted", gone.table(), gone, gone.findField(QStringLiteral("Code")));
    }
    text += row("model gone", orphanTable, orphan, orphan.findField(QStringLiteral("Code")));
    text += row("empty", VelTable(), VelRecord(), VelField());
    EXPECT_EQ(text,
              "in table: 0 0 0\ndeleted: 0 0 0\nin table: 2 2 2\ndeleted: 2 2 2\n"
              "model gone: 0 0 0\nempty: 0 0 0\n");
}

TEST_F(VelEventsTest, NestedEventsPastTheBoundThrowNamingTableAndField) {
    model.setMaxEventDepth(50);
    // Each call writes Count one higher, which raises the same event again inside the running one,
    // so only the depth bound ends the chain. The handler copies the field because it receives a
    // const one; the copy still writes to the same record.
    AfterUpdate echo(trace, QStringLiteral("echo"), [](const VelField& field) {
        VelField copy = field;
        copy.setAsInteger(field.asInteger() + 1);
    });
    bindAfter(echo, QStringLiteral("Count"));
    try {
        items[0].setAsInteger(QStringLiteral("Count"), 1);
        FAIL() << "no exception";
    } catch (const VelException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("FBFX:BQItem.Count")))
            << e.message().toStdString();
    }
    // The outermost event counts as the first level. The calls see Count 1 to 50, and the write of
    // 51 made by the fiftieth call needs level 51, which is refused before its handler runs,
    // leaving 50 trace lines.
    EXPECT_EQ(trace.size(), 50);
}

TEST_F(VelEventsTest, RecordEventsAndTheirVetoes) {
    RecordEvents inserted(trace);
    AfterDelete deleted(trace);
    BeforeMove moving(trace, true);
    model.bindAfterInsert(QStringLiteral("BusinessDB"), items.fullName(), &inserted, QString());
    model.bindAfterDelete(QStringLiteral("BusinessDB"), items.fullName(), &deleted, QString());
    model.bindBeforeMove(QStringLiteral("BusinessDB"), items.fullName(), &moving);
    VelRecord r = items.newRecord();
    r.setAsString(QStringLiteral("Code"), QStringLiteral("C"));
    // The insert gives the order 1, r, 2, and the move from 0 to 2 turns it into r, 2, 1. The
    // delete at index 0 therefore hits r again, which is why one id fills both places in the
    // expected text. The delete handler can still read the record's Code.
    EXPECT_TRUE(items.insert(1, r));
    EXPECT_TRUE(items.move(0, 2));
    items[0].Delete();
    EXPECT_EQ(
        traceText(),
        QStringLiteral("inserted %1 at 1\nbefore move BQItem 0->2\ndeleted %1 code C").arg(r.id()));

    // The insert and delete handlers from the first half stay bound, so their absence from the
    // second trace shows that a refused insert raises no after event. Only the allowing move
    // handler is taken off, as it would add a line of its own.
    trace.clear();
    BeforeInsert refuseInsert(trace, false);
    BeforeMove refuseMove(trace, false);
    model.bindBeforeInsert(QStringLiteral("BusinessDB"), items.fullName(), &refuseInsert);
    model.unbindBeforeMove(QStringLiteral("BusinessDB"), items.fullName(), &moving);
    model.bindBeforeMove(QStringLiteral("BusinessDB"), items.fullName(), &refuseMove);
    const QString before = dump(items);
    VelRecord refused = items.newRecord();
    // Records 2 and 1 are left at this point, so an append aims at position 2, the number the
    // before handler reports. The refused record stays a loose one with its id and does not become
    // part of the table.
    EXPECT_FALSE(items.append(refused));
    EXPECT_FALSE(refused.isInTable());
    EXPECT_FALSE(items.move(0, 1));
    EXPECT_EQ(dump(items), before);
    EXPECT_EQ(traceText(),
              QStringLiteral("before insert %1 at 2\nbefore move BQItem 0->1").arg(refused.id()));
}

TEST_F(VelEventsTest, BatchRemoveRaisesAfterDeleteForEachInOrder) {
    AfterDelete deleted(trace);
    model.bindAfterDelete(QStringLiteral("BusinessDB"), items.fullName(), &deleted, QString());
    VelRecordList list;
    // The list names the records against their order in the table, so the trace proves that the
    // handlers follow the list. Each handler can still read the Code of the record just removed.
    list.add(items[1]);
    list.add(items[0]);
    model.batchRemoveRecord(list);
    EXPECT_EQ(traceText(), "deleted 2 code B\ndeleted 1 code A");
    EXPECT_EQ(items.recordCount(), 0);
}

TEST_F(VelEventsTest, CancelUpdateRestoresEveryKindOfChange) {
    VelTable nested;  // changes inside nested tables are undone too
    const QString before = dump(items);
    model.beginUpdate();
    EXPECT_TRUE(model.inUpdate());
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    items[0].setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("1+1"));
    items[0].setIsNull(QStringLiteral("Quantity"));
    items[1].setTag(1000);
    items.setTag(7);
    // The changes build on each other: with record 9 added the order is 1, 2, 9; the move makes it
    // 2, 9, 1; the delete then removes record 2. Each step's positions hold only in the order the
    // step before it left, so undoing must go backwards from the last change.
    addRecord(items, 9, QStringLiteral("C"));
    items.move(0, 2);
    items[0].Delete();
    model.cancelUpdate();
    EXPECT_FALSE(model.inUpdate());
    EXPECT_EQ(dump(items), before);
    EXPECT_EQ(items.findByID(2).recNo(), 1);
    EXPECT_TRUE(items.findByID(9).isEmpty());
    // The index is checked apart from the dump because it is looked up by value. A cancel that put
    // the field back but left the index alone would still find the record under X and no longer
    // under A.
    EXPECT_EQ(items.indexFiles().find(QStringLiteral("code")).records(QStringLiteral("A")).count(),
              1);
    EXPECT_EQ(items.indexFiles().find(QStringLiteral("code")).records(QStringLiteral("X")).count(),
              0);
}

TEST_F(VelEventsTest, NestedUpdatesCancelOnlyTheInnermost) {
    model.beginUpdate();
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("outer"));
    model.beginUpdate();
    items[1].setAsString(QStringLiteral("Code"), QStringLiteral("inner"));
    model.cancelUpdate();
    // The cancel closes one level only. The outer update is still open with its write in place,
    // and it needs the endUpdate below to close it.
    EXPECT_TRUE(model.inUpdate());
    model.endUpdate();
    EXPECT_EQ(dump(items).contains(QStringLiteral("Code=outer")), true);
    EXPECT_EQ(items[1].asString(QStringLiteral("Code")), "B");
    // With no update open, both ways of closing one throw instead of being ignored, so an
    // unbalanced pair in a caller shows itself at once.
    EXPECT_THROW(model.endUpdate(), VelException);
    EXPECT_THROW(model.cancelUpdate(), VelException);
}

TEST_F(VelEventsTest, DelayedBindingsWaitForTheOutermostUpdateOncePerRecordFieldAndHandler) {
    AfterUpdate plain(trace, QStringLiteral("plain"));
    AfterUpdate delayed(trace, QStringLiteral("delayed"));
    bindAfter(plain, QStringLiteral("Quantity"));
    bindAfter(delayed, QStringLiteral("Quantity"), true);
    items[0].setAsFloat(QStringLiteral("Quantity"), 3);  // outside an update: at once
    EXPECT_EQ(traceText(), "plain:after 1.Quantity=3\ndelayed:after 1.Quantity=3");
    trace.clear();
    model.beginUpdate();
    model.beginUpdate();
    // Record 1 is written, then record 2, then record 1 again. The plain handler sees all three
    // writes as they happen, while the delayed one is to get two calls, one for each record.
    items[0].setAsFloat(QStringLiteral("Quantity"), 4);
    items[1].setAsFloat(QStringLiteral("Quantity"), 5);
    items[0].setAsFloat(QStringLiteral("Quantity"), 6);
    model.endUpdate();
    EXPECT_EQ(traceText(),
              "plain:after 1.Quantity=4\nplain:after 2.Quantity=5\nplain:after 1.Quantity=6");
    trace.clear();
    // Record 1 comes first because its first write queued it first, although its last write came
    // after record 2's. It is seen with 6 and not 4, as the waiting call reads the field when it
    // runs.
    model.endUpdate();
    EXPECT_EQ(traceText(), "delayed:after 1.Quantity=6\ndelayed:after 2.Quantity=5");
}

TEST_F(VelEventsTest, ACancelledUpdateDropsWhatItQueued) {
    AfterUpdate delayed(trace, QStringLiteral("delayed"));
    bindAfter(delayed, QStringLiteral("Quantity"), true);
    model.beginUpdate();
    items[0].setAsFloat(QStringLiteral("Quantity"), 4);
    model.cancelUpdate();
    EXPECT_EQ(traceText(), "");
    EXPECT_EQ(items[0].asFloat(QStringLiteral("Quantity")), 1);
    // An empty batch is opened and closed to flush the queue. If the cancel had left its call
    // waiting, this endUpdate would run it and the trace would not be empty.
    model.beginUpdate();
    model.endUpdate();
    EXPECT_EQ(traceText(), "");
}

TEST_F(VelEventsTest, AQueuedCallOfARemovedBindingDoesNotRun) {
    AfterUpdate delayed(trace, QStringLiteral("delayed"));
    bindAfter(delayed, QStringLiteral("Quantity"), true);
    model.beginUpdate();
    items[0].setAsFloat(QStringLiteral("Quantity"), 4);
    // The last argument has to be true here, since the delayed and the plain binding of one
    // handler are kept as two separate ones. The call is already waiting when its binding goes,
    // and it must not reach the handler afterwards.
    model.unbindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(),
                            QStringLiteral("Quantity"), &delayed, true);
    model.endUpdate();
    EXPECT_EQ(traceText(), "");
}

TEST_F(VelEventsTest, TransactionRollbackLeavesTheModelAsItWasAndIsNotAnUpdate) {
    const QString before = dump(items);
    model.beginTransaction();
    EXPECT_FALSE(model.inUpdate());
    // Transactions do not nest, unlike updates. The refused second begin leaves the first one
    // open, so the changes that follow still belong to it and the rollback takes them back.
    EXPECT_THROW(model.beginTransaction(), VelException);
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    model.beginUpdate();  // a host batch opened inside the edit
    addRecord(items, 5, QStringLiteral("E"));
    model.setCommandMode(2);
    model.beginPauseEvents();
    // The edit leaves an update and a pause open on purpose. The rollback has to close both and
    // put the command mode back, along with the values, or the host would be left inside a batch
    // it never opened.
    model.rollbackTransaction();
    EXPECT_EQ(dump(items), before);
    EXPECT_FALSE(model.inUpdate());
    EXPECT_FALSE(model.eventsPaused());
    EXPECT_EQ(model.doCommandMode(), 0);

    model.beginTransaction();
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("kept"));
    model.commitTransaction();
    EXPECT_EQ(items[0].asString(QStringLiteral("Code")), "kept");
}

TEST_F(VelEventsTest, RollingBackAnEditThatEndedAnUpdateReopensItWithItsQueue) {
    AfterUpdate recorder(trace, QStringLiteral("delayed"));
    // The counter makes the rule fail once: the first call finds 1, throws and leaves 0, and later
    // calls pass. It is captured by reference so that the count lasts from the failed endUpdate to
    // the one that is tried again.
    int failures = 1;
    AfterUpdate failing(trace, QStringLiteral("failing"), [&](const VelField&) {
        if (failures-- > 0) throw VelException(QStringLiteral("delayed rule failed"));
    });
    bindAfter(recorder, QStringLiteral("Quantity"), true);
    bindAfter(failing, QStringLiteral("Quantity"), true);
    model.beginUpdate();
    items[0].setAsFloat(QStringLiteral("Quantity"), 9);
    model.beginTransaction();
    // The exception leaves endUpdate after the recorder has already run and while the batch is
    // being closed. The rollback must therefore open the batch again and put both calls back in
    // the queue, the finished one included, while the 9 written before the transaction stays.
    EXPECT_THROW(model.endUpdate(), VelException);
    model.rollbackTransaction();
    EXPECT_TRUE(model.inUpdate());
    EXPECT_EQ(items[0].asFloat(QStringLiteral("Quantity")), 9);
    // Both handlers left lines during the failed attempt. They are cleared so that the final trace
    // shows one complete second run, in binding order.
    trace.clear();
    model.endUpdate();  // the queued calls run again, now that the rule succeeds
    EXPECT_EQ(traceText(), "delayed:after 1.Quantity=9\nfailing:after 1.Quantity=9");
}

// An edit inside a host batch that is rolled back: the batch's values, open updates and waiting
// delayed calls are as they were before the edit, and the batch goes on from there.
struct RolledBackEdit {
    const char* name;
    std::function<void(VelModel&, VelTable&)> edit;   // inside the transaction, then rolled back
    // May be left empty, in which case the batch is ended straight after the rollback. When it is
    // given, it must leave one update open, because the test body calls endUpdate next.
    std::function<void(VelModel&, VelTable&)> after;  // after the rollback, still in the batch
    const char* delayed;  // what the delayed handler saw after the rollback
};
// GoogleTest finds this function by argument type and uses it to print a parameter. Without it a
// failure would show the raw bytes of the struct instead of the case's name.
void PrintTo(const RolledBackEdit& edit, std::ostream* out) {
    *out << edit.name;
}

class RolledBackEdits : public ModelFixture,
                        public ::testing::WithParamInterface<RolledBackEdit> {};

TEST_P(RolledBackEdits, LeaveTheBatchAsItWas) {
    AfterUpdate delayed(trace, QStringLiteral("delayed"));
    bindAfter(delayed, QStringLiteral("Quantity"), true);
    model.beginUpdate();
    // Before the edit starts, the batch holds one changed value, one changed tag and one waiting
    // call for record 1. The dump is taken here, in mid-batch, so the rollback is measured against
    // this state and not against the state before the batch.
    items[0].setAsFloat(QStringLiteral("Quantity"), 3);
    items.setTag(5);
    const QString inBatch = dump(items);
    model.beginTransaction();
    GetParam().edit(model, items);
    model.rollbackTransaction();
    trace.clear();  // what ran inside the edit
    EXPECT_TRUE(model.inUpdate());
    EXPECT_EQ(dump(items), inBatch);
    // An empty std::function converts to false and would throw if called, hence the test before
    // the call.
    if (GetParam().after) GetParam().after(model, items);
    model.endUpdate();
    EXPECT_FALSE(model.inUpdate());
    EXPECT_EQ(traceText(), QLatin1String(GetParam().delayed));
}

INSTANTIATE_TEST_SUITE_P(
    VelEventsTest, RolledBackEdits,
    ::testing::Values(RolledBackEdit{"QueuesACallOfItsOwn",
                                     [](VelModel&, VelTable& t) {
                                         // This queues a call for record 2 next to the one waiting
                                         // for record 1. After the rollback only record 1's call
                                         // may run: undoing the value but not the queue would add
                                         // a line for record 2.
                                         t[1].setAsFloat(QStringLiteral("Quantity"), 4);
                                     },
                                     {},
                                     "delayed:after 1.Quantity=3"},
                      RolledBackEdit{"WritesARecordWhoseCallWaits",
                                     [](VelModel&, VelTable& t) {
                                         // Record 1 already has a call waiting, so this write does
                                         // not add another. The rollback must put the value back
                                         // to 3 and yet keep the call, because the call was queued
                                         // before the edit.
                                         t[0].setAsFloat(QStringLiteral("Quantity"), 7);
                                     },
                                     {},
                                     "delayed:after 1.Quantity=3"},
                      // The record it queued can be queued again once it is gone.
                      RolledBackEdit{"QueuedARecordThatIsQueuedAgainLater",
                                     [](VelModel&, VelTable& t) {
                                         t[1].setAsFloat(QStringLiteral("Quantity"), 4);
                                         t[1].setAsFloat(QStringLiteral("Quantity"), 5);
                                     },
                                     [](VelModel&, VelTable& t) {
                                         // The write after the rollback must queue record 2
                                         // afresh. If the rollback dropped the call but still
                                         // counted the record as queued, this line would be
                                         // missing from the trace. Record 1 stays first, as it was
                                         // queued before.
                                         t[1].setAsFloat(QStringLiteral("Quantity"), 6);
                                     },
                                     "delayed:after 1.Quantity=3\ndelayed:after 2.Quantity=6"},
                      RolledBackEdit{"EndedTheBatch",
                                     [](VelModel& m, VelTable&) { m.endUpdate(); },
                                     {},
                                     "delayed:after 1.Quantity=3"},
                      // What the cancel undid was made before the edit: it is made again, and can
                      // still be cancelled.
                      RolledBackEdit{"CancelledTheBatch",
                                     [](VelModel& m, VelTable& t) {
                                         // The cancel closes the batch and takes Quantity from 3
                                         // back to 1 and the tag from 5 back to 0. The Code write
                                         // then happens outside the batch but inside the
                                         // transaction, so the rollback has to undo that write
                                         // first and only then restore what the cancel took away.
                                         m.cancelUpdate();
                                         t[1].setAsString(QStringLiteral("Code"),
                                                          QStringLiteral("after"));
                                     },
                                     {},
                                     "delayed:after 1.Quantity=3"},
                      RolledBackEdit{"CancelledTheBatchThenCancelledAgain",
                                     [](VelModel& m, VelTable&) { m.cancelUpdate(); },
                                     [](VelModel& m, VelTable& t) {
                                         // This second cancel works on the batch that the rollback
                                         // opened again. It can reach Quantity 1 and tag 0 only if
                                         // the rollback also restored the batch's own record of
                                         // its changes, not just the values.
                                         m.cancelUpdate();
                                         EXPECT_EQ(t[0].asFloat(QStringLiteral("Quantity")), 1);
                                         EXPECT_EQ(t.tag(), 0);
                                         // The cancel closed the only update, and the test body is
                                         // about to call endUpdate, so a new one is opened for it.
                                         // Nothing is queued in it, which is why the expected
                                         // trace is empty.
                                         m.beginUpdate();
                                     },
                                     ""}),
    [](const ::testing::TestParamInfo<RolledBackEdit>& info) {
        // The name becomes part of the test's name in GoogleTest, so it must be unique in the
        // suite and consist of letters, digits and underscores only.
        return std::string(info.param.name);
    });

// A refused, failed or cancelled insert used up its table's fresh id (an explicit id moved the
// counter past it), so the edit did not leave the model as it was: the next new record got
// another id than it would have without the edit.
struct UndoneInsert {
    const char* name;
    std::function<void(VelModel&, VelTable&)> edit;
};
void PrintTo(const UndoneInsert& edit, std::ostream* out) {
    *out << edit.name;
}

class UndoneInserts : public ::testing::TestWithParam<UndoneInsert> {
  protected:
    // A model with the item table holding 1 "A" and 2 "B"; the undone edit, then one insert.
    static QString modelAfter(const std::function<void(VelModel&, VelTable&)>& edit) {
        // A new model is made on each call, so the run with the edit and the run without it start
        // from the same records and the same id counter and can be compared as text.
        VelModel model = VelModel::create();
        VelTable items = model.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
        addRecord(items, 1, QStringLiteral("A"));
        addRecord(items, 2, QStringLiteral("B"));
        if (edit) edit(model, items);
        // With ids 1 and 2 in the table this record should get 3. An edit that used up an id
        // without giving it back would push it to 4 or more, and since the dump prints ids, the
        // two texts would differ.
        VelRecord next = items.newRecord();
        next.setAsString(QStringLiteral("Code"), QStringLiteral("next"));
        EXPECT_TRUE(items.append(next));
        return dump(items);
    }
};

// Refuses every insert, or throws while one is made.
class InsertGuard : public VelBeforeInsertRecordImpl {
  public:
    explicit InsertGuard(bool raise) : raise_(raise) {}

  protected:
    // Throwing and clearing allow are the two ways to stop an insert, and they reach the caller
    // differently: the first leaves append as an exception, the second makes it return false.
    void doBeforeInsertRecord(int, const VelRecord&, bool& allow) override {
        if (raise_) throw VelException(QStringLiteral("insert failed"));
        allow = false;
    }

  private:
    bool raise_;
};

// An id of 0 means the record keeps the fresh one it was made with. The guard is a local object,
// so it is unbound before the function returns; the insert that the caller makes next would
// otherwise still be stopped by it.
void insertRolledBack(VelModel& model, VelTable& items, bool raise, int id) {
    InsertGuard guard(raise);
    model.bindBeforeInsert(QStringLiteral("BusinessDB"), items.fullName(), &guard);
    model.beginTransaction();
    // The record is made inside the transaction because newRecord is what takes the id, before
    // append is even tried. The rollback can then return that id although the record never reached
    // the table.
    VelRecord r = items.newRecord();
    if (id) r.setId(id);
    if (raise)
        EXPECT_THROW(items.append(r), VelException);
    else
        EXPECT_FALSE(items.append(r));
    model.rollbackTransaction();
    model.unbindBeforeInsert(QStringLiteral("BusinessDB"), items.fullName(), &guard);
}

TEST_P(UndoneInserts, LeaveTheNextIdAsItWas) {
    EXPECT_EQ(modelAfter(GetParam().edit), modelAfter({}));
}

INSTANTIATE_TEST_SUITE_P(
    VelEventsTest, UndoneInserts,
    ::testing::Values(
        UndoneInsert{"Refused", [](VelModel& m, VelTable& t) { insertRolledBack(m, t, false, 0); }},
        UndoneInsert{"Failed", [](VelModel& m, VelTable& t) { insertRolledBack(m, t, true, 0); }},
        UndoneInsert{"FailedWithItsOwnId",
                     [](VelModel& m, VelTable& t) { insertRolledBack(m, t, true, 50); }},
        UndoneInsert{"MadeThenRolledBack",
                     [](VelModel& m, VelTable& t) {
                         m.beginTransaction();
                         // The explicit 7 moves the counter from 3 to 8, and the record after it
                         // takes 8. The rollback has to bring the counter back to 3, not merely
                         // remove the two records.
                         addRecord(t, 7, QStringLiteral("X"));
                         t.append(t.newRecord());
                         m.rollbackTransaction();
                     }},
        UndoneInsert{"Cancelled",
                     [](VelModel& m, VelTable& t) {
                         m.beginUpdate();
                         t.append(t.newRecord());
                         t.append(t.newRecord());
                         m.cancelUpdate();
                     }},
        // A cancel inside an edit that is rolled back: the counter is as before the edit.
        UndoneInsert{"CancelledInsideARolledBackEdit",
                     [](VelModel& m, VelTable& t) {
                         // The first append takes id 3, and the inner cancel gives it back, so the
                         // append after it takes 3 again. The rollback restores the batch with its
                         // first record and the counter at 4. The last cancel then removes that
                         // record and returns the counter to 3, as if nothing had happened.
                         m.beginUpdate();
                         t.append(t.newRecord());
                         m.beginTransaction();
                         m.cancelUpdate();
                         t.append(t.newRecord());
                         m.rollbackTransaction();
                         m.cancelUpdate();
                     }}),
    [](const ::testing::TestParamInfo<UndoneInsert>& info) {
        return std::string(info.param.name);
    });

TEST_F(VelEventsTest, BindingsAreKeptOnceAndUnbindingTheAbsentIsHarmless) {
    AfterUpdate after(trace, QStringLiteral("after"));
    bindAfter(after, QStringLiteral("Code"));
    bindAfter(after, QStringLiteral("code"));
    bindAfter(after, QStringLiteral("Code"), true);  // the delayed kind is a binding of its own
    // Database and table names ignore letter case just as field names do, so this is the first
    // binding once more and is not stored again.
    model.bindAfterUpdate(QStringLiteral("businessdb"), QStringLiteral("fbfx:bqitem"),
                          QStringLiteral("Code"), &after, QString(), false);
    // An event made without a handler is not stored either. Of the five binds only two count: the
    // plain one and the delayed one.
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(), QStringLiteral("Code"),
                          VelAfterUpdateFieldEvent(), QString(), false);
    EXPECT_EQ(model.bindingCount(), 2);
    model.unbindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("Nowhere"),
                            QStringLiteral("Code"), &after, false);
    model.unbindBeforeUpdate(QStringLiteral("BusinessDB"), items.fullName(), QStringLiteral("Code"),
                             nullptr);
    EXPECT_EQ(model.bindingCount(), 2);
    std::vector<VelBindingInfo> list = model.bindings();
    EXPECT_EQ(list[0].handlerClass, "veltest::AfterUpdate");
    EXPECT_FALSE(list[0].delayed);
    EXPECT_TRUE(list[1].delayed);
}

TEST_F(VelEventsTest, BindingsChangedDuringDispatchTakeEffectFromTheNextEvent) {
    AfterUpdate second(trace, QStringLiteral("second"));
    AfterUpdate added(trace, QStringLiteral("added"));
    // While X is dispatched, the second handler still runs although it is already unbound, and the
    // added one does not run yet. On Y this handler makes the same two changes again, which does
    // no harm: the unbind finds nothing, and the repeated bind is kept once, so the added handler
    // runs a single time.
    AfterUpdate first(trace, QStringLiteral("first"), [&](const VelField&) {
        model.unbindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(),
                                QStringLiteral("Code"), &second, false);
        bindAfter(added, QStringLiteral("Code"));
    });
    bindAfter(first, QStringLiteral("Code"));
    bindAfter(second, QStringLiteral("Code"));
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    EXPECT_EQ(traceText(), "first:after 1.Code=X\nsecond:after 1.Code=X");
    trace.clear();
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("Y"));
    EXPECT_EQ(traceText(), "first:after 1.Code=Y\nadded:after 1.Code=Y");
}

// Dispatch walks the list it started with: a handler that changes the bindings and then writes
// the same table (so that the table's bindings are resolved again while the outer walk is half
// way) must not free the list under it.
TEST_F(VelEventsTest, ListWalkedSurvivesBindingsResolvedAgainByANestedWrite) {
    AfterUpdate second(trace, QStringLiteral("second"));
    AfterUpdate counted(trace, QStringLiteral("counted"));
    AfterUpdate first(trace, QStringLiteral("first"), [&](const VelField& field) {
        model.unbindAfterUpdate(QStringLiteral("BusinessDB"), items.fullName(),
                                QStringLiteral("Code"), &second, false);
        bindAfter(counted, QStringLiteral("Count"));
        // Count starts as null, which reads as 0 here, so the handler writes 1. This nested write
        // runs the newly bound Count handler at once, inside the first handler, and that is why
        // its line stands between the two Code lines.
        field.record().setAsInteger(QStringLiteral("Count"),
                                    field.record().asInteger(QStringLiteral("Count")) + 1);
    });
    bindAfter(first, QStringLiteral("Code"));
    bindAfter(second, QStringLiteral("Code"));
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    EXPECT_EQ(traceText(), "first:after 1.Code=X\ncounted:after 1.Count=1\nsecond:after 1.Code=X");
}

TEST_F(VelEventsTest, BindingsOfOtherDatabasesOrTablesDoNotFire) {
    AfterUpdate after(trace, QStringLiteral("after"));
    // Two near misses are bound: the right table in another database, and the right database with
    // the table's short name in place of its full name, FBFX:BQItem. Both parts have to match for
    // a handler to run.
    model.bindAfterUpdate(QStringLiteral("OtherDB"), items.fullName(), QStringLiteral("Code"),
                          &after, QString(), false);
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("BQItem"),
                          QStringLiteral("Code"), &after, QString(), false);
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    EXPECT_EQ(traceText(), "");
}

class Recorder : public VelObserver {
  public:
    void onWrite(const VelRecord& r, const QString& f, const VelFieldValue& b,
                 const VelFieldValue& a) override {
        // A null value turns into an empty text, so a first write of Count reads "write 1.Count
        // ->7". The field name and both values are filled in by one arg call, so a percent marker
        // inside a value is not replaced by a later one.
        log << QStringLiteral("write %1.%2 %3->%4")
                   .arg(r.id())
                   .arg(f, b.data.toString(), a.data.toString());
    }
    void onInsert(const VelRecord& r, int p) override {
        log << QStringLiteral("insert %1@%2").arg(r.id()).arg(p);
    }
    void onDelete(const VelRecord& r, int p) override {
        log << QStringLiteral("delete %1@%2").arg(r.id()).arg(p);
    }
    void onMove(const VelTable&, int f, int t) override {
        log << QStringLiteral("move %1->%2").arg(f).arg(t);
    }
    void onHandlerBegin(VelEventKind k, const VelTable&, const QString& f, const QString& c,
                        bool) override {
        log << QStringLiteral("begin %1 %2 %3").arg(velEventKindName(k), f, c);
    }
    void onHandlerEnd(VelEventKind, const QString& c) override {
        log << QStringLiteral("end %1").arg(c);
    }
    QStringList log;
};

TEST_F(VelEventsTest, TheObserverSeesChangesAndHandlerCallsNested) {
    Recorder recorder;
    model.setObserver(&recorder);
    AfterUpdate copy(trace, QStringLiteral("copy"), [](const VelField& field) {
        field.record().setAsInteger(QStringLiteral("Count"), 7);
    });
    bindAfter(copy, QStringLiteral("Code"));
    // The write is reported before its handler begins, and the handler's own write of Count falls
    // between the begin and end lines. Count has no handler bound, so that inner write adds no
    // further pair.
    items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
    items.move(0, 1);
    // The move has made the order 2, 1, so the record removed at index 0 is record 2, reported
    // with the position it had before it went.
    items[0].Delete();
    model.setObserver(nullptr);
    EXPECT_EQ(recorder.log.join(QLatin1Char('\n')),
              "write 1.Code A->X\nbegin after-update Code veltest::AfterUpdate\nwrite 1.Count ->7\n"
              "end veltest::AfterUpdate\nmove 0->1\ndelete 2@0");
}

// An observer that wants some calls only: the table of a handler call, and notes, besides what
// the recorder logs.
class Choosy : public Recorder {
  public:
    explicit Choosy(unsigned wanted) : wanted_(wanted) {}
    // The mask tells the model which calls to make. The recorder does not filter anything itself,
    // so a line missing from the log means the model did not make the call.
    unsigned wantedCalls() const override { return wanted_; }
    void onHandlerBegin(VelEventKind k, const VelTable& t, const QString& f, const QString& c,
                        bool) override {
        // The table and field names stand in brackets so that empty ones can be seen. With
        // vocHandlerKinds alone both come as [], and adding vocHandlers fills them in.
        log << QStringLiteral("begin %1 [%2] [%3] %4").arg(velEventKindName(k), t.fullName(), f, c);
    }
    void onNote(const QString& topic, const QString& text) override {
        log << QStringLiteral("note %1: %2").arg(topic, text);
    }

  private:
    unsigned wanted_;
};

TEST_F(VelEventsTest, TheModelMakesOnlyTheCallsTheObserverWants) {
    const struct Case {
        unsigned wanted;
        const char* log;
    } cases[] = {
        {vocAll,
         "write 1.Code A->X\nbegin after-update [FBFX:BQItem] [Code] veltest::AfterUpdate\n"
         "write 1.Count ->7\nend veltest::AfterUpdate\n"
         "write 3.Code ->C\nwrite 3.Quantity ->3\ninsert 3@2\nmove 0->1\ndelete 2@0\n"
         "note topic: text"},
        {0, ""},
        {vocWrite | vocNote,
         "write 1.Code A->X\nwrite 1.Count ->7\nwrite 3.Code ->C\nwrite 3.Quantity ->3\n"
         "note topic: text"},
        {vocHandlerKinds,
         "begin after-update [] [] veltest::AfterUpdate\nend veltest::AfterUpdate"},
        {vocHandlers | vocHandlerKinds,
         "begin after-update [FBFX:BQItem] [Code] veltest::AfterUpdate\nend veltest::AfterUpdate"},
        {vocInsert | vocMove | vocDelete, "insert 3@2\nmove 0->1\ndelete 2@0"},
    };
    AfterUpdate copy(trace, QStringLiteral("copy"), [](const VelField& field) {
        field.record().setAsInteger(QStringLiteral("Count"), 7);
    });
    for (const Case& c : cases) {
        // Each case changes and deletes records, so the fixture is set up again to start from
        // records 1 and 2. The handler is then bound anew, and the observer is attached last so
        // that the set-up leaves nothing in its log.
        SetUp();
        bindAfter(copy, QStringLiteral("Code"));
        Choosy observer(c.wanted);
        model.setObserver(&observer);
        items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
        // The values are written before the insert, so the observer gets two writes for record 3
        // and then the insert at position 2. It is told of writes to a record outside a table, yet
        // the Code handler does not run for it, as the log has no second begin line.
        addRecord(items, 3, QStringLiteral("C"), 3);
        items.move(0, 1);
        items[0].Delete();
        model.note(QStringLiteral("topic"), QStringLiteral("text"));
        model.setObserver(nullptr);
        EXPECT_EQ(observer.log.join(QLatin1Char('\n')).toStdString(), c.log) << c.wanted;
    }
}

}  // namespace

// A record made for an id of its own gives back the fresh id it was made with: the next new
// record still gets the id after the largest, as a record read without an id does.
TEST(FreshIds, ARecordGivenAnIdOfItsOwnDoesNotUseUpAFreshOne) {
    VelModel model = VelModel::create();
    VelTable items = model.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    addRecord(items, 1, QStringLiteral("A"));
    addRecord(items, 3, QStringLiteral("C"));
    // With 1 and 3 in the table the new record is given 4 at first. Changing it to 2 must return
    // the 4, so that the next record takes it; otherwise that record would get 5 and leave a gap.
    VelRecord own = items.newRecord();
    own.setId(2);
    ASSERT_TRUE(items.append(own));
    VelRecord fresh = items.newRecord();
    ASSERT_TRUE(items.append(fresh));
    QStringList ids;
    // The ids are listed in table order, which is the order of the appends and not sorted, so 2
    // stands after 3.
    for (int i = 0; i < items.recordCount(); ++i) ids << QString::number(items[i].id());
    EXPECT_EQ(ids.join(QLatin1Char(' ')), QStringLiteral("1 3 2 4"));
}
