/*
 * Keeps one plug-in loaded around one model: construct, open, attach, detach, destroy. What attach
 * or detach throws comes out as a RunnerError worded by exceptionText.
 */
#include "run/PluginSession.h"

#include "base/RunnerError.h"
#include "pax/PaxException.h"

namespace zorhost {

// Rethrows the exception to sort it by type, so error must not be null.
QString exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PaxException& e) {
        // Code 0 counts as no code and leaves the message alone.
        return e.code() ? QStringLiteral("%1 (code %2)").arg(e.message()).arg(e.code())
                        : e.message();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return QStringLiteral("an exception of unknown type");
}

PluginSession::PluginSession(const QString& path, const QString& initText)
    : plugin_(std::make_unique<Plugin>(path)) {
    plugin_->initEngine(initText);
}

// A session destroyed before open has an empty model, hence the check. The model goes here, while
// plugin_ is still loaded.
PluginSession::~PluginSession() {
    if (!model_.isEmpty()) model_.setObserver(nullptr);
    ZorShareJournal::setSink(nullptr);
    ZorShareJournal::clearFailures();
    model_ = VelModel();
}

// Observer and sink come first, so that events raised while attaching reach them.
void PluginSession::attach(VelObserver* observer, ZorShareJournalSink* sink) {
    model_.setObserver(observer);
    ZorShareJournal::setSink(sink);
    try {
        plugin_->attach(model_);
    } catch (...) {
        throw RunnerError(QStringLiteral("attaching the triggers failed: %1")
                              .arg(exceptionText(std::current_exception())),
                          kExitFailed);
    }
}

void PluginSession::detach() {
    try {
        plugin_->detach(model_);
    } catch (...) {
        throw RunnerError(QStringLiteral("detaching the triggers failed: %1")
                              .arg(exceptionText(std::current_exception())),
                          kExitFailed);
    }
}

}  // namespace zorhost
