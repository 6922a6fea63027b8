// The lock routines of bill items and titles, on models without any trigger: what each routine
// writes itself, with which flag, and what it does on partial or corrupt models.
#include <gtest/gtest.h>

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"

namespace {

using zortest::addRecord;
using zortest::fieldDef;

// Tests how lock states pass between bill items and the titles above them. A title takes its state
// from its direct children: all locked gives true, all unlocked gives false and a mixture gives
// null, and the result is carried on to the title's own parent. A lock set on a title goes the
// other way, to everything below it. LockModel builds the tables, the tests call the
// ZorShareBQItemUtils routines directly, and most results are compared as rendered text. A null
// lock reads differently by kind: on an item it counts as unlocked, on a title as mixed.
const QVariant kNull;

struct LockModel {
    explicit LockModel(bool titleLocks = true, bool items = true) {
        VelTableDef titleDef;
        titleDef.name = ptnFBFXBQItemTitle;
        titleDef.fields = {fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle)};
        if (titleLocks) titleDef.fields.push_back(fieldDef(pfnBQRateLocked, VelDataType::Boolean));
        titles = db.addTable(titleDef);
        if (items) {
            VelTableDef itemDef;
            itemDef.name = ptnFBFXBQItem;
            itemDef.fields = {fieldDef(pfnBQRateLocked, VelDataType::Boolean),
                              fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle)};
            // The parameter items hides the member of the same name; without this-> the line would
            // not reach the table handle.
            this->items = db.addTable(itemDef);
        }
    }
    // Without a pid the title is a root, where a walk upwards ends.
    VelRecord title(int id, const QVariant& locked, const QVariant& pid = QVariant()) {
        return addRecord(titles, {{pfnBQRateLocked, locked}, {pfnPID, pid}}, id);
    }
    VelRecord item(int id, const QVariant& locked, const QVariant& pid) {
        return addRecord(items, {{pfnBQRateLocked, locked}, {pfnPID, pid}}, id);
    }
    // Gives titles, a bar, then items, such as 1{BQRateLocked=true} | 10{BQRateLocked=true}. With
    // no items the text ends in the bar and a space, which the expected strings must keep.
    QString locks() const {
        return zortest::render(titles, {pfnBQRateLocked}) + QStringLiteral(" | ") +
               zortest::render(items, {pfnBQRateLocked});
    }

    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable titles;
    VelTable items;
};

// Records the flag of every lock write that reaches a binding.
class FlagRecorder : public VelAfterUpdateFieldImpl {
  public:
    // Entries stand in the order the writes arrive, as table#id=value/flag, for example
    // BQItemTitle#3=true/false, so one joined string checks order, value and flag.
    QStringList writes;

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override {
        writes << QStringLiteral("%1#%2=%3/%4")
                      .arg(field.record().table().name())
                      .arg(field.record().id())
                      .arg(zortest::cell(field), flag ? "true" : "false");
    }
};

