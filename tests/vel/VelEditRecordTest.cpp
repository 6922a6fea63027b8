// Edits taken back and made again through their records: each undo leaves the model as it was
// before the edit, each redo as the edit left it, the open updates with their waiting delayed
// calls included; both are silent, and records used out of turn are refused.
#include "VelTestSupport.h"

using namespace veltest;

namespace {

const QString kQuantity = QStringLiteral("Quantity");
const QString kCount = QStringLiteral("Count");
const QString kCode = QStringLiteral("Code");

using EditFn = std::function<void(VelModel&, VelTable&)>;

// What an edit can leave besides values: the next fresh id, the command mode, an open update,
// paused events.
QString state(const VelModel& model, const VelTable& items) {
    return dump(items) + QStringLiteral(" next=%1 mode=%2%3%4")
                             .arg(items.nextId())
                             .arg(model.doCommandMode())
                             .arg(model.inUpdate() ? QStringLiteral(" in-update") : QString())
                             .arg(model.eventsPaused() ? QStringLiteral(" paused") : QString());
}

class VelEditRecordTest : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        bindAfter(delayed_, kQuantity, true);
        // A rule that fans out: a Count written on record 1 is copied to every other record.
        bindAfter(fanOut_, kCount);
    }
    VelEditRecord kept(VelModel& m, VelTable& t, const EditFn& edit) {
        m.beginTransaction();
        edit(m, t);
        return m.commitTransactionKept();
    }
    // Ends every open update and pause, and gives what the delayed calls saw and the state.
    QString settled(VelModel& m, VelTable& t) {
        trace.clear();
        while (m.eventsPaused()) m.endPauseEvents();
        while (m.inUpdate()) m.endUpdate();
        return traceText() + QStringLiteral(" | ") + state(m, t);
    }
    AfterUpdate delayed_{trace, QStringLiteral("delayed")};
    AfterUpdate fanOut_{trace, QStringLiteral("fan-out"), [](const VelField& field) {
                            VelTable table = field.record().table();
                            if (field.record().id() != 1) return;
                            for (int i = 0; i < table.recordCount(); ++i)
                                if (table[i].id() != 1)
                                    table[i].setAsInteger(kCount, field.asInteger());
                        }};
};

struct Session {
    const char* name;
    std::vector<EditFn> edits;
};

