// Lock states of priced items and their titles.
//
// Two families: bill items (FBFX:BQItem) under bill item titles (FBFX:BQItemTitle), and measure
// items (CSXM:MeasureItem) under measure item titles (CSXM:MeasureItemTitle). Titles form a tree
// through their PID; an item names its title through the first field of its table that links to
// the title table (PID for a bill item, MeasureItemTitleID for a measure item, whose PID names
// the measure item above it). A title's BQRateLocked summarises what lies directly below it:
// true when every child is locked, false when none is, null when they are mixed (a child title
// that is null counts as mixed; an item whose lock is null counts as unlocked). A title without
// children keeps whatever it holds.
//
// Every write goes through the platform with the flag given (true where none is given), so the
// bindings on these fields see the writes as they see any edit. Each routine is journaled, and
// each does what it can on a model that lacks the tables or fields it uses: a record without
// BQRateLocked is neither read nor written, a table without PID has no tree, an item table
// without a link to its titles has no items under them. A corrupt tree that loops is walked
// once.
//
// Cost: a title's lock change costs one write per record below it and one walk up from the title.
// Following an item's change costs the same whatever the number of its siblings (it reads
// the titles above it and their child titles, not their items), because a title's state is
// taken to be what its children give, as these routines leave it. So a title that shows one
// state, as do its child titles, is left as it is by an item or title that shows the same state
// or goes away; a mixed title stays mixed while a child remembered from an earlier reading still
// differs. A title whose children were written without the rules (in command mode, with events
// paused) is put right by the next change below it that differs from it. A child given another
// title through its link leaves both titles stale until afterParentChange follows it up.
#pragma once

#include <QString>

#include "vel/VelRecord.h"

class ZorShareBQItemUtils {
  public:
    // Follows an item's lock change: the item's title is recomputed from its children, then each
    // title above it in turn. field is the item's BQRateLocked (an empty field does nothing);
    // linkField names the field through which other records point to the item (BQItemID,
    // MeasureItemID), which this rule does not need to follow.
    static void afterBQRateLockedChange(const VelField& field, bool flag, const QString& linkField);

    // Follows a title's lock change: a lock that is not null goes down to every title and item
    // below the title (the whole subtree), then the title's parent and each title above it are
    // recomputed. Each record below is written once; the follow-ups that such a write raises for
    // the record itself (its own lock rules calling back here with the lock pushed) do nothing,
    // and a title below which a write was refused or changed by another rule is recounted from
    // its children, so that every title shows what its children give.
    static void afterTitleBQRateLockedChange(const VelField& field, bool flag);

    // Follows a record, an item or a title, given another title through its link (an item's link
    // to its title, a title's PID): the title it has now and each title above it are recomputed
    // with it, as after an insert; then the title it left (formerTitle, empty when it had none)
    // and each title above it, without it, as after a delete. Costs what those two follow-ups
    // cost, whatever the number of the two titles' other children.
    static void afterParentChange(const VelRecord& record, const VelRecord& formerTitle, bool flag);

    // Sets the title's lock from the given children alone (an empty list leaves it as it is),
    // then recomputes each title above it.
    static void sysonlyTitleItemBQRateLocked(const VelRecordList& children, const VelRecord& title);

    // Recomputes the title of the item and each title above it. linkFieldName is the caller's
    // name for the item's link to its title; the link is found from the item table's schema.
    static void sysTitleItemBQRateLocked(const VelRecord& item, const QString& linkFieldName);
};
