// The cascade of edits as a Graphviz picture.
//
// One digraph for the whole script, one cluster per edit ("cluster_N"), so that the text pipes
// into dot -Tsvg as a single picture. In a cluster the user's edit is the first node; every
// handler call and routine call is a node; an edge is a change or an event: a write, insert or
// delete labelled as the trace writes it, running to each after-handler it raised (or, when it
// raised none, to a node of the field, record or table it changed), the event of a
// before-handler or a delayed handler, or a routine call. What one step set off is gathered:
// the calls of one handler for one event are one node "CLASS ×N", the changes of one field one
// edge naming the first records and their count, so that a handler that fires for 200 records
// is drawn once (the traces keep every step). Marks, in the class attribute (which dot copies
// into SVG) and in colour: "refused" for the edit and the before-handler that refused,
// "failed" for a failed edit, "threw" for a handler or routine an exception left. The picture
// reads from the top: edit 1 first, and the first of siblings highest.
#pragma once

#include <QString>
#include <vector>

#include "run/Recording.h"

namespace zorhost {

// The most steps (handler calls, routine calls, changes; steps gathered into one count once)
// one picture draws: Graphviz takes minutes over a runaway cascade of thousands. The steps past
// it are left out, and the cluster of an edit that lost some says how many and where to read
// them all.
constexpr int kPictureSteps = 1500;

// The DOT text of the edits' cascades, of at most maxSteps steps; stepsLeftOut, when given, is
// set to the number of steps left out.
QString cascadeDot(const std::vector<RecordedEdit>& edits, int* stepsLeftOut = nullptr,
                   int maxSteps = kPictureSteps);

// What a picture that left out steps says on standard error ("" for none left out).
QString leftOutText(int stepsLeftOut, int maxSteps = kPictureSteps);

}  // namespace zorhost