// Sessions of edits, each edit in a kept transaction: undoing them one by one gives each state
// before back, redoing them each state after, and a session whose last edits are taken back ends
// (its updates closed, its delayed calls run) as the shorter session run on a fresh model.
TEST_F(VelEditRecordTest, UndoAndRedoGiveBackEveryStateOfASession) {
    const std::vector<Session> sessions = {
        {"values, expressions, inserts and deletes",
         {[](VelModel&, VelTable& t) { t[0].setAsString(kCode, QStringLiteral("A2")); },
          [](VelModel&, VelTable& t) {
              t[1].setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("2*3"));
          },
          [](VelModel&, VelTable& t) {
              VelRecord r = t.newRecord();
              r.setAsString(kCode, QStringLiteral("C"));
              t.insert(0, r);
          },
          [](VelModel&, VelTable& t) { t.remove(t[2]); },
          [](VelModel&, VelTable& t) { t[0].setIsNull(kCode); }}},
        {"moves, tags, the command mode and a record's own id",
         {[](VelModel&, VelTable& t) { t.move(0, 1); }, [](VelModel&, VelTable& t) { t.setTag(5); },
          [](VelModel&, VelTable& t) { t[0].setTag(9); },
          [](VelModel& m, VelTable&) { m.setCommandMode(2); },
          [](VelModel&, VelTable& t) {
              VelRecord r = t.newRecord();
              r.setId(40);
              t.append(r);
          },
          [](VelModel&, VelTable& t) { t.append(t.newRecord()); }}},
        {"a rule's fan-out and paused events",
         {[](VelModel&, VelTable& t) { t[0].setAsInteger(kCount, 7); },
          [](VelModel& m, VelTable&) { m.beginPauseEvents(); },
          [](VelModel&, VelTable& t) { t[0].setAsInteger(kCount, 8); }}},
        // Delayed calls wait in the batch: an edit adds one, changes a waiting one's flag, and
        // the batch's end runs them.
        {"a batch with delayed calls, ended",
         {[](VelModel& m, VelTable&) { m.beginUpdate(); },
          [](VelModel&, VelTable& t) { t[0].setAsFloat(kQuantity, 3, false); },
          [](VelModel&, VelTable& t) {
              t[0].setAsFloat(kQuantity, 4, true);
              t[1].setAsFloat(kQuantity, 5, false);
          },
          [](VelModel& m, VelTable&) { m.endUpdate(); },
          [](VelModel&, VelTable& t) { t[1].setAsFloat(kQuantity, 6); }}},
        // A cancel takes back what edits before it made in the batch.
        {"a batch cancelled",
         {[](VelModel& m, VelTable&) { m.beginUpdate(); },
          [](VelModel&, VelTable& t) { t[0].setAsFloat(kQuantity, 3); },
          [](VelModel&, VelTable& t) { t.append(t.newRecord()); },
          [](VelModel& m, VelTable&) { m.beginUpdate(); },
          [](VelModel&, VelTable& t) { t[1].setAsFloat(kQuantity, 8, false); },
          [](VelModel& m, VelTable& t) {
              m.cancelUpdate();
              t[1].setAsString(kCode, QStringLiteral("after the cancel"));
          },
          [](VelModel& m, VelTable&) { m.cancelUpdate(); }}},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        const size_t n = session.edits.size();
        for (size_t keep = 0; keep <= n; ++keep) {
            // The reference: the first `keep` edits alone, on a fresh model.
            TearDown();
            SetUp();
            for (size_t i = 0; i < keep; ++i) kept(model, items, session.edits[i]);
            const QString expected = settled(model, items);
            // Every edit made, then taken back down to `keep`; or taken back down to none and
            // made again up to `keep`, the last of them twice.
            for (const bool again : {false, true}) {
                TearDown();
                SetUp();
                std::vector<VelEditRecord> records;
                std::vector<QString> states{state(model, items)};
                for (const EditFn& edit : session.edits) {
                    records.push_back(kept(model, items, edit));
                    states.push_back(state(model, items));
                }
                trace.clear();
                QStringList got, want;
                for (size_t i = n; i > (again ? 0 : keep); --i) {
                    model.undoEdit(records[i - 1]);
                    got << state(model, items);
                    want << states[i - 1];
                }
                for (size_t i = 0; again && i < keep; ++i) {
                    model.redoEdit(records[i]);
                    if (i + 1 == keep) {
                        model.undoEdit(records[i]);
                        model.redoEdit(records[i]);
                    }
                    got << state(model, items);
                    want << states[i + 1];
                }
                EXPECT_EQ(got.join('\n'), want.join('\n'));
                EXPECT_EQ(traceText(), QString()) << "undo and redo raise no event";
                EXPECT_EQ(settled(model, items), expected)
                    << keep << " edits kept" << (again ? ", made again" : "");
            }
        }
    }
}

TEST_F(VelEditRecordTest, AnEditAfterAnUndoEndsWhatCanBeMadeAgain) {
    VelEditRecord first = kept(
        model, items, [](VelModel&, VelTable& t) { t[0].setAsString(kCode, QStringLiteral("X")); });
    model.undoEdit(first);
    VelEditRecord second = kept(
        model, items, [](VelModel&, VelTable& t) { t[1].setAsString(kCode, QStringLiteral("Y")); });
    const QString before = state(model, items);
    EXPECT_THROW(model.redoEdit(first), VelException);
    EXPECT_EQ(state(model, items), before);
    // A refused edit, rolled back, leaves the last edit the last one.
    model.beginTransaction();
    items[0].setAsString(kCode, QStringLiteral("Z"));
    model.rollbackTransaction();
    model.undoEdit(second);
    EXPECT_EQ(dump(items),
              QStringLiteral("tag=0 1#0{Code=A,Quantity=1,QuantityExpr=null,Count=null,"
                             "Locked=null,PID=null} 2#0{Code=B,Quantity=2,"
                             "QuantityExpr=null,Count=null,Locked=null,PID=null}"));
}

