// The bid trigger, its bindings and its structure rules: summary rows that follow inserted,
// moved and re-parented nodes, and distinct single works names.
#include "triggers/bid/ZorBidTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorException.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBidSyncUtils.h"
#include "zorshare/ZorShareTriggerUtils.h"

namespace {

bool linkIsEmpty(const VelField& link) {
    return link.isEmpty() || link.isNull() || link.asInteger() == 0;
}

// The summary row of the node with that id, in the summary table of the database; empty when
// the table, its BidNodeID or the row is missing.
VelRecord summaryRowOf(const VelTable& summary, int nodeId) {
    if (summary.isEmpty() || summary.tableSchema().findFieldSchema(pfnBidNodeID).isEmpty()) {
        return VelRecord();
    }
    return summary.locate(pfnBidNodeID, nodeId);
}

}  // namespace

bool ZorBidTrigger::isTopLevelChild(const VelRecord& node) {
    const VelField link = node.findField(pfnPID);
    if (linkIsEmpty(link)) return false;
    const VelRecord parent = link.masterRecord();
    return !parent.isEmpty() && linkIsEmpty(parent.findField(pfnPID));
}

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
    const int movedId = moved.id();
    const int targetId = table[to].id();
    VelTable summary = table.database().findTable(ptnSummary);
    const VelRecord movedRow = summaryRowOf(summary, movedId);
    const VelRecord targetRow = summaryRowOf(summary, targetId);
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
    if (!ZorBidTrigger::isTopLevelChild(node)) return;
    VelTable summary = node.table().database().findTable(ptnSummary);
    const VelRecord row = summaryRowOf(summary, node.id());
    if (!row.isEmpty()) summary.remove(row);
}

void ZorAfterBidNodePIDUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord node = field.record();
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
    if (type.isEmpty() || type.asInteger() != 1) return;
    const int nodeType = type.asInteger();
    const VelRecord parent = node.findField(pfnPID).masterRecord();
    if (parent.isEmpty()) return;
    const QString proposed = newValue.toString();
    const VelRecordList children =
        parent.detailRecords(ptnBidNode, QStringLiteral("~") + pfnPID, false);
    for (const VelRecord& child : children) {
        if (child == node || child.findField(pfnNodeType).asInteger() != nodeType) continue;
        if (child.asString(pfnNodeName).compare(proposed, Qt::CaseInsensitive) == 0) {
            allow = false;
            throw ZorException(
                QStringLiteral("项目 %1 下已存在同名的单项工程").arg(parent.asString(pfnNodeName)),
                -1);
        }
    }
}

ZorBidTrigger::ZorBidTrigger() {
    m_afterSummaryChange = new ZorAfterSummaryChangeEvent;
    m_afterBidNodeAmountChange = new ZorAfterBidNodeAmountChangeEvent;
    m_afterBidNodeNameUpdate = new ZorAfterBidNodeNameUpdateEvent;
    m_afterBidNodeFloorAreaUpdate = new ZorAfterBidNodeFloorAreaUpdateEvent(this);
    m_afterBidNodePIDUpdate = new ZorAfterBidNodePIDUpdateEvent;
    m_afterBidNodeInsert = new ZorAfterBidNodeInsertEvent;
    m_beforeNodeNameUpdate = new ZorBeforeNodeNameUpdateEvent;
    m_beforeNodePIDUpdate = new ZorBeforeNodePIDUpdateEvent;
    m_beforeMoveBidNode = new ZorBeforeMoveBidNodeEvent;
    m_afterBidProjectInfoUpdate = new ZorAfterBidProjectInfoUpdateEvent(this);
}

