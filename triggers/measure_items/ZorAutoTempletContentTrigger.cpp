/*
 * Copies the automatic template content of a trade summary into the working field of the same
 * record when the texts differ. The handler is owned here and bound behind a gate on the estimate
 * type.
 */
#include "triggers/measure_items/ZorAutoTempletContentTrigger.h"

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"

void ZorAfterAutoTempletContentChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField working = field.record().findField(pfnTempletContent);
    // Tested before the text is read, so an invalid source cannot overwrite the working content
    // with whatever text it would yield.
    if (working.isEmpty() || field.isInvalid()) return;
    const QString text = field.asString();
    if (working.asString().compare(text, Qt::CaseInsensitive) != 0) working.setAsString(text);
}

ZorAutoTempletContentTrigger::ZorAutoTempletContentTrigger()
    : afterAutoTempletContentChange_(std::make_unique<ZorAfterAutoTempletContentChangeEvent>()) {}

ZorAutoTempletContentTrigger::~ZorAutoTempletContentTrigger() {
    afterAutoTempletContentChange_.reset();
}

void ZorAutoTempletContentTrigger::subscribe(const VelModel& model,
                                             ZorSubscriptionList& list) const {
    // As the condition has no attaching test, the estimate type is read at detach as well.
    if (list.gate(ZorShareJobInfoUtils::getEstiType(model) == etNorm)) {
        list.afterFieldUpdate(ptnTradeSummary, pfnAutoTempletContent,
                              afterAutoTempletContentChange_.get());
    }
}
