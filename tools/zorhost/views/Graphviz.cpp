/*
 * Builds pieces of DOT text and runs Graphviz's dot program to turn a finished DOT text into SVG.
 * Text that comes from data goes through dotQuoted, which dotAttributeList applies to each value.
 * The program is looked up by graphvizProgram, on which both requireGraphviz and renderSvg depend.
 * renderSvg feeds dot through its standard input, waits in short slices and reports each failure
 * as a RunnerError.
 */
#include "views/Graphviz.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "base/RunnerError.h"
#include "run/Interruption.h"

namespace zorhost {

QString dotQuoted(const QString& text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        // Graphviz reads "&...;" as an entity and a backslash as an escape of its own; SVG is XML,
        // which holds no control character, no lone surrogate and neither U+FFFE nor U+FFFF.
        const bool pairedSurrogate =
            (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ||
            (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate());
        // Each character is examined once and the output is not scanned again, so a literal "&lt;"
        // in the text becomes "&amp;lt;" and is drawn as it was written.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('\n')) {
            quoted += QLatin1String("\\n");
        } else if (c == QLatin1Char('&')) {
            quoted += QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            quoted += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            quoted += QLatin1String("&gt;");
        } else if ((u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f) || u == 0xfffe ||
                   u == 0xffff || (c.isSurrogate() && !pairedSurrogate)) {
            // Shown as its escape, as a value's text shows it.
            quoted += QStringLiteral("\\\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// Only values are quoted: a name goes out as it is and must already be a valid DOT identifier. An
// empty list gives "[]".
QString dotAttributeList(const DotAttributes& attributes) {
    QStringList parts;
    for (const auto& [name, value] : attributes)
        parts << name + QLatin1Char('=') + dotQuoted(value);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The brace of the digraph stays open, so the caller must add the closing one after its own lines.
// The name is not quoted either.
QStringList dotOpening(const QString& name) {
    const QString font = dotQuoted(QStringLiteral("Noto Sans CJK SC,sans-serif"));
    return {QStringLiteral("digraph %1 {").arg(name), QStringLiteral("  rankdir=LR;"),
            QStringLiteral("  graph [fontname=%1];").arg(font),
            QStringLiteral("  node [fontname=%1, fontsize=10];").arg(font),
            QStringLiteral("  edge [fontname=%1, fontsize=9];").arg(font)};
}

// Walks the ids from last to first, 16 to a line. With 18 ids, the first line holds ids[17] down
// to ids[2] and the second ids[1] and ids[0]; no ids give no lines.
QStringList dotTopFirst(const QStringList& ids) {
    constexpr int kPerLine = 16;
    QStringList lines;
    for (int end = ids.size(); end > 0; end -= kPerLine) {
        QString line = QStringLiteral(" ");
        for (int i = end - 1; i >= std::max(0, end - kPerLine); --i)
            line += QLatin1Char(' ') + ids[i] + QLatin1Char(';');
        lines << line;
    }
    return lines;
}

// Searches PATH on each call and returns an empty string when dot is not found.
QString graphvizProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("dot"));
}

void requireGraphviz(const QString& what) {
    if (!graphvizProgram().isEmpty()) return;
    throw RunnerError(QStringLiteral("%1 needs Graphviz's dot program, which is not installed (on "
                                     "Debian: sudo apt-get install graphviz)")
                          .arg(what));
}

QByteArray renderSvg(const QString& dot, int timeLimitMs) {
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
    // Marks the end of the input once the buffered text is sent; without it dot would keep waiting
    // for more until the time limit.
    process.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    bool interrupted = false;
    // Waiting in slices of 100 ms lets Ctrl-C be noticed while dot runs; the time limit is checked
    // between slices too, so it can be overrun by about one slice.
    while (!process.waitForFinished(100)) {
        interrupted = interruptPending();
        // waitForFinished also returns false when the process has already ended, and without this
        // check the loop would go on to report a timeout.
        if (process.state() == QProcess::NotRunning) break;
        if (!interrupted && clock.elapsed() < timeLimitMs) continue;
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed by the throw.
        process.waitForFinished();
        if (interrupted) {
            clearInterrupt();
            throw RunnerError(QStringLiteral("drawing the picture was interrupted (Ctrl-C)"),
                              kExitWriteFailed);
        }
        throw RunnerError(QStringLiteral("%1 did not finish drawing the picture in %2 s (the text "
                                         "trace shows the same cascade)")
                              .arg(program)
                              .arg(timeLimitMs / 1000.0),
                          kExitWriteFailed);
    }
    const QByteArray svg = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is tested first. What dot
    // wrote to its standard error becomes the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw RunnerError(
            QStringLiteral("%1 failed to draw the picture: %2")
                .arg(program, QString::fromUtf8(process.readAllStandardError()).trimmed()),
            kExitWriteFailed);
    return svg;
}

}  // namespace zorhost
