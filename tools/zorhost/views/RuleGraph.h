// The rule graph of a project as a Graphviz picture: which handler listens on which table and
// field, and, from a recorded run, which fields and tables each handler changed.
//
// Nodes are handler classes (boxes), fields "T.F" (ellipses) and tables "T" (folders, for
// record events); a nested table is named "T.F", as the platform names it. A "listens" edge
// runs from a field or table to a handler, labelled with the event kind as bindings lists it;
// a "writes" ("inserts", "deletes", "moves") edge runs from a handler to what it changed in
// the run, also through the routines it called, also in edits that were refused or failed.
// Without a run there are no such edges, and so no cycles. Nodes and edges on a cycle (a
// handler whose writes raise, in the end, its own event again) have the class "cycle" and are
// drawn in red; the graph's label counts the cycles, and a comment lists each one's nodes.
#pragma once

#include <QString>
#include <vector>

#include "run/Recording.h"
#include "vel/VelModel.h"

namespace zorhost {

// The DOT text of the rule graph; recorded may be empty.
QString ruleGraphDot(const std::vector<VelBindingInfo>& bindings,
                     const std::vector<RecordedEdit>& recorded);

}  // namespace zorhost
