// The locked-rate rules of bill items and the lock state of their titles, with the library's
// lock routines doing the propagation.
#include <gtest/gtest.h>

#include "framework/ZorCommandMode.h"
#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "triggers/bill_items/ZorBQRateLockedTrigger.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::addRecord;

// A default-constructed QVariant is invalid, and a cell filled from it renders as null. The cases
// use it for a lock that is mixed or was never set.
const QVariant kNull;

// The PID field refers to the title table itself, which is what lets titles form a tree. Passing
// false leaves the lock field out altogether, a different state from a field that is present but
// null. The lock goes in last, so whole-model renderings show it after PID.
VelTableDef titleTable(bool withLock = true) {
    VelTableDef def{ptnFBFXBQItemTitle,
                    {zortest::fieldDef(pfnCode, VelDataType::String),
                     zortest::fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle)},
                    {},
                    {}};
    if (withLock) def.fields.push_back(zortest::fieldDef(pfnBQRateLocked, VelDataType::Boolean));
    return def;
}

// An item's PID refers to the title table, so items hang from titles and never from other items.
// The field order here is the order in which a whole-model rendering lists the cells.
VelTableDef itemTable() {
    return VelTableDef{
        ptnFBFXBQItem,
        {zortest::fieldDef(pfnCode, VelDataType::String),
         zortest::fieldDef(pfnBQRateLocked, VelDataType::Boolean),
         zortest::fieldDef(pfnRate, VelDataType::Float),
         zortest::fieldDef(pfnLockedBQRate, VelDataType::Float),
         zortest::fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle)},
        {},
        {}};
}

// Every test gets a fresh model with both tables and the trigger already attached. Records that a
// test adds as its starting state therefore run the rules too, unless the test detaches the
// trigger first.
class BQRateLockedTest : public ::testing::Test {
  protected:
    void SetUp() override { trigger.attach(model); }
    // The first test has already detached by the time this runs, so detaching must also cope with
    // a model that holds no bindings of this trigger.
    void TearDown() override { trigger.detach(model); }

    // Without a pid the title is a root. The id is chosen by the caller, because the expected
    // strings name records by it, and it also makes the code: id 3 gives T3.
    VelRecord title(int id, const QVariant& locked, const QVariant& pid = QVariant()) {
        return addRecord(
            titles,
            {{pfnCode, QStringLiteral("T%1").arg(id)}, {pfnBQRateLocked, locked}, {pfnPID, pid}},
            id);
    }
    // LockedBQRate is left out on purpose: it stays null until a rule writes it, so a later value
    // there shows that the lock was changed by an update.
    VelRecord item(int id, const QVariant& locked, int pid, double rate = 0) {
        return addRecord(items,
                         {{pfnCode, QStringLiteral("I%1").arg(id)},
                          {pfnBQRateLocked, locked},
                          {pfnRate, rate},
                          {pfnPID, pid}},
                         id);
    }
    // Titles come first, then items, with the bar between them even when one side is empty: a lone
    // unlocked title 2 gives "2{BQRateLocked=false} | ".
    QString locks() const {
        return zortest::render(titles, {pfnBQRateLocked}) + QStringLiteral(" | ") +
               zortest::render(items, {pfnBQRateLocked});
    }

    // Members are initialised in the order of declaration, and each of the next three needs the
    // one before it: the database is made in the model and the tables in the database. Keep this
    // order.
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable titles = db.addTable(titleTable());
    VelTable items = db.addTable(itemTable());
    ZorBQRateLockedTrigger trigger;
    // Setup writes are journalled as well, since the trigger is attached by then. Tests that check
    // calls clear the journal just before the step they are about.
    zortest::JournalRecorder journal;
};

