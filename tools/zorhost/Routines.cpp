#include "Routines.h"

#include <QJsonValue>

#include "JsonInput.h"

namespace zorhost {

const QStringList& knownRoutines() {
    static const QStringList routines = {
        QStringLiteral("ZorExprReplacer::replaceVar"),
        QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange"),
        QStringLiteral("ZorShareBQItemUtils::afterTitleBQRateLockedChange"),
        QStringLiteral("ZorShareBQItemUtils::sysTitleItemBQRateLocked"),
        QStringLiteral("ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked"),
        QStringLiteral("ZorShareBidSyncUtils::syncSummaryTable"),
        QStringLiteral("ZorShareQuantityDetailCalcMacro::calcMacro"),
        QStringLiteral("ZorShareQuantityUtils::calcNormItemUsage"),
        QStringLiteral("ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ"),
        QStringLiteral("ZorShareQuantityUtils::getForeignKeyFieldNameByTable"),
        QStringLiteral("ZorShareQuantityUtils::getQuantityDummyString"),
        QStringLiteral("ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl"),
        QStringLiteral("ZorShareQuantityUtils::synQuantityDetailFromTblToField"),
        QStringLiteral("ZorSysUtils::getGUIDString"),
    };
    return routines;
}

QString routineNameError(const QString& name) {
    // The shape is tested first so that a bare "calc" is told the expected form instead of getting
    // the whole list. "ZorSysUtils::getguidstring" passes this test and fails the next one, as the
    // comparison is case-sensitive.
    if (!name.contains(QLatin1String("::")))
        return QStringLiteral("a routine is named as \"Family::routine\", not %1")
            .arg(jsonText(QJsonValue(name)));
    if (knownRoutines().contains(name)) return QString();
    // Both texts go into one arg call, which replaces the markers in a single pass; with two
    // chained calls, a "%2" inside the given name would be taken for a marker.
    return QStringLiteral("unknown routine %1 (accepted: %2)")
        .arg(jsonText(QJsonValue(name)), knownRoutines().join(QStringLiteral(", ")));
}

}  // namespace zorhost
