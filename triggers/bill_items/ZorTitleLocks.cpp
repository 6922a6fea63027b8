/*
 * Goes from a deleted title through its PID to the parent, then collects the remaining records of
 * the parent's own table that point back to it and hands both to the library.
 */
#include "triggers/bill_items/ZorTitleLocks.h"

#include "vel/VelTable.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"

void zorParentLockAfterTitleDelete(const VelRecord& deletedTitle) {
    if (deletedTitle.findField(pfnBQRateLocked).isEmpty()) return;
    const VelRecord parent = deletedTitle.findField(pfnPID).masterRecord();
    if (parent.isEmpty()) return;
    // Equal locks end the work only if the parent's lock is not null; a null one is recomputed
    // even when both read the same.
    if (deletedTitle.asBoolean(pfnBQRateLocked) == parent.asBoolean(pfnBQRateLocked) &&
        !parent.dataIsNull(pfnBQRateLocked)) {
        return;
    }
    const VelRecordList children =
        parent.detailRecords(parent.table().fullName(), QStringLiteral("~") + pfnPID, false);
    if (children.count() > 0) ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(children, parent);
}
