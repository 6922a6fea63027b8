#include "triggers/quantities/ZorQuantityExprTriger.h"

#include <QRegularExpression>

#include "framework/ZorCommandMode.h"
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
// or "ccd" and rewrite them, corrupting the expression.
void applyMacroLetterCase(const VelModel& model, VelField field) {
    const VelTable macros = model.findTable(dbnBusinessDB, ptnMacroDict);
    if (macros.isEmpty() || macros.recordCount() == 0) return;
    // Only an expression field holds an expression to rewrite: writing one back into a data
    // field (the norm item's bill item link) would clear the field's value.
    if (field.fieldKind() != vfkExpression) return;
    for (int i = 0; i < macros.recordCount(); ++i) {
        const VelRecord macro = macros[i];
        if (!macro.findField(pfnIsUsedByQuantity).asBoolean()) continue;
        const QString code = macro.findField(pfnCode).asString();
        QString expression = field.expression();
        const QRegularExpression lowerCode(QStringLiteral("\\b") +
                                           QRegularExpression::escape(code.toLower()) +
                                           QStringLiteral("\\b"));
        if (lowerCode.match(expression).hasMatch()) expression.replace(lowerCode, code);
        field.setExpression(expression);
    }
}

}  // namespace

void ZorAfterQuantityExprUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    VelRecord record = field.record();
    const VelModel model = record.table().model();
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