// A record filled before its insert writes no journal entry for its values; one that has left
// its table still does. Either way a rollback or an undo leaves the model as it was, and a redo
// as the edit left it.
TEST_F(VelEditRecordTest, ARecordFilledBeforeItsInsertIsTakenBackWhole) {
    const EditFn filledInsert = [](VelModel&, VelTable& t) {
        VelRecord r = t.newRecord();
        r.setAsString(kCode, QStringLiteral("C"));
        r.setAsFloat(kQuantity, 3.0);
        t.append(r);
        r.setAsInteger(kCount, 7);
    };
    const EditFn writtenAfterDelete = [](VelModel&, VelTable& t) {
        VelRecord r = t[0];
        r.Delete();
        r.setAsString(kCode, QStringLiteral("gone"));
    };
    const EditFn putBackAndWritten = [](VelModel&, VelTable& t) {
        VelRecord r = t.newRecord();
        r.setAsString(kCode, QStringLiteral("C"));
        t.append(r);
        r.Delete();
        r.setAsString(kCode, QStringLiteral("D"));
        t.append(r);
    };
    const struct {
        const char* name;
        EditFn edit;
    } cases[] = {
        {"an insert filled first", filledInsert},
        {"a deleted record written", writtenAfterDelete},
        {"a record deleted, written and put back", putBackAndWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString before = state(model, items);
        model.beginTransaction();
        c.edit(model, items);
        model.rollbackTransaction();
        const QString rolledBack = state(model, items);
        VelEditRecord record = kept(model, items, c.edit);
        const QString after = state(model, items);
        model.undoEdit(record);
        const QString undone = state(model, items);
        model.redoEdit(record);
        EXPECT_EQ(QStringList({rolledBack, undone, state(model, items)}).join('\n'),
                  QStringList({before, before, after}).join('\n'));
    }
}

TEST_F(VelEditRecordTest, RecordsUsedOutOfTurnAreRefusedAndChangeNothing) {
    auto write = [](const QString& code) {
        return [code](VelModel&, VelTable& t) { t[0].setAsString(kCode, code); };
    };
    VelEditRecord first = kept(model, items, write(QStringLiteral("X")));
    VelEditRecord second = kept(model, items, write(QStringLiteral("Y")));
    VelModel other = VelModel::create();
    VelEditRecord empty;
    const QString before = state(model, items);
    const struct {
        const char* name;
        std::function<void()> step;
        const char* message;
    } cases[] = {
        {"an empty record", [&] { model.undoEdit(empty); }, "undo: the edit record is empty"},
        {"an edit that is not the last", [&] { model.undoEdit(first); },
         "undo: the edit is not the model's last one"},
        {"an edit not taken back", [&] { model.redoEdit(second); },
         "redo: the edit is not taken back"},
        {"another model's record", [&] { other.undoEdit(second); },
         "undo: the edit record is of another model"},
        {"inside a transaction",
         [&] {
             model.beginTransaction();
             try {
                 model.undoEdit(second);
             } catch (...) {
                 model.rollbackTransaction();
                 throw;
             }
         },
         "undo: an edit transaction is open"},
    };
    for (const auto& c : cases) {
        QString message;
        try {
            c.step();
        } catch (const VelException& e) {
            message = e.message();
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(state(model, items), before) << c.name;
    }
    model.undoEdit(second);
    EXPECT_THROW(model.undoEdit(second), VelException) << "taken back already";
    EXPECT_THROW(model.redoEdit(first), VelException) << "not taken back";
    model.undoEdit(first);
    EXPECT_THROW(model.redoEdit(second), VelException) << "the first must be made again first";
    model.redoEdit(first);
    model.redoEdit(second);
    EXPECT_EQ(items[0].asString(kCode), QStringLiteral("Y"));
    EXPECT_EQ(second.changeCount(), 1);
    EXPECT_TRUE(model.commitTransactionKept().isEmpty()) << "no transaction is open";
}

}  // namespace
