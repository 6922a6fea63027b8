#include "triggers/bill_items/ZorRateCorrectedTrigger.h"

#include <cmath>

#include "framework/ZorCommandMode.h"
#include "zorshare/ZorNames.h"

namespace {

// The item's gross rate from its rate detail, rounded to the project's gross-rate precision.
// Built at run time: the expression engine keeps the texts it has parsed beyond the plug-in's
// unloading, so they must not point into the plug-in's own constant data.
QString rateExpression() {
    return QString::fromLatin1(
        "FRound(Zor4GrossRateByType(1,RateDetail), PrecisionOption.GrossRate)");
}

constexpr double kTolerance = 1e-8;

}  // namespace

void ZorAfterRateDetailChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelRecord item = field.record();
    if (!item.asBoolean(pfnRateCorrected)) return;
    const double rate = item.evalExpr(rateExpression()).asFloat();
    const double originalRate = item.asFloat(pfnOriginalRate);
    // Rates are compared as the single-precision values that the host shows and stores.
    const double difference = std::fabs(static_cast<double>(static_cast<float>(rate)) -
                                        static_cast<double>(static_cast<float>(originalRate)));
    if (difference > kTolerance) item.setAsBoolean(pfnRateCorrected, false);
}

ZorRateCorrectedTrigger::ZorRateCorrectedTrigger()
    : afterRateDetailChange_(std::make_unique<ZorAfterRateDetailChangeEvent>()) {}

ZorRateCorrectedTrigger::~ZorRateCorrectedTrigger() {
    afterRateDetailChange_.reset();
}

void ZorRateCorrectedTrigger::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterFieldUpdate(ptnFBFXBQItem, pfnRateDetail, afterRateDetailChange_.get());
}
