/*
 * Reacts to changes in labour, material and machine detail rows of three tables. A new row or a
 * changed ResID leads to the same routine, which reads the row's resource and turns its base
 * quantity text into a budget and a market expression; an insert then goes on to link a
 * provisional resource. A separate handler on the first factor absorbs the markup factor. The
 * handlers keep no state between calls: each works from the row it is given and the records that
 * row points to.
 */
#include "triggers/resources/ZorLMMDetailTrigger.h"

#include <QStringList>

#include "framework/ZorCommandMode.h"
#include "pax/PaxException.h"
#include "pax/PaxUtils.h"
#include "triggers/resources/ZorSyncMark.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareProvisionalUtils.h"

namespace {

const QString kBudgetPrefix = QStringLiteral("DE_");
const QString kMarketPrefix = QStringLiteral("SC_");
const QString kSeparator = QStringLiteral("+");
const QString kMachineMarker = QStringLiteral("JXJS_");
constexpr int kMachineNormItemType = 200;
constexpr int kUnlinkedEstiStyle = 4;
constexpr int kLinkingRegionType = 2;

// prefix+part for each part of the text, joined by "+"; empty when any of them is not a macro
// of the table, or when there are no parts.
QString buildExpression(const QString& prefix, const QString& baseQuantity,
                        const VelMacroDefs& macros) {
    // Empty parts are skipped, so "A++B" gives the same names as "A+B". One unknown name drops the
    // whole text: if DE_B is no macro, "A+B" yields nothing rather than DE_A alone, which would be
    // a percentage of an incomplete base.
    QStringList names;
    for (const QString& part : baseQuantity.split(kSeparator, Qt::SkipEmptyParts)) {
        const QString name = prefix + part;
        if (macros.indexOf(name) < 0) return QString();
        names << name;
    }
    return names.join(kSeparator);
}

// Sets the built expression; an expression that reads empty afterwards gets its old text back.
void setBaseQuantity(VelRecord& row, const QString& field, const QString& prefix,
                     const QString& baseQuantity, const VelMacroDefs& macros) {
    // Read before the write, which replaces it. The restore covers an empty result from
    // buildExpression as well as a text the field did not keep, and the budget and market
    // expressions fall back independently.
    const QString previous = row.expression(field);
    row.setExpression(field, buildExpression(prefix, baseQuantity, macros));
    if (row.expression(field).isEmpty()) row.setExpression(field, previous);
}

void applyBaseQuantityExpressions(VelRecord row) {
    if (row.findField(pfnBudgetBaseQuantity).isEmpty() ||
        row.findField(pfnMarketBaseQuantity).isEmpty())
        return;
    const VelRecord resource = row.findField(pfnResID).masterRecord();
    if (resource.isEmpty()) return;
    const VelField baseQuantity = resource.findField(pfnBaseQuantity);
    if (!resource.findField(pfnIsPercentRes).asBoolean() || baseQuantity.isEmpty() ||
        baseQuantity.isNull())
        return;
    try {
        const QString text = baseQuantity.asString();
        // Leaving here keeps both expressions as they were; a text without the marker skips the
        // norm item lookup.
        if (text.contains(kMachineMarker, Qt::CaseSensitive)) {
            const VelRecord normItem = row.findField(pfnNormItemID).masterRecord();
            if (normItem.isEmpty() ||
                normItem.findField(pfnNormItemType).asInteger() != kMachineNormItemType)
                return;
        }
        const VelMacroDefs macros = row.table().tableSchema().customMacroDefs();
        setBaseQuantity(row, pfnBudgetBaseQuantity, kBudgetPrefix, text, macros);
        setBaseQuantity(row, pfnMarketBaseQuantity, kMarketPrefix, text, macros);
    } catch (const PaxException& e) {
        // The host shows the message as the plug-in's own failure.
        throw PaxException(e.message(), -1);
    }
}

}  // namespace

void ZorAfterResIDFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    applyBaseQuantityExpressions(field.record());
}

void ZorAfterLMMDetailInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    // A marked row skips both the expressions and the provisional link.
    if (zorHasSyncMark(record)) return;
    applyBaseQuantityExpressions(record);
    const VelRecord resource = record.findField(pfnResID).masterRecord();
    if (resource.isEmpty() || !resource.findField(pfnIsProvisional).asBoolean() ||
        ZorShareProvisionalUtils::provisionalRelatedExist(resource))
        return;
    const VelModel model = record.table().model();
    // Style 4 with region type 1 stops here; style 4 with region type 2 goes on, as does style 3
    // with either.
    if (ZorJobInfoUtils::getBQEstiStyle(model) == kUnlinkedEstiStyle &&
        ZorJobInfoUtils::getOptionRegionType(model) != kLinkingRegionType)
        return;
    const VelRecord provisional =
        ZorShareProvisionalUtils::checkProvisionalResExist(model, resource);
    if (!provisional.isEmpty())
        ZorShareProvisionalUtils::connectProvisionalRelated(resource, provisional);
}

void ZorAfterFactor1FieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (field.fieldName().compare(pfnFactor1, Qt::CaseInsensitive) != 0) return;
    VelRecord row = field.record();
    const VelField markupField = row.findField(pfnMarkupFactor);
    // A null markup factor is no markup: folding its 0 in would wipe the first factor.
    if (markupField.isEmpty() || markupField.isNull()) return;
    const double markup = markupField.asFloat();
    // Narrowing to float makes a stored 1.000000001 count as 1, so rounding noise does not cause a
    // rewrite.
    if (sameFloat(static_cast<float>(markup), 1.0f)) return;
    // The markup is reset before the factor is written, so that if the second write raises this
    // handler again it finds 1 and stops. In the other order, 4 with markup 1.25 could become 5
    // and then 6.25.
    row.setAsFloat(pfnMarkupFactor, 1.0);
    row.setAsFloat(pfnFactor1, row.asFloat(pfnFactor1) * markup);
}

ZorLMMDetailTrigger::ZorLMMDetailTrigger()
    : afterResIDFieldUpdate_(std::make_unique<ZorAfterResIDFieldUpdateEvent>()),
      afterLMMDetailInsert_(std::make_unique<ZorAfterLMMDetailInsertEvent>()),
      afterFactor1FieldUpdate_(std::make_unique<ZorAfterFactor1FieldUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorLMMDetailTrigger::~ZorLMMDetailTrigger() {
    afterResIDFieldUpdate_.reset();
    afterLMMDetailInsert_.reset();
    afterFactor1FieldUpdate_.reset();
}

void ZorLMMDetailTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    // One handler object serves several tables, so it has to take the table from the row and hold
    // nothing that belongs to one of them.
    const QString tables[] = {ptnFBFXLMMDetail, ptnCSXMLMMDetail, ptnMixResLMMDetail};
    for (const QString& table : tables) list.afterInsertRecord(table, afterLMMDetailInsert_.get());
    for (const QString& table : tables)
        list.afterFieldUpdate(table, pfnResID, afterResIDFieldUpdate_.get());
    list.afterFieldUpdate(ptnFBFXLMMDetail, pfnFactor1, afterFactor1FieldUpdate_.get());
    list.afterFieldUpdate(ptnCSXMLMMDetail, pfnFactor1, afterFactor1FieldUpdate_.get());
}
