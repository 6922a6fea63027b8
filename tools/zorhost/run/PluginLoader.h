// Loading the plug-in the way a host does: dlopen, the three entry points by name, dlclose.
//
// The plug-in may leave texts of its own (literals in its read-only data) in whatever it
// touched: unload it only after every model it was attached to, and every trace and output made
// from them, is gone.
#pragma once

#include <QString>

#include "base/RunnerError.h"
#include "framework/ZorEntryPoints.h"

namespace zorhost {

class Plugin {
  public:
    // Loads the library and finds its entry points; throws RunnerError (exit code 2) naming the
    // path and the loader's reason.
    explicit Plugin(const QString& path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const QString& path() const { return path_; }
    void initEngine(const QString& text) const { initEngine_(text); }
    void attach(const VelModel& model) const { attach_(model); }
    void detach(const VelModel& model) const { detach_(model); }

  private:
    QString path_;
    void* handle_ = nullptr;
    ZorAttachTriggersFn attach_ = nullptr;
    ZorDetachTriggersFn detach_ = nullptr;
    ZorInitEngineFn initEngine_ = nullptr;
};

// The plug-in of an installed runner: libzortriggers.so in the installed plug-in folder, found
// from the program's folder by the relative path between the two install folders.
QString installedPluginPath(const QString& programDir);

// The plug-in to load, the first of: the option's path if given; the environment's
// ZORHOST_PLUGIN if set; libzortriggers.so in the lib folder beside the program's bin folder (the
// build tree) if it exists; the installed plug-in (also when it does not exist, so that the
// loader's message names where the plug-in was expected).
QString pluginPath(const QString& option, const QString& programDir);

}  // namespace zorhost
