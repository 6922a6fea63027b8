#include "zorshare/ZorShareBidSyncUtils.h"

#include <QStringList>

#include "ZorShareFields.h"
#include "vel/VelModel.h"
#include "vel/VelTable.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

using zorshare_detail::hasField;

namespace {

// A field that can be written: present, and not derived from a formula.
bool canWrite(const VelTable& table, const QString& field) {
    if (table.isEmpty()) return false;
    const VelFieldSchema schema = table.tableSchema().findFieldSchema(field);
    return !schema.isEmpty() && schema.fieldKind() != vfkCalculated;
}

bool linkIsEmpty(const VelField& link) {
    return link.isEmpty() || link.isNull() || link.asInteger() == 0;
}

// The root that the node hangs under directly, or empty when it is not a top-level child.
VelRecord rootAbove(const VelRecord& node) {
    const VelField link = node.findField(pfnPID);
    if (linkIsEmpty(link)) return VelRecord();
    const VelRecord parent = link.masterRecord();
    if (parent.isEmpty() || !linkIsEmpty(parent.findField(pfnPID))) return VelRecord();
    return parent;
}

// Copies the node's name and amount into the row, where the node has them and the row can take
// them.
void fill(VelRecord row, const VelRecord& node) {
    const VelTable summary = row.table();
    if (canWrite(summary, pfnDescription) && !node.findField(pfnNodeName).isEmpty()) {
        row.setAsString(pfnDescription, node.asString(pfnNodeName));
    }
    if (canWrite(summary, pfnBaseAmount) && !node.findField(pfnAmount).isEmpty()) {
        row.setExpression(pfnBaseAmount, node.asString(pfnAmount));
    }
}

// Where a new row for the node goes: before the row of the first sibling after it that has one,
// else after the row of the nearest sibling before it that has one, else at the end.
int positionFor(const VelTable& summary, const VelRecord& node, const VelRecord& root) {
    const VelRecordList siblings =
        root.detailRecords(node.table().fullName(), QStringLiteral("~") + pfnPID, false);
    int own = -1;
    for (int i = 0; i < siblings.count(); ++i) {
        if (siblings[i] == node) own = i;
    }
    if (own >= 0) {
        for (int i = own + 1; i < siblings.count(); ++i) {
            const VelRecord row = summary.locate(pfnBidNodeID, siblings[i].id());
            if (!row.isEmpty()) return row.recNo();
        }
        for (int i = own - 1; i >= 0; --i) {
            const VelRecord row = summary.locate(pfnBidNodeID, siblings[i].id());
            if (!row.isEmpty()) return row.recNo() + 1;
        }
    }
    return summary.recordCount();
}

}  // namespace

void ZorShareBidSyncUtils::syncSummaryTable(const VelRecord& node) {
    const ZorShareCall call("ZorShareBidSyncUtils", "syncSummaryTable", [&] {
        return QStringList{
            node.isEmpty() ? QStringLiteral("-")
                           : QStringLiteral("%1#%2").arg(node.table().fullName()).arg(node.id())};
    });
    const VelRecord root = rootAbove(node);
    if (root.isEmpty()) return;
    VelTable summary = node.table().database().findTable(ptnSummary);
    if (!hasField(summary, pfnBidNodeID)) return;

    VelRecord row = summary.locate(pfnBidNodeID, node.id());
    if (!row.isEmpty()) {
        fill(row, node);
        return;
    }
    row = summary.newRecord();
    row.setAsInteger(pfnBidNodeID, node.id());
    fill(row, node);
    summary.insert(positionFor(summary, node, root), row);
}
