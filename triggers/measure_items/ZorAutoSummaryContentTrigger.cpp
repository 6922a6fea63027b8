/*
 * Copies the automatic summary content of an option record into the working field of the same
 * record when the two differ. The trigger owns the handler and binds it behind a gate on the
 * estimate type.
 */
#include "triggers/measure_items/ZorAutoSummaryContentTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"

void ZorAfterAutoSummaryContentChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField working = field.record().findField(pfnSummaryContent);
    if (working.isEmpty()) return;
    const QString text = field.asString();
    // "Concrete" against "CONCRETE" counts as equal, so a change of letter case alone does not
    // reach the working field.
    if (working.asString().compare(text, Qt::CaseInsensitive) != 0) working.setAsString(text);
}

ZorAutoSummaryContentTrigger::ZorAutoSummaryContentTrigger()
    : afterAutoSummaryContentChange_(std::make_unique<ZorAfterAutoSummaryContentChangeEvent>()) {}

ZorAutoSummaryContentTrigger::~ZorAutoSummaryContentTrigger() {
    afterAutoSummaryContentChange_.reset();
}

void ZorAutoSummaryContentTrigger::subscribe(const VelModel& model,
                                             ZorSubscriptionList& list) const {
    // The estimate type is read on each call, at detach too, since no attaching test stands before
    // it.
    if (list.gate(ZorShareJobInfoUtils::getEstiType(model) == etNorm)) {
        list.afterFieldUpdate(ptnOptionEx, pfnAutoSummaryContent,
                              afterAutoSummaryContentChange_.get());
    }
}