// Title 1 starts as false, so the rows that expect true or null can pass only if the routine
// writes to it.
TEST(BQItemLocks, ATitleTakesTheStateOfItsChildren) {
    struct Case {
        const char* name;
        QVariant childTitle;  // invalid with hasChildTitle false: the title has items only
        bool hasChildTitle;
        QVariant first, second;
        const char* expected;
    } cases[] = {
        {"all items locked", kNull, false, true, true, "true"},
        {"no item locked", kNull, false, false, false, "false"},
        {"mixed items", kNull, false, true, false, "null"},
        {"an item never locked is unlocked", kNull, false, kNull, false, "false"},
        {"a mixed child title makes it mixed", kNull, true, true, true, "null"},
        {"a locked child title and locked items", true, true, true, true, "true"},
        {"an unlocked child title and locked items", false, true, true, true, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockModel m;
        m.title(1, false);
        if (c.hasChildTitle) m.title(2, c.childTitle, 1);
        const VelRecord first = m.item(10, c.first, 1);
        m.item(11, c.second, 1);
        // Only the first item's field is handed over. The routine has to find the other children
        // through the title, which is how true and false together come out as null.
        ZorShareBQItemUtils::afterBQRateLockedChange(first.findField(pfnBQRateLocked), true,
                                                     pfnBQItemID);
        // The title is looked up again by id, so the check reads what the table now holds.
        EXPECT_EQ(zortest::cell(m.titles.findByID(1).findField(pfnBQRateLocked)), c.expected);
    }
}

TEST(BQItemLocks, AnItemChangeIsFollowedAllTheWayUpWithTheFlagGiven) {
    LockModel m;
    m.title(1, false);
    m.title(2, false, 1);
    m.title(3, false, 2);
    const VelRecord item = m.item(10, true, 3);
    FlagRecorder recorder;
    // Bound only after the records are added, so the list holds nothing from building the model.
    m.model.bindAfterUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &recorder,
                            QString(), false);

    // The flag given is false, so a routine that passed on a fixed true would be caught by the
    // recorder.
    ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), false,
                                                 pfnBQItemID);
    EXPECT_EQ(m.locks(),
              "1{BQRateLocked=true} 2{BQRateLocked=true} 3{BQRateLocked=true} | "
              "10{BQRateLocked=true}");
    // The writes run from title 3 up to title 1, because each title's state is worked out from the
    // one below it, which must be written first.
    EXPECT_EQ(recorder.writes.join(' '),
              "BQItemTitle#3=true/false BQItemTitle#2=true/false BQItemTitle#1=true/false");
    // recorder is declared after m and is destroyed before it, so the binding that was given its
    // address is taken away while it still exists.
    m.model.unbindAfterUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &recorder, false);
}

TEST(BQItemLocks, ATitleLeftWithoutChildrenKeepsItsState) {
    LockModel m;
    m.title(1, true);
    VelRecord item = m.item(10, true, 1);
    // The item leaves the table, but its handle is still used below to name the field that
    // changed.
    ASSERT_TRUE(m.items.remove(item));
    // With no children, all locked and all unlocked are both true of the title, so neither can be
    // concluded and its earlier state, true, has to stand.
    ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), true,
                                                 pfnBQItemID);
    EXPECT_EQ(m.locks(), "1{BQRateLocked=true} | ");
}

// Title 1 has titles 2 and 4 below it. Title 2 holds item 10 and title 3 with item 11; title 4
// holds item 12. Locking title 2 reaches 3, 10 and 11 but not its sibling 4, and title 1 then sees
// one locked and one unlocked child and becomes null.
TEST(BQItemLocks, ATitleLockGoesDownTheWholeSubtreeThenItsParentIsRecomputed) {
    LockModel m;
    m.title(1, false);
    m.title(2, false, 1);
    m.title(3, false, 2);
    m.title(4, false, 1);
    m.item(10, false, 2);
    m.item(11, false, 3);
    m.item(12, false, 4);
    VelRecord t2 = m.titles.findByID(2);
    // The lock is written before the call because the routine hands down the value the field holds
    // at that moment.
    t2.setAsBoolean(pfnBQRateLocked, true);

    ZorShareBQItemUtils::afterTitleBQRateLockedChange(t2.findField(pfnBQRateLocked), true);
    EXPECT_EQ(m.locks(),
              "1{BQRateLocked=null} 2{BQRateLocked=true} 3{BQRateLocked=true} "
              "4{BQRateLocked=false} | "
              "10{BQRateLocked=true} 11{BQRateLocked=true} 12{BQRateLocked=false}");
}

// Null gives no single state to hand down, so item 10 keeps false. Title 1 becomes null although
// both items are unlocked, because its child title 2 counts as mixed.
TEST(BQItemLocks, ANullTitleLockGoesNowhereButItsParentIsStillRecomputed) {
    LockModel m;
    m.title(1, false);
    m.title(2, kNull, 1);
    m.item(10, false, 2);
    m.item(11, false, 1);
    VelRecord t2 = m.titles.findByID(2);

    ZorShareBQItemUtils::afterTitleBQRateLockedChange(t2.findField(pfnBQRateLocked), true);
    EXPECT_EQ(m.locks(),
              "1{BQRateLocked=null} 2{BQRateLocked=null} | "
              "10{BQRateLocked=false} 11{BQRateLocked=false}");
}

