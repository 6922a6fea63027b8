#include "triggers/fees/ZorDayWorkTrigger.h"

#include "framework/ZorCommandMode.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"

namespace {

// Writes the rate through a neutral value and back, so that it is evaluated again; a rate whose
// rewrite changes nothing raises nothing.
void refreshRate(VelRecord item) {
    VelField rate = item.findField(pfnRate);
    switch (rate.fieldKind()) {
        case vfkData: {
            const bool wasNull = rate.isNull();
            const double number = rate.asFloat();
            rate.setAsFloat(0);
            if (wasNull) {
                rate.setIsNull(true);
            } else {
                rate.setAsFloat(number);
            }
            return;
        }
        case vfkExpression: {
            // A rate is null only when it holds neither a value nor an expression text: an
            // expression that does not evaluate at the moment is kept, not lost.
            const QString text = !rate.expression().isEmpty() ? rate.expression()
                                 : rate.isNull()              ? QString()
                                                              : rate.asString();
            const bool wasNull = text.isEmpty();
            rate.setExpression(QStringLiteral("0"));
            if (wasNull) {
                rate.setIsNull(true);
            } else {
                rate.setExpression(text);
            }
            return;
        }
        default:
            return;  // other kinds are not the rule's to refresh
    }
}

}  // namespace

void ZorAfterDayWorkInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    const VelRecord title = record.findField(pfnDayWorkItemTitleID).masterRecord();
    if (title.isEmpty()) return;
    record.fieldByName(pfnDayWorkGrossRateTempletID)
        .assign(title.fieldByName(pfnDayWorkGrossRateTempletID));
}

void ZorAfterDayWorkTitleChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecordList items = field.record().detailRecords(ptnDayWorkItem, QString(), false);
    for (VelRecord item : items) {
        // A title without a template leaves its items without one, not with template 0.
        if (field.isNull()) {
            item.setIsNull(pfnDayWorkGrossRateTempletID, true);
        } else {
            item.setAsInteger(pfnDayWorkGrossRateTempletID, field.asInt64());
        }
    }
}

void ZorAfterGrossRateTempletChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord templet = field.record();
    const VelTable items = templet.table().database().tables().find(ptnDayWorkItem);
    if (items.isEmpty()) return;
    for (int position = 0; position < items.recordCount(); ++position) {
        const VelRecord item = items[position];
        if (item.asInteger(pfnDayWorkGrossRateTempletID) != templet.id()) continue;
        refreshRate(item);
    }
}

ZorDayWorkTrigger::ZorDayWorkTrigger()
    : afterDayWorkInsert_(std::make_unique<ZorAfterDayWorkInsertEvent>()),
      afterDayWorkTitleChange_(std::make_unique<ZorAfterDayWorkTitleChangeEvent>()),
      afterGrossRateTempletChange_(std::make_unique<ZorAfterGrossRateTempletChangeEvent>()) {}

// Handlers go in the order they were made.
ZorDayWorkTrigger::~ZorDayWorkTrigger() {
    afterDayWorkInsert_.reset();
    afterDayWorkTitleChange_.reset();
    afterGrossRateTempletChange_.reset();
}

void ZorDayWorkTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterInsertRecord(ptnDayWorkItem, afterDayWorkInsert_.get());
    list.afterFieldUpdate(ptnDayWorkItemTitle, pfnDayWorkGrossRateTempletID,
                          afterDayWorkTitleChange_.get());
    list.afterFieldUpdate(ptnDayWorkGrossRateTempletDict, pfnTempletContent,
                          afterGrossRateTempletChange_.get());
}
