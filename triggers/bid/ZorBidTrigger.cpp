// The bid trigger, its bindings and its structure rules: summary rows that follow inserted,
// moved and re-parented nodes, and distinct single works names.
#include "triggers/bid/ZorBidTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorException.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBidSyncUtils.h"

namespace {

// A missing field, a null and a 0 all count as no link, while a PID of 7 is a link. The number is
// read last, only from a field that exists and has a value.
bool linkIsEmpty(const VelField& link) {
    return link.isEmpty() || link.isNull() || link.asInteger() == 0;
}

// The summary row of the node with that id, in the summary table of the database; empty when
// the table, its BidNodeID or the row is missing.
VelRecord summaryRowOf(const VelTable& summary, int nodeId) {
    // The schema is checked first so that locate is never asked for a field the table does not
    // have. Callers have to test the result for empty before using it.
    if (summary.isEmpty() || summary.tableSchema().findFieldSchema(pfnBidNodeID).isEmpty()) {
        return VelRecord();
    }
    return summary.locate(pfnBidNodeID, nodeId);
}

}  // namespace

// With root 1 (PID null), node 2 (PID 1) and node 3 (PID 2): node 1 fails on its own empty link,
// node 2 passes because its parent has no link, and node 3 fails because its parent has one. The
// answer follows the PID stored at the moment of the call, which the two PID handlers below rely
// on.
bool ZorBidTrigger::isTopLevelChild(const VelRecord& node) {
    const VelField link = node.findField(pfnPID);
    if (linkIsEmpty(link)) return false;
    const VelRecord parent = link.masterRecord();
    return !parent.isEmpty() && linkIsEmpty(parent.findField(pfnPID));
}

// Unlike the handler for a changed PID, this one makes no top-level test of its own and hands over
// each node inserted outside command mode.
void ZorAfterBidNodeInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    ZorShareBidSyncUtils::syncSummaryTable(record);
}

void ZorBeforeMoveBidNodeEvent::doBeforeMoveRecord(const VelTable& table, int from, int to,
                                                   bool& allow) {
    (void)allow;
    if (zorInCommandMode(table)) return;
    const VelRecord moved = table[from];
    if (!ZorBidTrigger::isTopLevelChild(moved)) return;
    // The positions from and to count rows of the node table, and the summary table has its own
    // order. Both positions are therefore turned into node ids, and the ids into summary rows.
    const int movedId = moved.id();
    const int targetId = table[to].id();
    VelTable summary = table.database().findTable(ptnSummary);
    const VelRecord movedRow = summaryRowOf(summary, movedId);
    const VelRecord targetRow = summaryRowOf(summary, targetId);
    // A target that has no summary row gives no place to move to, so the summary order stays as it
    // is.
    if (movedRow.isEmpty() || targetRow.isEmpty()) return;
    summary.move(movedRow.recNo(), targetRow.recNo());
}

void ZorBeforeNodePIDUpdateEvent::doBeforeUpdateField(const VelField& field,
                                                      const QVariant& newValue, bool flag,
                                                      bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    // The field still names the old parent: a node leaving the top level loses its row.
    const VelRecord node = field.record();
    // The new value is not looked at: the row goes even if the new parent would make the node a
    // top-level child again, and the handler that runs after the update then asks for a row anew.
    // The removal has to happen here, since afterwards the node no longer tells whether it had
    // been a top-level child.
    if (!ZorBidTrigger::isTopLevelChild(node)) return;
    VelTable summary = node.table().database().findTable(ptnSummary);
    const VelRecord row = summaryRowOf(summary, node.id());
    if (!row.isEmpty()) summary.remove(row);
}

void ZorAfterBidNodePIDUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord node = field.record();
    // By now the PID names the new parent, so the same test that found the old place in the before
    // handler finds the new one here.
    if (!ZorBidTrigger::isTopLevelChild(node)) return;
    ZorShareBidSyncUtils::syncSummaryTable(node);
}

