// Bill item titles: a title's lock state summarises everything directly below it, its own bill
// items and its child titles both.
#include <QHash>
#include <QVector>

#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

namespace {

enum class Lock { Unlocked, Locked, Mixed };

// What the children of one title show.
struct Below {
    bool locked = false;
    bool unlocked = false;
    bool mixed = false;
    void add(Lock lock) {
        locked |= lock == Lock::Locked;
        unlocked |= lock == Lock::Unlocked;
        mixed |= lock == Lock::Mixed;
    }
};

Lock lockOf(const VelRecord& title) {
    const VelField lock = title.findField(pfnBQRateLocked);
    if (lock.isNull()) return Lock::Mixed;
    return lock.asBoolean() ? Lock::Locked : Lock::Unlocked;
}

// The titles, their children, and the state each title keeps, worked out from the bottom up, so
// that a title is judged by what its child titles keep (a repair then writes each title once).
class TitleTree {
  public:
    explicit TitleTree(const VelTable& titles) : titles_(titles) {}

    void addChildTitle(int parent, int child) { childTitles_[parent].append(child); }
    void addItem(int parent, Lock lock) { items_[parent].add(lock); }
    bool hasChildren(int title) const {
        return childTitles_.contains(title) || items_.contains(title);
    }

    // What the title keeps: the summary of its children, or, without children, what it holds.
    Lock kept(int title) {
        if (const auto done = kept_.constFind(title); done != kept_.constEnd()) return *done;
        if (!hasChildren(title) || onPath_.contains(title))  // a loop is walked once
            return lockOf(titles_.findByID(title));
        onPath_.insert(title, true);
        Below below = items_.value(title);
        for (int child : childTitles_.value(title)) below.add(kept(child));
        onPath_.remove(title);
        const Lock lock = below.mixed || (below.locked && below.unlocked) ? Lock::Mixed
                          : below.locked                                  ? Lock::Locked
                                                                          : Lock::Unlocked;
        kept_.insert(title, lock);
        return lock;
    }

  private:
    VelTable titles_;
    QHash<int, QVector<int>> childTitles_;
    QHash<int, Below> items_;
    QHash<int, Lock> kept_;
    QHash<int, bool> onPath_;
};

}  // namespace

// True when every child is locked, false when none is, null when they are mixed: a child title
// whose state is null counts as mixed, a bill item never locked as unlocked. A title without
// children keeps what it holds. Children are read once each, grouped by parent.
void checkTitleLocks(const VelModel& model, Violations& out) {
    const VelTable titles = businessTable(model, ptnFBFXBQItemTitle);
    if (!hasFields(titles, {pfnBQRateLocked, pfnPID})) return;
    TitleTree tree(titles);
    const int titleCount = titles.recordCount();
    for (int i = 0; i < titleCount; ++i) {
        const VelRecord title = titles[i];
        const int parent = linkId(title, pfnPID);
        if (parent != 0 && !titles.findByID(parent).isEmpty())
            tree.addChildTitle(parent, title.id());
    }
    const VelTable items = businessTable(model, ptnFBFXBQItem);
    if (hasFields(items, {pfnBQRateLocked, pfnPID})) {
        const int itemCount = items.recordCount();
        for (int i = 0; i < itemCount; ++i) {
            const VelRecord item = items[i];
            const int parent = linkId(item, pfnPID);
            if (parent != 0 && !titles.findByID(parent).isEmpty())
                tree.addItem(parent,
                             item.asBoolean(pfnBQRateLocked) ? Lock::Locked : Lock::Unlocked);
        }
    }
    for (int i = 0; i < titleCount; ++i) {
        const VelRecord title = titles[i];
        if (!tree.hasChildren(title.id())) continue;
        const Lock kept = tree.kept(title.id());
        if (lockOf(title) == kept) continue;
        out.push_back(
            fieldViolation(title, pfnBQRateLocked,
                           kept == Lock::Mixed ? QJsonValue() : QJsonValue(kept == Lock::Locked)));
    }
}

}  // namespace zorcheck
