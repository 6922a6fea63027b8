#include "triggers/measure_items/ZorMeasureItemTriggers.h"

#include <cmath>
#include <utility>

#include "framework/ZorCommandMode.h"
#include "triggers/bill_items/ZorTitleLocks.h"
#include "vel/VelPropTable.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBQItemUtils.h"
#include "zorshare/ZorShareMeasureItemUtils.h"
#include "zorshare/ZorShareVelUtils.h"

namespace {

// The estimate style of a measure item priced by a formula.
constexpr int kFormulaStyle = 1;

// The gross-rate template a parent falls back to when the option names none.
constexpr int kFallbackTemplet = 100;

// Applied after both rates were narrowed to single precision. From 0.125 upwards neighbouring
// floats lie more than 1e-8 apart, so there two unequal floats always count as different.
constexpr double kRateTolerance = 1e-8;

// The item's gross rate from its rate detail, rounded to the project's gross-rate precision.
// Built at run time: the expression engine keeps the texts it has parsed beyond the plug-in's
// unloading, so they must not point into the plug-in's own constant data.
QString rateExpression() {
    return QString::fromLatin1(
        "FRound(Zor4GrossRateByType(1,RateDetail), PrecisionOption.GrossRate)");
}

// Compares the name without regard to letter case, so a table stored in another case takes the
// same branch.
bool isNamed(const VelTable& table, const QString& name) {
    return table.name().compare(name, Qt::CaseInsensitive) == 0;
}

VelPropTable optionsOf(const VelTable& table) {
    return VelPropTable(table.database().tables().find(ptnOption));
}

// A parent left without children goes back to a template: the option's measure template when
// its style takes it and the option holds one, else the fallback. The field is emptied first,
// so that the value is written even when it is the one held.
void resetTemplet(VelRecord parent, const VelPropTable& options, bool styleTakesOption) {
    // A missing parent, or a table without the template field, leaves nothing to reset.
    if (parent.isEmpty() || parent.findField(pfnGrossRateTempletID).isEmpty()) return;
    const VelField option = options.findField(pfnCSXMGrossRateTempletID);
    // With 7 in the option, a style that takes it gives 7 and another style gives 100. A null or
    // missing option also gives 100, but an option of 0 is a value and is used as it is.
    const int templet = styleTakesOption && !option.isEmpty() && !option.isNull()
                            ? option.asInteger()
                            : kFallbackTemplet;
    parent.setIsNull(pfnGrossRateTempletID, true);
    parent.setAsInteger(pfnGrossRateTempletID, templet);
}

int styleOf(const VelRecord& item) {
    return item.findField(pfnEstiStyle).asInteger();
}

// Runs for a new measure item in three steps: the parent's estimate content is cleared because it
// now has a child, a formula row is made if the style calls for one, and the rate-lock rule is run
// for the item.
void afterMeasureItemInsert(const VelRecord& item) {
    ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(
        item.findField(QStringLiteral("PID")).masterRecord());
    if (styleOf(item) == kFormulaStyle) {
        // A model without the formula table has nowhere to keep the row: none is made.
        VelTable formulas = item.table().database().findTable(ptnCSXMFormulaEstiItem);
        if (!formulas.isEmpty()) {
            VelRecord row = formulas.newRecord();
            // The link to the item is set before the row is appended, so the row enters the table
            // already belonging to its item.
            row.setAsInteger(pfnMeasureItemID, item.id());
            formulas.append(row);
        }
    }
    // Called as if the lock had just changed, because a new item arrives with a lock value that no
    // field update has announced.
    ZorShareBQItemUtils::afterBQRateLockedChange(item.findField(pfnBQRateLocked), true,
                                                 pfnMeasureItemID);
}

// The parent holds a value of the field that counts: it exists, is no root, and the value is
// not null.
bool parentHolds(const VelRecord& parent, const QString& field) {
    // The tests run from left to right: a missing parent is ruled out before it is asked whether
    // it is a root or what it holds.
    return !parent.isEmpty() && !parent.isRoot(QString()) && !parent.findField(field).isNull();
}

// A title inserted with a trade summary of its own keeps it; one without takes its parent's, or
// at the top the option's.
void takeTradeSummary(VelRecord title, const VelRecord& parent) {
    if (!title.isNull(pfnTradeSummaryID)) return;
    if (parentHolds(parent, pfnTradeSummaryID)) {
        title.setAsString(pfnTradeSummaryID, parent.asString(pfnTradeSummaryID));
        return;
    }
    const VelTable titles = title.table();
    const VelField option = ZorShareVelUtils::findPropTableField(titles.model(), pdnBusinessDB,
                                                                 ptnOption, pfnTradeSummaryID);
    const VelForeignKeyFieldSchema link(
        titles.tableSchema().fieldSchemas().find(pfnTradeSummaryID));
    const VelRecord summary = link.masterTableSchema().table().findByID(option.asInteger());
    if (!option.isEmpty() && !option.isNull() && title.isRoot(QString()) && !summary.isEmpty())
        title.setAsString(pfnTradeSummaryID, option.asString());
}

// Completes a new title in order: title type from the parent, rate lock from what lies below it,
// then trade summary. A title with a null PID gets none of these.
void afterTitleInsert(VelRecord title) {
    if (title.findField(pfnPID).isNull()) return;
    const VelRecord parent = title.findField(QStringLiteral("PID")).masterRecord();
    VelField ownType = title.findField(pfnMeasureItemTitleTypeID);
    if (parentHolds(parent, pfnMeasureItemTitleTypeID) && !ownType.isEmpty() && ownType.isNull())
        ownType.assign(parent.fieldByName(pfnMeasureItemTitleTypeID));
    const VelRecordList items =
        title.detailRecords(ptnMeasureItem, QStringLiteral("~") + pfnMeasureItemTitleID, false);
    // Measure items directly under the title take precedence: the first of them stands for the
    // group in the lock call. Without items, the list of child titles is passed instead, and that
    // list may be empty.
    if (items.count() > 0) {
        ZorShareBQItemUtils::sysTitleItemBQRateLocked(items[0], pfnMeasureItemTitleID);
    } else {
        ZorShareBQItemUtils::sysonlyTitleItemBQRateLocked(
            title.detailRecords(ptnMeasureItemTitle, QStringLiteral("~") + pfnPID, false), title);
    }
    // Titles of a table without the trade-summary field skip this step, so the helper can count on
    // the field.
    if (!title.findField(pfnTradeSummaryID).isEmpty()) takeTradeSummary(title, parent);
}

}  // namespace

