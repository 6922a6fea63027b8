// Records the common-core routines called while it lives, as "Family::routine(arg<sep>arg)",
// and clears injected failures when it goes.
#pragma once

#include <QStringList>

#include "zorshare/ZorShareJournal.h"

class RoutineRecorder : public ZorShareJournalSink {
  public:
    explicit RoutineRecorder(QString separator) : separator_(std::move(separator)) {
        ZorShareJournal::setSink(this);
    }
    ~RoutineRecorder() override {
        ZorShareJournal::setSink(nullptr);
        ZorShareJournal::clearFailures();
    }
    RoutineRecorder(const RoutineRecorder&) = delete;
    RoutineRecorder& operator=(const RoutineRecorder&) = delete;

    void onRoutineBegin(const QString& family, const QString& routine,
                        const QStringList& args) override {
        calls << QStringLiteral("%1::%2(%3)").arg(family, routine, args.join(separator_));
    }
    void onRoutineEnd(const QString&, const QString&) override {}

    QStringList calls;

  private:
    QString separator_;
};
