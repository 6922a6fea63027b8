// The cascade of edits as a Graphviz picture.
//
// One digraph for the whole script, one cluster per edit ("cluster_N"), so that the text pipes
// into dot -Tsvg as a single picture. In a cluster the user's edit is the first node; every
// handler call and routine call is a node; an edge is a change or an event: a write, insert or
// delete labelled as the trace writes it, running to each after-handler it raised (or, when it
// raised none, to a node of the field, record or table it changed), the event of a
// before-handler or a delayed handler, or a routine call. Marks, in the class attribute (which
// dot copies into SVG) and in colour: "refused" for the edit and the before-handler that
// refused, "failed" for a failed edit, "threw" for a handler or routine an exception left.
#pragma once

#include <QString>
#include <vector>

#include "Recording.h"

namespace zorhost {

// The DOT text of the edits' cascades.
QString cascadeDot(const std::vector<RecordedEdit>& edits);

}  // namespace zorhost
