// Fees: the mirror of an item's gross-rate template, and the two ways of pricing an extra
// expense.
#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

// An item or title that holds a gross-rate template mirrors it in _GrossRateTempletID (a cleared
// template leaves the mirror as it was).
void checkGrossRateMirrors(const VelModel& model, Violations& out) {
    for (const QString& name : {ptnFBFXBQItem, ptnFBFXNormItem, ptnCSXMMeasureItem, ptnCSXMNormItem,
                                ptnFBFXNormItemTitle, ptnFBFXBQItemTitle}) {
        const VelTable table = businessTable(model, name);
        if (!hasFields(table, {pfnGrossRateTempletID, pfn_GrossRateTempletID})) continue;
        const int count = table.recordCount();
        for (int i = 0; i < count; ++i) {
            const VelRecord item = table[i];
            if (item.isNull(pfnGrossRateTempletID)) continue;
            const QJsonValue kept = fieldJson(item, pfnGrossRateTempletID);
            if (fieldJson(item, pfn_GrossRateTempletID) != kept)
                out.push_back(fieldViolation(item, pfn_GrossRateTempletID, kept));
        }
    }
}

// An extra expense is priced either by base amount and cost ratio or by quantity and rate:
// never both. Repaired as if the base amount had been given last.
void checkExtraExpensePairs(const VelModel& model, Violations& out) {
    const VelTable table = businessTable(model, ptnQTXMExtraExpenseItem);
    if (!hasFields(table, {pfnBaseAmount, pfnCostRatio, pfnQuantity, pfnRate})) return;
    const int count = table.recordCount();
    for (int i = 0; i < count; ++i) {
        const VelRecord item = table[i];
        if (item.isNull(pfnBaseAmount) && item.isNull(pfnCostRatio)) continue;
        for (const QString& field : {pfnQuantity, pfnRate}) {
            if (item.isNull(field)) continue;
            Violation violation = fieldViolation(item, field, QJsonValue());
            violation.note = QStringLiteral("the base amount or cost ratio holds a value");
            out.push_back(violation);
        }
    }
}

}  // namespace zorcheck
