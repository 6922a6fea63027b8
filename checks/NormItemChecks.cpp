// Norm items: the library kind follows the two hash codes.
#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

// Of the kind pairs 0/2 and 3/5 (from the library, changed): a norm item whose two hashes agree
// (letter case ignored) is of kind 0 or 3; one whose library hash is set and differs from its
// own is of kind 2 or 5. Other kinds, and an item without a library hash that differs, are free.
void checkNormItemKinds(const VelModel& model, Violations& out) {
    for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        const VelTable table = businessTable(model, name);
        if (!hasFields(table, {pfnNormItemType, pfnNormItemHashCode, pfnHashCodeInNormDB}))
            continue;
        const int count = table.recordCount();
        for (int i = 0; i < count; ++i) {
            const VelRecord item = table[i];
            const int kind = item.asInteger(pfnNormItemType);
            if (item.isNull(pfnNormItemType) || (kind != 0 && kind != 2 && kind != 3 && kind != 5))
                continue;
            const bool same =
                item.asString(pfnNormItemHashCode)
                    .compare(item.asString(pfnHashCodeInNormDB), Qt::CaseInsensitive) == 0;
            const bool changed = kind == 2 || kind == 5;
            int kept = kind;
            if (same && changed) kept = kind - 2;
            if (!same && !changed && !item.isNull(pfnHashCodeInNormDB)) kept = kind + 2;
            if (kept != kind) out.push_back(fieldViolation(item, pfnNormItemType, kept));
        }
    }
}

}  // namespace zorcheck
