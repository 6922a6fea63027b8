// Invariant the roll-up keeps and relies on: a title's BQRateLocked is what its children give
// (the header says what), except while a change below it is on its way up to it, below a title
// whose lock is being pushed down until the push-down ends, and inside a host batch until the
// follow-ups queued there have run. Every routine ends by walking from the change up to the root,
// each title taking the state its children give; the walk reads a title's child titles but takes
// its own state for its items, and reads the items only when the change may alter that state and
// no remembered child settles it.
#include "zorshare/ZorShareBQItemUtils.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <list>
#include <utility>
#include <vector>

#include "ZorShareFields.h"
#include "vel/VelModel.h"
#include "vel/VelTable.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

using zorshare_detail::hasField;

namespace {

const char* const kFamily = "ZorShareBQItemUtils";

QString describe(const VelRecord& record) {
    if (record.isEmpty()) return QStringLiteral("-");
    return QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

QString describe(const VelField& field) {
    if (field.isEmpty()) return QStringLiteral("-");
    return describe(field.record()) + QLatin1Char('.') + field.fieldName();
}

QString describe(const VelRecordList& records) {
    QStringList texts;
    for (const VelRecord& record : records) texts << describe(record);
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString describe(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

bool hasLock(const VelRecord& record) {
    return !record.findField(pfnBQRateLocked).isEmpty();
}

// The priced items and the titles that summarise their locks: bill items under their titles,
// measure items under theirs.
struct Family {
    QString items;
    QString titles;
};

Family findFamily(const VelTable& table) {
    if (table.isEmpty()) return Family();
    const Family families[] = {{ptnFBFXBQItem, ptnFBFXBQItemTitle},
                               {ptnCSXMMeasureItem, ptnCSXMMeasureItemTitle}};
    for (const Family& family : families) {
        if (table.isSelfName(family.items) || table.isSelfName(family.titles)) return family;
    }
    return Family();
}

// The field of the item table that names an item's title: the first one that links to the
// title table (PID for bill items, MeasureItemTitleID for measure items, whose PID names the
// measure item above).
QString findTitleLink(const VelTable& items, const QString& titles) {
    if (items.isEmpty()) return QString();
    const VelTable titleTable = items.database().findTable(titles);
    if (titleTable.isEmpty()) return QString();
    const VelFieldSchemas fields = items.tableSchema().fieldSchemas();
    for (int i = 0; i < fields.count(); ++i) {
        const VelFieldSchema field = fields[i];
        if (field.isForeignKey() &&
            items.database().findTable(field.linkTableName()) == titleTable) {
            return field.name();
        }
    }
    return QString();
}

// findTitleLink and its detail link ("~" and the link), kept from call to call while the model's
// structure stays as it is: every insert asks it, and it reads every field of the item table.
// Kept by the tables' names, not handles, so that it keeps no closed project's tables alive; a
// model without a generation is asked afresh. Per thread, as the models edited on a thread are.
struct TitleLink {
    QString items, titles, link, detail;
};

TitleLink cachedTitleLink(const VelTable& items, const QString& titles) {
    auto find = [&] {
        // Texts of its own: a name may be a literal of a library unloaded before the thread ends.
        const auto own = [](const QString& text) { return QString(text.constData(), text.size()); };
        TitleLink found{own(items.fullName()), own(titles), own(findTitleLink(items, titles)),
                        QString()};
        if (!found.link.isEmpty()) found.detail = QStringLiteral("~") + found.link;
        return found;
    };
    struct Links {
        qint64 generation = 0;
        std::vector<TitleLink> links;
    };
    thread_local Links cache;
    const qint64 generation = items.schemaGeneration();
    if (generation == 0) return find();
    if (generation != cache.generation) {
        cache.links.clear();
        cache.generation = generation;
    }
    const QString name = items.fullName();
    for (const TitleLink& link : cache.links)
        if (link.items == name && link.titles == titles) return link;
    cache.links.push_back(find());
    return cache.links.back();
}

// What the names of a table tell the routines (its family, whether it holds titles, the link of
// its items to their titles), kept by table for the length of one routine call: a walk up meets
// the same two tables again and again. Per thread, as the models edited on a thread are; a
// routine called from inside another keeps its own.
class TableFacts {
  public:
    TableFacts() : outer_(current_) { current_ = this; }
    ~TableFacts() { current_ = outer_; }
    TableFacts(const TableFacts&) = delete;
    TableFacts& operator=(const TableFacts&) = delete;

    struct Facts {
        Family family;
        bool title = false;
        QString linkTitles, link, detailLink;  // the links found for linkTitles, when asked
        bool linkKnown = false;
    };
    // The facts of the table, from the innermost routine call running (found afresh outside).
    static Facts& of(const VelTable& table) {
        thread_local Facts loose;
        if (!current_) {
            loose = Facts{};
            fill(loose, table);
            return loose;
        }
        TableFacts& facts = *current_;
        for (size_t i = 0; i < facts.nearCount_; ++i)
            if (facts.near_[i].table == table) return facts.near_[i].facts;
        for (Entry& entry : facts.far_)
            if (entry.table == table) return entry.facts;
        Entry* entry = nullptr;
        if (facts.nearCount_ < facts.near_.size()) {
            entry = &facts.near_[facts.nearCount_++];
        } else {
            facts.far_.emplace_back();
            entry = &facts.far_.back();
        }
        entry->table = table;
        fill(entry->facts, table);
        return entry->facts;
    }

  private:
    static void fill(Facts& facts, const VelTable& table) {
        facts.family = findFamily(table);
        facts.title = !facts.family.titles.isEmpty() && table.isSelfName(facts.family.titles);
    }
    struct Entry {
        VelTable table;
        Facts facts;
    };
    static thread_local TableFacts* current_;
    TableFacts* const outer_;
    // The first tables inline, since a call meets few (an item table and a title table); the
    // rest in a list. Neither moves an entry: the facts handed out stay where they are.
    std::array<Entry, 4> near_;
    size_t nearCount_ = 0;
    std::list<Entry> far_;
};
thread_local TableFacts* TableFacts::current_ = nullptr;

Family familyOf(const VelTable& table) {
    return TableFacts::of(table).family;
}

bool isTitle(const VelRecord& record) {
    return !record.isEmpty() && TableFacts::of(record.table()).title;
}

const TableFacts::Facts* titleLinkFacts(const VelTable& items, const QString& titles) {
    if (items.isEmpty()) return nullptr;
    TableFacts::Facts& facts = TableFacts::of(items);
    if (!facts.linkKnown || facts.linkTitles != titles) {
        const TitleLink found = cachedTitleLink(items, titles);
        facts.link = found.link;
        facts.detailLink = found.detail;
        facts.linkTitles = titles;
        facts.linkKnown = true;
    }
    return &facts;
}

QString titleLinkOf(const VelTable& items, const QString& titles) {
    const TableFacts::Facts* facts = titleLinkFacts(items, titles);
    return facts ? facts->link : QString();
}

// The link of the items to their title as detailRecords names it: "~" and the link, empty when
// they have none.
QString titleDetailLinkOf(const VelTable& items, const QString& titles) {
    const TableFacts::Facts* facts = titleLinkFacts(items, titles);
    return facts ? facts->detailLink : QString();
}

// The title above the record: the parent of a title (its PID), the title of an item.
VelRecord titleAbove(const VelRecord& record) {
    if (record.isEmpty()) return VelRecord();
    const VelTable table = record.table();
    const QString link = isTitle(record) ? pfnPID : titleLinkOf(table, familyOf(table).titles);
    if (link.isEmpty()) return VelRecord();
    const VelRecord master = record.findField(link).masterRecord();
    return isTitle(master) ? master : VelRecord();
}

// The link of a title to its parent, as detailRecords names it.
const QString& parentLink() {
    static const QString link = QStringLiteral("~") + pfnPID;
    return link;
}

VelRecordList childTitlesOf(const VelRecord& title) {
    const VelTable table = title.table();
    if (!hasField(table, pfnPID)) return VelRecordList();
    return title.detailRecords(table.fullName(), parentLink(), false);
}

VelRecordList itemsOf(const VelRecord& title) {
    const Family family = familyOf(title.table());
    const QString link =
        titleDetailLinkOf(title.table().database().findTable(family.items), family.titles);
    if (link.isEmpty()) return VelRecordList();
    return title.detailRecords(family.items, link, false);
}

VelRecordList childrenOf(const VelRecord& title) {
    VelRecordList children = childTitlesOf(title);
    for (const VelRecord& item : itemsOf(title)) children.add(item);
    return children;
}

// What a record shows the title above it. An item that was never locked is unlocked; a title
// that is null is mixed. A record without a lock field shows nothing and does not count.
enum Lock { kUnlocked = 0, kLocked = 1, kMixed = 2, kNone = 3 };

Lock lockOf(const VelRecord& record) {
    const VelField field = record.findField(pfnBQRateLocked);
    if (field.isEmpty()) return kNone;
    if (field.dataIsNull()) return isTitle(record) ? kMixed : kUnlocked;
    return field.asBoolean() ? kLocked : kUnlocked;
}

void writeLock(VelRecord title, Lock lock, bool flag) {
    if (lock == kMixed) {
        title.setIsNull(pfnBQRateLocked, true, flag);
    } else {
        title.setAsBoolean(pfnBQRateLocked, lock == kLocked, flag);
    }
}

// Writes the lock that the children give: true when all are locked, false when none is, null
// when mixed. Children without a lock field do not count; with none that counts, the title
// keeps what it holds.
void setLockFromChildren(VelRecord title, const VelRecordList& children, bool flag) {
    if (!hasLock(title)) return;
    bool seen[kNone] = {};
    for (const VelRecord& child : children) {
        const Lock lock = lockOf(child);
        if (lock != kNone) seen[lock] = true;
    }
    if (!seen[kUnlocked] && !seen[kLocked] && !seen[kMixed]) return;
    writeLock(title,
              seen[kMixed] || (seen[kLocked] && seen[kUnlocked]) ? kMixed
              : seen[kLocked]                                    ? kLocked
                                                                 : kUnlocked,
              flag);
}

// The record is a child of the title now: in its table, linked to it.
bool isChildOf(const VelRecord& record, const VelRecord& title) {
    return !record.isEmpty() && record.isInTable() && titleAbove(record) == title;
}

// Children of recently followed titles, one per lock state, remembered so that a mixed title is
// shown to stay mixed by two of its children instead of all of them. A remembered child is
// checked against the data before it counts (still a child of the title, still in that state),
// so a stale one costs a reading of the title's children, never a wrong state. Per thread, as the
// models edited on a thread are.
class Remembered {
  public:
    using Children = std::array<VelRecord, kNone>;

    // The children remembered for the title; empty ones when it was not among the last few.
    Children& of(const VelRecord& title) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& entry) { return entry.title == title; });
        if (it == entries_.end()) {
            if (entries_.size() == kTitles) entries_.pop_back();
            it = entries_.insert(entries_.begin(), Entry{title, Children()});
        } else if (it != entries_.begin()) {
            std::rotate(entries_.begin(), it, it + 1);
            it = entries_.begin();
        }
        return it->children;
    }

  private:
    static constexpr size_t kTitles = 32;
    struct Entry {
        VelRecord title;
        Children children;
    };
    std::vector<Entry> entries_;  // the most recently used first
};

Remembered::Children& rememberedUnder(const VelRecord& title) {
    thread_local Remembered remembered;
    return remembered.of(title);
}

bool remembers(const Remembered::Children& children, const VelRecord& title, Lock lock,
               const VelRecord& except) {
    const VelRecord& child = children[lock];
    return child != except && isChildOf(child, title) && lockOf(child) == lock;
}

// Reads every child of the title but the one excepted: the states they show, each remembered
// by the last child in table order that shows it (the one a walk in table order reaches last).
std::array<bool, kNone> readOthers(const VelRecord& title, const VelRecord& except,
                                   Remembered::Children& remembered) {
    std::array<bool, kNone> seen{};
    auto note = [&](const VelRecord& child) {
        if (child == except) return;
        const Lock lock = lockOf(child);
        if (lock == kNone) return;
        seen[lock] = true;
        remembered[lock] = child;
    };
    for (const VelRecord& child : childTitlesOf(title)) note(child);
    for (const VelRecord& item : itemsOf(title)) note(item);
    return seen;
}

Lock summary(const std::array<bool, kNone>& seen) {
    if (seen[kMixed] || (seen[kLocked] && seen[kUnlocked])) return kMixed;
    if (seen[kLocked]) return kLocked;
    return seen[kUnlocked] ? kUnlocked : kNone;
}

// True when every child title of the title that counts shows the lock. Child titles are read
// each time: a title cleared to null asks nothing of its parent, so only reading it shows the
// parent that it is mixed below.
bool childTitlesShow(const VelRecord& title, Lock lock) {
    for (const VelRecord& child : childTitlesOf(title)) {
        const Lock shown = lockOf(child);
        if (shown != kNone && shown != lock) return false;
    }
    return true;
}

// The state the title's children give after the child changed, came or went, or kNone when it
// has none that counts (it keeps what it holds). What every child shows, reading as few items as
// the title's own state allows: a title that shows one state, as do its child titles, cannot be
// changed by an item or title that shows the same state, nor by the going of one; a mixed title
// stays mixed while a remembered child differs from the changed one. The child has gone from the
// title when it is no longer one of its children as its link reads now: deleted, or given
// another title. The title shows held, as its lock field reads now.
Lock stateAfter(const VelRecord& title, Lock held, const VelRecord& child) {
    const Lock shown = lockOf(child);
    if (held != kMixed && shown == held && childTitlesShow(title, held)) return held;
    const bool present = isChildOf(child, title);  // read past the shortcut, which needs it not
    Remembered::Children& remembered = rememberedUnder(title);
    Lock result = kNone;
    if (present && shown == kMixed) {
        result = kMixed;
    } else if (present && shown != kNone) {
        const Lock other = shown == kLocked ? kUnlocked : kLocked;
        if (remembers(remembered, title, other, child) ||
            remembers(remembered, title, kMixed, child)) {
            result = kMixed;
        } else {
            const std::array<bool, kNone> seen = readOthers(title, child, remembered);
            result = seen[other] || seen[kMixed] ? kMixed : shown;
        }
    } else {
        const bool mixedRemembered = remembers(remembered, title, kMixed, child) ||
                                     (remembers(remembered, title, kLocked, child) &&
                                      remembers(remembered, title, kUnlocked, child));
        result = mixedRemembered ? kMixed : summary(readOthers(title, child, remembered));
    }
    if (present && shown != kNone && !remembers(remembered, title, shown, VelRecord()))
        remembered[shown] = child;
    return result;
}

// Follows a change of the child (its lock, its coming or its going) up the titles above it: each
// in turn takes the state its children give, up to the root, also above a title left as it was
// (a title above one cleared to null may not show its children yet).
// The titles a walk up has passed, against a cycle in the links: the first few inline, since a
// walk up from an edit is short and most edits make one, the rest in a set.
class Passed {
  public:
    Passed() = default;
    explicit Passed(int id) { insert(id); }

