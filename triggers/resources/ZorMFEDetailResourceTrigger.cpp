/*
 * Keeps a master material in step with its detail rows after a delete. Three thin handlers, one
 * per kind, describe their tables in an MFEKind and pass the deleted row to one shared routine,
 * which finds the master, has its code rebuilt from the remaining rows and resets it when none
 * remain.
 */
#include "triggers/resources/ZorMFEDetailResourceTrigger.h"

#include "framework/ZorCommandMode.h"
#include "vel/VelModel.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareMaterialForEvaluationUtils.h"

namespace {

// A kind of material for evaluation: where its rows name their master, the master table, and
// whether a master left without rows also loses its quantity.
struct MFEKind {
    // References, not copies: a kind must not outlive the names it is built from. The handlers
    // build it as a temporary for one call.
    const QString& masterField;
    const QString& masterTable;
    bool resetsQuantity;
};

void afterDetailDelete(const VelRecord& row, const MFEKind& kind) {
    if (zorInCommandMode(row)) return;
    const VelTable details = row.table();
    const VelIndexFile index = details.indexFiles().find(kind.masterField);
    if (index.isEmpty() || row.findField(kind.masterField).isEmpty()) return;
    const int masterId = row.asInteger(kind.masterField);
    // The reset below counts on the index no longer listing the deleted row; were it still there,
    // the last delete would leave one row and the master would keep its type and quantity.
    const VelRecordList remaining = index.records(masterId);
    VelRecord master = details.database().findTable(kind.masterTable).findByID(masterId);
    if (master.isEmpty()) return;
    // Runs before the test for remaining rows, so the last delete also rebuilds the code, from an
    // empty list.
    ZorShareMaterialForEvaluationUtils::rebuildCode(master, remaining);
    if (!remaining.isEmpty()) return;
    if (!master.findField(pfnRelationshipType).isEmpty())
        master.setAsInteger(pfnRelationshipType, 0);
    // After its last row a general master ends with type 0 and quantity 0; the owner's kind passes
    // false and keeps its quantity.
    if (kind.resetsQuantity && !master.findField(pfn_Quantity).isEmpty())
        master.setAsFloat(pfn_Quantity, 0.0);
}

}  // namespace

void ZorAfterMFEDetailResourceDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    afterDetailDelete(record, MFEKind{pfnMaterialForEvaluationID, ptnMaterialForEvaluation, true});
}

void ZorAfterOSMDetailResourceDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    afterDetailDelete(record,
                      MFEKind{pfnMaterialForEvaluationID, ptnMaterialForEvaluation_Jiangsu, true});
}

void ZorAfterPAEMDetailResourceDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    afterDetailDelete(record, MFEKind{pfnPartyAEvalMaterialID, ptnPartyAEvalMaterial, false});
}

ZorMFEDetailResourceTrigger::ZorMFEDetailResourceTrigger()
    : afterMFEDetailDelete_(std::make_unique<ZorAfterMFEDetailResourceDeleteEvent>()),
      afterOSMDetailDelete_(std::make_unique<ZorAfterOSMDetailResourceDeleteEvent>()),
      afterPAEMDetailDelete_(std::make_unique<ZorAfterPAEMDetailResourceDeleteEvent>()) {}

// Handlers go in the order they were made.
ZorMFEDetailResourceTrigger::~ZorMFEDetailResourceTrigger() {
    afterMFEDetailDelete_.reset();
    afterOSMDetailDelete_.reset();
    afterPAEMDetailDelete_.reset();
}

void ZorMFEDetailResourceTrigger::subscribe(const VelModel& model,
                                            ZorSubscriptionList& list) const {
    list.afterDeleteRecord(ptnEvaluationDetailResource, afterMFEDetailDelete_.get());
    // The general table is bound without a test; each of the other two is bound when the business
    // database has it, the answer passing through the list's gate.
    if (list.gate(!model.findTable(dbnBusinessDB, ptnEvaluationDetailResource_JiangSu).isEmpty()))
        list.afterDeleteRecord(ptnEvaluationDetailResource_JiangSu, afterOSMDetailDelete_.get());
    if (list.gate(!model.findTable(dbnBusinessDB, ptnPartyAEvalMaterialDetailRes).isEmpty()))
        list.afterDeleteRecord(ptnPartyAEvalMaterialDetailRes, afterPAEMDetailDelete_.get());
}
