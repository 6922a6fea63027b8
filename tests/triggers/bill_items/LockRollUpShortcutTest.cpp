// The lock roll-up reads the title's own state and a few remembered children instead of every
// sibling on each change. These are the states that a full recount of every title's children
// gives, on the trees where a shortcut could go wrong; the trees start as the rules leave them.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <random>

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "triggers/bill_items/ZorBQRateLockedTrigger.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::addRecord;
using zortest::fieldDef;

// "1" locked, "0" unlocked, "n" null.
QVariant lockOf(const QString& text) {
    // Any text but "n" and "1" reads as unlocked, the empty text included, so a mistyped lock in a
    // row becomes false without an error.
    if (text == QLatin1String("n")) return QVariant();
    return QVariant(text == QLatin1String("1"));
}

enum class Op {
    LockItem,
    LockTitle,
    InsertItem,
    DeleteItem,
    DeleteTitle,
    Begin,
    End,
    MoveItem,
    MoveTitle
};

struct Edit {
    Op op;
    int id = 0;          // the record edited or inserted
    const char* lock{};  // the lock written or inserted
    int parent = 0;      // the title of an inserted or moved record; 0 for none
};

// The texts are bare pointers that the case does not own. Literals last for the whole run, but
// text built at run time has to stay alive in a variable of the caller until build() has read it.
struct Case {
    const char* name;
    // "id:parent:lock" each; parent "-" for a root title.
    const char* titles;
    // The parent must be a title's number here. The "-" of a root is understood for titles only,
    // and would turn into parent 0 in an item row.
    const char* items;
    std::vector<Edit> edits;
    // Compared as text with what state() returns, so the spacing, the lone "|" and the order of
    // the records have to match too. A deleted record is simply absent.
    const char* expected;  // every title, then every item
};

class LockRollUpShortcut : public ::testing::Test {
  protected:
    void build(const Case& c) {
        while (items.recordCount() > 0) items.remove(items[0]);
        while (titles.recordCount() > 0) titles.remove(titles[0]);
        for (const QString& row : QString(c.titles).split(' ', Qt::SkipEmptyParts)) {
            const QStringList parts = row.split(':');
            addRecord(titles,
                      {{pfnPID, parts[1] == "-" ? QVariant() : QVariant(parts[1].toInt())},
                       {pfnBQRateLocked, lockOf(parts[2])}},
                      parts[0].toInt());
        }
        for (const QString& row : QString(c.items).split(' ', Qt::SkipEmptyParts)) {
            const QStringList parts = row.split(':');
            addItem(parts[0].toInt(), parts[1].toInt(), parts[2]);
        }
    }
    void addItem(int id, int parent, const QString& lock) {
        addRecord(items, {{pfnPID, parent}, {pfnRate, id}, {pfnBQRateLocked, lockOf(lock)}}, id);
    }
    void apply(const Edit& e) {
        switch (e.op) {
            case Op::LockItem:
                items.findByID(e.id).setValue(pfnBQRateLocked, lockOf(e.lock));
                break;
            case Op::LockTitle:
                titles.findByID(e.id).setValue(pfnBQRateLocked, lockOf(e.lock));
                break;
            case Op::InsertItem:
                addItem(e.id, e.parent, e.lock);
                break;
            case Op::DeleteItem:
                items.remove(items.findByID(e.id));
                break;
            case Op::DeleteTitle:
                titles.remove(titles.findByID(e.id));
                break;
            case Op::Begin:
                model.beginUpdate();
                break;
            case Op::End:
                model.endUpdate();
                break;
            case Op::MoveItem:
                items.findByID(e.id).setValue(pfnPID, e.parent ? QVariant(e.parent) : QVariant());
                break;
            case Op::MoveTitle:
                titles.findByID(e.id).setValue(pfnPID, e.parent ? QVariant(e.parent) : QVariant());
                break;
        }
    }
    // Each case's tree built as the rules leave it, its edits made with the rules: every case
    // ends in the state it expects, compared once, a line per case.
    template <size_t N>
    void expectEnds(const Case (&cases)[N]) {
        QStringList got, expected;
        for (const Case& c : cases) {
            trigger.detach(model);
            build(c);
            trigger.attach(model);
            for (const Edit& e : c.edits) apply(e);
            got << QStringLiteral("%1: %2").arg(c.name, state());
            expected << QStringLiteral("%1: %2").arg(c.name, c.expected);
        }
        trigger.detach(model);
        EXPECT_EQ(got.join('\n'), expected.join('\n'));
    }
    QString state() const {
        QStringList cells;
        for (int i = 0; i < titles.recordCount(); ++i)
            cells << QStringLiteral("T%1=%2")
                         .arg(titles[i].id())
                         .arg(zortest::cell(titles[i].findField(pfnBQRateLocked)));
        cells << QStringLiteral("|");
        for (int i = 0; i < items.recordCount(); ++i)
            cells << QStringLiteral("I%1=%2")
                         .arg(items[i].id())
                         .arg(zortest::cell(items[i].findField(pfnBQRateLocked)));
        return cells.join(' ');
    }

    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable titles = db.addTable(
        VelTableDef{ptnFBFXBQItemTitle,
                    {fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle),
                     fieldDef(pfnBQRateLocked, VelDataType::Boolean)}});
    VelTable items = db.addTable(VelTableDef{
        ptnFBFXBQItem,
        {fieldDef(pfnBQRateLocked, VelDataType::Boolean), fieldDef(pfnRate, VelDataType::Float),
         fieldDef(pfnLockedBQRate, VelDataType::Float),
         fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnFBFXBQItemTitle)}});
    ZorBQRateLockedTrigger trigger;
};