    bool contains(int id) const {
        return std::find(near_.begin(), near_.begin() + count_, id) != near_.begin() + count_ ||
               far_.contains(id);
    }
    void insert(int id) {
        if (count_ < near_.size())
            near_[count_++] = id;
        else
            far_.insert(id);
    }

  private:
    std::array<int, 16> near_{};
    size_t count_ = 0;
    QSet<int> far_;
};

// Walks up from the title, which the child is below or has just left.
void followUpFrom(VelRecord title, VelRecord child, bool flag, Passed visited = Passed()) {
    while (isTitle(title) && !visited.contains(title.id())) {
        visited.insert(title.id());
        const Lock held = lockOf(title);  // kNone: the title has no lock field
        if (held != kNone) {
            const Lock now = stateAfter(title, held, child);
            if (now != kNone && now != held) writeLock(title, now, flag);
        }
        child = title;
        title = titleAbove(title);
    }
}

void followUp(const VelRecord& child, bool flag, Passed visited = Passed()) {
    followUpFrom(titleAbove(child), child, flag, std::move(visited));
}

// Recomputes the title from all its children.
void recount(VelRecord title, bool flag) {
    setLockFromChildren(title, childrenOf(title), flag);
}

// Recomputes the title from all its children, then follows it up.
void recountAndFollowUp(VelRecord title, bool flag) {
    if (!isTitle(title)) return;
    recount(title, flag);
    followUp(title, flag, Passed(title.id()));
}

// The record that a push-down is writing and the lock it writes, while it writes it. The
// follow-ups that this write raises for that record itself have nothing to do: the push-down
// writes the whole subtree and follows up once from its top. Per thread, as the models edited on
// a thread are.
class Pushing {
  public:
    Pushing(const VelRecord& record, bool locked)
        : record_(record), locked_(locked), outer_(current_) {
        current_ = this;
    }
    ~Pushing() { current_ = outer_; }
    Pushing(const Pushing&) = delete;
    Pushing& operator=(const Pushing&) = delete;

