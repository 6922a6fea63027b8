// The demo's pictures: each as DOT, and as SVG when Graphviz is installed, written whole.
#include "views/DemoPictures.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>
#include <utility>

#include "base/RunnerError.h"
#include "views/Graphviz.h"
#include "views/RuleGraph.h"
#include "views/TraceDot.h"

namespace zorhost {

namespace {

// Writes a file whole, or throws RunnerError (exit code 3: the edits ran).
void writeWholeFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // The steps run in order and stop at the first that fails. QSaveFile writes to a temporary
    // file that takes the place of path only in commit(), so a failed or short write leaves an
    // earlier file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw RunnerError(QStringLiteral("%1: cannot write: %2").arg(path, file.errorString()),
                          kExitWriteFailed);
}

}  // namespace

void writePictures(const QString& dir, const std::vector<RecordedEdit>& recorded,
                   const std::vector<VelBindingInfo>& bindings, QTextStream& err) {
    if (!QDir().mkpath(dir))
        throw RunnerError(QStringLiteral("%1: cannot make the folder").arg(dir), kExitWriteFailed);
    int leftOut = 0;
    const QString cascade = cascadeDot(recorded, &leftOut);
    // A count above zero means the cascade picture is incomplete, so this is said before any file
    // is written and appears even if a later write throws.
    if (leftOut) err << "zorhost: " << leftOutText(leftOut) << "\n";
    const QString rules = ruleGraphDot(bindings, recorded);
    const QDir folder(dir);
    QStringList written;
    for (const auto& [name, dot] : {std::pair<QString, QString>{QStringLiteral("cascade"), cascade},
                                    {QStringLiteral("rules"), rules}}) {
        // The DOT text is on disk before Graphviz is tried, so when renderSvg throws, the .dot
        // file of that picture stays. A throw also ends the loop: a failure on cascade.svg means
        // rules.dot is not written.
        writeWholeFile(folder.filePath(name + QStringLiteral(".dot")), dot.toUtf8());
        written << folder.filePath(name + QStringLiteral(".dot"));
        if (graphvizProgram().isEmpty()) continue;
        writeWholeFile(folder.filePath(name + QStringLiteral(".svg")), renderSvg(dot));
        written << folder.filePath(name + QStringLiteral(".svg"));
    }
    // Reached only when each write succeeded, so the list names complete files.
    err << "zorhost: the pictures of the demo: " << written.join(QStringLiteral(", ")) << "\n";
    if (graphvizProgram().isEmpty())
        err << "zorhost: for SVG pictures install Graphviz (on Debian: sudo apt-get install "
               "graphviz)\n";
    err.flush();
}

}  // namespace zorhost
