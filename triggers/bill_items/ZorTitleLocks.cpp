#include "triggers/bill_items/ZorTitleLocks.h"

#include <algorithm>
#include <vector>

#include "vel/VelTable.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"

namespace {

// The items a title holds directly, through the first field of their table that links to the
// title table (a bill item's PID, a measure item's MeasureItemTitleID).
VelRecordList itemsOf(const VelRecord& title) {
    const struct {
        const QString& titles;
        const QString& items;
    } families[] = {{ptnFBFXBQItemTitle, ptnFBFXBQItem},
                    {ptnCSXMMeasureItemTitle, ptnCSXMMeasureItem}};
    for (const auto& family : families) {
        if (title.table().isSelfName(family.titles))
            return title.detailRecords(family.items, QString(), false);
    }
    return VelRecordList();
}

// The titles that records are leaving, from the before-update of their link to its after-update.
// Entries of writes refused after the note are replaced by the record's next write, and the
// oldest go once there are more than a few: writes of links nest only as deep as rules nest them.
class Leaving {
  public:
    static void note(const VelRecord& record, const VelRecord& title) {
        std::vector<Entry>& entries = list();
        auto it = find(record);
        if (it != entries.end()) {
            it->title = title;
            return;
        }
        if (entries.size() == kEntries) entries.erase(entries.begin());
        entries.push_back(Entry{record, title});
    }
    // The title noted for the record, once; empty when none was.
    static VelRecord take(const VelRecord& record) {
        auto it = find(record);
        if (it == list().end()) return VelRecord();
        const VelRecord title = it->title;
        list().erase(it);
        return title;
    }

  private:
    struct Entry {
        VelRecord record, title;
    };
    static constexpr size_t kEntries = 16;
    static std::vector<Entry>& list() {
        thread_local std::vector<Entry> entries;
        return entries;
    }
    static std::vector<Entry>::iterator find(const VelRecord& record) {
        std::vector<Entry>& entries = list();
        return std::find_if(entries.begin(), entries.end(),
                            [&](const Entry& entry) { return entry.record == record; });
    }
};

}  // namespace

void zorParentLockAfterTitleDelete(const VelRecord& deletedTitle) {
    if (deletedTitle.findField(pfnBQRateLocked).isEmpty()) return;
    const VelRecord parent = deletedTitle.findField(pfnPID).masterRecord();
    if (parent.isEmpty()) return;
    if (deletedTitle.asBoolean(pfnBQRateLocked) == parent.asBoolean(pfnBQRateLocked) &&
        !parent.dataIsNull(pfnBQRateLocked)) {
        return;
    }
    VelRecordList children =
        parent.detailRecords(parent.table().fullName(), QStringLiteral("~") + pfnPID, false);
    for (const VelRecord& item : itemsOf(parent)) children.add(item);
    if (children.count() > 0) ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(children, parent);
}

void zorTitleLinkBeforeChange(const VelField& link) {
    Leaving::note(link.record(), link.masterRecord());
}

void zorTitleLinkAfterChange(const VelField& link, bool flag) {
    ZorShareBQItemUtils::afterParentChange(link.record(), Leaving::take(link.record()), flag);
}
