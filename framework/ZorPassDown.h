// Passing a value down a tree of records, for the rules that go one level per write: a record
// below that takes the value raises its own after-update event, whose handler passes the value on
// below it. A write that changes nothing raises nothing, so a record that already holds the value
// would end the pass there and leave everything below it stale; the walk goes on below such a
// record itself, until it meets records that take the value (their own events carry it further)
// or leaves.
#pragma once

#include <utility>
#include <vector>

#include "vel/VelRecord.h"

// The value a push-down passes, read from the field it comes from when first asked for (a record
// without children asks nothing), and the test whether a field of the same table holds it already,
// so that assigning the source to it would change nothing and raise nothing. An integer data
// field, the common case of links and identifiers, is compared in place; any other as the platform
// compares a write.
class ZorPassedValue {
  public:
    explicit ZorPassedValue(const VelField& source) : source_(source) {}

    bool heldBy(const VelField& field) const {
        if (!read_) read();
        if (!inPlace_) return field.value() == value_;
        if (field.isNull()) return null_;
        return !null_ && field.asInt64() == integer_;
    }

  private:
    void read() const {
        inPlace_ = source_.fieldKind() == vfkData && source_.dataType() == VelDataType::Integer;
        if (inPlace_) {
            null_ = source_.isNull();
            integer_ = null_ ? 0 : source_.asInt64();
        } else {
            value_ = source_.value();
        }
        read_ = true;
    }

    const VelField& source_;
    mutable bool read_ = false;
    mutable bool inPlace_ = false;
    mutable bool null_ = false;
    mutable qint64 integer_ = 0;
    mutable VelFieldValue value_;
};

// Passes the value down from `top`. `childrenOf(record)` gives the records directly below a
// record. `take(record)` writes the value to a record below unless the record holds it already,
// and returns true only in that case, when writing would raise nothing; the walk then goes on
// below that record (a record that cannot take the value returns false, and its branch is left
// as it is). Records are taken in list order, the branch of a holding record before its next
// sibling. Each record below is reached once, by this walk or by the event of its own write, and
// only records below the top: the cost is that of the branch reached, never of the table. A loop
// of parent links that the walk can reach passes through the top, where the walk ends.
template <class ChildrenOf, class Take>
void zorPassDown(const VelRecord& top, const ChildrenOf& childrenOf, const Take& take) {
    // The levels below holding records, kept here rather than on the call stack, so that a long
    // chain of them does not deepen it; nothing is allocated until a holding record is met.
    std::vector<std::pair<VelRecordList, int>> below;
    for (const VelRecord& child : childrenOf(top)) {
        if (child == top || !take(child)) continue;
        below.emplace_back(childrenOf(child), 0);
        while (!below.empty()) {
            auto& level = below.back();
            if (level.second >= level.first.count()) {
                below.pop_back();
                continue;
            }
            const VelRecord next = level.first[level.second++];
            if (next != top && take(next)) below.emplace_back(childrenOf(next), 0);
        }
    }
}