void ZorBeforeNodeNameUpdateEvent::doBeforeUpdateField(const VelField& field,
                                                       const QVariant& newValue, bool flag,
                                                       bool& allow) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord node = field.record();
    if (node.table().tag() == c_nBatchModifyBidStructureName) return;
    const VelField type = node.findField(pfnNodeType);
    // Only nodes of type 1 are checked; a node of another type, or without the type field, may
    // take any name.
    if (type.isEmpty() || type.asInteger() != 1) return;
    const int nodeType = type.asInteger();
    const VelRecord parent = node.findField(pfnPID).masterRecord();
    if (parent.isEmpty()) return;
    const QString proposed = newValue.toString();
    const VelRecordList children =
        parent.detailRecords(ptnBidNode, QStringLiteral("~") + pfnPID, false);
    for (const VelRecord& child : children) {
        // The node itself is skipped, or changing only the letter case of its own name would be
        // refused. Siblings of another type may share the name.
        if (child == node || child.findField(pfnNodeType).asInteger() != nodeType) continue;
        if (child.asString(pfnNodeName).compare(proposed, Qt::CaseInsensitive) == 0) {
            // The refusal is set before the throw because nothing after the throw would run. A
            // sibling called "Block A" refuses "block a".
            allow = false;
            throw ZorException(
                QStringLiteral("项目 %1 下已存在同名的单项工程").arg(parent.asString(pfnNodeName)),
                -1);
        }
    }
}

// Two handlers are given *this while the trigger is still being constructed; that works because
// their constructors only store the reference.
ZorBidTrigger::ZorBidTrigger()
    : afterSummaryChange_(std::make_unique<ZorAfterSummaryChangeEvent>()),
      afterBidNodeAmountChange_(std::make_unique<ZorAfterBidNodeAmountChangeEvent>()),
      afterBidNodeNameUpdate_(std::make_unique<ZorAfterBidNodeNameUpdateEvent>()),
      afterBidNodeFloorAreaUpdate_(std::make_unique<ZorAfterBidNodeFloorAreaUpdateEvent>(*this)),
      afterBidNodePIDUpdate_(std::make_unique<ZorAfterBidNodePIDUpdateEvent>()),
      afterBidNodeInsert_(std::make_unique<ZorAfterBidNodeInsertEvent>()),
      beforeNodeNameUpdate_(std::make_unique<ZorBeforeNodeNameUpdateEvent>()),
      beforeNodePIDUpdate_(std::make_unique<ZorBeforeNodePIDUpdateEvent>()),
      beforeMoveBidNode_(std::make_unique<ZorBeforeMoveBidNodeEvent>()),
      afterBidProjectInfoUpdate_(std::make_unique<ZorAfterBidProjectInfoUpdateEvent>(*this)) {}

// Handlers go in the order they were made.
ZorBidTrigger::~ZorBidTrigger() {
    // Left to themselves, the members would be destroyed in reverse order of declaration; the
    // explicit resets are what keep the order of making.
    afterSummaryChange_.reset();
    afterBidNodeAmountChange_.reset();
    afterBidNodeNameUpdate_.reset();
    afterBidNodeFloorAreaUpdate_.reset();
    afterBidNodePIDUpdate_.reset();
    afterBidNodeInsert_.reset();
    beforeNodeNameUpdate_.reset();
    beforeNodePIDUpdate_.reset();
    beforeMoveBidNode_.reset();
    afterBidProjectInfoUpdate_.reset();
}

void ZorBidTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    // The gate asks for the bidder cost view, though the binding is on the summary table: the
    // handler writes only into that view.
    if (list.gate(!model.findTable(pdnBusinessDB, ptnBidderCostView).isEmpty())) {
        list.afterFieldUpdate(ptnSummary, pfnAmount, afterSummaryChange_.get());
    }
    if (list.gate(!model.findTable(pdnBusinessDB, ptnBidNode).isEmpty())) {
        list.afterFieldUpdate(ptnBidNode, pfnAmount, afterBidNodeAmountChange_.get());
        list.afterInsertRecord(ptnBidNode, afterBidNodeInsert_.get());
        list.afterFieldUpdate(ptnBidNode, pfnNodeName, afterBidNodeNameUpdate_.get());
        list.afterFieldUpdate(ptnBidNode, pfnFloorArea, afterBidNodeFloorAreaUpdate_.get());
        list.beforeFieldUpdate(ptnBidNode, pfnNodeName, beforeNodeNameUpdate_.get());
        list.beforeMoveRecord(ptnBidNode, beforeMoveBidNode_.get());
        // This binding and the next work as a pair: the first drops the row of the old place, the
        // second asks for one in the new place.
        list.beforeFieldUpdate(ptnBidNode, pfnPID, beforeNodePIDUpdate_.get());
        list.afterFieldUpdate(ptnBidNode, pfnPID, afterBidNodePIDUpdate_.get());
    }
    // The project information is looked up under its own database name; the binding, like
    // every other, names the business database.
    if (list.gate(!model.findTable(dbnBusinessDB, ptnProjectInfo).isEmpty())) {
        list.afterFieldUpdate(ptnProjectInfo, pfnContent, afterBidProjectInfoUpdate_.get());
    }
}