    // True when the field's change is the one that the push-down is writing to its record.
    static bool raised(const VelField& field) {
        return current_ && !field.isNull() && field.asBoolean() == current_->locked_ &&
               field.record() == current_->record_;
    }

  private:
    static thread_local const Pushing* current_;
    const VelRecord& record_;
    const bool locked_;
    const Pushing* const outer_;
};
thread_local const Pushing* Pushing::current_ = nullptr;

// What a push-down reads of the titles' tree, found once from the title it starts at: every title
// below it is in the same table, and every item below in its family's item table.
struct Subtree {
    explicit Subtree(const VelRecord& top) {
        const VelTable titles = top.table();
        titleTable = titles.fullName();
        if (hasField(titles, pfnPID)) titleLink = parentLink();
        titleLocks = hasField(titles, pfnBQRateLocked);
        const Family family = familyOf(titles);
        items = titles.database().findTable(family.items);
        const QString link = titleDetailLinkOf(items, family.titles);
        if (!link.isEmpty()) {
            itemTable = family.items;
            itemLink = link;
            itemLocks = hasField(items, pfnBQRateLocked);
        }
    }
    VelRecordList childTitles(const VelRecord& title) const {
        return titleLink.isEmpty() ? VelRecordList()
                                   : title.detailRecords(titleTable, titleLink, false);
    }
    // An empty item table is not asked (a tree of titles alone is common).
    VelRecordList itemsOf(const VelRecord& title) const {
        return itemLink.isEmpty() || items.recordCount() == 0
                   ? VelRecordList()
                   : title.detailRecords(itemTable, itemLink, false);
    }

