// What the runner prints while edits run: each edit's outcome line (or JSON object) with its
// trace, and the progress of a long script on a terminal.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <string>

#include "input/EditScript.h"
#include "run/Runner.h"
#include "run/Trace.h"

namespace zorhost {

// How edits are shown.
struct OutputSettings {
    bool trace = false;  // the tree under each edit
    bool json = false;   // one JSON object per edit in place of its line (implies trace)
    QString picture;     // "dot" or "svg": the cascade as one graph in place of the lines
};

// Prints one edit's outcome, and its trace when asked.
void reportEdit(const Edit& edit, const EditOutcome& outcome, const Trace& trace,
                const OutputSettings& settings, QTextStream& out);

// Prints the outcomes of a run, edit after edit, as reportEdit does. The plain line of an ok or
// refused edit is formatted into a buffer of bytes and written to the stream's device a block
// at a time, without the stream's text formatting; every other line goes through the stream,
// after what the buffer holds. The buffer is written out by flush and on destruction.
class EditPrinter {
  public:
    EditPrinter(const OutputSettings& settings, QTextStream& out);
    ~EditPrinter();
    EditPrinter(const EditPrinter&) = delete;
    EditPrinter& operator=(const EditPrinter&) = delete;

    void print(const Edit& edit, const EditOutcome& outcome, const Trace& trace);
    void flush();

  private:
    const OutputSettings& settings_;
    QTextStream& out_;
    std::string buffer_;
};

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
