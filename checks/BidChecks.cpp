// The bid structure: the summary rows that follow the nodes directly under the project node.
#include <QHash>
#include <QVector>

#include "checks/CheckSupport.h"
#include "zorshare/ZorNames.h"

namespace zorcheck {

namespace {

// Where a node hangs: directly under the project node (a root of type 0), lower down (under a
// node that is neither a root nor the project node), or elsewhere: a root itself, under a
// second root, or under a project node that is no root (a structure the rule does not keep:
// it follows the node whose parent changes, not the levels of the nodes below it). A node
// elsewhere that is no root is not judged.
enum class Level { TopLevel, Lower, Elsewhere };

Level levelOf(const VelRecord& node) {
    if (node.isRoot(pfnPID)) return Level::Elsewhere;
    const VelRecord parent = node.masterRecord(pfnPID);
    const bool project = parent.asInteger(pfnNodeType) == 0;
    if (parent.isRoot(pfnPID)) return project ? Level::TopLevel : Level::Elsewhere;
    return project ? Level::Elsewhere : Level::Lower;
}

}  // namespace

// Every node directly under the project node has exactly one Summary row naming it in
// BidNodeID, whose BaseAmount expression is the node's amount and, for a single works, whose
// Description is its name; no node lower down, and no root, has one. (A row naming no node is
// not looked at: deleting a node is not a change the rule follows.)
void checkBidSummaryRows(const VelModel& model, Violations& out) {
    const VelTable nodes = businessTable(model, ptnBidNode);
    const VelTable summary = businessTable(model, ptnSummary);
    if (!hasFields(nodes, {pfnPID}) || !hasFields(summary, {pfnBidNodeID})) return;
    QHash<int, QVector<VelRecord>> rowsOf;
    const int rowCount = summary.recordCount();
    for (int i = 0; i < rowCount; ++i) {
        const VelRecord row = summary[i];
        const int node = linkId(row, pfnBidNodeID);
        if (node != 0) rowsOf[node].append(row);
    }
    const bool names =
        hasFields(nodes, {pfnNodeName, pfnNodeType}) && hasFields(summary, {pfnDescription});
    const bool amounts = hasFields(nodes, {pfnAmount}) && hasFields(summary, {pfnBaseAmount});
    const int nodeCount = nodes.recordCount();
    for (int i = 0; i < nodeCount; ++i) {
        const VelRecord node = nodes[i];
        const QVector<VelRecord> rows = rowsOf.value(node.id());
        const Level level = levelOf(node);
        if (level == Level::Elsewhere && !node.isRoot(pfnPID)) continue;
        if (level != Level::TopLevel) {
            for (const VelRecord& row : rows) {
                Violation violation = fieldViolation(row, pfnBidNodeID, QJsonValue());
                violation.kept = QJsonValue(QJsonValue::Undefined);
                violation.repair = deleteEdit(row);
                violation.note = QStringLiteral(
                    "the rule keeps no row for a node not directly "
                    "under the project node");
                out.push_back(violation);
            }
            continue;
        }
        if (rows.isEmpty()) {
            QJsonObject values{{pfnBidNodeID, node.id()}};
            if (names) values.insert(pfnDescription, node.asString(pfnNodeName));
            if (amounts) values.insert(pfnBaseAmount, node.asString(pfnAmount));
            out.push_back(Violation{node.table().fullName(), node.id(), ptnSummary, 0, 1,
                                    insertEdit(summary, values),
                                    QStringLiteral("rows of Summary naming the node")});
            continue;
        }
        for (int r = 1; r < rows.size(); ++r) {
            Violation violation = fieldViolation(rows[r], pfnBidNodeID, QJsonValue());
            violation.kept = QJsonValue(QJsonValue::Undefined);
            violation.repair = deleteEdit(rows[r]);
            violation.note = QStringLiteral("a second row for the node");
            out.push_back(violation);
        }
        const VelRecord& row = rows.front();
        if (names && node.asInteger(pfnNodeType) == 1 &&
            row.asString(pfnDescription) != node.asString(pfnNodeName))
            out.push_back(fieldViolation(row, pfnDescription, node.asString(pfnNodeName)));
        if (amounts && fieldText(row, pfnBaseAmount) != node.asString(pfnAmount)) {
            Violation violation = fieldViolation(row, pfnBaseAmount, node.asString(pfnAmount));
            violation.repair = setExprEdit(row, pfnBaseAmount, node.asString(pfnAmount));
            out.push_back(violation);
        }
    }
}

}  // namespace zorcheck
