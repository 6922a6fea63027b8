/*
 * Hands each edit to the printer, the store of recorded trees or both, and draws from that store
 * once the run ends. The calls follow an order: edit() for each edit, editsDone(), then
 * saveProject(), writePictures() and fail(), and finish() last. Problems gather in problems_ while
 * code_ keeps the latest code, and finish() turns them into one exception.
 */
#include "views/RunOutput.h"

#include "base/RunnerError.h"
#include "views/DemoPictures.h"
#include "views/Graphviz.h"
#include "views/ProjectWriter.h"
#include "views/TraceDot.h"

namespace zorhost {

bool drawsTrees(const OutputSettings& settings, const QString& picturesDir) {
    return !settings.picture.isEmpty() || !picturesDir.isEmpty();
}

// keep_ must read the member picturesDir_, as the parameter has been moved from by then; this
// rests on the members' order of declaration.
RunOutput::RunOutput(const OutputSettings& settings, QString picturesDir, QTextStream& out,
                     QTextStream& err)
    : settings_(settings),
      picturesDir_(std::move(picturesDir)),
      out_(out),
      err_(err),
      printer_(settings_, out),
      keep_(drawsTrees(settings_, picturesDir_)) {}

void RunOutput::edit(const Edit& edit, const EditOutcome& outcome, Trace& trace) {
    if (outcome.kind == EditOutcome::Kind::Failed) ++failedEdits_;
    if (settings_.picture.isEmpty()) printer_.print(edit, outcome, trace);
    if (keep_) recorded_.push_back(recordEdit(edit, outcome, trace));
}

void RunOutput::editsDone(const VelModel& model) {
    printer_.flush();
    if (!picturesDir_.isEmpty()) bindings_ = model.bindings();
    // Sets the code afresh, so a code from fail() lasts only when fail() is called after this.
    code_ = failedEdits_ ? kExitFailed : kExitOk;
    if (!settings_.picture.isEmpty()) {
        int leftOut = 0;
        const QString dot = cascadeDot(recorded_, &leftOut);
        if (leftOut) err_ << "zorhost: " << leftOutText(leftOut) << "\n";
        try {
            out_ << (settings_.picture == QLatin1String("svg") ? QString::fromUtf8(renderSvg(dot))
                                                               : dot);
        } catch (const RunnerError& e) {
            fail(e.message(), e.exitCode());
        }
    }
    out_.flush();
}

void RunOutput::saveProject(const VelModel& model, const QString& fileName, int editCount) {
    try {
        saveProjectFile(model, fileName);
    } catch (const RunnerError& e) {
        problems_ << e.message();
        // The save's code replaces kExitFailed below, so the text has to tell of the failed edits.
        if (failedEdits_)
            problems_ << QStringLiteral("%1 of %2 edits failed").arg(failedEdits_).arg(editCount);
        code_ = e.exitCode();
    }
}

void RunOutput::writePictures() {
    if (picturesDir_.isEmpty()) return;
    try {
        // Qualified because the member of the same name hides the free function.
        zorhost::writePictures(picturesDir_, recorded_, bindings_, err_);
    } catch (const RunnerError& e) {
        fail(e.message(), e.exitCode());
    }
}

void RunOutput::fail(const QString& problem, int code) {
    problems_ << problem;
    code_ = code;
}

int RunOutput::finish() const {
    if (!problems_.isEmpty()) throw RunnerError(problems_.join(QLatin1Char('\n')), code_);
    return code_;
}

}  // namespace zorhost
