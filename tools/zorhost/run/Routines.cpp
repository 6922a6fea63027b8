/*
 * Holds the fixed list of routine names that may be made to fail, and checks a name against it
 * before it is used. The check gives back the text of the error, or an empty string when the name
 * is accepted, so a caller tests the result for emptiness.
 */
#include "run/Routines.h"

#include <QJsonValue>

#include "input/JsonInput.h"

namespace zorhost {

// Built on the first call and kept until the program ends, so the reference returned stays valid.
// The spellings must be exactly those the journal reports, odd ones such as autoMactchGrossRate
// included: a corrected spelling here would make the real routine's name unknown.
const QStringList& knownRoutines() {
    static const QStringList routines = {
        QStringLiteral("ZorDynCostTriggerCommonFunction::checkSummaryCode"),
        QStringLiteral("ZorExprReplacer::replaceVar"),
        QStringLiteral("ZorGrossRateUtils::autoMactchGrossRate"),
        QStringLiteral("ZorGrossRateUtils::autoMatchGrossRateTemplate"),
        QStringLiteral("ZorGrossRateUtils::checkGrossRateTempletIDValid"),
        QStringLiteral("ZorGrossRateUtils::needMactchGrossRateTempletID"),
        QStringLiteral("ZorGrossRateUtils::needSetGrossRateTempletIDToNull"),
        QStringLiteral("ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated"),
        QStringLiteral("ZorShareBQItemUtils::afterBQRateLockedChange"),
        QStringLiteral("ZorShareBQItemUtils::afterParentChange"),
        QStringLiteral("ZorShareBQItemUtils::afterTitleBQRateLockedChange"),
        QStringLiteral("ZorShareBQItemUtils::sysTitleItemBQRateLocked"),
        QStringLiteral("ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked"),
        QStringLiteral("ZorShareBidSyncUtils::syncSummaryTable"),
        QStringLiteral("ZorShareLMMUtils::getLMMsOfRes"),
        QStringLiteral("ZorShareMaterialForEvaluationUtils::getMFEResByResID"),
        QStringLiteral("ZorShareMaterialForEvaluationUtils::rebuildCode"),
        QStringLiteral("ZorShareMeasureItemUtils::clearMeasureItemEstiContent"),
        QStringLiteral("ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent"),
        QStringLiteral("ZorShareMeasureItemUtils::modifyModelByEstiStyle"),
        QStringLiteral("ZorShareProvisionalUtils::checkProvisionalResExist"),
        QStringLiteral("ZorShareProvisionalUtils::connectProvisionalRelated"),
        QStringLiteral("ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob"),
        QStringLiteral("ZorShareProvisionalUtils::getOne2OneResItemRelatedByProvisional"),
        QStringLiteral("ZorShareProvisionalUtils::getRelatedProvisionalByResItem"),
        QStringLiteral("ZorShareProvisionalUtils::getResItemsRelatedByProvisional"),
        QStringLiteral("ZorShareProvisionalUtils::isOne2OneRelatedByProvisionalItem"),
        QStringLiteral("ZorShareProvisionalUtils::isOne2OneRelatedByResItem"),
        QStringLiteral("ZorShareProvisionalUtils::needHandleProvisionalRelated"),
        QStringLiteral("ZorShareProvisionalUtils::provisionalRelatedExist"),
        QStringLiteral("ZorShareQuantityDetailCalcMacro::calcMacro"),
        QStringLiteral("ZorShareQuantityUtils::calcNormItemUsage"),
        QStringLiteral("ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ"),
        QStringLiteral("ZorShareQuantityUtils::getForeignKeyFieldNameByTable"),
        QStringLiteral("ZorShareQuantityUtils::getQuantityDummyString"),
        QStringLiteral("ZorShareQuantityUtils::synQuantityDetailFromFieldToTbl"),
        QStringLiteral("ZorShareQuantityUtils::synQuantityDetailFromTblToField"),
        QStringLiteral("ZorShareSummaryUtils::reBuildSummaryTable"),
        QStringLiteral("ZorSysUtils::getGUIDString"),
        QStringLiteral("ZorWorkScopeDefValueSetting::execute"),
    };
    return routines;
}

// Two checks, the shape first. A name like "calc" has no "::" and gets the short message about the
// form; "No::such" passes that check, is not in the list, and gets the message with all the
// accepted names. jsonText quotes the name in both.
QString routineNameError(const QString& name) {
    if (!name.contains(QLatin1String("::")))
        return QStringLiteral("a routine is named as \"Family::routine\", not %1")
            .arg(jsonText(QJsonValue(name)));
    // The comparison is of the whole name and is case-sensitive, so "zorsysutils::getGUIDString"
    // is unknown. It walks the list, which is short enough for names given by hand.
    if (knownRoutines().contains(name)) return QString();
    return QStringLiteral("unknown routine %1 (accepted: %2)")
        .arg(jsonText(QJsonValue(name)), knownRoutines().join(QStringLiteral(", ")));
}

}  // namespace zorhost