ZorBidTrigger::~ZorBidTrigger() {
    if (m_afterSummaryChange) {
        delete m_afterSummaryChange;
        m_afterSummaryChange = nullptr;
    }
    if (m_afterBidNodeAmountChange) {
        delete m_afterBidNodeAmountChange;
        m_afterBidNodeAmountChange = nullptr;
    }
    if (m_afterBidNodeNameUpdate) {
        delete m_afterBidNodeNameUpdate;
        m_afterBidNodeNameUpdate = nullptr;
    }
    if (m_afterBidNodeFloorAreaUpdate) {
        delete m_afterBidNodeFloorAreaUpdate;
        m_afterBidNodeFloorAreaUpdate = nullptr;
    }
    if (m_afterBidNodePIDUpdate) {
        delete m_afterBidNodePIDUpdate;
        m_afterBidNodePIDUpdate = nullptr;
    }
    if (m_afterBidNodeInsert) {
        delete m_afterBidNodeInsert;
        m_afterBidNodeInsert = nullptr;
    }
    if (m_beforeNodeNameUpdate) {
        delete m_beforeNodeNameUpdate;
        m_beforeNodeNameUpdate = nullptr;
    }
    if (m_beforeNodePIDUpdate) {
        delete m_beforeNodePIDUpdate;
        m_beforeNodePIDUpdate = nullptr;
    }
    if (m_beforeMoveBidNode) {
        delete m_beforeMoveBidNode;
        m_beforeMoveBidNode = nullptr;
    }
    if (m_afterBidProjectInfoUpdate) {
        delete m_afterBidProjectInfoUpdate;
        m_afterBidProjectInfoUpdate = nullptr;
    }
}

void ZorBidTrigger::attach(VelModel model) {
    if (!model.findTable(pdnBusinessDB, ptnBidderCostView).isEmpty()) {
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnSummary, pfnAmount,
                                                     m_afterSummaryChange, QString());
    }
    if (!model.findTable(pdnBusinessDB, ptnBidNode).isEmpty()) {
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnAmount,
                                                     m_afterBidNodeAmountChange, QString());
        ZorShareTriggerUtils::attachAfterInsertRecord(model, pdnBusinessDB, ptnBidNode,
                                                      m_afterBidNodeInsert, QString());
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnNodeName,
                                                     m_afterBidNodeNameUpdate, QString());
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnFloorArea,
                                                     m_afterBidNodeFloorAreaUpdate, QString());
        ZorShareTriggerUtils::attachBeforeFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnNodeName,
                                                      m_beforeNodeNameUpdate, QString());
        ZorShareTriggerUtils::attachBeforeMoveRecord(model, pdnBusinessDB, ptnBidNode,
                                                     m_beforeMoveBidNode);
        ZorShareTriggerUtils::attachBeforeFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnPID,
                                                      m_beforeNodePIDUpdate, QString());
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnPID,
                                                     m_afterBidNodePIDUpdate, QString());
    }
    // The project information is looked up under its own database name; the binding, like
    // every other, names the business database.
    if (!model.findTable(dbnBusinessDB, ptnProjectInfo).isEmpty()) {
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnProjectInfo,
                                                     pfnContent, m_afterBidProjectInfoUpdate,
                                                     QString());
    }
}

void ZorBidTrigger::detach(VelModel model) {
    if (!model.findTable(pdnBusinessDB, ptnBidderCostView).isEmpty()) {
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnSummary, pfnAmount,
                                                     m_afterSummaryChange);
    }
    if (!model.findTable(pdnBusinessDB, ptnBidNode).isEmpty()) {
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnAmount,
                                                     m_afterBidNodeAmountChange);
        ZorShareTriggerUtils::detachAfterInsertRecord(model, pdnBusinessDB, ptnBidNode,
                                                      m_afterBidNodeInsert);
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnNodeName,
                                                     m_afterBidNodeNameUpdate);
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnFloorArea,
                                                     m_afterBidNodeFloorAreaUpdate);
        ZorShareTriggerUtils::detachBeforeFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnNodeName,
                                                      m_beforeNodeNameUpdate);
        ZorShareTriggerUtils::detachBeforeMoveRecord(model, pdnBusinessDB, ptnBidNode,
                                                     m_beforeMoveBidNode);
        ZorShareTriggerUtils::detachBeforeFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnPID,
                                                      m_beforeNodePIDUpdate);
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnBidNode, pfnPID,
                                                     m_afterBidNodePIDUpdate);
    }
    if (!model.findTable(dbnBusinessDB, ptnProjectInfo).isEmpty()) {
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnProjectInfo,
                                                     pfnContent, m_afterBidProjectInfoUpdate);
    }
}