TEST_F(LockRollUpShortcut, GivesTheStatesOfAFullRecount) {
    // Root 1 over titles 2 and 3 in most trees.
    const Case cases[] = {
        {"locking the last unlocked item of a mixed title",
         "1:-:n 2:1:n 3:1:1",
         "10:2:1 11:2:1 12:2:0 13:3:1",
         {{Op::LockItem, 12, "1"}},
         "T1=true T2=true T3=true | I10=true I11=true I12=true I13=true"},
        {"locking one more item of a mixed title",
         "1:-:n 2:1:n 3:1:1",
         "10:2:1 11:2:0 12:2:0 13:3:1",
         {{Op::LockItem, 11, "1"}},
         "T1=null T2=null T3=true | I10=true I11=true I12=false I13=true"},
        {"unlocking one item of a locked title",
         "1:-:1 2:1:1 3:1:1",
         "10:2:1 11:2:1 12:3:1",
         {{Op::LockItem, 11, "0"}},
         "T1=null T2=null T3=true | I10=true I11=false I12=true"},
        {"unlocking the only item of a locked title",
         "1:-:1 2:1:1 3:1:1",
         "10:2:1 12:3:1",
         {{Op::LockItem, 10, "0"}},
         "T1=null T2=false T3=true | I10=false I12=true"},
        {"an item never locked, locked and unlocked again",
         "1:-:0 2:1:0",
         "10:2:n 11:2:0",
         {{Op::LockItem, 10, "1"}, {Op::LockItem, 10, "0"}},
         "T1=false T2=false | I10=false I11=false"},
        {"a null child title keeps its parent mixed",
         "1:-:n 2:1:n 3:2:1 4:2:0",
         "10:2:0 11:3:1",
         {{Op::LockItem, 10, "1"}},
         "T1=null T2=null T3=true T4=false | I10=true I11=true"},
        {"a null child title's items all locked at last",
         "1:-:n 2:1:n 3:2:n",
         "10:2:1 11:3:1 12:3:0",
         {{Op::LockItem, 12, "1"}},
         "T1=true T2=true T3=true | I10=true I11=true I12=true"},
        {"locking a title of nested titles and items",
         "1:-:0 2:1:0 3:2:0 4:2:0 5:1:0",
         "10:2:0 11:3:0 12:4:0 13:5:0",
         {{Op::LockTitle, 2, "1"}},
         "T1=null T2=true T3=true T4=true T5=false | I10=true I11=true I12=true I13=false"},
        {"locking the other titles too locks the root",
         "1:-:n 2:1:1 3:2:1 5:1:0",
         "10:2:1 11:3:1 13:5:0",
         {{Op::LockTitle, 5, "1"}},
         "T1=true T2=true T3=true T5=true | I10=true I11=true I13=true"},
        {"unlocking a middle title under a locked root",
         "1:-:1 2:1:1 3:2:1 4:1:1",
         "10:2:1 11:3:1 12:4:1",
         {{Op::LockTitle, 3, "0"}},
         "T1=null T2=null T3=false T4=true | I10=true I11=false I12=true"},
        {"clearing a title's lock to null",
         "1:-:1 2:1:1",
         "10:2:1",
         {{Op::LockTitle, 2, "n"}},
         "T1=true T2=null | I10=true"},
        {"deleting the last locked item of a mixed title",
         "1:-:n 2:1:n 3:1:0",
         "10:2:0 11:2:1 12:2:0 13:3:0",
         {{Op::DeleteItem, 11}},
         "T1=false T2=false T3=false | I10=false I12=false I13=false"},
        {"deleting the last unlocked item of a mixed title",
         "1:-:n 2:1:n 3:1:1",
         "10:2:1 11:2:0 12:3:1",
         {{Op::DeleteItem, 11}},
         "T1=true T2=true T3=true | I10=true I12=true"},
        {"deleting the only item of a title",
         "1:-:n 2:1:1 3:1:0",
         "10:2:1 11:3:0",
         {{Op::DeleteItem, 10}},
         "T1=null T2=true T3=false | I11=false"},
        {"inserting a locked item under an unlocked title",
         "1:-:0 2:1:0",
         "10:2:0",
         {{Op::InsertItem, 11, "1", 2}},
         "T1=null T2=null | I10=false I11=true"},
        {"inserting an unlocked item under an unlocked title",
         "1:-:0 2:1:0",
         "10:2:0",
         {{Op::InsertItem, 11, "0", 2}},
         "T1=false T2=false | I10=false I11=false"},
        {"inserting a locked and an unlocked item under a locked title",
         "1:-:1 2:1:1",
         "10:2:1",
         {{Op::InsertItem, 11, "1", 2}, {Op::InsertItem, 12, "0", 2}},
         "T1=null T2=null | I10=true I11=true I12=false"},
        {"inserting both kinds under a mixed title",
         "1:-:n 2:1:n",
         "10:2:1 11:2:0",
         {{Op::InsertItem, 12, "1", 2}, {Op::InsertItem, 13, "0", 2}},
         "T1=null T2=null | I10=true I11=false I12=true I13=false"},
        {"inserting under a title without children that holds the other state",
         "1:-:1 2:1:1",
         "",
         {{Op::InsertItem, 10, "0", 2}},
         "T1=false T2=false | I10=false"},
        {"inserting a never locked item under a locked title",
         "1:-:1 2:1:1",
         "10:2:1",
         {{Op::InsertItem, 11, "n", 2}},
         "T1=null T2=null | I10=true I11=null"},
        {"locking every item of a mixed title in one batch",
         "1:-:n 2:1:n 3:1:1",
         "10:2:0 11:2:1 12:2:0 13:3:1",
         {{Op::Begin}, {Op::LockItem, 10, "1"}, {Op::LockItem, 12, "1"}, {Op::End}},
         "T1=true T2=true T3=true | I10=true I11=true I12=true I13=true"},
        {"unlocking every item of a locked title in one batch",
         "1:-:1 2:1:1",
         "10:2:1 11:2:1",
         {{Op::Begin}, {Op::LockItem, 10, "0"}, {Op::LockItem, 11, "0"}, {Op::End}},
         "T1=false T2=false | I10=false I11=false"},
        {"an item locked and unlocked again in one batch",
         "1:-:0 2:1:0",
         "10:2:0 11:2:0",
         {{Op::Begin}, {Op::LockItem, 10, "1"}, {Op::LockItem, 10, "0"}, {Op::End}},
         "T1=false T2=false | I10=false I11=false"},
        {"locking a title and unlocking one of its items in one batch",
         "1:-:0 2:1:0",
         "10:2:0 11:2:0",
         {{Op::Begin}, {Op::LockTitle, 2, "1"}, {Op::LockItem, 11, "0"}, {Op::End}},
         "T1=null T2=null | I10=true I11=false"},
        {"deleting a locked title from a mixed parent",
         "1:-:n 2:1:1 3:1:0",
         "10:2:1 11:3:0",
         {{Op::DeleteTitle, 2}},
         "T1=false T3=false | I10=true I11=false"},
        // Clearing a title to null asks nothing of its parent; the next change below the parent
        // shows it the mixed title, also through a sibling that shows the parent's state.
        {"a title cleared to null, then an equal item inserted under its sibling",
         "1:-:1 2:1:1 3:1:1",
         "10:2:1 11:3:1",
         {{Op::LockTitle, 3, "n"}, {Op::InsertItem, 12, "1", 2}},
         "T1=null T2=true T3=null | I10=true I11=true I12=true"},
        {"a title cleared to null, then an equal item deleted under its sibling",
         "1:-:0 2:1:0 3:1:0",
         "10:2:0 11:2:0 12:3:0",
         {{Op::LockTitle, 3, "n"}, {Op::DeleteItem, 11}},
         "T1=null T2=false T3=null | I10=false I12=false"},
    };
    expectEnds(cases);
}

