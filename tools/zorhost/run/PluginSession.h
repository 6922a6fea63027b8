// One session of the plug-in with one model, as a host has it: load the plug-in, initialise
// its engine, open the model, put the observer and the journal's sink in place, attach the
// triggers, and at the end detach them.
//
// Lifetimes: the plug-in may leave texts of its own in what it touched, so the session releases
// the observer, the sink, the injected failures and its model before it unloads the plug-in.
// An observer or sink given to attach must live until the session ends, or until the model's
// last event (the caller's trace, declared after the session, is destroyed first: no event is
// raised in between).
#pragma once

#include <QString>
#include <memory>

#include "run/PluginLoader.h"
#include "vel/VelModel.h"
#include "vel/VelObserver.h"
#include "zorshare/ZorShareJournal.h"

namespace zorhost {

class PluginSession {
  public:
    // Loads the plug-in at path and passes initText to its initEngine. Throws RunnerError (exit
    // code 2) when the plug-in cannot be loaded.
    PluginSession(const QString& path, const QString& initText);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // The model of the session; build it after the session exists, so that it takes what
    // initEngine set (the bound of nested events).
    void open(VelModel model) { model_ = std::move(model); }
    const VelModel& model() const { return model_; }

    // Puts the observer and the sink in place (either may be null), then attaches every
    // trigger. Throws RunnerError (exit code 1) "attaching the triggers failed: WHY".
    void attach(VelObserver* observer, ZorShareJournalSink* sink);
    // Detaches every trigger. Throws RunnerError (exit code 1) "detaching the triggers failed:
    // WHY".
    void detach();

  private:
    std::unique_ptr<Plugin> plugin_;
    VelModel model_;  // released before the plug-in
};

// The text of an exception of the plug-in or a host library: "MESSAGE (code C)" for one with
// a code, else its message.
QString exceptionText(const std::exception_ptr& error);

}  // namespace zorhost
