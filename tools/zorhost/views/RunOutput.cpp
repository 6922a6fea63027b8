#include "views/RunOutput.h"

#include "base/RunnerError.h"
#include "views/DemoPictures.h"
#include "views/Graphviz.h"
#include "views/ProjectWriter.h"
#include "views/TraceDot.h"

namespace zorhost {

void RunOutput::writeCascade(const QString& format, const std::vector<RecordedEdit>& recorded,
                             QTextStream& out, QTextStream& err) {
    int leftOut = 0;
    const QString dot = cascadeDot(recorded, &leftOut);
    if (leftOut) err << "zorhost: " << leftOutText(leftOut) << "\n";
    try {
        out << (format == QLatin1String("svg") ? QString::fromUtf8(renderSvg(dot)) : dot);
    } catch (const RunnerError& e) {
        fail(e.message(), e.exitCode());
    }
}

void RunOutput::saveProject(const VelModel& model, const QString& fileName, int failedEdits,
                            int editCount) {
    try {
        saveProjectFile(model, fileName);
    } catch (const RunnerError& e) {
        problems_ << e.message();
        if (failedEdits)
            problems_ << QStringLiteral("%1 of %2 edits failed").arg(failedEdits).arg(editCount);
        code_ = e.exitCode();
    }
}

void RunOutput::writePictures(const QString& dir, const std::vector<RecordedEdit>& recorded,
                              const std::vector<VelBindingInfo>& bindings, QTextStream& err) {
    try {
        zorhost::writePictures(dir, recorded, bindings, err);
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