// An item or a title given another title through its PID once left both titles as they were,
// and the next change below the title it reached that showed that title's stale state was taken
// to leave it so: an unlocked title went on holding a locked item.
TEST_F(LockRollUpShortcut, ARecordMovedByItsPIDLeavesNeitherTitleStale) {
    const Case cases[] = {
        {"a locked item moved under an unlocked title, then an unlocked one inserted there",
         "1:-:n 2:1:0 3:1:1",
         "10:2:0 11:3:1 12:3:1",
         {{Op::MoveItem, 12, nullptr, 2}, {Op::InsertItem, 13, "0", 2}},
         "T1=null T2=null T3=true | I10=false I11=true I12=true I13=false"},
        {"the same inside one batch",
         "1:-:n 2:1:0 3:1:1",
         "10:2:0 11:3:1 12:3:1",
         {{Op::Begin}, {Op::MoveItem, 12, nullptr, 2}, {Op::InsertItem, 13, "0", 2}, {Op::End}},
         "T1=null T2=null T3=true | I10=false I11=true I12=true I13=false"},
        {"the last unlocked item of a mixed title moved to a locked one",
         "1:-:n 2:1:n 3:1:1",
         "10:2:1 11:2:0 12:3:1",
         {{Op::MoveItem, 11, nullptr, 3}},
         "T1=null T2=true T3=null | I10=true I11=false I12=true"},
        {"the unlocked item of a mixed title moved to no title",
         "1:-:n 2:1:n",
         "10:2:1 11:2:0",
         {{Op::MoveItem, 11, nullptr, 0}},
         "T1=true T2=true | I10=true I11=false"},
        // The parent left becomes unlocked and pushes that down: nothing below it differs.
        {"a locked title moved from a mixed parent to an unlocked root",
         "1:-:n 2:1:1 3:1:0 4:-:0",
         "10:2:1 11:3:0 12:4:0",
         {{Op::MoveTitle, 2, nullptr, 4}},
         "T1=false T2=true T3=false T4=null | I10=true I11=false I12=false"},
        {"a title moved under the other child of its parent",
         "1:-:n 2:1:1 3:1:0",
         "10:2:1 11:3:0",
         {{Op::MoveTitle, 2, nullptr, 3}},
         "T1=null T2=true T3=null | I10=true I11=false"},
    };
    expectEnds(cases);
}

