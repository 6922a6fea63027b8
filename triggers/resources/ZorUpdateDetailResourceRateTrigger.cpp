#include "triggers/resources/ZorUpdateDetailResourceRateTrigger.h"

#include <optional>

#include "framework/ZorCommandMode.h"
#include "framework/ZorFields.h"
#include "pax/PaxUtils.h"
#include "vel/VelModel.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"

namespace {

bool propagatingFlag = false;

constexpr double kSameRate = 1e-12;
constexpr int kCalculatedKind = 5;

// Sets the flag for its lifetime; the flag is known to be clear when it is made.
class PropagationGuard {
  public:
    PropagationGuard() { propagatingFlag = true; }
    ~PropagationGuard() { propagatingFlag = false; }
    PropagationGuard(const PropagationGuard&) = delete;
    PropagationGuard& operator=(const PropagationGuard&) = delete;
};

// The changed resource's group: its first general detail row and every general row sharing
// that row's material for evaluation (its own among them).
struct Group {
    VelRecord ownRow;
    VelRecordList rows;
};

Group groupOf(const VelTable& details, const VelRecord& resource) {
    Group group;
    if (details.tableSchema().findFieldSchema(pfnResID).isEmpty() ||
        details.tableSchema().findFieldSchema(pfnMaterialForEvaluationID).isEmpty())
        return group;
    group.ownRow = details.locate(pfnResID, resource.id());
    if (group.ownRow.isEmpty()) return group;
    group.rows = details.indexFiles()
                     .find(pfnMaterialForEvaluationID)
                     .records(group.ownRow.asInteger(pfnMaterialForEvaluationID));
    return group;
}

VelRecord resourceOf(const VelRecord& row) {
    return row.findField(pfnResID).masterRecord();
}

// Which fields a resource's table has: a schema does not change while a handler runs, so it is
// asked once per table, not once per row.
struct ResourceFields {
    explicit ResourceFields(const VelRecord& resource)
        : rate(zorHasField(resource, pfn_MarketRate)),
          locked(zorHasField(resource, pfnMarketRateLocked)),
          taxRatio(zorHasField(resource, pfnTaxRatio)),
          priceSource(zorHasField(resource, pfnPriceSource)) {}
    bool rate, locked, taxRatio, priceSource;
};

// The changed resource, with its fields, and its tax ratio and price source read when first
// needed and then kept, as its rate is: the writes to the group's other resources reach no rule
// that writes the changed one.
class ChangedResource {
  public:
    explicit ChangedResource(const VelRecord& record) : record_(record), fields_(record) {}
    const VelRecord& record() const { return record_; }
    const ResourceFields& fields() const { return fields_; }
    // The fields of another resource: those of the changed one when it is of the same table.
    ResourceFields fieldsOf(const VelRecord& other) const {
        return other.table() == record_.table() ? fields_ : ResourceFields(other);
    }
    double taxRatio() {
        if (!taxRatio_) taxRatio_ = record_.asFloat(pfnTaxRatio);
        return *taxRatio_;
    }
    const QString& priceSource() {
        if (!priceSource_) priceSource_ = record_.asString(pfnPriceSource);
        return *priceSource_;
    }