    QString titleTable, titleLink;  // the link empty when titles have no PID
    VelTable items;
    QString itemTable, itemLink;  // empty when the items do not link to the titles
    bool titleLocks = false, itemLocks = false;
};

// Writes the lock to a record of the subtree; true when it holds the lock after (the write was
// neither refused nor changed by another rule; an item left null counts as unlocked).
bool pushTo(const VelRecord& record, bool locked, bool flag, bool title) {
    VelField field = record.findField(pfnBQRateLocked);
    {
        const Pushing writing(record, locked);
        field.setAsBoolean(locked, flag);
    }
    if (field.dataIsNull()) return !title && !locked;
    return field.asBoolean() == locked;
}

// Gives every title and item below the title the lock, one write each, without following them
// up. True when every one holds it after; a title below which one does not (a write refused or
// changed by another rule) is recounted from its children once its subtree is done, so that
// every title shows what its children give.
bool pushDown(const Subtree& tree, const VelRecord& title, bool locked, bool flag,
              QSet<int>& visited) {
    bool all = true;
    for (const VelRecord& child : tree.childTitles(title)) {
        if (visited.contains(child.id())) continue;
        visited.insert(child.id());
        const bool held = !tree.titleLocks || pushTo(child, locked, flag, true);
        if (!pushDown(tree, child, locked, flag, visited) || !held) {
            recount(child, flag);
            all = false;
        }
    }
    if (!tree.itemLocks) return all;
    for (const VelRecord& item : tree.itemsOf(title)) {
        if (!pushTo(item, locked, flag, false)) all = false;
    }
    return all;
}

}  // namespace

