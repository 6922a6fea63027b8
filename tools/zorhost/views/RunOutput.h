// What a run leaves once its edits have run: the cascade picture on standard output, the model
// in a project file (--out) and the demo's pictures in a folder. A problem with one of them is
// kept and the others are still written, so that finish() tells them all at once.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

#include "run/Recording.h"
#include "vel/VelModel.h"

namespace zorhost {

class RunOutput {
  public:
    // code: the run's exit code so far (kExitFailed when an edit failed).
    explicit RunOutput(int code) : code_(code) {}

    // The cascade of the edits on out, as DOT or as SVG (format "dot" or "svg"); err says how
    // many steps the picture leaves out.
    void writeCascade(const QString& format, const std::vector<RecordedEdit>& recorded,
                      QTextStream& out, QTextStream& err);
    // The model after the last edit in the file; when that fails, how many edits failed too.
    void saveProject(const VelModel& model, const QString& fileName, int failedEdits,
                     int editCount);
    // The demo's cascade and rule graph in the folder; err says where they are.
    void writePictures(const QString& dir, const std::vector<RecordedEdit>& recorded,
                       const std::vector<VelBindingInfo>& bindings, QTextStream& err);
    // A problem of the run itself (a batch left open, the triggers' detach), with its code.
    void fail(const QString& problem, int code);

    // The run's exit code. Throws RunnerError with every problem, one a line, and the code of
    // the last, when there was one.
    int finish() const;

  private:
    QStringList problems_;
    int code_;
};

}  // namespace zorhost
