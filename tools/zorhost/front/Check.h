// `zorhost check PROJECT [EDITS] [--format text|json] [--repair --out FILE]`: loads the project
// (and replays the edits), runs every consistency check of derived data and prints each
// violation, grouped by rule, with a count per rule last. Exit 0 when consistent, 1 when a
// violation is found (or, with --repair, one is left), 2 for bad input.
//
// --repair turns each violation into the edit that makes the write its rule would have made and
// applies them through the platform, with every trigger attached, so that cascades follow: each
// one edit transaction, printed with its trace. Rounds repeat while a round leaves violations
// that it could still repair (at most a few); the model is then written to FILE and checked
// again.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "vel/VelModel.h"

namespace zorhost {

// The text report of every check on the model; inside an open update it says that the delayed
// rules follow only when the update ends.
QString checkReport(const VelModel& model);

int runCheckCommand(const QStringList& arguments, const QString& programDir, QTextStream& out,
                    QTextStream& err);

}  // namespace zorhost