// Refuses the writes of chosen locks to chosen records, as another rule of the host may.
class LockRefuser : public VelBeforeUpdateFieldImpl {
  public:
    // Each entry names a record and one value. With "T3=true" title 3 cannot be locked, but it can
    // still be unlocked or cleared.
    QSet<QString> refused;  // "T3=true", "I12=null"

  protected:
    // Sets allow to false and leaves it alone otherwise, so a refusal by another handler of the
    // same write is not overturned.
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override {
        (void)flag;
        // Taken from the new value, because the field still holds the old one before the update.
        const QString value = newValue.isNull()   ? QStringLiteral("null")
                              : newValue.toBool() ? QStringLiteral("true")
                                                  : QStringLiteral("false");
        // Whatever is not the title table counts as items, so bind this to the lock fields of
        // these two tables only.
        const QString prefix =
            field.record().table().fullName() == ptnFBFXBQItemTitle ? QStringLiteral("T") : "I";
        if (refused.contains(prefix + QString::number(field.record().id()) + '=' + value))
            allow = false;
    }
};

// Clears the lock of a chosen record whenever it is written true, as another rule may.
class LockClearer : public VelAfterUpdateFieldImpl {
  public:
    // Zero stands for no title, since the titles are numbered from 1.
    int title = 0;

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override {
        (void)flag;
        // The null check also ends the handler's own effect: clearing the lock is another write to
        // the same field, and it must not be answered with one more. Only the record number is
        // compared, so the handler belongs on the title table alone.
        if (field.record().id() != title || field.isNull() || !field.asBoolean()) return;
        VelRecord record = field.record();
        record.setIsNull(pfnBQRateLocked, true);
    }
};