  private:
    VelRecord record_;
    ResourceFields fields_;
    std::optional<double> taxRatio_;
    std::optional<QString> priceSource_;
};

void carryTaxRatio(ChangedResource& resource, const ResourceFields& otherFields, VelRecord& other) {
    if (!resource.fields().taxRatio || !otherFields.taxRatio) return;
    const double ratio = resource.taxRatio();
    if (!sameValue(other.asFloat(pfnTaxRatio), ratio, kSameRate))
        other.setAsFloat(pfnTaxRatio, ratio);
}

// Writes the text unless the write would change nothing (a plain text field already holding it),
// which the platform would find out only after converting and comparing. An empty text is always
// written: the platform stores it as null, so it changes a field that holds an empty text.
void carryText(VelField& field, const QString& text) {
    if (!text.isEmpty() && field.fieldKind() == vfkData &&
        field.dataType() == VelDataType::String && !field.isNull() && field.asString() == text)
        return;
    field.setAsString(text);
}

void carryRates(const VelRecord& record, const Group& group) {
    ChangedResource resource(record);
    const bool unitFactors = zorHasField(group.rows[0], pfnUnitFactor);
    const double ownFactor = unitFactors ? group.ownRow.asFloat(pfnUnitFactor) : 1.0;
    const bool hasRate = resource.fields().rate;
    const double rate = hasRate ? record.asFloat(pfn_MarketRate) : 0.0;
    for (const VelRecord& row : group.rows) {
        VelRecord other = resourceOf(row);
        if (other.isEmpty()) continue;
        const ResourceFields otherFields = resource.fieldsOf(other);
        const double rowFactor = unitFactors ? row.asFloat(pfnUnitFactor) : 1.0;
        // A factor of 0 on either side gives no usable rate (0 or infinity).
        if (hasRate && ownFactor != 0.0 && rowFactor != 0.0 && otherFields.rate) {
            // Multiplied first, then divided: the ratio of the factors rounded on its own would
            // round the rate twice (5 × 1 ÷ 3 is 5/3, 5 × (1 ÷ 3) one unit below it).
            const double target = unitFactors ? rate * ownFactor / rowFactor : rate;
            const bool locked = otherFields.locked && other.asBoolean(pfnMarketRateLocked);
            if (!sameValue(other.asFloat(pfn_MarketRate), target, kSameRate) && !locked)
                other.setAsFloat(pfn_MarketRate, target);
        }
        carryTaxRatio(resource, otherFields, other);
        VelField source = other.findField(pfnPriceSource);
        if (!source.isEmpty() && source.fieldKind() != kCalculatedKind &&
            resource.fields().priceSource)
            carryText(source, resource.priceSource());
    }
}

// Steps shared by both handlers: nothing while the flag is set or without general detail rows;
// else the flag is held while carry runs on the group.
template <typename Carry>
void propagate(const VelField& field, Carry carry) {
    if (zorInCommandMode(field)) return;
    if (propagatingFlag) return;
    const VelRecord resource = field.record();
    const VelTable details = resource.table().database().findTable(ptnEvaluationDetailResource);
    if (details.isEmpty()) return;
    const PropagationGuard guard;
    const Group group = groupOf(details, resource);
    if (group.rows.isEmpty()) return;
    carry(resource, group);
}

}  // namespace

void ZorAfterRateUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    propagate(field, carryRates);
}

void ZorAfterTaxRatioUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    propagate(field, [](const VelRecord& record, const Group& group) {
        ChangedResource resource(record);
        for (const VelRecord& row : group.rows) {
            VelRecord other = resourceOf(row);
            if (!other.isEmpty()) carryTaxRatio(resource, resource.fieldsOf(other), other);
        }
    });
}

bool ZorUpdateDetailResourceRateTrigger::propagating() {
    return propagatingFlag;
}

ZorUpdateDetailResourceRateTrigger::ZorUpdateDetailResourceRateTrigger()
    : afterRateUpdate_(std::make_unique<ZorAfterRateUpdateEvent>()),
      afterTaxRatioUpdate_(std::make_unique<ZorAfterTaxRatioUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorUpdateDetailResourceRateTrigger::~ZorUpdateDetailResourceRateTrigger() {
    afterRateUpdate_.reset();
    afterTaxRatioUpdate_.reset();
}

void ZorUpdateDetailResourceRateTrigger::subscribe(const VelModel& model,
                                                   ZorSubscriptionList& list) const {
    if (list.attaching()) propagatingFlag = false;
    if (!list.gate(ZorShareJobInfoUtils::getEstiType(model) == etBQ)) return;
    const QString rateDescription = QStringLiteral("sAfterRateUpdateTrigger");
    list.afterFieldUpdate(ptnResource, pfn_MarketRate, afterRateUpdate_.get(), rateDescription);
    list.afterFieldUpdate(ptnResource, pfn_BudgetRate, afterRateUpdate_.get(), rateDescription);
    list.afterFieldUpdate(ptnResource, pfnTaxRatio, afterRateUpdate_.get(), rateDescription);
    list.afterFieldUpdate(ptnResource, pfnTaxRatio, afterTaxRatioUpdate_.get(),
                          QStringLiteral("sAfterRatioUpdateTrigger"));
}
