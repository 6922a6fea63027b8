#include "zorshare/ZorShareBQItemUtils.h"

#include <QSet>
#include <QStringList>

#include "vel/VelModel.h"
#include "vel/VelTable.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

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

bool hasField(const VelTable& table, const QString& field) {
    return !table.isEmpty() && !table.tableSchema().findFieldSchema(field).isEmpty();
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

Family familyOf(const VelTable& table) {
    if (table.isEmpty()) return Family();
    const Family families[] = {{ptnFBFXBQItem, ptnFBFXBQItemTitle},
                               {ptnCSXMMeasureItem, ptnCSXMMeasureItemTitle}};
    for (const Family& family : families) {
        if (table.isSelfName(family.items) || table.isSelfName(family.titles)) return family;
    }
    return Family();
}

bool isTitle(const VelRecord& record) {
    if (record.isEmpty()) return false;
    const Family family = familyOf(record.table());
    return !family.titles.isEmpty() && record.table().isSelfName(family.titles);
}

// The field of the item table that names an item's title: the first one that links to the
// title table (PID for bill items, MeasureItemTitleID for measure items, whose PID names the
// measure item above).
QString titleLinkOf(const VelTable& items, const QString& titles) {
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

// The title above the record: the parent of a title (its PID), the title of an item.
VelRecord titleAbove(const VelRecord& record) {
    if (record.isEmpty()) return VelRecord();
    const VelTable table = record.table();
    const QString link = isTitle(record) ? pfnPID : titleLinkOf(table, familyOf(table).titles);
    if (link.isEmpty()) return VelRecord();
    const VelRecord master = record.findField(link).masterRecord();
    return isTitle(master) ? master : VelRecord();
}

VelRecordList childTitlesOf(const VelRecord& title) {
    if (!hasField(title.table(), pfnPID)) return VelRecordList();
    return title.detailRecords(title.table().fullName(), QStringLiteral("~") + pfnPID, false);
}

VelRecordList itemsOf(const VelRecord& title) {
    const Family family = familyOf(title.table());
    const QString link =
        titleLinkOf(title.table().database().findTable(family.items), family.titles);
    if (link.isEmpty()) return VelRecordList();
    return title.detailRecords(family.items, QStringLiteral("~") + link, false);
}

VelRecordList childrenOf(const VelRecord& title) {
    VelRecordList children = childTitlesOf(title);
    for (const VelRecord& item : itemsOf(title)) children.add(item);
    return children;
}

// Writes the lock that the children give: true when all are locked, false when none is, null
// when mixed. Children without a lock field do not count; with none that counts, the title
// keeps what it holds.
void setLockFromChildren(VelRecord title, const VelRecordList& children, bool flag) {
    if (!hasLock(title)) return;
    int locked = 0;
    int unlocked = 0;
    bool mixed = false;
    for (const VelRecord& child : children) {
        if (!hasLock(child)) continue;
        if (child.dataIsNull(pfnBQRateLocked)) {
            // A title is null when mixed; an item that was never locked is unlocked.
            if (isTitle(child)) {
                mixed = true;
            } else {
                ++unlocked;
            }
        } else if (child.asBoolean(pfnBQRateLocked)) {
            ++locked;
        } else {
            ++unlocked;
        }
    }
    if (!mixed && locked == 0 && unlocked == 0) return;
    if (mixed || (locked > 0 && unlocked > 0)) {
        title.setIsNull(pfnBQRateLocked, true, flag);
    } else {
        title.setAsBoolean(pfnBQRateLocked, locked > 0, flag);
    }
}

// Recomputes the title and every title above it, each from all its children.
void recomputeUpwards(VelRecord title, bool flag, QSet<int> visited = {}) {
    while (isTitle(title) && !visited.contains(title.id())) {
        visited.insert(title.id());
        setLockFromChildren(title, childrenOf(title), flag);
        title = titleAbove(title);
    }
}

// Gives every title and item below the title the lock.
void pushDown(const VelRecord& title, bool locked, bool flag, QSet<int>& visited) {
    for (VelRecord child : childTitlesOf(title)) {
        if (visited.contains(child.id())) continue;
        visited.insert(child.id());
        if (hasLock(child)) child.setAsBoolean(pfnBQRateLocked, locked, flag);
        pushDown(child, locked, flag, visited);
    }
    for (VelRecord item : itemsOf(title)) {
        if (hasLock(item)) item.setAsBoolean(pfnBQRateLocked, locked, flag);
    }
}

}  // namespace

void ZorShareBQItemUtils::afterBQRateLockedChange(const VelField& field, bool flag,
                                                  const QString& linkField) {
    const ZorShareCall call(kFamily, "afterBQRateLockedChange",
                            ZorShareJournal::sink()
                                ? QStringList{describe(field), describe(flag), linkField}
                                : QStringList());
    if (field.isEmpty()) return;
    recomputeUpwards(titleAbove(field.record()), flag);
}

void ZorShareBQItemUtils::afterTitleBQRateLockedChange(const VelField& field, bool flag) {
    const ZorShareCall call(
        kFamily, "afterTitleBQRateLockedChange",
        ZorShareJournal::sink() ? QStringList{describe(field), describe(flag)} : QStringList());
    if (field.isEmpty()) return;
    const VelRecord title = field.record();
    if (!field.isNull()) {
        QSet<int> visited{title.id()};
        pushDown(title, field.asBoolean(), flag, visited);
    }
    recomputeUpwards(titleAbove(title), flag);
}

void ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(const VelRecordList& children,
                                                       const VelRecord& title) {
    const ZorShareCall call(
        kFamily, "sysonlyTitleItemBQRateLocked",
        ZorShareJournal::sink() ? QStringList{describe(children), describe(title)} : QStringList());
    if (title.isEmpty()) return;
    setLockFromChildren(title, children, true);
    recomputeUpwards(titleAbove(title), true, {title.id()});
}

void ZorShareBQItemUtils::sysTitleItemBQRateLocked(const VelRecord& item,
                                                   const QString& linkFieldName) {
    const ZorShareCall call(
        kFamily, "sysTitleItemBQRateLocked",
        ZorShareJournal::sink() ? QStringList{describe(item), linkFieldName} : QStringList());
    recomputeUpwards(titleAbove(item), true);
}
