#include "run/PluginLoader.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Set by the build from the install folders; this default matches the usual layout.
#ifndef ZORHOST_PLUGIN_DIR_FROM_BIN
#define ZORHOST_PLUGIN_DIR_FROM_BIN "../lib/zortriggers/plugins"
#endif

namespace zorhost {

namespace {

QString loaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown reason");
}

}  // namespace

Plugin::Plugin(const QString& path) : path_(path) {
    // The file named, from the working folder when the path is relative: never one searched for
    // on the library path, which a plain name would make dlopen do.
    const QString target = QFileInfo(path).absoluteFilePath();
    handle_ = dlopen(QFile::encodeName(target).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw RunnerError(
            QStringLiteral("cannot load the plug-in %1: %2").arg(path, loaderError()));
    auto find = [this](const char* name) {
        dlerror();
        void* symbol = dlsym(handle_, name);
        if (!symbol) {
            const QString reason = loaderError();
            dlclose(handle_);
            handle_ = nullptr;
            throw RunnerError(QStringLiteral("the plug-in %1 does not export %2: %3")
                                  .arg(path_, QString::fromLatin1(name), reason));
        }
        return symbol;
    };
    attach_ = reinterpret_cast<ZorAttachTriggersFn>(find("attachTriggers"));
    detach_ = reinterpret_cast<ZorDetachTriggersFn>(find("detachTriggers"));
    initEngine_ = reinterpret_cast<ZorInitEngineFn>(find("initEngine"));
}

Plugin::~Plugin() {
    if (handle_) dlclose(handle_);
}

QString installedPluginPath(const QString& programDir) {
    return QDir::cleanPath(programDir + QStringLiteral("/" ZORHOST_PLUGIN_DIR_FROM_BIN) +
                           QStringLiteral("/libzortriggers.so"));
}

QString pluginPath(const QString& option, const QString& programDir) {
    if (!option.isEmpty()) return option;
    QString fromEnvironment = qEnvironmentVariable("ZORHOST_PLUGIN");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    QString inBuildTree = QDir::cleanPath(programDir + QStringLiteral("/../lib/libzortriggers.so"));
    if (QFileInfo::exists(inBuildTree)) return inBuildTree;
    return installedPluginPath(programDir);
}

}  // namespace zorhost
