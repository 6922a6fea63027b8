// Lock states of bill items and their titles.
//
// Bill items (FBFX:BQItem) hang under titles (FBFX:BQItemTitle) through their PID; titles form a
// tree through their own PID. A title's BQRateLocked summarises what lies directly below it:
// true when every child is locked, false when none is, null when they are mixed (a child title
// that is null counts as mixed; an item whose lock is null counts as unlocked). A title without
// children keeps whatever it holds.
//
// Every write goes through the platform with the flag given (true where none is given), so the
// bindings on these fields see the writes as they see any edit. Each routine is journaled, and
// each does what it can on a model that lacks the tables or fields it uses: a record without
// BQRateLocked is neither read nor written, a table without PID has no tree. A corrupt tree
// that loops is walked once.
#pragma once

#include <QString>

#include "vel/VelRecord.h"

class ZorShareBQItemUtils {
  public:
    // Follows a bill item's lock change: the item's title is recomputed from its children, then
    // each title above it in turn. field is the item's BQRateLocked (an empty field does
    // nothing); linkField names the field through which other records point to their bill item,
    // which this rule does not need to follow.
    static void afterBQRateLockedChange(const VelField& field, bool flag, const QString& linkField);

    // Follows a title's lock change: a lock that is not null goes down to every title and item
    // below the title (the whole subtree), then the title's parent and each title above it are
    // recomputed.
    static void afterTitleBQRateLockedChange(const VelField& field, bool flag);

    // Sets the title's lock from the given children alone (an empty list leaves it as it is),
    // then recomputes each title above it.
    static void sysonlyTitleItemBQRateLocked(const VelRecordList& children, const VelRecord& title);

    // Recomputes the title of the item (the title its PID names) and each title above it.
    // linkFieldName is as for afterBQRateLockedChange.
    static void sysTitleItemBQRateLocked(const VelRecord& item, const QString& linkFieldName);
};
