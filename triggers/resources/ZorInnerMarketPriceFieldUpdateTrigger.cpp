#include "triggers/resources/ZorInnerMarketPriceFieldUpdateTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorFields.h"
#include "vel/VelModel.h"
#include "vel/VelPropTable.h"
#include "zorshare/ZorNames.h"

namespace {

void clearSupplyRate(VelRecord& resource) {
    if (zorHasField(resource, pfn_SupplyRate)) resource.setIsNull(pfn_SupplyRate);
}

}  // namespace

void ZorInnerMarketPriceAfterFieldUpdateEvent::doAfterUpdateField(const VelField& field,
                                                                  bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord resource = field.record();
    const VelTable table = resource.table();
    const VelModel model = table.model();
    if (bidProject_.get(table, [&] { return !model[0].findTable(ptnBidNode).isEmpty(); })) return;
    const VelDatabase first = model[0];
    if (zorHasField(resource, pfnNotClearSupplyRate) && resource.asBoolean(pfnNotClearSupplyRate)) {
        resource.setAsBoolean(pfnNotClearSupplyRate, false);
        return;
    }
    const VelPropTable options(first.findTable(ptnOption));
    const QString needClear = QStringLiteral("NeedClear_SupplyRate");
    if (!options.findField(needClear).isEmpty() && options.asBoolean(needClear)) {
        clearSupplyRate(resource);
        return;
    }
    // Without the tax-method option, or with method 1, the supply rate stays.
    if (!options.findField(pfnTaxMethod).isEmpty() && options.asInteger(pfnTaxMethod) != 1) {
        clearSupplyRate(resource);
    }
}

void ZorInnerMarketPriceAfterResourceInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    if (!zorHasField(record, pfnCode) || !zorHasField(record, pfnIsSysDeltaRes)) return;
    const QString code = record.asString(pfnCode);
    bool isDelta = false;
    for (const QString& delta : {CRGFBC, CCLFBC, CJXFBC, CSBFBC, CZCFBC, CGLFBC, CQTFBC}) {
        if (code.compare(delta, Qt::CaseInsensitive) == 0) {
            isDelta = true;
            break;
        }
    }
    VelRecord resource = record;
    resource.setAsBoolean(pfnIsSysDeltaRes, isDelta);
}

ZorInnerMarketPriceFieldUpdateTrigger::ZorInnerMarketPriceFieldUpdateTrigger()
    : afterMarketRateUpdate_(std::make_unique<ZorInnerMarketPriceAfterFieldUpdateEvent>()),
      afterResourceInsert_(std::make_unique<ZorInnerMarketPriceAfterResourceInsertEvent>()) {}

// Handlers go in the order they were made.
ZorInnerMarketPriceFieldUpdateTrigger::~ZorInnerMarketPriceFieldUpdateTrigger() {
    afterMarketRateUpdate_.reset();
    afterResourceInsert_.reset();
}

void ZorInnerMarketPriceFieldUpdateTrigger::subscribe(const VelModel& model,
                                                      ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnResource, pfn_MarketRate, afterMarketRateUpdate_.get());
    list.afterInsertRecord(ptnResource, afterResourceInsert_.get());
}
