/*
 * Recalculates a norm item's quantity-detail rows in a single calculator call, but only when its
 * derived expression mentions QDL.
 */
#include "triggers/quantities/ZorQdlDetailRows.h"

#include "pax/PaxUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareQuantityDetailCalcMacro.h"

void zorRecalculateQdlDetailRows(const VelRecord& normItem, const VelModel& model) {
    // Tested first, so norm items without QDL cost no index look-up; pos gives 0 or less when the
    // text is absent.
    if (pos(QStringLiteral("QDL"), normItem.findField(pfnQuantityDummy).expression()) <= 0) return;
    const VelIndexFile index = normItem.table().indexFiles().find(ptnFBFXNormItemQuantityDetail);
    if (index.isEmpty()) return;
    const VelField key = normItem.findField(pfnNormItemID);
    if (key.isEmpty()) return;
    const VelRecordList rows = index.records(key.asInteger());
    if (rows.isEmpty()) return;
    ZorShareQuantityDetailCalcMacro::instance().calcMacro(model, rows);
}
