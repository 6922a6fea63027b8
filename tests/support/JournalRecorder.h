// Records the common-core routines called while it lives, as "Family::routine(arg<sep>arg)", and
// clears injected failures when it goes. One recorder at a time.
#pragma once

#include <QStringList>

#include "zorshare/ZorShareJournal.h"

namespace zortest {

class JournalRecorder : public ZorShareJournalSink {
  public:
    explicit JournalRecorder(QString separator = QStringLiteral(","))
        : separator_(std::move(separator)) {
        ZorShareJournal::setSink(this);
    }
    ~JournalRecorder() override {
        ZorShareJournal::setSink(nullptr);
        ZorShareJournal::clearFailures();
    }
    JournalRecorder(const JournalRecorder&) = delete;
    JournalRecorder& operator=(const JournalRecorder&) = delete;

    void onRoutineBegin(const QString& family, const QString& routine,
                        const QStringList& args) override {
        calls << QStringLiteral("%1::%2(%3)").arg(family, routine, args.join(separator_));
    }
    void onRoutineEnd(const QString&, const QString&) override {}

    // The calls that start with the prefix ("Family" or "Family::routine"), one per line.
    QString of(const QString& prefix) const {
        QStringList lines;
        for (const QString& call : calls) {
            if (call.startsWith(prefix)) lines << call;
        }
        return lines.join(QLatin1Char('\n'));
    }

    // The calls of one routine ("calcMacro") of any family, in order.
    QStringList callsOf(const QString& routine) const {
        QStringList found;
        for (const QString& call : calls)
            if (call.contains(QStringLiteral("::") + routine + QLatin1Char('('))) found << call;
        return found;
    }

    QStringList calls;

  private:
    QString separator_;
};

}  // namespace zortest
