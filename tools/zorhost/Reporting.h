// What the runner prints while edits run: each edit's outcome line (or JSON object) with its
// trace, and the progress of a long script on a terminal.
#pragma once

#include <QElapsedTimer>
#include <QTextStream>

#include "CommandLine.h"
#include "EditScript.h"
#include "Runner.h"
#include "Trace.h"

namespace zorhost {

// Prints one edit's outcome, and its trace when asked.
void reportEdit(const Edit& edit, const EditOutcome& outcome, const Trace& trace,
                const OutputSettings& settings, QTextStream& out);

// A script longer than 200 edits shows its progress on standard error when that is a terminal
// (edits done, total, seconds), at most five times a second; otherwise nothing.
class Progress {
  public:
    Progress(int total, QTextStream& err);
    void done(int count);

  private:
    int total_;
    QTextStream& err_;
    bool shown_;
    QElapsedTimer timer_;
    qint64 lastShown_ = -1000;
};

}  // namespace zorhost
