#include "Reporting.h"

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace zorhost {

namespace {

constexpr int kProgressThreshold = 200;

}  // namespace

void reportEdit(const Edit& edit, const EditOutcome& outcome, const Trace& trace,
                const OutputSettings& settings, QTextStream& out) {
    if (settings.json) {
        QJsonObject object{{QStringLiteral("edit"), edit.number},
                           {QStringLiteral("op"), editOpName(edit.op)},
                           {QStringLiteral("outcome"), outcome.kindText()}};
        if (!outcome.message.isEmpty()) object.insert(QStringLiteral("message"), outcome.message);
        if (outcome.code) object.insert(QStringLiteral("code"), *outcome.code);
        object.insert(QStringLiteral("trace"), trace.toJson());
        out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << "\n";
        return;
    }
    out << outcome.line(edit.number) << "\n";
    if (settings.trace) out << trace.toText(1);
}

Progress::Progress(int total, QTextStream& err)
    : total_(total), err_(err), shown_(total > kProgressThreshold && isatty(STDERR_FILENO)) {
    timer_.start();
}

void Progress::done(int count) {
    if (!shown_ || (count < total_ && timer_.elapsed() - lastShown_ < 200)) return;
    lastShown_ = timer_.elapsed();
    err_ << QStringLiteral("\rzorhost: %1 of %2 edits, %3 s")
                .arg(count)
                .arg(total_)
                .arg(timer_.elapsed() / 1000.0, 0, 'f', 1);
    if (count == total_) err_ << '\n';
    err_.flush();
}

}  // namespace zorhost
