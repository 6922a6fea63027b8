// A plug-in with one runaway rule: after a write of T.N it writes N+1 to the same field, waiting
// ZORHOST_RUNAWAY_MS milliseconds first (0 by default), so that its cascade runs to the bound on
// nested events, slowly enough to be interrupted.
#include <QByteArray>
#include <QThread>

#include "framework/ZorEntryPoints.h"
#include "vel/VelEngine.h"
#include "vel/VelEvents.h"
#include "vel/VelModel.h"

namespace {

class Echo : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool) override {
        const int wait = qEnvironmentVariableIntValue("ZORHOST_RUNAWAY_MS");
        if (wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
        VelField(field).setValue(field.asInteger() + 1);
    }
};

Echo echo;
const QString kDb = QStringLiteral("BusinessDB");

}  // namespace

extern "C" {
ZOR_EXPORT void attachTriggers(VelModel model) {
    model.bindAfterUpdate(kDb, QStringLiteral("T"), QStringLiteral("N"), &echo, {}, false);
}
ZOR_EXPORT void detachTriggers(VelModel model) {
    model.unbindAfterUpdate(kDb, QStringLiteral("T"), QStringLiteral("N"), &echo, false);
}
ZOR_EXPORT void initEngine(const QString& text) {
    vel::initEngine(text);
}
}