// One handler serves several tables and picks the work by table name, so subscribing it to a
// further table has no effect until a branch for that name is added.
void ZorMeasureItemAfterInsertRecordEvent::doAfterInsertRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    if (isNamed(record.table(), ptnMeasureItem)) afterMeasureItemInsert(record);
    if (isNamed(record.table(), ptnMeasureItemTitle)) afterTitleInsert(record);
}

// Runs the rate-lock rule for the deleted item, then resets the parent's template if that was its
// last child. Without an option table neither step runs.
void ZorAfterDelMeasureRecordEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    const VelTable items = record.table();
    const VelTable optionTable = items.database().findTable(ptnOption);
    if (optionTable.isEmpty()) return;
    // Placed before the PID test, so it also runs for items that had no parent.
    ZorShareBQItemUtils::afterBQRateLockedChange(record.findField(pfnBQRateLocked), true,
                                                 pfnMeasureItemID);
    if (record.findField(pfnPID).isNull()) return;
    // The parent's remaining children are found through the link, not by reading the table.
    const VelRecord parent = items.findByID(record.asInteger(pfnPID));
    if (parent.isEmpty()) return;
    if (parent.detailRecords(items.fullName(), QStringLiteral("~") + pfnPID, false).count() > 0)
        return;
    // A parent of style 2 or 4 may take the option's template; a parent of another style gets the
    // fallback of 100.
    const int style = styleOf(parent);
    resetTemplet(parent, VelPropTable(optionTable), style == 2 || style == 4);
}

// Handles a move to another parent before it happens, while the field still holds the old PID and
// the new one comes in newValue. The new parent loses its own estimate content, and the old one
// may get its template back. The move is never refused here, as allow stays untouched.
void ZorBeforeUpdateFieldEvent::doBeforeUpdateField(const VelField& field, const QVariant& newValue,
                                                    bool flag, bool& allow) {
    (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    const VelRecord item = field.record();
    const VelTable items = item.table();
    const VelPropTable options = optionsOf(items);
    // A null new value means the item gets no parent, so there is nothing to clear, but the old
    // parent is still dealt with below.
    if (newValue.isValid() && !newValue.isNull()) {
        const VelRecord newParent = items.findByID(newValue.toInt());
        if (!newParent.isEmpty())
            ZorShareMeasureItemUtils::clearParentMeasureItemEstiContent(newParent);
    }
    // An item that had no parent leaves none behind.
    if (field.isNull()) return;
    const VelRecord oldParent = items.findByID(field.asInteger());
    if (oldParent.isEmpty()) return;
    // The moving item is still one of the old parent's children here; it does not count.
    int others = 0;
    for (const VelRecord& child :
         oldParent.detailRecords(items.fullName(), QStringLiteral("~PID"), false)) {
        // With children A and B and A moving, one other remains and the old parent is left alone;
        // with A as the only child the count is 0 and its template is reset.
        if (child != item) ++others;
    }
    // On this path style 2 alone takes the option's template; a parent of style 4 gets the
    // fallback.
    if (others == 0) resetTemplet(oldParent, options, styleOf(oldParent) == 2);
}

// Clears the item's estimate content while the record still carries the old style; after the
// write, the old style could no longer be read from the item.
void ZorBeforeEstiStyleUpdateEvent::doBeforeUpdateField(const VelField& field,
                                                        const QVariant& newValue, bool flag,
                                                        bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    ZorShareMeasureItemUtils::clearMeasureItemEstiContent(field.record(), true);
}

// Counterpart of the before handler: the record now holds the new style, and the host adapts the
// model to it.
void ZorAfterEstiStylBeFieldUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    ZorShareMeasureItemUtils::modifyModelByEstiStyle(field.record());
}

