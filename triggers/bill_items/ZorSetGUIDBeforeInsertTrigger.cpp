#include "triggers/bill_items/ZorSetGUIDBeforeInsertTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorTriggerRegistry.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorSysUtils.h"

namespace {

// The trade summaries' details are nested tables, served only where the summary table holds them
// as a table field.
bool holdsTradeSummaryDetails(const VelModel& model) {
    const VelTable tradeSummary = model.findTable(dbnBusinessDB, ptnTradeSummary);
    if (tradeSummary.isEmpty()) return false;
    const VelFieldSchema detail = tradeSummary.tableSchema().findFieldSchema(pfnSummaryDetail);
    // Both tests are needed: the field may be absent, or present as a kind other than a table, and
    // in neither case is there a nested table to bind.
    return !detail.isEmpty() && detail.fieldKind() == vfkTable;
}

// The identifier without its dashes and braces, in one pass.
QString bareIdentifier(const QString& guid) {
    // The result is never longer than the input, so one buffer of the input's size is enough. Its
    // characters start uninitialised, which is why the unused tail must be cut off: a 38-character
    // text with two braces and four dashes is truncated to 32.
    QString bare(guid.size(), Qt::Uninitialized);
    QChar* out = bare.data();
    for (const QChar c : guid)
        if (c != QLatin1Char('-') && c != QLatin1Char('{') && c != QLatin1Char('}')) *out++ = c;
    bare.truncate(static_cast<int>(out - bare.constData()));
    return bare;
}

}  // namespace

ZorSetGUIDBeforeInsertTrigger::ZorSetGUIDBeforeInsertTrigger() {
    zorTriggerRegistry().registerTrigger(*this);
}

ZorSetGUIDBeforeInsertTrigger::~ZorSetGUIDBeforeInsertTrigger() {
    zorTriggerRegistry().unregisterTrigger(*this);
}

void ZorSetGUIDBeforeInsertTrigger::subscribe(const VelModel& model,
                                              ZorSubscriptionList& list) const {
    // The trigger is its own handler; binding it changes nothing of it.
    auto* self = const_cast<ZorSetGUIDBeforeInsertTrigger*>(this);
    // The two estimate gates are exact opposites, and the sub-item norm items stand in both
    // branches, so they are bound whatever the estimate type.
    const bool billEstimate = ZorShareJobInfoUtils::getEstiType(model) == etBQ;
    if (list.gate(billEstimate)) {
        for (const QString& table : {ptnFBFXBQItem, ptnFBFXBQItemTitle, ptnFBFXNormItem})
            list.beforeInsertRecord(table, self);
    }
    if (list.gate(!billEstimate)) {
        for (const QString& table : {ptnFBFXNormItem, ptnFBFXNormItemTitle})
            list.beforeInsertRecord(table, self);
    }
    for (const QString& table : {ptnCSXMMeasureItem, ptnCSXMMeasureItemTitle, ptnCSXMNormItem,
                                 ptnOtherItem, ptnOtherItemTitle, ptnResource, ptnSummary})
        list.beforeInsertRecord(table, self);
    if (list.gate(holdsTradeSummaryDetails(model)))
        list.beforeInsertRecord(QStringLiteral("%1.%2").arg(ptnTradeSummary, ptnSummaryDetail),
                                self);
}

void ZorSetGUIDBeforeInsertTrigger::doBeforeInsertRecord(int position, const VelRecord& record,
                                                         bool& allow) {
    (void)position, (void)allow;
    if (zorInCommandMode(record.table())) return;
    if (record.isEmpty()) return;
    // Found once and written through: a second look-up by name cost as much as the write.
    VelField guid = record.findField(pfnGUID);
    if (guid.isEmpty()) return;
    guid.setAsString(bareIdentifier(ZorSysUtils::getGUIDString()));
}
