// The journal of the shared routines.
//
// An injected failure is reported like any call: the sink sees the routine begin and end, and
// only then does the constructor throw TeskException(message, -2). A trace therefore shows every
// call a rule made, the failed one included, with begins and ends always paired; the routine's
// own work never starts.
//
// With no sink and no failure set (ordinary editing) a call costs two tests and builds no text.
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

ZorShareCall::ZorShareCall(const char* family, const char* routine, const QStringList& args)
    : family_(family), routine_(routine) {
    if (currentSink) {
        currentSink->onRoutineBegin(QString::fromLatin1(family_), QString::fromLatin1(routine_),
                                    args);
        reported_ = true;
    }
    const QHash<QString, QString>& table = failures();
    if (table.isEmpty()) return;
    const auto failure = table.constFind(QString::fromLatin1(family_) + QLatin1String("::") +
                                         QString::fromLatin1(routine_));
    if (failure == table.constEnd()) return;
    // The destructor does not run for a constructor that throws: close the report here.
    if (reported_ && currentSink)
        currentSink->onRoutineEnd(QString::fromLatin1(family_), QString::fromLatin1(routine_));
    reported_ = false;
    throw TeskException(failure.value(), -2);
}

ZorShareCall::~ZorShareCall() {
    if (reported_ && currentSink) {
        currentSink->onRoutineEnd(QString::fromLatin1(family_), QString::fromLatin1(routine_));
    }
}