// A changed code drops the item's forced-code mark; tables without that field are passed over.
void ZorMeasureItemAfterCodeChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    VelField forced = field.record().findField(pfnIsForceCode);
    if (!forced.isEmpty()) forced.setAsBoolean(false);
}

// The event's own flag is handed on here, whereas the insert and delete paths pass a fixed true.
void ZorMeasureItemAfterBQRateLockedChangeEvent::doAfterUpdateField(const VelField& field,
                                                                    bool flag) {
    if (zorInCommandMode(field)) return;
    ZorShareBQItemUtils::afterBQRateLockedChange(field, flag, pfnMeasureItemID);
}

// Checks whether a rate marked as corrected still matches its original after the rate detail was
// edited. The rate is evaluated anew on the item, and the mark is removed when the two differ; it
// is never set here.
void ZorMeasureItemAfterRateDetailChangeEvent::doAfterUpdateField(const VelField& field,
                                                                  bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
    const VelRecord item = field.record();
    VelField corrected = item.findField(pfnRateCorrected);
    if (corrected.isEmpty() || !corrected.asBoolean()) return;
    const double rate = item.evalExpr(rateExpression()).asFloat();
    const double originalRate = item.findField(pfnOriginalRate).asFloat();
    // Rates are compared as the single-precision values that the host shows and stores.
    const double difference = std::fabs(static_cast<double>(static_cast<float>(rate)) -
                                        static_cast<double>(static_cast<float>(originalRate)));
    // Original 5.25 against a new 5.3 clears the mark. 10 against 10.0000001 keeps it: both narrow
    // to the same float, although as doubles they would exceed the tolerance.
    if (difference > kRateTolerance) corrected.setAsBoolean(false);
}

// Stores the current rate as the locked rate before the lock changes, so the after handler finds
// it in place. The new lock value is not looked at, so unlocking refreshes the stored rate too.
void ZorMeasureItemBeforeBQRateLockedChangeEvent::doBeforeUpdateField(const VelField& field,
                                                                      const QVariant& newValue,
                                                                      bool flag, bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    const VelRecord item = field.record();
    VelField locked = item.findField(pfnLockedBQRate);
    if (!locked.isEmpty()) locked.setAsFloat(item.findField(pfnRate).asFloat());
}

void ZorMeasureItemOverHighFilterTypeChangeEvent::doAfterUpdateField(const VelField& field,
                                                                     bool flag) {
    (void)flag;
    if (zorInCommandMode(field)) return;
}

void ZorAfterMeasureItemTitleUpdateEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    // A lock cleared to null is not passed on; false is a value and is.
    if (field.isNull()) return;
    ZorShareBQItemUtils::afterTitleBQRateLockedChange(field, flag);
}

void ZorAfterMeasureTitleBQRateLockedDeleteEvent::doAfterDeleteRecord(const VelRecord& record) {
    if (zorInCommandMode(record)) return;
    // The helper is shared with the bill-item title code, so a change to it reaches measure titles
    // too.
    zorParentLockAfterTitleDelete(record);
}

void ZorMeasureItemBeforeTitleLinkChangeEvent::doBeforeUpdateField(const VelField& field,
                                                                   const QVariant& newValue,
                                                                   bool flag, bool& allow) {
    (void)newValue, (void)flag, (void)allow;
    if (zorInCommandMode(field)) return;
    zorTitleLinkBeforeChange(field);
}

void ZorMeasureItemAfterTitleLinkChangeEvent::doAfterUpdateField(const VelField& field, bool flag) {
    if (zorInCommandMode(field)) return;
    zorTitleLinkAfterChange(field, flag);
}

