// The journal of the common-core stand-in's shared routines.
//
// Every shared routine reports its call (family, routine, arguments) when it starts and when it
// ends, to at most one sink, so that the runner's trace and the tests can see when a rule calls
// the library. A test or the runner can make a named routine throw ("Family::routine"), to see
// what a failure does; the routine then throws TeskException(message, -2) before doing
// anything.
//
// Threads: process-wide state, touched only from the editing thread.
#pragma once

#include <QString>
#include <QStringList>

class ZorShareJournalSink {
  public:
    virtual ~ZorShareJournalSink() = default;
    virtual void onRoutineBegin(const QString& family, const QString& routine,
                                const QStringList& args) = 0;
    virtual void onRoutineEnd(const QString& family, const QString& routine) = 0;
};

class ZorShareJournal {
  public:
    static void setSink(ZorShareJournalSink* sink);  // not owned; null detaches
    static ZorShareJournalSink* sink();
    // Makes "Family::routine" throw with the message from now on.
    static void failOn(const QString& qualifiedRoutine,
                       const QString& message = QStringLiteral("injected failure"));
    static void clearFailures();
};

// Reports one routine call for its lifetime; throws at construction when the routine is made
// to fail. Every shared routine starts with one.
class ZorShareCall {
  public:
    ZorShareCall(const char* family, const char* routine, const QStringList& args = {});
    ~ZorShareCall();
    ZorShareCall(const ZorShareCall&) = delete;
    ZorShareCall& operator=(const ZorShareCall&) = delete;

  private:
    const char* family_;
    const char* routine_;
    bool reported_ = false;
};
