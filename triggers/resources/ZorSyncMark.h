// The sync mark of the resource rules: a record that a rule is writing into carries tag 1000,
// and the handlers on the other side return at once for a record so marked. That stops a copy
// from one side being copied back by the other side's handler.
//
// The record's own tag is saved and put back afterwards, whole: a 64-bit tag survives the mark
// unchanged (narrowing it to 32 bits on the way would corrupt a host's large tag).
#pragma once

#include <cstdint>

#include "vel/VelRecord.h"

inline constexpr std::int64_t zorSyncMarkTag = 1000;

// True when the record is being written by a resource rule.
inline bool zorHasSyncMark(const VelRecord& record) {
    return !record.isEmpty() && record.tag() == zorSyncMarkTag;
}

// Marks a record for the guard's lifetime; puts the saved tag back on the way out, also when a
// write throws. An empty record is left alone.
class ZorSyncMarkGuard {
  public:
    explicit ZorSyncMarkGuard(VelRecord record) : record_(record) {
        if (record_.isEmpty()) return;
        saved_ = record_.tag();
        record_.setTag(zorSyncMarkTag);
    }
    // A record deleted meanwhile refuses its tag; nothing is left to restore then.
    ~ZorSyncMarkGuard() {
        if (record_.isEmpty()) return;
        try {
            record_.setTag(saved_);
        } catch (...) {
        }
    }
    ZorSyncMarkGuard(const ZorSyncMarkGuard&) = delete;
    ZorSyncMarkGuard& operator=(const ZorSyncMarkGuard&) = delete;

  private:
    VelRecord record_;
    std::int64_t saved_ = 0;
};
