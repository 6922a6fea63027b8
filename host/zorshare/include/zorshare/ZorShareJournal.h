// The journal of the common-core stand-in's shared routines.
//
// Every shared routine reports its call (family, routine, arguments) when it starts and when it
// ends, to at most one sink (the runner attaches one only while it records a trace), so that the
// runner's trace and the tests can see when a rule calls the library. A test or the runner can make
// a named routine throw ("Family::routine"), to see what a failure does; the routine then throws
// TeskException(message, -2) before doing anything.
//
// Threads: process-wide state, touched only from the editing thread.
#pragma once

#include <QString>
#include <QStringList>
#include <type_traits>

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
//
// The arguments are given as a callable returning their texts, called only when a sink takes
// the report: in ordinary editing no text is built, and a call costs two tests.
class ZorShareCall {
  public:
    ZorShareCall(const char* family, const char* routine)
        : ZorShareCall(family, routine, nullptr, nullptr) {}
    template <typename BuildArgs,
              typename = std::enable_if_t<std::is_invocable_r_v<QStringList, BuildArgs&>>>
    ZorShareCall(const char* family, const char* routine, BuildArgs&& args)
        : ZorShareCall(family, routine, &build<std::remove_reference_t<BuildArgs>>,
                       static_cast<const void*>(&args)) {}
    ~ZorShareCall();
    ZorShareCall(const ZorShareCall&) = delete;
    ZorShareCall& operator=(const ZorShareCall&) = delete;

  private:
    using Builder = QStringList (*)(const void* args);
    ZorShareCall(const char* family, const char* routine, Builder builder, const void* args);
    template <typename BuildArgs>
    static QStringList build(const void* args) {
        return (*static_cast<const BuildArgs*>(args))();
    }

    const char* family_;
    const char* routine_;
    bool reported_ = false;
};
