#include "triggers/options/ZorSummaryBeforeAdjustTrigger.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "ulm/UlmEngine.h"
#include "vel/VelEngine.h"
#include "vel/VelModel.h"
#include "vel/VelPropTable.h"
#include "zorshare/ZorExprReplacer.h"
#include "zorshare/ZorNames.h"

namespace {

constexpr double kWriteTolerance = 1e-5;

// The totals being written by this rule on the editing thread. Their own write raises the
// handler again; it returns at once, so the total settles in one computation even when its
// base amount names its own cost code.
std::vector<VelRecord>& totalsBeingWritten() {
    static thread_local std::vector<VelRecord> totals;
    return totals;
}

class WritingTotal {
  public:
    explicit WritingTotal(const VelRecord& total) { totalsBeingWritten().push_back(total); }
    ~WritingTotal() { totalsBeingWritten().pop_back(); }
    WritingTotal(const WritingTotal&) = delete;
    WritingTotal& operator=(const WritingTotal&) = delete;

    static bool isBeingWritten(const VelRecord& total) {
        const auto& totals = totalsBeingWritten();
        return std::find(totals.begin(), totals.end(), total) != totals.end();
    }
};

bool fieldIsNull(const VelRecord& row, const QString& name) {
    const VelField field = row.findField(name);
    return field.isEmpty() || field.isNull();
}

// The first row of gross-rate type 3, else the first of type 1; none without the field.
VelRecord totalRow(const VelTable& table) {
    if (table.tableSchema().findFieldSchema(pfnGrossRateTypeID).isEmpty()) return VelRecord();
    const VelRecord byType3 = table.locate(pfnGrossRateTypeID, 3);
    if (!byType3.isEmpty()) return byType3;
    return table.locate(pfnGrossRateTypeID, 1);
}

}  // namespace

void ZorAfterAmountUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelTable table = field.record().table();
    VelRecord total = totalRow(table);
    if (total.isEmpty()) return;
    const VelField totalAmount = total.findField(pfnBeforeAdjustAmount);
    if (totalAmount.isInvalid() || totalAmount.dataIsNull()) return;
    if (WritingTotal::isBeingWritten(total)) return;

    const VelPropTable options(table.model().findTable(dbnBusinessDB, ptnOption));
    const bool adjustCost = options.asBoolean(pfnIsAdjustCost);
    QStringList codes;
    QStringList amounts;
    const VelTable rows = total.table();
    for (int position = 0; position < rows.recordCount(); ++position) {
        const VelRecord row = rows[position];
        if (fieldIsNull(row, pfnCostCode) || !adjustCost) continue;
        if (!row.findField(pfnNeedShowBeforeAdjust).asBoolean()) continue;
        codes << row.asString(pfnCostCode);
        // A row without a before-adjustment amount counts as 0: an empty text would leave the
        // expression unreadable and the total stale.
        const VelField amount = row.findField(pfnBeforeAdjustAmount);
        amounts << (amount.isNull() ? QStringLiteral("0") : amount.asString());
    }
    const VelField baseAmount = total.findField(pfnBaseAmount);
    QString expression = baseAmount.expression();
    if (expression.isEmpty()) expression = baseAmount.asString();
    const QString replaced = ZorExprReplacer::replaceVar(expression, codes, amounts);

    const WritingTotal writing(total);
    if (replaced.trimmed().isEmpty()) {
        total.setAsFloat(pfnBeforeAdjustAmount, 0);
        return;
    }
    try {
        UlmParser parser = velEngine(QString()).defaultUlmEngine().createParser();
        parser.setExpression(replaced);
        parser.evaluate();
        const double value = parser.result().isNull() ? 0.0 : parser.result().asFloat();
        if (!sameValue(total.asFloat(pfnBeforeAdjustAmount), value, kWriteTolerance))
            total.setAsFloat(pfnBeforeAdjustAmount, value);
    } catch (...) {
        // An expression that does not parse or evaluate, or a write that fails, leaves the total
        // as it is; the edit that raised the event goes on.
    }
}

ZorSummaryBeforeAdjustTrigger::ZorSummaryBeforeAdjustTrigger()
    : afterAmountUpdate_(std::make_unique<ZorAfterAmountUpdateEvent>()) {}

ZorSummaryBeforeAdjustTrigger::~ZorSummaryBeforeAdjustTrigger() {
    afterAmountUpdate_.reset();
}

void ZorSummaryBeforeAdjustTrigger::subscribe(const VelModel& model,
                                              ZorSubscriptionList& list) const {
    (void)model;
    for (const QString& table :
         {ptnSummary, ptnTradeSummary_SummaryDetail, ptnBQTradeSummary_SummaryDetail}) {
        list.afterFieldUpdate(table, pfnBeforeAdjustAmount, afterAmountUpdate_.get());
        list.afterFieldUpdate(table, pfnAmount, afterAmountUpdate_.get());
    }
}
