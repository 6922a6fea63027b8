#include "triggers/resources/ZorUpdateDetailResourceRateTrigger.h"

#include <optional>

#include "framework/ZorCommandMode.h"
#include "pax/PaxUtils.h"
#include "triggers/resources/ZorTableFields.h"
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

// A resource table's fields that the rules read and write; -1 where the table lacks one.
struct ResourceFields {
    ResourceFields() = default;
    explicit ResourceFields(const VelFieldSchemas& fields)
        : rate(fields.indexOf(pfn_MarketRate)),
          locked(fields.indexOf(pfnMarketRateLocked)),
          taxRatio(fields.indexOf(pfnTaxRatio)),
          priceSource(fields.indexOf(pfnPriceSource)) {}
    int rate = -1, locked = -1, taxRatio = -1, priceSource = -1;
};

// The detail table's fields: the resource link, the group and the unit factor.
struct DetailFields {
    DetailFields() = default;
    explicit DetailFields(const VelFieldSchemas& fields)
        : resource(fields.indexOf(pfnResID)),
          group(fields.indexOf(pfnMaterialForEvaluationID)),
          unitFactor(fields.indexOf(pfnUnitFactor)) {}
    int resource = -1, group = -1, unitFactor = -1;
};

ZorTableFields<ResourceFields> resourceFields;
ZorTableFields<DetailFields> detailFields;

// The changed resource's group: its first general detail row and every general row sharing
// that row's material for evaluation (its own among them). The rows are those of the group's
// index file, whose table may be another than the own row's: each is read by its own fields.
struct Group {
    DetailFields fields;     // of the own row's table
    DetailFields rowFields;  // of the rows' table
    VelRecord ownRow;
    VelRecordList rows;
};

Group groupOf(const VelTable& details, const VelRecord& resource) {
    Group group;
    group.fields = detailFields.of(details);
    if (group.fields.resource < 0 || group.fields.group < 0) return group;
    group.ownRow = details.locate(pfnResID, resource.id());
    if (group.ownRow.isEmpty()) return group;
    group.rows = details.indexFiles()
                     .find(pfnMaterialForEvaluationID)
                     .records(group.ownRow.field(group.fields.group).asInteger());
    if (!group.rows.isEmpty()) group.rowFields = detailFields.of(group.rows[0].table());
    return group;
}

// The changed resource, with its fields, and its tax ratio and price source read when first
// needed and then kept, as its rate is: the writes to the group's other resources reach no rule
// that writes the changed one.
class ChangedResource {
  public:
    explicit ChangedResource(const VelRecord& record)
        : record_(record), fields_(resourceFields.of(record.table())) {}
    const VelRecord& record() const { return record_; }
    const ResourceFields& fields() const { return fields_; }
    double taxRatio() {
        if (!taxRatio_) taxRatio_ = record_.field(fields_.taxRatio).asFloat();
        return *taxRatio_;
    }
    const QString& priceSource() {
        if (!priceSource_) priceSource_ = record_.field(fields_.priceSource).asString();
        return *priceSource_;
    }

  private:
    VelRecord record_;
    ResourceFields fields_;
    std::optional<double> taxRatio_;
    std::optional<QString> priceSource_;
};

void carryTaxRatio(ChangedResource& resource, const ResourceFields& otherFields, VelRecord& other) {
    if (resource.fields().taxRatio < 0 || otherFields.taxRatio < 0) return;
    const double ratio = resource.taxRatio();
    VelField field = other.field(otherFields.taxRatio);
    if (!sameValue(field.asFloat(), ratio, kSameRate)) field.setAsFloat(ratio);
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
    const int unitFactor = group.rowFields.unitFactor;
    const bool unitFactors = unitFactor >= 0;
    const double ownFactor =
        unitFactors ? group.ownRow.field(group.fields.unitFactor).asFloat() : 1.0;
    const bool hasRate = resource.fields().rate >= 0;
    const double rate = hasRate ? record.field(resource.fields().rate).asFloat() : 0.0;
    for (const VelRecord& row : group.rows) {
        VelRecord other = row.field(group.rowFields.resource).masterRecord();
        if (other.isEmpty()) continue;
        const ResourceFields otherFields = resourceFields.of(other.table());
        const double rowFactor = unitFactors ? row.field(unitFactor).asFloat() : 1.0;
        // A factor of 0 on either side gives no usable rate (0 or infinity).
        if (hasRate && ownFactor != 0.0 && rowFactor != 0.0 && otherFields.rate >= 0) {
            // Multiplied first, then divided: the ratio of the factors rounded on its own would
            // round the rate twice (5 × 1 ÷ 3 is 5/3, 5 × (1 ÷ 3) one unit below it).
            const double target = unitFactors ? rate * ownFactor / rowFactor : rate;
            const bool locked = other.field(otherFields.locked).asBoolean();
            VelField otherRate = other.field(otherFields.rate);
            if (!sameValue(otherRate.asFloat(), target, kSameRate) && !locked)
                otherRate.setAsFloat(target);
        }
        carryTaxRatio(resource, otherFields, other);
        VelField source = other.field(otherFields.priceSource);
        if (!source.isEmpty() && source.fieldKind() != kCalculatedKind &&
            resource.fields().priceSource >= 0)
            carryText(source, resource.priceSource());
    }
}

// Steps shared by both handlers: nothing while the flag is set or without general detail rows;
// else the flag is held while carry runs on the group.
template <typename Carry>
void propagate(const VelField& field, Carry carry) {
    // The rule's own writes into the group come back here first: they stop before any work.
    if (propagatingFlag) return;
    if (zorInCommandMode(field)) return;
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
            VelRecord other = row.field(group.rowFields.resource).masterRecord();
            if (!other.isEmpty()) carryTaxRatio(resource, resourceFields.of(other.table()), other);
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