// The final state of every seeded script (titles, items, then the items' locked rates), one line
// each, as the rules wrote it when the push-down still followed up every record it wrote, but for
// two groups of scripts in which those rules left a title that did not show what its children
// give. The 19 with a write refused or changed below a title being locked, or a batch whose
// follow-ups the command mode cut short, end as the push-down that writes each record once ends
// them. The 23 with a title deleted from a parent that holds items (the parent was recomputed
// from its child titles alone) or a title given another parent through its PID (neither parent
// heard of it) end as the rules that count a title's own items and follow a link change up both
// titles end them.
// Script 127 (title 1 made its own grandparent, and cleared whenever it is locked) ends with
// title 3 null, as its cleared child gives, since the items' delayed roll-ups run when the
// edit's cascade ends rather than in the middle of the push-down.
const char* const kScriptsFile = ZOR_SOURCE_DIR "/tests/triggers/bill_items/LockScripts.txt";

TEST_F(LockRollUpShortcut, RandomScriptsEndAsRecorded) {
    LockRefuser refuser;
    LockClearer clearer;
    QStringList got, scripts;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
        auto anyLock = [&]() { return below(3) == 0 ? "n" : below(2) ? "1" : "0"; };
        trigger.detach(model);
        model.setCommandMode(0);
        // Titles 1..n, each under an earlier one (a few roots); items 100.. under any title.
        const int titleCount = 2 + below(14);
        const int itemCount = below(30);
        QStringList titleRows, itemRows;
        std::vector<int> itemParents;
        for (int id = 1; id <= titleCount; ++id) {
            const bool root = id == 1 || below(8) == 0;
            titleRows << QStringLiteral("%1:%2:%3")
                             .arg(id)
                             .arg(root ? QStringLiteral("-") : QString::number(1 + below(id - 1)))
                             .arg(anyLock());
        }
        for (int i = 0; i < itemCount; ++i)
            itemRows << QStringLiteral("%1:%2:%3")
                            .arg(100 + i)
                            .arg(1 + below(titleCount))
                            .arg(anyLock());
        const QByteArray titleText = titleRows.join(' ').toLatin1();
        const QByteArray itemText = itemRows.join(' ').toLatin1();
        build(Case{"", titleText.constData(), itemText.constData(), {}, ""});
        // The tree starts as the rules leave it: each title what its children give.
        for (int id = titleCount; id >= 1; --id) {
            VelRecord title = titles.findByID(id);
            bool seen[3] = {};
            auto note = [&](const VelRecord& child, bool isTitle) {
                const VelField lock = child.findField(pfnBQRateLocked);
                seen[lock.isNull() ? (isTitle ? 2 : 0) : lock.asBoolean() ? 1 : 0] = true;
            };
            for (int i = 0; i < titles.recordCount(); ++i)
                if (titles[i].asInteger(pfnPID) == id) note(titles[i], true);
            for (int i = 0; i < items.recordCount(); ++i)
                if (items[i].asInteger(pfnPID) == id) note(items[i], false);
            if (seen[2] || (seen[0] && seen[1]))
                title.setIsNull(pfnBQRateLocked, true);
            else if (seen[0] || seen[1])
                title.setAsBoolean(pfnBQRateLocked, seen[1]);
        }
        refuser.refused.clear();
        clearer.title = 0;
        if (below(3) == 0) {
            for (int n = 1 + below(3); n > 0; --n) {
                const QString record = below(2)
                                           ? QStringLiteral("T%1").arg(1 + below(titleCount))
                                           : QStringLiteral("I%1").arg(100 + below(itemCount + 1));
                refuser.refused << record + (below(3) == 0 ? "=null"
                                             : below(2)    ? "=true"
                                                           : "=false");
            }
        }
        if (below(5) == 0) clearer.title = 1 + below(titleCount);
        trigger.attach(model);
        model.bindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &refuser, "");
        model.bindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, &refuser, "");
        model.bindAfterUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &clearer, "",
                              false);
        QStringList script{
            QStringLiteral("titles %1; items %2; refused %3; cleared %4;")
                .arg(titleText, itemText, QStringList(refuser.refused.values()).join(','))
                .arg(clearer.title)};
        auto run = [&](const Edit& e) {
            const char* const ops[] = {"I", "T", "+I", "-I", "-T", "begin", "end", "I>", "T>"};
            script << QStringLiteral("%1%2=%3@%4")
                          .arg(ops[static_cast<int>(e.op)])
                          .arg(e.id)
                          .arg(e.lock ? e.lock : "")
                          .arg(e.parent);
            apply(e);
        };
        int nextItem = 100 + itemCount;
        bool inBatch = false;
        for (int e = 0, edits = 10 + below(30); e < edits; ++e) {
            auto anyTitle = [&]() {
                return titles.recordCount() ? titles[below(titles.recordCount())].id() : 0;
            };
            auto anyItem = [&]() {
                return items.recordCount() ? items[below(items.recordCount())].id() : 0;
            };
            const int kind = below(100);
            const char* lock = anyLock();
            if (kind < 40) {
                if (const int id = anyTitle()) run({Op::LockTitle, id, lock});
            } else if (kind < 70) {
                if (const int id = anyItem()) run({Op::LockItem, id, lock});
            } else if (kind < 78) {
                if (const int parent = anyTitle()) run({Op::InsertItem, nextItem++, lock, parent});
            } else if (kind < 83) {
                if (const int id = anyItem()) run({Op::DeleteItem, id});
            } else if (kind < 86) {
                if (const int id = anyTitle()) run({Op::DeleteTitle, id});
            } else if (kind < 91) {
                const int id = anyTitle(), parent = anyTitle();
                if (id) {
                    script << QStringLiteral("T%1>%2").arg(id).arg(parent);
                    titles.findByID(id).setAsInteger(pfnPID, parent);
                }
            } else if (kind < 98) {
                run({inBatch ? Op::End : Op::Begin});
                inBatch = !inBatch;
            } else {
                model.setCommandMode(model.doCommandMode() ? 0 : 1);
                script << QStringLiteral("command%1").arg(model.doCommandMode());
            }
        }
        if (inBatch) apply({Op::End});
        model.unbindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &refuser);
        model.unbindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, &refuser);
        model.unbindAfterUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &clearer,
                                false);
        QStringList rates;
        for (int i = 0; i < items.recordCount(); ++i)
            rates << zortest::cell(items[i].findField(pfnLockedBQRate));
        got << QStringLiteral("%1: %2 | %3").arg(seed).arg(state(), rates.join(' '));
        scripts << script.join(' ');
    }
    trigger.detach(model);
    model.setCommandMode(0);
    QFile file(QString::fromLatin1(kScriptsFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The scripts that end otherwise, each as it ended then and as it ends now.
    QStringList differ;
    for (int i = 0; i < got.size(); ++i) {
        const QString before = i < expected.size() ? expected[i] : QString();
        if (got[i] != before)
            differ << QStringLiteral("%1\nwas %2\nnow %3").arg(scripts[i], before, got[i]);
    }
    EXPECT_EQ(expected.size(), got.size());
    EXPECT_EQ(differ.join('\n'), QString());
}

}  // namespace

