// The observer's choice of calls: the model makes only the calls an observer wants (one that
// says nothing wants every call, as the events tests show).
#include "VelTestSupport.h"

using namespace veltest;

namespace {

// Logs every call it receives, wanting the calls it is given.
class Choosy : public VelObserver {
  public:
    // The mask is fixed for the life of the observer, so each case builds its own.
    explicit Choosy(unsigned wanted) : wanted_(wanted) {}
    // The methods below log whatever reaches them without looking at the mask, so a call the model
    // should have left out shows up in the log.
    unsigned wantedCalls() const override { return wanted_; }
    void onWrite(const VelRecord& r, const QString& f, const VelFieldValue&,
                 const VelFieldValue& a) override {
        log << QStringLiteral("write %1.%2=%3").arg(r.id()).arg(f, a.data.toString());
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
    void onHandlerBegin(VelEventKind k, const VelTable& t, const QString& f, const QString& c,
                        bool) override {
        // The table and the field stand in brackets so that empty ones still show, as in "begin
        // after-update [] []".
        log << QStringLiteral("begin %1 [%2] [%3] %4").arg(velEventKindName(k), t.fullName(), f, c);
    }
    void onHandlerEnd(VelEventKind, const QString& c) override {
        log << QStringLiteral("end %1").arg(c);
    }
    void onNote(const QString& topic, const QString& text) override {
        log << QStringLiteral("note %1: %2").arg(topic, text);
    }
    QStringList log;

  private:
    unsigned wanted_;
};

class VelObserverTest : public ModelFixture {};

TEST_F(VelObserverTest, TheModelMakesOnlyTheCallsTheObserverWants) {
    // Each case runs the same script under another mask. With vocHandlerKinds alone the begin call
    // carries an empty table and field; adding vocHandlers fills both.
    const struct Case {
        unsigned wanted;
        const char* log;
    } cases[] = {
        {vocAll,
         "write 1.Code=X\nbegin after-update [FBFX:BQItem] [Code] veltest::AfterUpdate\n"
         "write 1.Count=7\nend veltest::AfterUpdate\n"
         "write 3.Code=C\nwrite 3.Quantity=3\ninsert 3@2\nmove 0->1\ndelete 2@0\nnote topic: text"},
        {0, ""},
        {vocWrite | vocNote,
         "write 1.Code=X\nwrite 1.Count=7\nwrite 3.Code=C\nwrite 3.Quantity=3\nnote topic: text"},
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
        // A new model for each case: the moved and deleted records of the case before must not
        // show in this one.
        SetUp();
        bindAfter(copy, QStringLiteral("Code"));
        Choosy observer(c.wanted);
        // Set only after SetUp and the binding, so the inserts of records 1 and 2 are not logged.
        model.setObserver(&observer);
        items[0].setAsString(QStringLiteral("Code"), QStringLiteral("X"));
        // These writes come before the record is in the table, so they are logged but run no
        // handler.
        addRecord(items, 3, QStringLiteral("C"), 3);
        // Record 1 goes from 0 to 1 and record 2 takes position 0, hence "delete 2@0" below.
        items.move(0, 1);
        items[0].Delete();
        model.note(QStringLiteral("topic"), QStringLiteral("text"));
        // The observer dies at the end of this pass while the model lives on, so the model must
        // let go first.
        model.setObserver(nullptr);
        EXPECT_EQ(observer.log.join(QLatin1Char('\n')).toStdString(), c.log) << c.wanted;
    }
}

}  // namespace
