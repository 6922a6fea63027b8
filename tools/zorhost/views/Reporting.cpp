/*
 * Prints the results of edits and the progress of a run. EditPrinter collects the commonest lines
 * in a byte buffer and hands the rest to reportEdit, which writes through the text stream. Both
 * ways end in the same output, so the buffer is emptied before the stream is used and the stream
 * before the buffer is written; otherwise lines would change places. The printer and Progress hold
 * references, so their streams and settings must outlive them.
 */
#include "views/Reporting.h"

#include <unistd.h>

#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>

namespace zorhost {

namespace {

constexpr int kProgressThreshold = 200;
constexpr size_t kBlock = 1 << 14;  // the bytes of outcome lines written at a time, as the stream

}  // namespace

void reportEdit(const Edit& edit, const EditOutcome& outcome, const Trace& trace,
                const OutputSettings& settings, QTextStream& out) {
    // The object carries its trace whether or not settings.trace is set, so this branch returns
    // before the text form.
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

EditPrinter::EditPrinter(const OutputSettings& settings, QTextStream& out)
    : settings_(settings), out_(out) {}

EditPrinter::~EditPrinter() {
    flush();
}

void EditPrinter::print(const Edit& edit, const EditOutcome& outcome, const Trace& trace) {
    // The lines EditOutcome::line writes without a message: "edit N: ok", "edit N: refused".
    const bool plain = outcome.kind == EditOutcome::Kind::Ok ||
                       (outcome.kind == EditOutcome::Kind::Refused && !outcome.code);
    if (!plain || settings_.trace || settings_.json) {
        flush();
        reportEdit(edit, outcome, trace, settings_, out_);
        return;
    }
    // Sixteen characters are ample for a 32-bit number, which needs eleven at most with its sign.
    // to_chars adds no terminator, so the end pointer gives the length.
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, edit.number).ptr;
    buffer_ += "edit ";
    buffer_.append(number, end);
    buffer_ += outcome.kind == EditOutcome::Kind::Ok ? ": ok\n" : ": refused\n";
    if (buffer_.size() >= kBlock) flush();
}

void EditPrinter::flush() {
    if (buffer_.empty()) return;
    out_.flush();  // what the stream holds comes first
    QIODevice* device = out_.device();
    // A stream writing into a QString has no device, so the bytes go through the stream there.
    if (device) {
        device->write(buffer_.data(), static_cast<qint64>(buffer_.size()));
        // Out of the file's own buffer too, as the stream's flush would be.
        if (auto* file = qobject_cast<QFileDevice*>(device)) file->flush();
    } else
        out_ << QString::fromLatin1(buffer_.data(), static_cast<int>(buffer_.size()));
    buffer_.clear();
}

Progress::Progress(int total, QTextStream& err)
    : total_(total), err_(err), shown_(total > kProgressThreshold && isatty(STDERR_FILENO)) {
    timer_.start();
}

void Progress::done(int count) {
    // The last count skips the 200 ms wait so that the total is shown. With lastShown_ starting at
    // -1000, the first call is never held back.
    if (!shown_ || (count < total_ && timer_.elapsed() - lastShown_ < 200)) return;
    lastShown_ = timer_.elapsed();
    // The carriage return makes each report overwrite the one before; only the final one ends the
    // line.
    err_ << QStringLiteral("\rzorhost: %1 of %2 edits, %3 s")
                .arg(count)
                .arg(total_)
                .arg(static_cast<double>(timer_.elapsed()) / 1000.0, 0, 'f', 1);
    if (count == total_) err_ << '\n';
    err_.flush();
}

}  // namespace zorhost
