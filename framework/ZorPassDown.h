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

// Passes the value down from `top`. `childrenOf(record)` gives the records directly below a
// record; `holds(record)` is true when the record holds the value already, so that writing it
// would raise nothing; `pass(record)` writes the value to a record that does not (a record that
// cannot take it is left, with its branch, to the rule's own tests in `pass`). Records are taken
// in list order, each branch of a holding record before its next sibling. Each record below is
// reached once, by this walk or by the event of its own write, and only records below the top:
// the cost is that of the branch reached, never of the table. A loop of parent links that the
// walk can reach passes through the top, and the walk does not go through the top again.
template <class ChildrenOf, class Holds, class Pass>
void zorPassDown(const VelRecord& top, const ChildrenOf& childrenOf, const Holds& holds,
                 const Pass& pass) {
    // One level per holding record on the way down, kept here rather than on the call stack: a
    // long chain of records that hold the value does not deepen the stack.
    std::vector<std::pair<VelRecordList, int>> levels;
    levels.emplace_back(childrenOf(top), 0);
    while (!levels.empty()) {
        auto& level = levels.back();
        if (level.second >= level.first.count()) {
            levels.pop_back();
            continue;
        }
        const VelRecord child = level.first[level.second++];
        if (child == top) continue;
        if (holds(child)) {
            levels.emplace_back(childrenOf(child), 0);
        } else {
            pass(child);
        }
    }
}