ZorMeasureItemTriggers::ZorMeasureItemTriggers()
    : afterInsertRecord_(std::make_unique<ZorMeasureItemAfterInsertRecordEvent>()),
      afterDelMeasureRecord_(std::make_unique<ZorAfterDelMeasureRecordEvent>()),
      beforeParentUpdate_(std::make_unique<ZorBeforeUpdateFieldEvent>()),
      beforeEstiStyleUpdate_(std::make_unique<ZorBeforeEstiStyleUpdateEvent>()),
      afterEstiStyleUpdate_(std::make_unique<ZorAfterEstiStylBeFieldUpdateEvent>()),
      afterCodeChange_(std::make_unique<ZorMeasureItemAfterCodeChangeEvent>()),
      afterBQRateLockedChange_(std::make_unique<ZorMeasureItemAfterBQRateLockedChangeEvent>()),
      afterRateDetailChange_(std::make_unique<ZorMeasureItemAfterRateDetailChangeEvent>()),
      beforeBQRateLockedChange_(std::make_unique<ZorMeasureItemBeforeBQRateLockedChangeEvent>()),
      afterOverHighFilterTypeChange_(
          std::make_unique<ZorMeasureItemOverHighFilterTypeChangeEvent>()),
      afterTitleUpdate_(std::make_unique<ZorAfterMeasureItemTitleUpdateEvent>()),
      afterTitleDelete_(std::make_unique<ZorAfterMeasureTitleBQRateLockedDeleteEvent>()),
      beforeTitleLinkChange_(std::make_unique<ZorMeasureItemBeforeTitleLinkChangeEvent>()),
      afterTitleLinkChange_(std::make_unique<ZorMeasureItemAfterTitleLinkChangeEvent>()) {}

// Handlers go in the order they were made.
ZorMeasureItemTriggers::~ZorMeasureItemTriggers() {
    afterInsertRecord_.reset();
    afterDelMeasureRecord_.reset();
    beforeParentUpdate_.reset();
    beforeEstiStyleUpdate_.reset();
    afterEstiStyleUpdate_.reset();
    afterCodeChange_.reset();
    afterBQRateLockedChange_.reset();
    afterRateDetailChange_.reset();
    beforeBQRateLockedChange_.reset();
    afterOverHighFilterTypeChange_.reset();
    afterTitleUpdate_.reset();
    afterTitleDelete_.reset();
    beforeTitleLinkChange_.reset();
    afterTitleLinkChange_.reset();
}

void ZorMeasureItemTriggers::subscribe(const VelModel& model, ZorSubscriptionList& list) const {
    (void)model;
    list.afterInsertRecord(ptnCSXMMeasureItem, afterInsertRecord_.get());
    list.afterInsertRecord(ptnCSXMMeasureItemTitle, afterInsertRecord_.get());
    list.afterInsertRecord(ptnCSXMNormItem, afterInsertRecord_.get());
    list.afterDeleteRecord(ptnCSXMMeasureItem, afterDelMeasureRecord_.get());
    list.beforeFieldUpdate(ptnCSXMMeasureItem, pfnPID, beforeParentUpdate_.get());
    list.afterFieldUpdate(ptnCSXMMeasureItem, pfnEstiStyle, afterEstiStyleUpdate_.get());
    list.beforeFieldUpdate(ptnCSXMMeasureItem, pfnEstiStyle, beforeEstiStyleUpdate_.get());
    list.afterFieldUpdate(ptnCSXMMeasureItem, pfnCode, afterCodeChange_.get());
    list.afterFieldUpdate(ptnCSXMMeasureItem, pfnBQRateLocked, afterBQRateLockedChange_.get());
    list.beforeFieldUpdate(ptnCSXMMeasureItem, pfnBQRateLocked, beforeBQRateLockedChange_.get());
    list.afterFieldUpdate(ptnCSXMMeasureItem, pfnRateDetail, afterRateDetailChange_.get());
    list.afterFieldUpdate(ptnCSXMMeasureItem, pfnOverHighFilterType,
                          afterOverHighFilterTypeChange_.get());
    list.afterFieldUpdate(ptnCSXMMeasureItemTitle, pfnBQRateLocked, afterTitleUpdate_.get());
    list.afterDeleteRecord(ptnCSXMMeasureItemTitle, afterTitleDelete_.get());
    // A link write goes as an insert under the title reached and a delete from the title left.
    const std::pair<const QString&, const QString&> titleLinks[] = {
        {ptnCSXMMeasureItem, pfnMeasureItemTitleID}, {ptnCSXMMeasureItemTitle, pfnPID}};
    for (const auto& link : titleLinks) {
        list.beforeFieldUpdate(link.first, link.second, beforeTitleLinkChange_.get());
        list.afterFieldUpdate(link.first, link.second, afterTitleLinkChange_.get());
    }
}
