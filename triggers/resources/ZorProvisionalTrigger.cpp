/*
 * Carries edits of a provisional resource over to the resources linked with it. One handler serves
 * four fields and tells them apart by field name: a rate goes through transferRate, while the
 * texts are copied field by field. The sync mark ties this to the resource-side handlers: a marked
 * provisional resource is skipped here, and each resource is marked while it is written. Nothing
 * is subscribed unless the gate on the provisional feature is open.
 */
#include "triggers/resources/ZorProvisionalTrigger.h"

#include "framework/ZorCommandMode.h"
#include "triggers/resources/ZorProvisionalOptions.h"
#include "triggers/resources/ZorSyncMark.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareProvisionalUtils.h"

namespace {

// The resource takes the provisional rate as its market rate, under the sync mark.
void transferRate(VelRecord resource, const VelRecord& provisional) {
    if (resource.isEmpty()) return;
    // The mark must be in place before the first write and lasts until the function returns, so
    // handlers that test it on the resource ignore all the writes below.
    const ZorSyncMarkGuard mark(resource);
    resource.setIsNull(pfn_SupplyRate, true);
    resource.setAsFloat(pfn_MarketRate, provisional.asFloat(pfnRate));
    if (!resource.findField(pfn_MarketPreTaxRate).isEmpty())
        resource.setDataIsNull(pfn_MarketPreTaxRate, true);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A missing option table or a missing option both mean that the rate is not disabled.
bool rateDisabled(const VelModel& model) {
    const VelTable options = model.findTable(dbnBusinessDB, ptnOption);
    if (options.isEmpty()) return false;
    const VelField disabled = options[0].findField(QStringLiteral("DisableProvRate"));
    return !disabled.isEmpty() && disabled.asBoolean();
}

}  // namespace

void ZorProvisionalAfterAttributeFieldUpdateEvent::doAfterUpdateField(const VelField& field,
                                                                      bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord provisional = field.record();
    const VelModel model = provisional.table().model();
    if (rateDisabled(model)) return;
    // The mark is on the provisional resource while ZorAfterAttributeFieldUpdateEvent copies a
    // text into it; going on would send that text back to the resource.
    if (zorHasSyncMark(provisional)) return;
    if (model.findTable(pdnBusinessDB, ptnRelatedResDetail).isEmpty()) return;
    const bool oneToMany = ZorProvisionalSyncOptions::read(model).oneToManyPermitted;
    const QString name = field.fieldName();
    const bool isRate = sameName(name, pfnRate);

    // This branch returns whatever the field was, so a new description stops here over a
    // one-to-one link even when one-to-many copying is permitted.
    if (ZorShareProvisionalUtils::isOne2OneRelatedByProvisionalItem(provisional)) {
        const VelRecord resource =
            ZorShareProvisionalUtils::getOne2OneResItemRelatedByProvisional(provisional);
        if (isRate) transferRate(resource, provisional);
        return;
    }
    // A rate passes without the option; a text needs it. With the option off and three linked
    // resources, a new unit changes none of them and a new rate changes all three.
    if (!oneToMany && !isRate) return;
    const VelRecordList resources =
        ZorShareProvisionalUtils::getResItemsRelatedByProvisional(provisional);
    if (oneToMany) {
        for (int i = 0; i < resources.count(); ++i) {
            VelRecord resource = resources[i];
            if (isRate) {
                transferRate(resource, provisional);
                continue;
            }
            for (const QString& attribute : {pfnDescription, pfnUnit, pfnSpec}) {
                if (!sameName(name, attribute)) continue;
                // The guard lives for this one pass of the loop, so each resource is marked only
                // around its own write. A resource that lacks the field is passed over, and the
                // break ends the search for the attribute, not the walk over the resources.
                const ZorSyncMarkGuard mark(resource);
                VelField target = resource.findField(attribute);
                if (!target.isEmpty()) target.setAsString(provisional.asString(attribute));
                break;
            }
        }
    } else {
        // Only a rate can get here, since the test above has already returned for texts.
        for (int i = 0; i < resources.count(); ++i) transferRate(resources[i], provisional);
    }
}

void ZorAfterLockedFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (zorHasSyncMark(field.record())) return;
}

ZorProvisionalTrigger::ZorProvisionalTrigger()
    : provisionalAfterAttributeFieldUpdate_(
          std::make_unique<ZorProvisionalAfterAttributeFieldUpdateEvent>()),
      afterLockedFieldUpdate_(std::make_unique<ZorAfterLockedFieldUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorProvisionalTrigger::~ZorProvisionalTrigger() {
    provisionalAfterAttributeFieldUpdate_.reset();
    afterLockedFieldUpdate_.reset();
}

void ZorProvisionalTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    // The condition goes through the list's gate because detaching finds the gate open and so
    // lists these bindings whatever the condition says.
    if (!list.gate(ZorShareProvisionalUtils::needHandleProvisionalRelated(model))) return;
    for (const QString& field : {pfnDescription, pfnUnit, pfnSpec, pfnRate})
        list.afterFieldUpdate(ptnProvisionalResource, field,
                              provisionalAfterAttributeFieldUpdate_.get());
    list.afterFieldUpdate(ptnProvisionalResource, pfnLocked, afterLockedFieldUpdate_.get());
}