TEST_F(BQRateLockedTest, SubscribesInTheOrderOfItsTableAndDetachRemovesExactlyThose) {
    // The text is compared whole, so the order of the bindings counts as much as their content:
    // moving one subscription in the trigger fails here even if each is still made.
    EXPECT_EQ(zortest::renderBindings(model),
              "after-update delayed BusinessDB FBFX:BQItem.BQRateLocked "
              "ZorAfterBQRateLockedChangeEvent ''\n"
              "after-update BusinessDB FBFX:BQItemTitle.BQRateLocked "
              "ZorAfterBQItemTitleUpdateEvent ''\n"
              "after-delete BusinessDB FBFX:BQItemTitle ZorAfterTitleBQRateLockedDeleteEvent ''\n"
              "before-update BusinessDB FBFX:BQItem.BQRateLocked "
              "ZorBeforeBQRateLockedChangeEvent ''\n"
              "after-insert BusinessDB FBFX:BQItem ZorAfterBQRateLockedInsertEvent ''\n"
              "after-delete BusinessDB FBFX:BQItem ZorAfterBQRateLockedDeleteEvent ''\n"
              "before-update BusinessDB FBFX:BQItem.PID ZorBeforeBQRateLockedParentChangeEvent ''\n"
              "after-update BusinessDB FBFX:BQItem.PID ZorAfterBQRateLockedParentChangeEvent ''\n"
              "before-update BusinessDB FBFX:BQItemTitle.PID "
              "ZorBeforeBQRateLockedParentChangeEvent ''\n"
              "after-update BusinessDB FBFX:BQItemTitle.PID "
              "ZorAfterBQRateLockedParentChangeEvent ''\n"
              "after-insert BusinessDB FBFX:BQItemTitle ZorAfterBQItemTitleInsertEvent ''");

    trigger.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);

    // Another instance's bindings are keyed by its own handlers and outlive this detach.
    ZorBQRateLockedTrigger other;
    trigger.attach(model);
    other.attach(model);
    trigger.detach(model);
    // Both triggers together make 22 bindings. Detaching one must leave the other's 11, one for
    // each entry of the list above.
    EXPECT_EQ(model.bindingCount(), 11);
    other.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

// The observer sees the stored writes in the order they happen.
class WriteOrder : public VelObserver {
  public:
    void onWrite(const VelRecord& record, const QString& field, const VelFieldValue&,
                 const VelFieldValue& after) override {
        // A null is spelled out, since its string form would be empty and look like a blank value.
        // The table name comes without its prefix here, so these entries say BQItem#2 where the
        // journal says FBFX:BQItem#2.
        writes << QStringLiteral("%1#%2.%3=%4")
                      .arg(record.table().name())
                      .arg(record.id())
                      .arg(field, after.isNull() ? QStringLiteral("null") : after.data.toString());
    }
    QStringList writes;
};

// Locking copies the rate, 12.5, into LockedBQRate before the lock itself is written, and the
// title follows because its only item is now locked. The change to 8 writes Rate alone. Unlocking
// copies the current rate again, so LockedBQRate becomes 8 rather than keeping 12.5.
TEST_F(BQRateLockedTest, TheRateInForceIsKeptBeforeTheLockIsWrittenEitherWay) {
    title(1, false);
    VelRecord i = item(2, false, 1, 12.5);
    WriteOrder order;
    // The observer is set only after the records exist, so the expected list starts with the first
    // lock change and not with the inserts.
    model.setObserver(&order);

    ASSERT_TRUE(i.setAsBoolean(pfnBQRateLocked, true));
    i.setAsFloat(pfnRate, 8);  // the rate moves on while the lock holds
    ASSERT_TRUE(i.setAsBoolean(pfnBQRateLocked, false));
    // The observer is a local that is destroyed before the fixture's model, so the model has to
    // let go of it first.
    model.setObserver(nullptr);

    EXPECT_EQ(order.writes.join(QLatin1Char(' ')),
              "BQItem#2.LockedBQRate=12.5 BQItem#2.BQRateLocked=true "
              "BQItemTitle#1.BQRateLocked=true "
              "BQItem#2.Rate=8 "
              "BQItem#2.LockedBQRate=8 BQItem#2.BQRateLocked=false "
              "BQItemTitle#1.BQRateLocked=false");
}