TEST(BQItemLocks, TheGivenChildrenAloneSetATitleAndItsAncestorsFollow) {
    LockModel m;
    m.title(1, false);
    m.title(2, false, 1);
    const VelRecord locked = m.title(3, true, 2);
    m.title(4, false, 2);
    VelRecordList given;
    given.add(locked);

    // Title 4 is also a child of title 2 and is unlocked, but it is not in the list. Title 2
    // therefore becomes true, where a reading of all its children would give null, and title 1
    // follows from title 2.
    ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(given, m.titles.findByID(2));
    EXPECT_EQ(m.locks(),
              "1{BQRateLocked=true} 2{BQRateLocked=true} 3{BQRateLocked=true} "
              "4{BQRateLocked=false} | ");

    // An empty list gives nothing to conclude from, so title 1 keeps the true it got above.
    ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(VelRecordList(), m.titles.findByID(1));
    EXPECT_EQ(zortest::cell(m.titles.findByID(1).findField(pfnBQRateLocked)), "true");
}

TEST(BQItemLocks, AnItemsTitleIsRecomputed) {
    LockModel m;
    m.title(1, false);
    m.title(2, false, 1);
    const VelRecord item = m.item(10, true, 2);
    // This routine takes the item's record, not its lock field. The item's true goes to title 2
    // and from there to title 1.
    ZorShareBQItemUtils::sysTitleItemBQRateLocked(item, pfnBQItemID);
    EXPECT_EQ(m.locks(), "1{BQRateLocked=true} 2{BQRateLocked=true} | 10{BQRateLocked=true}");
}

// The items' link to their titles is kept from call to call: a model whose items link by
// another field must not be walked by the link of the one asked before.
TEST(BQItemLocks, AnItemsTitleLinkIsFoundAgainForAnotherModel) {
    LockModel byPid;
    LockModel byTitleId(true, false);
    VelTableDef itemDef;
    itemDef.name = ptnFBFXBQItem;
    const QString titleId = QStringLiteral("TitleID");
    itemDef.fields = {fieldDef(pfnBQRateLocked, VelDataType::Boolean),
                      fieldDef(pfnPID, VelDataType::Integer),
                      fieldDef(titleId, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle)};
    byTitleId.items = byTitleId.db.addTable(itemDef);
    for (LockModel* m : {&byPid, &byTitleId}) {
        m->title(1, false);
        m->title(2, false);
    }
    const VelRecord first = byPid.item(10, true, 1);
    const VelRecord second =
        addRecord(byTitleId.items, {{pfnBQRateLocked, true}, {pfnPID, 1}, {titleId, 2}}, 10);
    ZorShareBQItemUtils::sysTitleItemBQRateLocked(first, pfnBQItemID);
    ZorShareBQItemUtils::sysTitleItemBQRateLocked(second, pfnBQItemID);
    EXPECT_EQ(byPid.locks() + QStringLiteral(" / ") + byTitleId.locks(),
              "1{BQRateLocked=true} 2{BQRateLocked=false} | 10{BQRateLocked=true} / "
              "1{BQRateLocked=false} 2{BQRateLocked=true} | 10{BQRateLocked=true}");
}