namespace {

// A write refused below a title being locked once left the title locked over the unlocked item
// or title: the push-down stopped at nothing, and the follow-ups of the other items took the
// title's own state for granted.
TEST_F(LockRollUpShortcut, APushDownPastARefusedWriteLeavesEachTitleWhatItsChildrenGive) {
    // With item 10 refusing, title 2 holds one unlocked and one locked item and turns null, and so
    // does the root. With title 2 refusing, the push-down still reaches its items 10 and 11. Title
    // 2 stays false because true is the very value it refuses, and the root, over false and true,
    // is null.
    const struct {
        const char* name;
        const char* refused;
        const char* expected;
    } cases[] = {
        {"an item refuses", "I10=true", "T1=null T2=null T3=true | I10=false I11=true I12=true"},
        {"a title refuses", "T2=true", "T1=null T2=false T3=true | I10=true I11=true I12=true"},
    };
    LockRefuser refuser;
    QStringList got, expected;
    for (const auto& c : cases) {
        trigger.detach(model);
        build(Case{"", "1:-:0 2:1:0 3:1:0", "10:2:0 11:2:0 12:3:0", {}, ""});
        trigger.attach(model);
        // Assigning replaces the refusal of the round before, so each case runs with one only.
        refuser.refused = {QString::fromLatin1(c.refused)};
        model.bindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &refuser, "");
        model.bindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, &refuser, "");
        apply({Op::LockTitle, 1, "1"});
        model.unbindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &refuser);
        model.unbindBeforeUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, &refuser);
        got << QStringLiteral("%1: %2").arg(c.name, state());
        expected << QStringLiteral("%1: %2").arg(c.name, c.expected);
    }
    trigger.detach(model);
    EXPECT_EQ(got.join('\n'), expected.join('\n'));
}

}  // namespace