TEST_F(BQRateLockedTest, AnItemLockChangeIsFollowedUpWithThePlatformsFlag) {
    title(1, false);
    VelRecord i = item(2, false, 1);
    struct Case {
        bool locked;
        bool flag;
    } cases[] = {{true, true}, {false, false}, {true, false}};
    // The item starts unlocked and the values alternate, so each pass is a real change. In the
    // third case the lock is true and the flag false, which shows that the flag is handed on and
    // not the new lock value.
    for (const Case& c : cases) {
        journal.calls.clear();
        ASSERT_TRUE(i.setAsBoolean(pfnBQRateLocked, c.locked, c.flag));
        EXPECT_EQ(journal.of("ZorShareBQItemUtils::afterBQRateLockedChange"),
                  QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange("
                                 "FBFX:BQItem#2.BQRateLocked,%1,BQItemID)")
                      .arg(c.flag ? "true" : "false"));
    }
}

// Each case starts from locks that agree with one another, changes a single item and compares the
// whole tree. A title takes the value its children share and becomes null when they differ, and
// the same step is repeated for its parent.
TEST_F(BQRateLockedTest, ItemLocksRollUpThroughTheTitleTree) {
    // Root title 1 holds titles 2 and 3; title 2 holds items 10 and 11, title 3 item 12.
    struct Case {
        const char* name;
        QVariant i10, i11, i12;  // initial item locks; the titles start consistent
        int edited;
        bool locked;
        const char* expected;
    } cases[] = {
        {"one of two locked makes its title mixed and the root mixed", false, false, false, 10,
         true,
         "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=false} | "
         "10{BQRateLocked=true} 11{BQRateLocked=false} 12{BQRateLocked=false}"},
        {"the last of two locked locks its title", true, false, false, 11, true,
         "1{BQRateLocked=null} 2{BQRateLocked=true} 3{BQRateLocked=false} | "
         "10{BQRateLocked=true} 11{BQRateLocked=true} 12{BQRateLocked=false}"},
        {"every item locked locks the root", true, true, false, 12, true,
         "1{BQRateLocked=true} 2{BQRateLocked=true} 3{BQRateLocked=true} | "
         "10{BQRateLocked=true} 11{BQRateLocked=true} 12{BQRateLocked=true}"},
        {"unlocking the only locked item unlocks all the way up", false, false, true, 12, false,
         "1{BQRateLocked=false} 2{BQRateLocked=false} 3{BQRateLocked=false} | "
         "10{BQRateLocked=false} 11{BQRateLocked=false} 12{BQRateLocked=false}"},
        // The title, now unlocked, passes its lock down to the item that never had one.
        {"an item never locked counts as unlocked", kNull, true, true, 11, false,
         "1{BQRateLocked=null} 2{BQRateLocked=false} 3{BQRateLocked=true} | "
         "10{BQRateLocked=false} 11{BQRateLocked=false} 12{BQRateLocked=true}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trigger.detach(model);  // the starting state is laid down without the rules
        while (items.recordCount() > 0) items.remove(items[0]);
        while (titles.recordCount() > 0) titles.remove(titles[0]);
        // Works out what a title over two items should hold: the shared value, or null when they
        // differ. An invalid variant converts to false, so an item never locked counts as
        // unlocked: null with true gives null, null with false gives false.
        auto state = [](const QVariant& a, const QVariant& b) -> QVariant {
            const bool la = a.toBool(), lb = b.toBool();
            return la == lb ? QVariant(la) : QVariant();
        };
        // Title 3 has a single item, so that item is passed twice and the result is simply its
        // lock, with null turned into false.
        const QVariant t2 = state(c.i10, c.i11), t3 = state(c.i12, c.i12);
        // The root holds a value only when both child titles hold the same one. With items true,
        // true and false, title 2 is locked and title 3 is not, so the root starts null.
        title(1, t2.isValid() && t3.isValid() && t2 == t3 ? t2 : QVariant());
        title(2, t2, 1);
        title(3, t3, 1);
        item(10, c.i10, 2);
        item(11, c.i11, 2);
        item(12, c.i12, 3);
        trigger.attach(model);

        // This is the only write made with the rules active, so every other difference from the
        // starting state comes from propagation.
        ASSERT_TRUE(items.findByID(c.edited).setAsBoolean(pfnBQRateLocked, c.locked));
        EXPECT_EQ(locks(), c.expected);
    }
}

TEST_F(BQRateLockedTest, InsertedAndDeletedItemsAreFollowedUpWithFlagTrue) {
    title(1, true);
    item(2, true, 1);
    journal.calls.clear();

    VelRecord added = item(3, false, 1);
    EXPECT_EQ(journal.of("ZorShareBQItemUtils::afterBQRateLockedChange"),
              "ZorShareBQItemUtils::afterBQRateLockedChange(FBFX:BQItem#3.BQRateLocked,true,"
              "BQItemID)");
    // The title was locked over one locked item. The unlocked newcomer makes it mixed, but the
    // title's null is not pushed down, so item 2 keeps its lock.
    EXPECT_EQ(locks(), "1{BQRateLocked=null} | 2{BQRateLocked=true} 3{BQRateLocked=false}");

    journal.calls.clear();
    items.remove(added);
    // The item is already gone when this is checked, yet the call still names it as #3, so the
    // follow-up needs the deleted record to keep its id and to lead to its former title.
    EXPECT_EQ(journal.of("ZorShareBQItemUtils::afterBQRateLockedChange"),
              "ZorShareBQItemUtils::afterBQRateLockedChange(FBFX:BQItem#3.BQRateLocked,true,"
              "BQItemID)");
    EXPECT_EQ(locks(), "1{BQRateLocked=true} | 2{BQRateLocked=true}");
}

// Title 3 lies under title 2 and item 11 under title 3, so locking title 2 reaches both. Item 10
// belongs to the root directly and stays unlocked, which leaves the root with differing children
// and therefore null.
TEST_F(BQRateLockedTest, ATitleLockGoesDownTheWholeSubtreeAndNullAsksNothing) {
    title(1, false);
    title(2, false, 1);
    title(3, false, 2);
    item(10, false, 1);
    item(11, false, 3);
    journal.calls.clear();

    ASSERT_TRUE(titles.findByID(2).setAsBoolean(pfnBQRateLocked, true));
    EXPECT_EQ(locks(),
              "1{BQRateLocked=null} 2{BQRateLocked=true} 3{BQRateLocked=true} | "
              "10{BQRateLocked=false} 11{BQRateLocked=true}");
    // Only the first call is pinned down, because the writes further down and up the tree may
    // journal calls of their own.
    EXPECT_TRUE(journal.calls.first().startsWith(
        "ZorShareBQItemUtils::afterTitleBQRateLockedChange(FBFX:BQItemTitle#2.BQRateLocked,true)"));

    journal.calls.clear();
    ASSERT_TRUE(titles.findByID(2).setIsNull(pfnBQRateLocked));
    // Null gives no value to hand down, so the whole journal must stay empty: title 3 and item 11
    // keep the lock they got before.
    EXPECT_EQ(journal.calls, QStringList());
    EXPECT_EQ(locks(),
              "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=true} | "
              "10{BQRateLocked=false} 11{BQRateLocked=true}");
}

// The parent is recomputed when its lock differs from that of the deleted title, or when both are
// null, provided some child title or item is left. Equal, non-null locks leave it alone, as
// removing a child that agrees cannot change an agreed value.
TEST_F(BQRateLockedTest, DeletingATitleRecomputesItsParentOnlyWhenItsStateMayHaveChanged) {
    struct Case {
        const char* name;
        QVariant parent, deleted, sibling;  // sibling invalid: the deleted title is the only child
        bool siblingExists;
        bool itemExists;  // an unlocked item 10 directly under the parent
        // Empty means that no recomputation may be journalled. Otherwise the text also fixes the
        // order of the children passed: titles first, then items.
        const char* expectedCalls;
        const char* expectedParent;
    } cases[] = {
        {"a locked title under an unlocked parent: recomputed from the rest", false, true, true,
         true, false,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([FBFX:BQItemTitle#3],"
         "FBFX:BQItemTitle#1)",
         "true"},
        {"equal locks under a parent that holds one: left alone", true, true, false, true, false,
         "", "true"},
        {"equal locks under a null parent: recomputed", kNull, kNull, true, true, false,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([FBFX:BQItemTitle#3],"
         "FBFX:BQItemTitle#1)",
         "true"},
        {"a mixed title under a parent that differs: recomputed", true, kNull, false, true, false,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([FBFX:BQItemTitle#3],"
         "FBFX:BQItemTitle#1)",
         "false"},
        {"the last child of a parent that differs: no call", false, true, kNull, false, false, "",
         "false"},
        {"a parent's own item counts with its child titles", kNull, false, true, true, true,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([FBFX:BQItemTitle#3,FBFX:BQItem#10],"
         "FBFX:BQItemTitle#1)",
         "null"},
        {"the last child title of a parent with an item: recomputed from the item", kNull, true,
         kNull, false, true,
         "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([FBFX:BQItem#10],FBFX:BQItemTitle#1)",
         "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent's lock is often made to disagree with its children, which the attached rules
        // would put right at once. That is how a skipped recomputation shows: in the "left alone"
        // case the remaining sibling is unlocked, so a recomputed parent would turn false instead
        // of staying true.
        trigger.detach(model);
        while (items.recordCount() > 0) items.remove(items[0]);
        while (titles.recordCount() > 0) titles.remove(titles[0]);
        title(1, c.parent);
        VelRecord deleted = title(2, c.deleted, 1);
        if (c.siblingExists) title(3, c.sibling, 1);
        if (c.itemExists) item(10, false, 1);
        trigger.attach(model);
        journal.calls.clear();

        ASSERT_TRUE(titles.remove(deleted));
        // The filter keeps only the recomputation calls, so other follow-ups of the deletion are
        // not compared.
        EXPECT_EQ(journal.of("ZorShareBQItemUtils::sysonly"), c.expectedCalls);
        EXPECT_EQ(zortest::cell(titles.findByID(1).findField(pfnBQRateLocked)), c.expectedParent);
    }
}

// A parent was once recomputed from its child titles alone when one was deleted: over an
// unlocked item of its own and a locked child title it became locked and pushed that down,
// locking the item and its rate though nobody had touched it.
TEST_F(BQRateLockedTest, DeletingATitleNoLongerLocksAnItemOfItsParent) {
    title(1, kNull);
    title(2, true, 1);
    title(3, false, 1);
    item(10, false, 1, 7);
    item(11, true, 2, 8);
    item(12, false, 3, 9);
    // Title 3 is emptied before it is deleted. What then remains under title 1 is title 2, locked,
    // and item 10, unlocked, so the root must stay null.
    ASSERT_TRUE(items.remove(items.findByID(12)));
    ASSERT_TRUE(titles.remove(titles.findByID(3)));
    // LockedBQRate is rendered as a trace of writes: a lock pushed down to item 10 would have left
    // its rate, 7, there. Item 11 shows null as well because it was inserted locked, and the rate
    // is kept only when an update changes the lock.
    EXPECT_EQ(zortest::render(titles, {pfnBQRateLocked}) + QStringLiteral(" | ") +
                  zortest::render(items, {pfnBQRateLocked, pfnLockedBQRate}),
              "1{BQRateLocked=null} 2{BQRateLocked=true} | "
              "10{BQRateLocked=false,LockedBQRate=null} 11{BQRateLocked=true,LockedBQRate=null}");
}

// A lock goes down the whole subtree also past a title that already holds it, though writing
// that title raises no event: what lies below it is written all the same.
TEST_F(BQRateLockedTest, ATitleLockGoesPastAMiddleTitleThatAlreadyHoldsIt) {
    // Locking and unlocking are both run, and every starting value is derived from the one being
    // written, so the second pass mirrors the first.
    const bool values[] = {true, false};
    QStringList got;
    for (const bool locked : values) {
        trigger.detach(model);  // a middle title that holds the value over children that do not
        while (items.recordCount() > 0) items.remove(items[0]);
        while (titles.recordCount() > 0) titles.remove(titles[0]);
        title(1, kNull);
        title(2, !locked, 1);
        // This is the middle title that already holds the value. Title 4, item 10 and item 11 lie
        // below it with the opposite one, so they change only if propagation does not stop here.
        title(3, locked, 2);
        title(4, !locked, 3);
        title(5, !locked, 2);
        // Title 6 is outside the edited subtree and must keep the opposite value, which is also
        // why the root stays null after title 2 changes.
        title(6, !locked, 1);
        item(10, !locked, 4);
        item(11, !locked, 3);
        item(12, !locked, 5);
        trigger.attach(model);
        ASSERT_TRUE(titles.findByID(2).setAsBoolean(pfnBQRateLocked, locked));
        got << locks();
    }
    EXPECT_EQ(got.join('\n'),
              "1{BQRateLocked=null} 2{BQRateLocked=true} 3{BQRateLocked=true} "
              "4{BQRateLocked=true} 5{BQRateLocked=true} 6{BQRateLocked=false} | "
              "10{BQRateLocked=true} 11{BQRateLocked=true} 12{BQRateLocked=true}\n"
              "1{BQRateLocked=null} 2{BQRateLocked=false} 3{BQRateLocked=false} "
              "4{BQRateLocked=false} 5{BQRateLocked=false} 6{BQRateLocked=true} | "
              "10{BQRateLocked=false} 11{BQRateLocked=false} 12{BQRateLocked=false}");
}

TEST_F(BQRateLockedTest, APIDChangeIsFollowedUpFromTheTitleLeftAndTheTitleReached) {
    title(1, false);
    title(2, false);
    item(10, false, 1);
    journal.calls.clear();
    // The false is the flag that has to come back as the last argument of the journalled call. The
    // next line leaves it out and gets true.
    ASSERT_TRUE(items.findByID(10).setAsInteger(pfnPID, 2, false));
    ASSERT_TRUE(titles.findByID(2).setAsInteger(pfnPID, 1));
    // Each call names the record moved and the title it left. Title 2 was a root before its move,
    // so it has no title to name and a dash stands there.
    EXPECT_EQ(journal.of("ZorShareBQItemUtils::afterParentChange"),
              "ZorShareBQItemUtils::afterParentChange(FBFX:BQItem#10,FBFX:BQItemTitle#1,false)\n"
              "ZorShareBQItemUtils::afterParentChange(FBFX:BQItemTitle#2,-,true)");
}

// Regression: a title inserted under another asked nothing of it, so a locked title that took an
// unlocked child title went on showing itself locked over it.
TEST_F(BQRateLockedTest, ATitleInsertedUnderAnotherRollsItUp) {
    struct Case {
        const char* name;
        QVariant parent, inserted;
        const char* expected;  // the locks after the insert, and the roll-up calls
    };
    const Case cases[] = {
        {"unlocked under locked", true, false,
         "1{BQRateLocked=null} 2{BQRateLocked=false} | 10{BQRateLocked=true} | 1 call"},
        {"locked under locked", true, true,
         "1{BQRateLocked=true} 2{BQRateLocked=true} | 10{BQRateLocked=true} | 1 call"},
        {"without a lock under locked", true, QVariant(),
         "1{BQRateLocked=null} 2{BQRateLocked=null} | 10{BQRateLocked=true} | 1 call"},
        {"locked under unlocked", false, true,
         "1{BQRateLocked=null} 2{BQRateLocked=true} | 10{BQRateLocked=false} | 1 call"},
    };
    // The trigger stays attached throughout, since the insert is itself the event under test.
    // Clearing the journal after the setup drops the calls made by title 1 and item 10.
    for (const Case& c : cases) {
        while (titles.recordCount() > 0) titles.remove(titles[0]);
        while (items.recordCount() > 0) items.remove(items[0]);
        title(1, c.parent);
        // The item gets the same lock as its title, so the starting state is consistent and a
        // mixed parent can only come from the inserted title.
        item(10, c.parent, 1);
        journal.calls.clear();
        title(2, c.inserted, 1);
        // One follow-up is expected in every case, even for a locked title under a locked one,
        // where the roll-up changes nothing.
        const int calls = journal.callsOf(QStringLiteral("afterParentChange")).count();
        EXPECT_EQ(locks() + QStringLiteral(" | %1 call%2").arg(calls).arg(calls == 1 ? "" : "s"),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST_F(BQRateLockedTest, DeletingARootTitleChangesNothing) {
    VelRecord root = title(1, true);
    // This second root holds the opposite lock, so a deletion that wrongly reached beyond the
    // removed title could show here.
    title(2, false);
    journal.calls.clear();
    ASSERT_TRUE(titles.remove(root));
    EXPECT_EQ(journal.calls, QStringList());
    EXPECT_EQ(locks(), "2{BQRateLocked=false} | ");
}

// The fixture is not used because its title table has the lock field. This database has no item
// table either, so the trigger must attach and handle a deletion with both absent.
TEST(BQRateLockedWithoutTitleLocks, DeletingATitleFromATableWithoutTheLockDoesNothing) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable titles = db.addTable(titleTable(false));
    ZorBQRateLockedTrigger trigger;
    zortest::JournalRecorder journal;
    addRecord(titles, {{pfnCode, "P"}}, 1);
    addRecord(titles, {{pfnCode, "A"}, {pfnPID, 1}}, 2);
    // B is left under the parent once A is deleted, so the absence of calls is not due to a parent
    // without children.
    addRecord(titles, {{pfnCode, "B"}, {pfnPID, 1}}, 3);
    trigger.attach(model);
    const QString before = zortest::renderModel(model);

    ASSERT_TRUE(titles.remove(titles.findByID(2)));
    EXPECT_EQ(journal.calls, QStringList());
    // The expected text is the earlier rendering with only the deleted record cut out, so a change
    // to any other cell would fail the comparison.
    EXPECT_EQ(zortest::renderModel(model),
              QString(before).replace(QStringLiteral("2#0{Code=A,PID=1} "), QString()));
    // There is no TearDown here, and the trigger, declared after the model, is destroyed before
    // it. Its bindings have to be removed while it still exists.
    trigger.detach(model);
}

// The steps cover lock changes, an insert, deletions and a move, all of which would be followed up
// outside command mode.
TEST_F(BQRateLockedTest, InCommandModeNoRuleRuns) {
    title(1, false);
    title(2, false, 1);
    title(3, false, 1);
    item(10, false, 2, 7);
    // The mode is switched on only after the setup, so the starting records are still laid down
    // under the rules.
    model.setCommandMode(1);
    journal.calls.clear();

    items.findByID(10).setAsBoolean(pfnBQRateLocked, true);
    titles.findByID(3).setAsBoolean(pfnBQRateLocked, true);
    item(11, true, 3);
    items.remove(items.findByID(11));
    titles.remove(titles.findByID(3));
    items.findByID(10).setAsInteger(pfnPID, 1);

    EXPECT_EQ(journal.calls, QStringList());
    // Item 10 is locked under title 1, which stays unlocked, and its LockedBQRate is null although
    // Rate is 7. The plain writes went through, while neither the step before the lock change nor
    // the roll-up after it ran.
    EXPECT_EQ(zortest::renderModel(model),
              "BusinessDB/FBFX:BQItemTitle tag=0: 1#0{Code=T1,PID=null,BQRateLocked=false} "
              "2#0{Code=T2,PID=1,BQRateLocked=false}\n"
              "BusinessDB/FBFX:BQItem tag=0: 10#0{Code=I10,BQRateLocked=true,Rate=7,"
              "LockedBQRate=null,PID=1}");
}

}  // namespace
