// The bid trigger's value rules: names, floor areas and amounts copied between bid nodes, their
// project information, the summary rows and the bidder cost view.
#include <initializer_list>

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "triggers/bid/ZorBidTrigger.h"
#include "vel/VelPropTable.h"
#include "zorshare/ZorNames.h"

namespace {

const QString kNoSyncProjectInfo = QStringLiteral("NoSyncProjectInfo");
constexpr double kTenThousand = 10000;

// The node's summary rows; none when its database has no summary table.
VelRecordList summaryRowsOf(const VelRecord& node) {
    if (node.table().database().findTable(ptnSummary).isEmpty()) return VelRecordList();
    return node.detailRecords(ptnSummary, QString(), false);
}

bool hasFields(const VelTable& table, std::initializer_list<QString> fields) {
    if (table.isEmpty()) return false;
    const VelTableSchema schema = table.tableSchema();
    for (const QString& field : fields) {
        if (schema.findFieldSchema(field).isEmpty()) return false;
    }
    return true;
}

// An option counts as set only when the option table has it and it reads true.
bool optionSet(const VelPropTable& options, const QString& name) {
    const VelField option = options.findField(name);
    return !option.isEmpty() && option.asBoolean();
}

// Project information is copied into names unless the project is the owner's and the owner has
// turned the copying off.
bool namesSynchronised(const VelModel& model) {
    const VelPropTable options(model[0].findTable(ptnOption));
    return !(optionSet(options, pfnIsOwner) && optionSet(options, kNoSyncProjectInfo));
}

// Sets the content of the record with that code, when the table has one.
void setContentOf(const VelTable& table, const QString& code, const QString& content) {
    VelRecord record = table.locate(pfnCode, code);
    if (!record.isEmpty()) record.setAsString(pfnContent, content);
}

// Detaches the trigger for its lifetime and attaches it again exactly once, also when the body
// throws; the body's failures are dropped.
template <class Body>
void withTriggerDetached(ZorBidTrigger& trigger, const VelModel& model, Body body) {
    trigger.detach(model);
    try {
        body();
    } catch (...) {
        // The rule gives way to the user's edit: a write that fails here is not the user's.
    }
    trigger.attach(model);
}

}  // namespace

void ZorAfterSummaryChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord row = field.record();
    const VelField itemType = row.findField(pfnSummaryItemType);
    if (itemType.isEmpty() || itemType.asInteger() != 2) return;
    const VelTable costView = row.table().database().findTable(ptnBidderCostView);
    if (!hasFields(costView, {pfnCode, pfnContent})) return;

    const double amount = field.asFloat();
    const QString inTenThousands = floatToStr(amount / kTenThousand);
    // Built at run time: the expression engine keeps the texts it has parsed beyond the
    // plug-in's unloading, so they must not point into the plug-in's own constant data.
    auto inWords = [&row]() {
        return row.evalExpr(QString::fromLatin1("RMBNum(Amount)")).asString();
    };
    const struct {
        const QString& code;
        int content;  // 0 in ten thousands, 1 as it stands, 2 in words
    } entries[] = {
        {CBidderAmountTenThousandID, 0}, {CBidderAmountID, 1},   {CBidderAmountUpperID, 2},
        {CBidAmountTenThousandID, 0},    {CBidAmountUpperID, 2}, {CBidAmountID, 1},
    };
    for (const auto& entry : entries) {
        VelRecord record = costView.locate(pfnCode, entry.code);
        if (record.isEmpty()) continue;
        const QString content = entry.content == 0   ? inTenThousands
                                : entry.content == 1 ? field.asString()
                                                     : inWords();
        record.setAsString(pfnContent, content);
    }
}

void ZorAfterBidNodeAmountChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord node = field.record();
    if (!ZorBidTrigger::isTopLevelChild(node)) return;
    const VelRecordList rows = summaryRowsOf(node);
    if (rows.count() > 0 && hasFields(rows[0].table(), {pfnBaseAmount})) {
        rows[0].setExpression(pfnBaseAmount, field.asString());
    }
}

void ZorAfterBidNodeNameUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord node = field.record();
    VelModel model = node.table().model();
    // Paused, the writes below reach no handler at all, those of other triggers included.
    model.beginPauseEvents();
    try {
        VelTable projectInfo;
        const int nodeType = node.asInteger(pfnNodeType);
        if (nodeType == 0) {
            projectInfo = model.findTable(dbnBusinessDB, ptnProjectInfo);
        } else if (nodeType == 1) {
            projectInfo = node.asTable(pfnPrjInfo);
        }
        if (!projectInfo.isEmpty()) {
            if (namesSynchronised(model)) {
                const QString name = field.asString();
                setContentOf(projectInfo, CBidNameID, name);
                setContentOf(projectInfo, CBidProjNameID, name);
            }
            const VelRecordList rows = summaryRowsOf(node);
            if (rows.count() > 0) rows[0].setAsString(pfnDescription, node.asString(pfnNodeName));
        }
    } catch (...) {
        // The rename stands; what could not be copied stays as it was.
    }
    model.endPauseEvents();
}

void ZorAfterBidNodeFloorAreaUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord node = field.record();
    const VelModel model = node.table().model();
    withTriggerDetached(trigger_, model, [&]() {
        VelTable projectInfo;
        const int nodeType = node.asInteger(pfnNodeType);
        if (nodeType == 0) {
            projectInfo = model.findTable(dbnBusinessDB, ptnProjectInfo);
        } else if (nodeType == 1 && !node.findField(pfnPrjInfo).isEmpty()) {
            projectInfo = node.asTable(pfnPrjInfo);
        }
        if (!projectInfo.isEmpty()) setContentOf(projectInfo, CFloorAreaID, field.asString());
    });
}

void ZorAfterBidProjectInfoUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelModel model = field.record().table().model();
    const VelTable projectInfo = model.findTable(dbnBusinessDB, ptnProjectInfo);
    const VelTable nodes = model.findTable(dbnBusinessDB, ptnBidNode);
    if (nodes.isEmpty()) return;
    withTriggerDetached(trigger_, model, [&]() {
        VelRecord project = nodes.locate(pfnNodeType, 0);
        if (!project.isEmpty()) {
            const VelRecord code = projectInfo.locate(pfnCode, CBidCodeID);
            if (namesSynchronised(model)) {
                if (!code.isEmpty() && !project.findField(pfnNodeCode).isEmpty()) {
                    project.setAsString(pfnNodeCode, code.asString(pfnContent));
                }
                VelRecord name = projectInfo.locate(pfnCode, CBidNameID);
                if (name.isEmpty()) name = projectInfo.locate(pfnCode, CJobNameID);
                if (!name.isEmpty()) project.setAsString(pfnNodeName, name.asString(pfnContent));
            }
            const VelRecord floorArea = projectInfo.locate(pfnCode, pfnFloorArea);
            if (!floorArea.isEmpty()) {
                project.setAsFloat(pfn_FloorArea, strToFloatDef(floorArea.asString(pfnContent), 0));
            }
        }
        const VelRecord normPrice = projectInfo.locate(pfnCode, pfnNormPriceID);
        const QString normPriceId = normPrice.asString(pfnContent);
        if (!normPrice.isEmpty() && !normPriceId.isEmpty()) {
            const VelTable options = model.findTable(dbnBusinessDB, ptnOption);
            if (!options.isEmpty()) {
                VelPropTable(options).setAsInteger(pfnNormPriceID, strToInt(normPriceId));
            }
        }
    });
}
