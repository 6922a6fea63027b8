// What the lock state of titles asks of a title's deletion and of a change of a record's link to
// its title, for bill item titles and measure item titles alike. A title summarises everything
// directly below it, its child titles and its own items.
#pragma once

#include "vel/VelRecord.h"

// A title was deleted (its fields are still readable): its parent is recomputed from the child
// titles and items left, unless its state cannot have changed (the deleted title showed the lock
// the parent holds) or nothing is left below it. Does nothing when the title's table has no lock
// field or the title had no parent.
void zorParentLockAfterTitleDelete(const VelRecord& deletedTitle);

// Before and after a write of a record's link to its title (an item's link, a title's PID): the
// title the record comes to and the one it leaves are followed up, as after an insert and a
// delete. The title left is noted before the write, per thread, and taken after it; a write
// refused after the note leaves it to be replaced by the record's next one.
void zorTitleLinkBeforeChange(const VelField& link);
void zorTitleLinkAfterChange(const VelField& link, bool flag);