// A mixed title is shown to stay mixed by children remembered from an earlier reading; one
// that has since gone, moved or changed without the routines hearing of it must not count.
TEST(BQItemLocks, AChildChangedWithoutTheRoutinesIsReadAsItIsNow) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers, and each works
        // on the model built for its own case.
        void (*change)(LockModel&);
        const char* expected;
    } cases[] = {
        {"deleted", [](LockModel& m) { m.items.remove(m.items.findByID(10)); },
         "1{BQRateLocked=false} 2{BQRateLocked=false} | 11{BQRateLocked=false} "
         "12{BQRateLocked=false}"},
        {"moved to another title",
         [](LockModel& m) { m.items.findByID(10).setAsInteger(pfnPID, 2); },
         "1{BQRateLocked=false} 2{BQRateLocked=false} | 10{BQRateLocked=true} "
         "11{BQRateLocked=false} 12{BQRateLocked=false}"},
        {"unlocked",
         [](LockModel& m) { m.items.findByID(10).setAsBoolean(pfnBQRateLocked, false); },
         "1{BQRateLocked=false} 2{BQRateLocked=false} | 10{BQRateLocked=false} "
         "11{BQRateLocked=false} 12{BQRateLocked=false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockModel m;
        m.title(1, kNull);
        m.title(2, false);
        m.item(10, true, 1);
        const VelRecord eleven = m.item(11, false, 1);
        const VelRecord twelve = m.item(12, false, 1);
        // Reads the title's children once: item 10 is what keeps it mixed.
        ZorShareBQItemUtils::afterBQRateLockedChange(twelve.findField(pfnBQRateLocked), true,
                                                     pfnBQItemID);
        // Title 1 has to be null at this point, with item 10 the one locked child among three;
        // otherwise the change below would prove nothing.
        ASSERT_EQ(zortest::cell(m.titles.findByID(1).findField(pfnBQRateLocked)), "null");

        c.change(m);
        // The call names item 11, which has not changed, so title 1 can turn false only if item 10
        // is read afresh. In the moved case title 2 stays false although the locked item 10 is now
        // below it, since this call recomputes the title of item 11 only.
        ZorShareBQItemUtils::afterBQRateLockedChange(eleven.findField(pfnBQRateLocked), true,
                                                     pfnBQItemID);
        EXPECT_EQ(m.locks(), QString(c.expected));
    }
}

// A record given another title: the title reached counts it, the title left no longer does. A
// former title that is still the record's, or no title, is not walked from.
TEST(BQItemLocks, AParentChangeRecomputesTheTitleReachedAndTheTitleLeft) {
    struct Case {
        const char* name;
        int from, to;  // the item's title before and after; 0 for none
        const char* expected;
    } cases[] = {
        {"from one title to another", 2, 3,
         "1{BQRateLocked=null} 2{BQRateLocked=false} 3{BQRateLocked=null} | "
         "10{BQRateLocked=true} 11{BQRateLocked=false} 12{BQRateLocked=false}"},
        {"from no title", 0, 3,
         "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=null} | "
         "10{BQRateLocked=true} 11{BQRateLocked=false} 12{BQRateLocked=false}"},
        {"to no title", 2, 0,
         "1{BQRateLocked=false} 2{BQRateLocked=false} 3{BQRateLocked=false} | "
         "10{BQRateLocked=true} 11{BQRateLocked=false} 12{BQRateLocked=false}"},
        {"the former title is still its title", 2, 2,
         "1{BQRateLocked=null} 2{BQRateLocked=null} 3{BQRateLocked=false} | "
         "10{BQRateLocked=true} 11{BQRateLocked=false} 12{BQRateLocked=false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockModel m;
        m.title(1, kNull);
        m.title(2, kNull, 1);
        m.title(3, false, 1);
        VelRecord moved = m.item(10, true, c.from ? QVariant(c.from) : kNull);
        m.item(11, false, 2);
        m.item(12, false, 3);
        moved.setValue(pfnPID, c.to ? QVariant(c.to) : kNull);
        ZorShareBQItemUtils::afterParentChange(moved, m.titles.findByID(c.from), true);
        EXPECT_EQ(m.locks(), QString(c.expected));
    }
}

// Measure items name their title through MeasureItemTitleID; their PID names the measure item
// above them, which is no title.
TEST(BQItemLocks, MeasureItemsFollowTheSameRuleThroughTheirTitleLink) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable titles = db.addTable(
        VelTableDef{ptnCSXMMeasureItemTitle,
                    {fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnCSXMMeasureItemTitle),
                     fieldDef(pfnBQRateLocked, VelDataType::Boolean)}});
    VelTable items = db.addTable(VelTableDef{
        ptnCSXMMeasureItem,
        {fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnCSXMMeasureItem),
         fieldDef(pfnMeasureItemTitleID, VelDataType::Integer, vfkData, ptnCSXMMeasureItemTitle),
         fieldDef(pfnBQRateLocked, VelDataType::Boolean)}});
    addRecord(titles, {{pfnBQRateLocked, false}}, 1);
    addRecord(titles, {{pfnBQRateLocked, false}, {pfnPID, 1}}, 2);
    VelRecord first = addRecord(items, {{pfnBQRateLocked, false}, {pfnMeasureItemTitleID, 2}}, 10);
    VelRecord second = addRecord(items, {{pfnBQRateLocked, false}, {pfnMeasureItemTitleID, 2}}, 11);
    // A measure item below another one, under no title: neither counted nor written.
    addRecord(items, {{pfnBQRateLocked, true}, {pfnPID, 10}}, 12);
    auto locks = [&] {
        return zortest::render(titles, {pfnBQRateLocked}) + QStringLiteral(" | ") +
               zortest::render(items, {pfnBQRateLocked});
    };

    first.setAsBoolean(pfnBQRateLocked, true);
    ZorShareBQItemUtils::afterBQRateLockedChange(first.findField(pfnBQRateLocked), true,
                                                 pfnMeasureItemID);
    EXPECT_EQ(locks(),
              "1{BQRateLocked=null} 2{BQRateLocked=null} | "
              "10{BQRateLocked=true} 11{BQRateLocked=false} 12{BQRateLocked=true}");

    second.setAsBoolean(pfnBQRateLocked, true);
    ZorShareBQItemUtils::sysTitleItemBQRateLocked(second, pfnMeasureItemTitleID);
    EXPECT_EQ(locks(),
              "1{BQRateLocked=true} 2{BQRateLocked=true} | "
              "10{BQRateLocked=true} 11{BQRateLocked=true} 12{BQRateLocked=true}");

    VelRecord root = titles.findByID(1);
    root.setAsBoolean(pfnBQRateLocked, false);
    ZorShareBQItemUtils::afterTitleBQRateLockedChange(root.findField(pfnBQRateLocked), true);
    EXPECT_EQ(locks(),
              "1{BQRateLocked=false} 2{BQRateLocked=false} | "
              "10{BQRateLocked=false} 11{BQRateLocked=false} 12{BQRateLocked=true}");
}

