// The remark of a summary row spells out its base amount: each cost code of the summary table in
// the base-amount expression is replaced by the description of the row that has that code.
#include "zorshare/ZorBaseAmountRemarkTrigger.h"

#include "vel/VelEvents.h"
#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorExprReplacer.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareTriggerUtils.h"
#include "zorshare/ZorTableNames.h"

namespace {

const QString kRemark = QStringLiteral("Remark");

// The rule needs all four fields of the summary table; a project without them is left alone.
bool hasRemarkFields(const VelModel& model) {
    if (model.isEmpty()) return false;
    const VelTable summary = model.findTable(pdnBusinessDB, ptnSummary);
    if (summary.isEmpty()) return false;
    const VelTableSchema schema = summary.tableSchema();
    for (const QString& field : {pfnBaseAmount, pfnCostCode, pfnDescription, kRemark}) {
        if (schema.findFieldSchema(field).isEmpty()) return false;
    }
    return true;
}

}  // namespace

class ZorBaseAmountRemarkTrigger::Handler : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override {
        (void)flag;
        // While the host runs a command the rules stand still.
        const VelRecord record = field.record();
        const VelTable table = record.table();
        if (table.model().doCommandMode() != 0) return;

        QStringList codes;
        QStringList descriptions;
        for (int position = 0; position < table.recordCount(); ++position) {
            const VelRecord row = table[position];
            const VelField code = row.findField(pfnCostCode);
            if (code.isEmpty() || code.isNull()) continue;
            codes << code.asString();
            descriptions << row.asString(pfnDescription);
        }
        // A base amount stored as plain data has no expression text: its value is the text.
        QString text = field.expression();
        if (text.isEmpty()) text = field.asString();
        VelField remark = record.findField(kRemark);
        if (remark.isEmpty()) return;
        remark.setAsString(ZorExprReplacer::replaceVar(text, codes, descriptions));
    }
};

ZorBaseAmountRemarkTrigger::ZorBaseAmountRemarkTrigger() : handler_(std::make_unique<Handler>()) {}

ZorBaseAmountRemarkTrigger::~ZorBaseAmountRemarkTrigger() = default;

void ZorBaseAmountRemarkTrigger::attach(VelModel model) {
    if (!hasRemarkFields(model)) return;
    ZorShareTriggerUtils::attachAfterFieldUpdate(model, pdnBusinessDB, ptnSummary, pfnBaseAmount,
                                                 handler_.get(), QString());
}

// Unbinds whatever the schema says now: removing a binding that is not held does nothing, and
// no binding may outlive the detach.
void ZorBaseAmountRemarkTrigger::detach(VelModel model) {
    ZorShareTriggerUtils::detachAfterFieldUpdate(model, pdnBusinessDB, ptnSummary, pfnBaseAmount,
                                                 handler_.get());
}
