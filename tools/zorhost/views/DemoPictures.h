// The demo's pictures: the cascade of the edits and the rule graph, left in a folder.
#pragma once

#include <QString>
#include <QTextStream>
#include <vector>

#include "run/Recording.h"
#include "vel/VelModel.h"

namespace zorhost {

// The demo's pictures: the cascade and the rule graph, as DOT, and as SVG when Graphviz is
// installed. Says on err where they are.
// Throws RunnerError (exit code 3: the edits ran) when the folder or a file cannot be written.
void writePictures(const QString& dir, const std::vector<RecordedEdit>& recorded,
                   const std::vector<VelBindingInfo>& bindings, QTextStream& err);

}  // namespace zorhost
