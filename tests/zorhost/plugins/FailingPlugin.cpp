// A plug-in whose attach or detach throws, as a broken plug-in would: the runner must report it
// the same way in every command. ZORHOST_FAIL says which: "attach" (the default) or "detach".
#include <QByteArray>

#include "framework/ZorEntryPoints.h"
#include "pax/PaxException.h"

namespace {

void failIf(const char* phase) {
    const QByteArray chosen = qgetenv("ZORHOST_FAIL");
    if (chosen == phase || (chosen.isEmpty() && qstrcmp(phase, "attach") == 0))
        throw PaxException(QStringLiteral("%1 is broken").arg(QLatin1String(phase)), 7);
}

}  // namespace

extern "C" {
ZOR_EXPORT void attachTriggers(VelModel) {
    failIf("attach");
}
ZOR_EXPORT void detachTriggers(VelModel) {
    failIf("detach");
}
ZOR_EXPORT void initEngine(const QString&) {}
}
