#include "triggers/resources/ZorInnerMarketPriceFieldUpdateTrigger.h"

#include "framework/ZorCommandMode.h"
#include "framework/ZorFields.h"
#include "triggers/resources/ZorTableFields.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"

namespace {

// The resource's fields this rule reads and writes.
struct ResourceFields {
    ResourceFields() = default;
    explicit ResourceFields(const VelFieldSchemas& fields)
        : supplyRate(fields.indexOf(pfn_SupplyRate)),
          notClear(fields.indexOf(pfnNotClearSupplyRate)) {}
    int supplyRate = -1, notClear = -1;
};

// The option fields that decide whether the supply rate is cleared. Their values are read on
// every change: an edit of the options takes effect on the next rate written.
struct OptionFields {
    OptionFields() = default;
    explicit OptionFields(const VelFieldSchemas& fields)
        : needClear(fields.indexOf(QStringLiteral("NeedClear_SupplyRate"))),
          taxMethod(fields.indexOf(pfnTaxMethod)) {}
    int needClear = -1, taxMethod = -1;
};

ZorTableFields<ResourceFields> resourceFields;
ZorTableFields<OptionFields> optionFields;

}  // namespace

void ZorInnerMarketPriceAfterFieldUpdateEvent::doAfterUpdateField(const VelField& field,
                                                                  bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord resource = field.record();
    const VelTable table = resource.table();
    const VelModel model = table.model();
    if (bidProject_.get(table, [&] { return !model[0].findTable(ptnBidNode).isEmpty(); })) return;
    const ResourceFields fields = resourceFields.of(table);
    VelField notClear = resource.field(fields.notClear);
    if (notClear.asBoolean()) {
        notClear.setAsBoolean(false);
        return;
    }
    // The options are the first record of the option table; without it, every option is absent.
    const VelTable optionTable = model[0].findTable(ptnOption);
    const VelRecord options = optionTable.isEmpty() ? VelRecord() : optionTable[0];
    if (options.isEmpty()) return;
    const OptionFields option = optionFields.of(optionTable);
    // Without the tax-method option, or with method 1, the supply rate stays.
    const VelField taxMethod = options.field(option.taxMethod);
    if (options.field(option.needClear).asBoolean() ||
        (!taxMethod.isEmpty() && taxMethod.asInteger() != 1))
        resource.field(fields.supplyRate).setIsNull();
}

void ZorInnerMarketPriceAfterResourceInsertEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    if (!zorHasField(record, pfnCode) || !zorHasField(record, pfnIsSysDeltaRes)) return;
    const QString code = record.asString(pfnCode);
    bool isDelta = false;
    for (const QString& delta : {CRGFBC, CCLFBC, CJXFBC, CSBFBC, CZCFBC, CGLFBC, CQTFBC}) {
        // The whole code must match, so a longer code that merely starts with a delta code is not
        // marked.
        if (code.compare(delta, Qt::CaseInsensitive) == 0) {
            isDelta = true;
            break;
        }
    }
    VelRecord resource = record;
    // Written for ordinary codes too, so a true value that came in with the inserted row is reset
    // to false.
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