void ZorShareBQItemUtils::afterBQRateLockedChange(const VelField& field, bool flag,
                                                  const QString& linkField) {
    const ZorShareCall call(kFamily, "afterBQRateLockedChange", [&] {
        return QStringList{describe(field), describe(flag), linkField};
    });
    if (field.isEmpty() || Pushing::raised(field)) return;
    const TableFacts facts;
    followUp(field.record(), flag);
}

void ZorShareBQItemUtils::afterTitleBQRateLockedChange(const VelField& field, bool flag) {
    const ZorShareCall call(kFamily, "afterTitleBQRateLockedChange", [&] {
        return QStringList{describe(field), describe(flag)};
    });
    if (field.isEmpty() || Pushing::raised(field)) return;
    const TableFacts facts;
    const VelRecord title = field.record();
    if (!field.isNull()) {
        QSet<int> visited{title.id()};
        if (!pushDown(Subtree(title), title, field.asBoolean(), flag, visited))
            recount(title, flag);
    }
    followUp(title, flag);
}

void ZorShareBQItemUtils::afterParentChange(const VelRecord& record, const VelRecord& formerTitle,
                                            bool flag) {
    const ZorShareCall call(kFamily, "afterParentChange", [&] {
        return QStringList{describe(record), describe(formerTitle), describe(flag)};
    });
    if (record.isEmpty()) return;
    const TableFacts facts;
    // As an insert under the title reached, then a delete from the title left. In this order a
    // title that takes a lock on the way pushes down nothing that differs: the title left still
    // shows the record as it was there. The other way round, a title above both could take a
    // lock from the title left while the title reached did not show the record yet, and push it
    // down onto the record.
    followUp(record, flag);
    if (isTitle(formerTitle) && !isChildOf(record, formerTitle))
        followUpFrom(formerTitle, record, flag);
}

void ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(const VelRecordList& children,
                                                       const VelRecord& title) {
    const ZorShareCall call(kFamily, "sysonlyTitleItemBQRateLocked", [&] {
        return QStringList{describe(children), describe(title)};
    });
    if (title.isEmpty()) return;
    const TableFacts facts;
    setLockFromChildren(title, children, true);
    followUp(title, true, Passed(title.id()));
}

void ZorShareBQItemUtils::sysTitleItemBQRateLocked(const VelRecord& item,
                                                   const QString& linkFieldName) {
    const ZorShareCall call(kFamily, "sysTitleItemBQRateLocked", [&] {
        return QStringList{describe(item), linkFieldName};
    });
    const TableFacts facts;
    recountAndFollowUp(titleAbove(item), true);
}