TEST(BQItemLocks, PartialAndCorruptModelsAreHandledWithoutFailing) {
    {
        SCOPED_TRACE("titles without a lock");
        LockModel m(false);
        m.title(1, kNull);
        const VelRecord item = m.item(10, true, 1);
        EXPECT_NO_THROW(ZorShareBQItemUtils::afterBQRateLockedChange(
            item.findField(pfnBQRateLocked), true, pfnBQItemID));
        EXPECT_NO_THROW(ZorShareBQItemUtils::sysTitleItemBQRateLocked(item, pfnBQItemID));
    }
    {
        SCOPED_TRACE("no item table");
        LockModel m(true, false);
        VelRecord t1 = m.title(1, false);
        m.title(2, false, 1);
        t1.setAsBoolean(pfnBQRateLocked, true);
        EXPECT_NO_THROW(
            ZorShareBQItemUtils::afterTitleBQRateLockedChange(t1.findField(pfnBQRateLocked), true));
        EXPECT_EQ(zortest::render(m.titles, {pfnBQRateLocked}),
                  "1{BQRateLocked=true} 2{BQRateLocked=true}");
    }
    {
        SCOPED_TRACE("empty handles");
        EXPECT_NO_THROW(
            ZorShareBQItemUtils::afterBQRateLockedChange(VelField(), true, pfnBQItemID));
        EXPECT_NO_THROW(ZorShareBQItemUtils::afterTitleBQRateLockedChange(VelField(), true));
        EXPECT_NO_THROW(
            ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(VelRecordList(), VelRecord()));
        EXPECT_NO_THROW(ZorShareBQItemUtils::sysTitleItemBQRateLocked(VelRecord(), pfnBQItemID));
        EXPECT_NO_THROW(ZorShareBQItemUtils::afterParentChange(VelRecord(), VelRecord(), true));
    }
    {
        SCOPED_TRACE("titles that are each other's parent");
        LockModel m;
        m.title(1, false, 2);
        VelRecord t2 = m.title(2, false, 1);
        const VelRecord item = m.item(10, true, 1);
        ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), true,
                                                     pfnBQItemID);
        t2.setAsBoolean(pfnBQRateLocked, false);
        ZorShareBQItemUtils::afterTitleBQRateLockedChange(t2.findField(pfnBQRateLocked), true);
        EXPECT_EQ(m.locks(),
                  "1{BQRateLocked=false} 2{BQRateLocked=false} | 10{BQRateLocked=false}");
    }
}

