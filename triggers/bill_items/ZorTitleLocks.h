// What a title's deletion does to the lock state of its parent, for bill item titles and
// measure item titles alike: the parent is recomputed from the child titles left, unless its
// state cannot have changed (the deleted title showed the lock the parent holds) or no child
// title is left.
#pragma once

#include "vel/VelRecord.h"

// The deleted title's fields are still readable. Does nothing when its table has no lock field
// or it has no parent.
void zorParentLockAfterTitleDelete(const VelRecord& deletedTitle);
