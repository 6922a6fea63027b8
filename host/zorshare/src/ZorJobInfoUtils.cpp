// Project settings: integers of the option table's first record. A partial project file may lack
// the table, its record or the field, or leave the field empty; each setting then takes the
// value that an ordinary bill-of-quantities project has.
#include "zorshare/ZorJobInfoUtils.h"

#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareVelUtils.h"
#include "zorshare/ZorTableNames.h"

namespace {

int readOption(const VelModel& model, const QString& field, int fallback) {
    const VelField option =
        ZorShareVelUtils::findPropTableField(model, pdnBusinessDB, ptnOption, field);
    if (option.isEmpty() || option.isNull()) return fallback;
    return option.asInteger();
}

}  // namespace

int ZorShareJobInfoUtils::getEstiType(VelModel model) {
    return readOption(model, pfnEstiType, etBQ);
}

int ZorShareJobInfoUtils::getBQEstiStyle(VelModel model) {
    return readOption(model, QStringLiteral("BQEstiStyle"), bqsStandard);
}

int ZorShareJobInfoUtils::getGrossRateCalcStyle(VelModel model) {
    return readOption(model, pfnGrossRateCalcStyle, grcsNone);
}

int ZorJobInfoUtils::getBQEstiStyle(VelModel model) {
    return ZorShareJobInfoUtils::getBQEstiStyle(model);
}

int ZorJobInfoUtils::getOptionRegionType(VelModel model) {
    return readOption(model, QStringLiteral("RegionType"), 1);
}
