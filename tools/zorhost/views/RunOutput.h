// What a run writes: each edit's outcome as it runs, and once the edits ran the cascade picture
// on standard output, the model in a project file (--out) and the demo's pictures in a folder.
// A problem with what is written after the edits is kept and the rest is still written, so
// that finish() tells them all at once.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

#include "input/EditScript.h"
#include "run/Recording.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "vel/VelModel.h"
#include "views/Reporting.h"

namespace zorhost {

// True when the output draws the edits' trees once they all ran (a cascade on standard output,
// or the demo's pictures in picturesDir), so that the trace must keep each edit's tree.
bool drawsTrees(const OutputSettings& settings, const QString& picturesDir);

class RunOutput {
  public:
    // picturesDir: the demo's folder for its pictures, or "".
    RunOutput(const OutputSettings& settings, QString picturesDir, QTextStream& out,
              QTextStream& err);

    // One edit as it ran: its outcome printed as the settings ask, or, for a cascade on
    // standard output, in place of the lines; its tree taken from the trace for the pictures.
    void edit(const Edit& edit, const EditOutcome& outcome, Trace& trace);
    // After the last edit: the lines written out, or the cascade drawn; the model's bindings
    // kept for the rule graph.
    void editsDone(const VelModel& model);

    // The model after the last edit in the file; when that fails, how many edits failed too.
    void saveProject(const VelModel& model, const QString& fileName, int editCount);
    // The demo's cascade and rule graph in its folder, when it has one; err says where.
    void writePictures();
    // A problem of the run itself (a batch left open, the triggers' detach), with its code.
    void fail(const QString& problem, int code);

    // The run's exit code: kExitFailed when an edit failed. Throws RunnerError with every
    // problem, one a line, and the code of the last, when there was one.
    int finish() const;

  private:
    OutputSettings settings_;
    QString picturesDir_;
    QTextStream& out_;
    QTextStream& err_;
    EditPrinter printer_;
    bool keep_;
    std::vector<RecordedEdit> recorded_;
    std::vector<VelBindingInfo> bindings_;
    int failedEdits_ = 0;
    QStringList problems_;
    int code_ = kExitOk;
};

}  // namespace zorhost
