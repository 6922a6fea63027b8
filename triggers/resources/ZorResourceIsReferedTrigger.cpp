/*
 * Cuts a resource's ties to provisional resources and to materials for evaluation when its
 * IsRefered field turns false. The handler only checks the edit and leaves the work to two shared
 * routines, called one after the other; subscribe decides whether a model needs the handler at
 * all.
 */
#include "triggers/resources/ZorResourceIsReferedTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorMaterialForEvaluationUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareProvisionalUtils.h"

void ZorProResAfterIsReferedFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    if (field.fieldName() != pfnIsRefered || field.asBoolean()) return;
    const VelRecord resource = field.record();
    ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob(resource, true);
    ZorMaterialForEvaluationUtils::disConnectMaterialForEvaluationRelated(resource);
}

ZorResourceIsReferedTrigger::ZorResourceIsReferedTrigger()
    : proResAfterIsReferedFieldUpdate_(
          std::make_unique<ZorProResAfterIsReferedFieldUpdateEvent>()) {}

ZorResourceIsReferedTrigger::~ZorResourceIsReferedTrigger() {
    proResAfterIsReferedFieldUpdate_.reset();
}

void ZorResourceIsReferedTrigger::subscribe(const VelModel& model,
                                            ZorSubscriptionList& list) const {
    // This covers models where the provisional feature is off but links may still exist. Both
    // tables must be there; a bid structure without provisional resources does not open the gate.
    const bool bidWithProvisionals =
        !model.findTable(pdnBusinessDB, ptnBidNode).isEmpty() &&
        !model.findTable(pdnBusinessDB, ptnProvisionalResource).isEmpty();
    if (list.gate(ZorShareProvisionalUtils::needHandleProvisionalRelated(model) ||
                  bidWithProvisionals))
        list.afterFieldUpdate(ptnResource, pfnIsRefered, proResAfterIsReferedFieldUpdate_.get());
}