namespace {

// Records every lock write that reaches a binding, in order.
class LockWrites : public VelAfterUpdateFieldImpl {
  public:
    // One entry for each write that went through, so a record written twice appears twice. Refused
    // writes do not appear, as this is bound after the update.
    QStringList writes;

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override {
        (void)flag;
        writes << QStringLiteral("%1%2=%3")
                      .arg(field.record().table().fullName() == ptnFBFXBQItemTitle ? "T" : "I")
                      .arg(field.record().id())
                      .arg(zortest::cell(field));
    }
};

// A title's lock once reached each record below it two or three times (value, null, value), as
// the follow-ups of each record written recomputed the titles above it half-way through.
TEST_F(LockRollUpShortcut, APushDownWritesEachRecordOnceAndItsParentOnce) {
    // Title 2 holds titles 3 and 4 and item 12, with items 10 and 11 one level further down. Title
    // 5 with item 13 lies outside the locked part and must not be written.
    build(Case{"", "1:-:0 2:1:0 3:2:0 4:2:0 5:1:0", "10:3:0 11:4:0 12:2:0 13:5:0", {}, ""});
    trigger.attach(model);
    LockWrites recorder;
    model.bindAfterUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &recorder, "", false);
    model.bindAfterUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, &recorder, "", false);
    // Expected are seven writes: each child title followed by its own item, then item 12, then the
    // root once. The root goes straight to null because title 5 is still unlocked; a recompute
    // half-way would add entries.
    apply({Op::LockTitle, 2, "1"});
    model.unbindAfterUpdate(pdnBusinessDB, ptnFBFXBQItemTitle, pfnBQRateLocked, &recorder, false);
    model.unbindAfterUpdate(pdnBusinessDB, ptnFBFXBQItem, pfnBQRateLocked, &recorder, false);
    trigger.detach(model);
    // The recorder, bound after the rules, hears of the edited title last.
    EXPECT_EQ(recorder.writes.join(' ') + QStringLiteral(" | ") + state(),
              QStringLiteral("T3=true I10=true T4=true I11=true I12=true T1=null T2=true | "
                             "T1=null T2=true T3=true T4=true T5=false | I10=true I11=true "
                             "I12=true I13=false"));
}

}  // namespace

namespace {

// A title's lock once went down one nested event per level, so that a chain of titles deeper
// than the model's bound on nested events failed to lock.
TEST_F(LockRollUpShortcut, APushDownDownAChainDeeperThanTheEventBoundLocksItAll) {
    // Forty titles, each under the one before, and a single item under the last. The lock must
    // travel the whole chain to reach it.
    QStringList rows;
    for (int id = 1; id <= 40; ++id)
        rows << QStringLiteral("%1:%2:0").arg(id).arg(id == 1 ? QStringLiteral("-")
                                                              : QString::number(id - 1));
    const QByteArray text = rows.join(' ').toLatin1();
    build(Case{"", text.constData(), "100:40:0", {}, ""});
    // Far below the 40 levels of the chain, so a push-down that nested an event for each level
    // would hit the bound before the end.
    model.setMaxEventDepth(10);
    trigger.attach(model);
    apply({Op::LockTitle, 1, "1"});
    trigger.detach(model);
    model.setMaxEventDepth(1000);
    QStringList locked;
    for (int id = 1; id <= 40; ++id) locked << QStringLiteral("T%1=true").arg(id);
    EXPECT_EQ(state(), locked.join(' ') + QStringLiteral(" | I100=true"));
}

}  // namespace
