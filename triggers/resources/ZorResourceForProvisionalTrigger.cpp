/*
 * Keeps a resource's links to provisional resources, and the texts shared over them, in step with
 * edits of the resource. One handler unlinks when the market rate is unlocked, one links or
 * unlinks as the provisional mark changes, and one copies four attributes across. All three return
 * at once if the resource carries the sync mark. The first two then mark the resource itself while
 * the link routines run; the third marks the provisional resource, because that is the record it
 * writes.
 */
#include "triggers/resources/ZorResourceForProvisionalTrigger.h"

#include "framework/ZorCommandMode.h"
#include "triggers/resources/ZorProvisionalOptions.h"
#include "triggers/resources/ZorSyncMark.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareProvisionalUtils.h"
#include "zorshare/ZorShareVelUtils.h"

namespace {

// The estimate style and region type under which the provisional mark is left alone.
constexpr int kUnlinkedEstiStyle = 4;
constexpr int kLinkingRegionType = 2;

}  // namespace

void ZorAfterMarketRateLockedFieldUpdateEvent::doAfterUpdateField(const VelField& field,
                                                                  bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord resource = field.record();
    if (zorHasSyncMark(resource)) return;
    // With the mark set, anything the unlinking writes into this resource is ignored by the
    // handlers that test it, such as the one for the provisional mark below.
    const ZorSyncMarkGuard mark(resource);
    if (field.fieldName() == pfnMarketRateLocked && !field.asBoolean())
        ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob(resource, true);
}

void ZorAfterIsProvisionalUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord resource = field.record();
    const VelModel model = resource.table().model();
    if (!model.findTable(dbnBusinessDB, ptnBidNode).isEmpty()) return;
    // Both conditions must hold to stop here: style 4 with region type 1 returns, style 4 with
    // region type 2 goes on, and style 3 goes on in any region.
    if (ZorJobInfoUtils::getBQEstiStyle(model) == kUnlinkedEstiStyle &&
        ZorJobInfoUtils::getOptionRegionType(model) != kLinkingRegionType)
        return;
    if (zorHasSyncMark(resource)) return;
    // A failing link routine leaves through the guard, which puts the tag back; the edit then
    // fails whole rather than leaving a provisional resource unlinked behind a success.
    const ZorSyncMarkGuard mark(resource);
    // The present state is read first so that only a mismatch leads to work: a marked resource
    // that is already linked, or an unmarked one without links, matches neither branch below.
    const bool linked = ZorShareProvisionalUtils::provisionalRelatedExist(resource);
    if (field.asBoolean() && !linked) {
        const VelRecord provisional =
            ZorShareProvisionalUtils::checkProvisionalResExist(model, resource);
        // Without a match the resource keeps its provisional mark but gets no link, and the edit
        // still succeeds.
        if (!provisional.isEmpty())
            ZorShareProvisionalUtils::connectProvisionalRelated(resource, provisional);
    } else if (!field.asBoolean() && linked) {
        ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob(resource, true);
    }
}

void ZorAfterAttributeFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord resource = field.record();
    if (zorHasSyncMark(resource)) return;
    const VelModel model = resource.table().model();
    if (model.findTable(pdnBusinessDB, ptnRelatedResDetail).isEmpty()) return;
    const ZorProvisionalSyncOptions options = ZorProvisionalSyncOptions::read(model);
    // A resource that is not linked one to one needs the one-to-many option; with the default
    // options it stops here.
    if (!ZorShareProvisionalUtils::isOne2OneRelatedByResItem(resource) &&
        !options.oneToManyPermitted)
        return;
    VelRecord provisional = ZorShareProvisionalUtils::getRelatedProvisionalByResItem(resource);
    if (provisional.isEmpty()) return;
    const VelField locked = provisional.findField(pfnLocked);
    if (!locked.isEmpty() && locked.asBoolean()) return;

    // The mark goes on the target, where ZorProvisionalAfterAttributeFieldUpdateEvent looks for it
    // and returns, so the copied text does not come back.
    const ZorSyncMarkGuard mark(provisional);
    // The one-to-many option, when on, decides alone: even a one-to-one link then copies only into
    // a provisional resource whose AutoDelState is true, and the one-to-one option is not
    // consulted. With the defaults, false and true, a one-to-one link copies whatever AutoDelState
    // says.
    const bool copy = options.oneToManyPermitted
                          ? provisional.findField(pfnAutoDelState).asBoolean()
                          : options.oneToOnePermitted;
    if (!copy) return;
    const QString name = field.fieldName();
    // The cost type travels only in this direction; the provisional side does not subscribe to it.
    for (const QString& attribute : {pfnDescription, pfnSpec, pfnUnit, pfnCostTypeID}) {
        if (name.compare(attribute, Qt::CaseInsensitive) != 0) continue;
        VelField target = provisional.findField(attribute);
        if (!target.isEmpty()) target.setAsString(resource.asString(attribute));
        return;
    }
}

ZorResourceForProvisionalTrigger::ZorResourceForProvisionalTrigger()
    : afterMarketRateLockedFieldUpdate_(
          std::make_unique<ZorAfterMarketRateLockedFieldUpdateEvent>()),
      afterIsProvisionalUpdate_(std::make_unique<ZorAfterIsProvisionalUpdateEvent>()),
      afterAttributeFieldUpdate_(std::make_unique<ZorAfterAttributeFieldUpdateEvent>()) {}

// Handlers go in the order they were made.
ZorResourceForProvisionalTrigger::~ZorResourceForProvisionalTrigger() {
    afterMarketRateLockedFieldUpdate_.reset();
    afterIsProvisionalUpdate_.reset();
    afterAttributeFieldUpdate_.reset();
}

void ZorResourceForProvisionalTrigger::subscribe(const VelModel& model,
                                                 ZorSubscriptionList& list) const {
    // This is read before the gate because it decides the fallback: with the feature off, types 2
    // and 3 still get the provisional-mark handler, and a missing option gets nothing.
    const VelField estiType =
        ZorShareVelUtils::findPropTableField(model, pdnBusinessDB, ptnOption, pfnEstiType);
    if (list.gate(ZorShareProvisionalUtils::needHandleProvisionalRelated(model))) {
        list.afterFieldUpdate(ptnResource, pfnMarketRateLocked,
                              afterMarketRateLockedFieldUpdate_.get());
        list.afterFieldUpdate(ptnResource, pfnIsProvisional, afterIsProvisionalUpdate_.get());
        list.afterFieldUpdate(ptnResource, pfnDescription, afterAttributeFieldUpdate_.get(),
                              c_sAttributeFieldForDes);
        list.afterFieldUpdate(ptnResource, pfnSpec, afterAttributeFieldUpdate_.get(),
                              c_sAttributeFieldForSpec);
        list.afterFieldUpdate(ptnResource, pfnUnit, afterAttributeFieldUpdate_.get(),
                              c_sAttributeFieldForUnit);
        list.afterFieldUpdate(ptnResource, pfnCostTypeID, afterAttributeFieldUpdate_.get(),
                              c_sAttributeFieldForCost);
    } else if (!estiType.isEmpty() && (estiType.asInteger() == 2 || estiType.asInteger() == 3)) {
        // Detach never comes here: its open gate above already lists this binding.
        list.afterFieldUpdate(ptnResource, pfnIsProvisional, afterIsProvisionalUpdate_.get());
    }
}
