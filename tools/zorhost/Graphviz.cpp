/*
 * Turns strings and name/value pairs into DOT text, and pipes finished DOT text through a child
 * process to get SVG bytes. The early check and the drawing both use the same program lookup,
 * which searches afresh on each call, so no state is kept between them. Failures surface as
 * RunnerError, with an explicit exit code when drawing.
 */
#include "Graphviz.h"

#include <QProcess>
#include <QStandardPaths>

#include "RunnerError.h"

namespace zorhost {

QString dotQuoted(const QString& text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        // Backslashes are doubled too, so a"b\c becomes "a\"b\\c" and DOT's own escapes in the
        // text lose their meaning.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('\n')) {
            quoted += QLatin1String("\\n");
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns are dropped, so a CRLF yields a single \n escape.
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString dotAttributeList(const DotAttributes& attributes) {
    QStringList parts;
    // Only values are quoted; names must already be valid DOT identifiers.
    for (const auto& [name, value] : attributes)
        parts << name + QLatin1Char('=') + dotQuoted(value);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString graphvizProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("dot"));
}

void requireGraphviz(const QString& what) {
    if (!graphvizProgram().isEmpty()) return;
    throw RunnerError(QStringLiteral("%1 needs Graphviz's dot program, which is not installed (on "
                                     "Debian: sudo apt-get install graphviz)")
                          .arg(what));
}

QByteArray renderSvg(const QString& dot) {
    const QString program = graphvizProgram();
    if (program.isEmpty())
        throw RunnerError(QStringLiteral("cannot draw the SVG picture: Graphviz's dot program is "
                                         "not installed (on Debian: sudo apt-get install "
                                         "graphviz)"),
                          kExitWriteFailed);
    QProcess process;
    process.start(program, {QStringLiteral("-Tsvg")});
    if (!process.waitForStarted())
        throw RunnerError(QStringLiteral("cannot run %1: %2").arg(program, process.errorString()),
                          kExitWriteFailed);
    process.write(dot.toUtf8());
    // dot reads its graph until end of input; the channel closes once the queued bytes are
    // written.
    process.closeWriteChannel();
    // Waits up to two minutes, while QProcess buffers the output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        throw RunnerError(QStringLiteral("%1 did not finish drawing the picture").arg(program),
                          kExitWriteFailed);
    }
    const QByteArray svg = process.readAllStandardOutput();
    // A crash leaves no meaningful exit code, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw RunnerError(
            QStringLiteral("%1 failed to draw the picture: %2")
                .arg(program, QString::fromUtf8(process.readAllStandardError()).trimmed()),
            kExitWriteFailed);
    return svg;
}

}  // namespace zorhost