TEST(BQItemLocks, EachRoutineIsJournaledAndCanBeMadeToFailBeforeItWrites) {
    LockModel m;
    m.title(1, false);
    const VelRecord item = m.item(10, true, 1);
    zortest::JournalRecorder journal;
    ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), true,
                                                 pfnBQItemID);
    ZorShareBQItemUtils::afterTitleBQRateLockedChange(m.titles[0].findField(pfnBQRateLocked),
                                                      false);
    VelRecordList children;
    children.add(item);
    ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(children, m.titles[0]);
    ZorShareBQItemUtils::sysTitleItemBQRateLocked(item, pfnBQItemID);
    ZorShareBQItemUtils::afterParentChange(item, VelRecord(), true);
    EXPECT_EQ(journal.calls.join('\n'),
              "ZorShareBQItemUtils::afterBQRateLockedChange(FBFX:BQItem#10.BQRateLocked,true,"
              "BQItemID)\n"
              "ZorShareBQItemUtils::afterTitleBQRateLockedChange(FBFX:BQItemTitle#1.BQRateLocked,"
              "false)\n"
              "ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked([FBFX:BQItem#10],"
              "FBFX:BQItemTitle#1)\n"
              "ZorShareBQItemUtils::sysTitleItemBQRateLocked(FBFX:BQItem#10,BQItemID)\n"
              "ZorShareBQItemUtils::afterParentChange(FBFX:BQItem#10,-,true)");

    m.titles[0].setAsBoolean(pfnBQRateLocked, false);
    ZorShareJournal::failOn("ZorShareBQItemUtils::afterBQRateLockedChange");
    try {
        ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), true,
                                                     pfnBQItemID);
        ADD_FAILURE() << "no failure";
    } catch (const TeskException& e) {
        EXPECT_EQ(e.code(), -2);
    }
    EXPECT_EQ(zortest::cell(m.titles[0].findField(pfnBQRateLocked)), "false");
}

}  // namespace

// The walk up keeps the first titles it passes inline and the rest in a set: a chain or a cycle
// longer than the inline part is still followed to its end, and a cycle still ends the walk.
TEST(BQItemLocks, AWalkUpPastManyTitlesReachesTheRootAndEndsOnACycle) {
    const int depth = 40;
    struct Case {
        const char* name;
        bool cycle;  // the top title's parent is the bottom one
        const char* topLock;
        const char* bottomLock;
    } cases[] = {
        {"a chain", false, "1{BQRateLocked=true}", "40{BQRateLocked=true}"},
        {"a cycle", true, "1{BQRateLocked=null}", "40{BQRateLocked=null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockModel m;
        // Each title hangs under the one numbered just below it, so 1 is the top and 40 the
        // bottom. In the cycle, title 1 gets 40 as its parent.
        for (int id = 1; id <= depth; ++id)
            m.title(id, false, id > 1 ? QVariant(id - 1) : c.cycle ? QVariant(depth) : kNull);
        const VelRecord item = m.item(100, true, depth);
        // In the chain each title has one child and it is locked, so true travels from 40 to 1. In
        // the cycle title 40 has two children, the locked item 100 and the still unlocked title 1,
        // so it becomes null, and null then passes up to title 1.
        ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), true,
                                                     pfnBQItemID);
        // Each record shows a single field and holds no space, so splitting at spaces gives one
        // entry per title, the top one first and the bottom one last.
        const QStringList titles = zortest::render(m.titles, {pfnBQRateLocked}).split(' ');
        EXPECT_EQ(titles.first() + ' ' + titles.last(),
                  QString::fromLatin1(c.topLock) + ' ' + c.bottomLock);
    }
}
