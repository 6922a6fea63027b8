#include "zorshare/ZorWorkScopeDefValueSetting.h"

#include <QStringList>

#include "vel/VelTable.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

namespace {

QString describe(const VelRecord& record) {
    if (record.isEmpty()) return QStringLiteral("-");
    return QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

// The field through which a norm item names the item above it; empty for other tables.
QString itemLinkOf(const VelTable& table) {
    if (table.isEmpty()) return QString();
    if (table.isSelfName(ptnFBFXNormItem)) return pfnBQItemID;
    if (table.isSelfName(ptnCSXMNormItem)) return pfnMeasureItemID;
    return QString();
}

}  // namespace

void ZorWorkScopeDefValueSetting::execute(VelRecord normItem) {
    const ZorShareCall call("ZorWorkScopeDefValueSetting", "execute",
                            [&] { return QStringList{describe(normItem)}; });
    const QString link = itemLinkOf(normItem.table());
    if (link.isEmpty()) return;
    const VelRecord item = normItem.findField(link).masterRecord();
    if (item.isEmpty()) return;
    // The trade first: a rule that follows the section then finds the trade already in place.
    for (const QString& name : {pfnTradeID, pfnSectionID}) {
        VelField own = normItem.findField(name);
        const VelField scope = item.findField(name);
        if (own.isEmpty() || scope.isEmpty() || !own.isNull() || scope.isNull()) continue;
        own.assign(scope, false);
    }
}
