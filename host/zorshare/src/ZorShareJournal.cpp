// The journal of the shared routines.
//
// An injected failure is reported like any call: the sink sees the routine begin, then the
// constructor throws TeskException(message, -2) and the sink sees the end while that exception
// leaves (std::uncaught_exceptions() is raised then). A trace therefore shows every call a rule
// made, the failed one marked, with begins and ends always paired; the routine's own work never
// starts.
//
// With no sink and no failure set (ordinary editing) a call costs two tests and builds no text:
// the arguments' texts are built by the caller's callable only for a sink.
#include "zorshare/ZorShareJournal.h"

#include <QHash>

#include "zorshare/TeskException.h"

namespace {

ZorShareJournalSink* currentSink = nullptr;

// "Family::routine" -> the message its call throws.
QHash<QString, QString>& failures() {
    static QHash<QString, QString> table;
    return table;
}

}  // namespace

void ZorShareJournal::setSink(ZorShareJournalSink* sink) {
    currentSink = sink;
}

ZorShareJournalSink* ZorShareJournal::sink() {
    return currentSink;
}

void ZorShareJournal::failOn(const QString& qualifiedRoutine, const QString& message) {
    failures().insert(qualifiedRoutine, message);
}

void ZorShareJournal::clearFailures() {
    failures().clear();
}

ZorShareCall::ZorShareCall(const char* family, const char* routine, Builder builder,
                           const void* args)
    : family_(family), routine_(routine) {
    if (currentSink) {
        currentSink->onRoutineBegin(QString::fromLatin1(family_), QString::fromLatin1(routine_),
                                    builder ? builder(args) : QStringList());
        reported_ = true;
    }
    const QHash<QString, QString>& table = failures();
    if (table.isEmpty()) return;
    const auto failure = table.constFind(QString::fromLatin1(family_) + QLatin1String("::") +
                                         QString::fromLatin1(routine_));
    if (failure == table.constEnd()) return;
    // The destructor does not run for a constructor that throws: the report is closed by a guard
    // of its own, while the exception leaves, so that the sink can tell the call threw.
    struct EndReport {
        ~EndReport() {
            if (report && currentSink)
                currentSink->onRoutineEnd(QString::fromLatin1(family),
                                          QString::fromLatin1(routine));
        }
        bool report;
        const char* family;
        const char* routine;
    } end{reported_, family_, routine_};
    reported_ = false;
    throw TeskException(failure.value(), -2);
}

ZorShareCall::~ZorShareCall() {
    if (reported_ && currentSink) {
        currentSink->onRoutineEnd(QString::fromLatin1(family_), QString::fromLatin1(routine_));
    }
}
