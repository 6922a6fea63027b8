#include "triggers/quantities/ZorQuantityExprTriger.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "framework/ZorCommandMode.h"
#include "triggers/quantities/ZorQdlDetailRows.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareQuantityUtils.h"

namespace {

// True only when the option table has the field and its first record holds true.
bool optimiseCalcNormItemUsage(const VelModel& model) {
    const VelTable option = model.findTable(dbnBusinessDB, ptnOption);
    if (option.isEmpty()) return false;
    if (option.tableSchema().findFieldSchema(pfnOptimizeCalcNormItemUsage).isEmpty()) return false;
    return option[0].findField(pfnOptimizeCalcNormItemUsage).asBoolean();
}

// Gives the all-lower-case occurrences of each quantity macro the code's stored letter case. The
// code is matched as literal text: a code such as "C+D" read as a pattern would also match "cd"
// or "ccd" and rewrite them, corrupting the expression. The expression is written back only when
// that changed its text: writing the same text again makes the platform evaluate it again, and
// when its value rests on what this rule's own cascade changed ("If(QuantityIsZero,5,0)"), that
// counts as a change and raises the rule again, without end.
void applyMacroLetterCase(const VelModel& model, VelField field) {
    const VelTable macros = model.findTable(dbnBusinessDB, ptnMacroDict);
    if (macros.isEmpty() || macros.recordCount() == 0) return;
    // Only an expression field holds an expression to rewrite: writing one back into a data
    // field (the norm item's bill item link) would clear the field's value.
    if (field.fieldKind() != vfkExpression) return;
    const QString typed = field.expression();
    QString expression = typed;
    for (int i = 0; i < macros.recordCount(); ++i) {
        const VelRecord macro = macros[i];
        if (!macro.findField(pfnIsUsedByQuantity).asBoolean()) continue;
        const QString code = macro.findField(pfnCode).asString();
        const QRegularExpression lowerCode(QStringLiteral("\\b") +
                                           QRegularExpression::escape(code.toLower()) +
                                           QStringLiteral("\\b"));
        expression.replace(lowerCode, code);
    }
    if (expression != typed) field.setExpression(expression);
}

// The records the rule is working on, innermost last, on this thread. Its own write of the
// rewritten expression raises its event again for the same record, before it has finished
// there; that call returns at once, as the outer one completes the record.
class WorkingOn {
  public:
    explicit WorkingOn(VelRecord record) { records().push_back(std::move(record)); }
    ~WorkingOn() { records().pop_back(); }
    WorkingOn(const WorkingOn&) = delete;
    WorkingOn& operator=(const WorkingOn&) = delete;

    static bool contains(const VelRecord& record) {
        const std::vector<VelRecord>& held = records();
        return std::find(held.begin(), held.end(), record) != held.end();
    }

  private:
    static std::vector<VelRecord>& records() {
        thread_local std::vector<VelRecord> held;
        return held;
    }
};

}  // namespace

void ZorAfterQuantityExprUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    VelRecord record = field.record();
    if (WorkingOn::contains(record)) return;
    const WorkingOn working(record);
    const VelModel model = record.table().model();
    // A moved norm item's rows that draw on QDL follow the new bill item first, so that its
    // quantity, when it is their total, is worked out from them.
    if (field.fieldName().compare(pfnBQItemID, Qt::CaseInsensitive) == 0)
        zorRecalculateQdlDetailRows(record, model);
    ZorShareQuantityUtils::calcNormItemUsage(record, optimiseCalcNormItemUsage(model));
    if (!flag) return;

    applyMacroLetterCase(model, field);

    if (ZorShareQuantityUtils::checkQtyExprIncludeKwoMXHJ(record)) return;
    const VelField preDeleted = record.findField(pfnIsPreDeleted);
    if (!preDeleted.isEmpty() && preDeleted.asBoolean()) return;
    VelField detail = record.findField(pfnQuantityDetail);
    if (!detail.isEmpty()) detail.setIsNull(true);
    VelField dummy = record.findField(pfnQuantityDummy);
    if (!dummy.isEmpty()) dummy.setIsNull(true);
}

ZorQuantityExprTriger::ZorQuantityExprTriger()
    : afterQuantityExprUpdate_(std::make_unique<ZorAfterQuantityExprUpdateEvent>()) {}

ZorQuantityExprTriger::~ZorQuantityExprTriger() {
    afterQuantityExprUpdate_.reset();
}

void ZorQuantityExprTriger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    ZorAfterQuantityExprUpdateEvent* handler = afterQuantityExprUpdate_.get();
    list.afterFieldUpdateDelayCalc(ptnFBFXBQItem, pfnQuantityExpr, handler,
                                   FBFXBQItem_QuantityExpr_TriggerDescription);
    list.afterFieldUpdateDelayCalc(ptnCSXMMeasureItem, pfnQuantityExpr, handler,
                                   CSXMMeasureItem_QuantityExpr_TriggerDescription);
    list.afterFieldUpdateDelayCalc(ptnFBFXNormItem, pfnQuantityExpr, handler,
                                   FBFXNormItem_QuantityExpr_TriggerDescription);
    list.afterFieldUpdateDelayCalc(ptnCSXMNormItem, pfnQuantityExpr, handler,
                                   CSXMNormItem_QuantityExpr_TriggerDescription);
    list.afterFieldUpdate(ptnFBFXNormItem, pfnBQItemID, handler,
                          FBFXNormItem_QuantityExpr_TriggerDescription);
}
