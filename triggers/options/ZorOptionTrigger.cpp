/*
 * Carries changes of three project options over to the data that depends on them. Two handlers
 * walk the norm item tables of the first database, one clearing and rematching gross-rate
 * templates, the other writing or clearing composed codes; the third copies one field within the
 * option record. They share no state of their own: what they need is read from the model at the
 * time of the event.
 */
#include "triggers/options/ZorOptionTrigger.h"

#include <QStringList>

#include "framework/ZorCommandMode.h"
#include "framework/ZorFields.h"
#include "vel/VelModel.h"
#include "zorshare/ZorGrossRateUtils.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"

namespace {

// Norm items of this kind keep their composed code untouched when they are linked to a resource.
constexpr int kResourceNormItemType = 300;

VelTable firstDatabaseTable(const VelModel& model, const QString& name) {
    return model[0].findTable(name);
}

// The option record: the first record of the option table of the first database.
VelRecord optionRecord(const VelModel& model) {
    return firstDatabaseTable(model, ptnOption)[0];
}

// A boolean of the option record; false when the record lacks the field.
bool optionFlag(const VelModel& model, const QString& name) {
    return optionRecord(model).findField(name).asBoolean();
}

// The norm item's code followed by the conversion texts of its counted rows: rows of source 0,
// and rows of source 2 that have a parent.
QString composedCode(const VelRecord& normItem, const VelTable& convInfo) {
    // The view holds the conversion rows of this norm item alone: for id 17 the filter is the link
    // field's name followed by "=17".
    const VelView rows = convInfo.createStaticView(
        ptnConvInfo, QStringLiteral("%1=%2").arg(pfnNormItemID).arg(normItem.id()));
    QStringList texts;
    for (int position = 0; position < rows.count(); ++position) {
        const VelRecord row = rows[position];
        const int source = row.asInteger(pfnSource);
        // A row of source 2 without a parent adds no text, while a row of source 0 counts with or
        // without one. Rows of other sources are left out.
        if (source == 0 || (source == 2 && !row.isNull(pfnPID)))
            texts << row.asString(pfnConvString);
    }
    const QString joined = texts.join(QStringLiteral(","));
    const QString code = normItem.asString(pfnCode);
    // Code "A1" with texts "x" and "y" gives "A1 x,y". Without any text the code stands alone, so
    // no trailing blank is left behind it.
    return joined.isEmpty() ? code : QStringLiteral("%1 %2").arg(code, joined);
}

}  // namespace

void ZorAfterGrossRateCalcStyleChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelModel model = field.record().table().model();
    // Clearing comes before matching; in the other order the templates just matched would be wiped
    // out again.
    if (field.asInteger() == 0) {
        for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
            const VelTable normItems = firstDatabaseTable(model, name);
            // A table that is empty or has no template field is passed over, and the other table
            // still gets its turn.
            if (normItems.isEmpty() || !zorHasField(normItems, pfnGrossRateTempletID)) continue;
            for (int position = 0; position < normItems.recordCount(); ++position)
                normItems[position].setDataIsNull(pfnGrossRateTempletID, true);
        }
    }
    // With automatic matching off, a switch to style 0 ends here with the templates cleared, and a
    // switch to another style changes nothing.
    if (!optionFlag(model, pfnAutoMatchRateDetail)) return;
    ZorGrossRateUtils::autoMatchGrossRateTemplate(
        model, firstDatabaseTable(model, ptnOption), ZorShareJobInfoUtils::getEstiType(model),
        ZorShareJobInfoUtils::getGrossRateCalcStyle(model));
}

void ZorAfterCodeIncludeConvInfoChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelModel model = field.record().table().model();
    for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        const VelTable normItems = firstDatabaseTable(model, name);
        if (normItems.isEmpty()) continue;
        // A table without the composed code has nothing to set or clear.
        if (!zorHasField(normItems, pfn_Code)) continue;
        if (!optionFlag(model, pfnCodeIncludeConvInfo)) {
            for (int position = 0; position < normItems.recordCount(); ++position)
                normItems[position].setIsNull(pfn_Code, true);
            // Goes on to the next table instead of returning, so that the codes of both tables are
            // cleared.
            continue;
        }
        // The conversion table is looked up in the norm item table's own name space, because each
        // of the two norm item tables has to be paired with its own conversion rows.
        const VelTable convInfo = normItems.database().findTable(normItems.nameSpace() +
                                                                 QStringLiteral(":") + ptnConvInfo);
        const bool resourceKinds = normItems.name().compare(ptnNormItem, Qt::CaseInsensitive) == 0;
        for (int position = 0; position < normItems.recordCount(); ++position) {
            VelRecord normItem = normItems[position];
            // Both conditions must hold for a norm item to be skipped: one of kind 300 without a
            // resource id still gets a composed code. The skip applies only while the option is
            // on; the clearing above makes no such exception.
            if (resourceKinds &&
                normItem.findField(pfnNormItemType).asInteger() == kResourceNormItemType &&
                !normItem.findField(pfnResID).isNull())
                continue;
            normItem.setAsString(pfn_Code, composedCode(normItem, convInfo));
        }
    }
}

void ZorAfterTradeSummaryIDChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    // Source and target are both taken from the first option record, so the changed field serves
    // only to reach the model.
    VelRecord options = optionRecord(field.record().table().model());
    VelField bill = options.findField(pfnBQTradeSummaryID);
    if (bill.isEmpty()) return;
    // A trade summary cleared to null is copied as null, not as the identifier 0.
    const VelField trade = options.findField(pfnTradeSummaryID);
    if (trade.isNull()) {
        bill.setIsNull(true);
    } else {
        bill.setAsInteger(trade.asInteger());
    }
}

ZorOptionTrigger::ZorOptionTrigger()
    : afterGrossRateCalcStyleChange_(std::make_unique<ZorAfterGrossRateCalcStyleChangeEvent>()),
      afterCodeIncludeConvInfoChange_(std::make_unique<ZorAfterCodeIncludeConvInfoChangeEvent>()),
      afterTradeSummaryIDChange_(std::make_unique<ZorAfterTradeSummaryIDChangeEvent>()) {}

// Handlers go in the order they were made.
ZorOptionTrigger::~ZorOptionTrigger() {
    afterGrossRateCalcStyleChange_.reset();
    afterCodeIncludeConvInfoChange_.reset();
    afterTradeSummaryIDChange_.reset();
}

void ZorOptionTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    // The list gets bare pointers; ownership stays with the trigger's members, which therefore
    // have to live as long as the handlers can be called.
    list.afterFieldUpdate(ptnOption, pfnGrossRateCalcStyle, afterGrossRateCalcStyleChange_.get());
    list.afterFieldUpdate(ptnOption, pfnCodeIncludeConvInfo, afterCodeIncludeConvInfoChange_.get());
    list.afterFieldUpdate(ptnOption, pfnTradeSummaryID, afterTradeSummaryIDChange_.get());
}
