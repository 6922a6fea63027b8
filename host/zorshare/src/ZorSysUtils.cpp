#include "zorshare/ZorSysUtils.h"

#include <QUuid>

#include "zorshare/ZorShareJournal.h"

QString ZorSysUtils::getGUIDString() {
    const ZorShareCall call("ZorSysUtils", "getGUIDString");
    return QUuid::createUuid().toString();  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
}
