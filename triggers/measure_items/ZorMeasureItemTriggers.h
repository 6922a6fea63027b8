// Measure items and their titles.
//
// Measure items (CSXM:MeasureItem) form trees through PID, hang below measure item titles
// (through MeasureItemTitleID; titles form trees through PID) and carry norm items
// (CSXM:NormItem) or formula rows (CSXM:FormulaEstiItem) as their estimate content. A measure
// item that gets children loses its own content; a parent whose last child goes gets its
// gross-rate template reset. The common-core library does the pricing work; these rules say
// when it is called. Titles summarise the locks of everything directly below them, child titles
// and measure items alike, also when a record is given another title. Every handler stands
// still in command mode; none refuses a change.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A measure item, title or measure norm item was inserted (records of other tables are left
// alone). A measure item: its parent loses its own content, a formula-priced one (estimate
// style 1) gets its formula row (in a model with the formula table), and its lock is followed
// up. A title with a parent: it takes the parent's title type where it has none, its lock is
// brought in line with what is below it, and it takes the parent's trade summary, or, as a
// root, the option's where that names a trade summary.
class ZorMeasureItemAfterInsertRecordEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A measure item was deleted (in a project with an option table): its lock is followed up, and
// a parent left without children gets its gross-rate template reset: the option's measure
// template for estimate styles 2 and 4, else 100.
class ZorAfterDelMeasureRecordEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// A measure item is about to move below another: the new parent loses its own content, and an
// old parent left without other children gets its template reset (the option's for estimate
// style 2, else 100).
class ZorBeforeUpdateFieldEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// The estimate style is about to change: the item's content for the old style goes.
class ZorBeforeEstiStyleUpdateEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// The estimate style changed: the library adapts the model to it.
class ZorAfterEstiStylBeFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// Any write of the code clears the forced-code mark, where the item has one.
class ZorMeasureItemAfterCodeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The item's lock changed: the library follows it up with the platform's flag.
class ZorMeasureItemAfterBQRateLockedChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The rate detail changed on an item whose rate was corrected: the mark goes when the rate the
// detail gives and the original rate differ in single precision.
class ZorMeasureItemAfterRateDetailChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// Before the item's lock changes either way, its current rate becomes its locked rate.
class ZorMeasureItemBeforeBQRateLockedChangeEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// Bound for the host; changes nothing.
class ZorMeasureItemOverHighFilterTypeChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A title's lock changed: a lock that is not null goes down through the library, with the
// platform's flag.
class ZorAfterMeasureItemTitleUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A title was deleted: its parent is recomputed from the child titles and measure items left,
// unless its state cannot have changed or nothing is left below it.
class ZorAfterMeasureTitleBQRateLockedDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// Before a measure item's MeasureItemTitleID or a title's PID changes: the title it leaves is
// noted. A measure item's own PID names the item above it, not its title, and is not watched.
class ZorMeasureItemBeforeTitleLinkChangeEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// After a measure item's MeasureItemTitleID or a title's PID changed: the title it came to and
// the one it left are followed up with the platform's flag, as after an insert and a delete.
class ZorMeasureItemAfterTitleLinkChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorMeasureItemTriggers : public ZorSubscribingTrigger {
  public:
    ZorMeasureItemTriggers();
    ~ZorMeasureItemTriggers() override;
    ZorMeasureItemTriggers(const ZorMeasureItemTriggers&) = delete;
    ZorMeasureItemTriggers& operator=(const ZorMeasureItemTriggers&) = delete;

  protected:
    // Eighteen bindings, no gates: inserts of items, titles and measure norm items; item
    // delete; item PID (before); estimate style (after, then before); code; lock (after, then
    // before); rate detail; over-height filter type; title lock; title delete; then an item's
    // MeasureItemTitleID and a title's PID, each before-update and after-update.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorMeasureItemAfterInsertRecordEvent> afterInsertRecord_;
    std::unique_ptr<ZorAfterDelMeasureRecordEvent> afterDelMeasureRecord_;
    std::unique_ptr<ZorBeforeUpdateFieldEvent> beforeParentUpdate_;
    std::unique_ptr<ZorBeforeEstiStyleUpdateEvent> beforeEstiStyleUpdate_;
    std::unique_ptr<ZorAfterEstiStylBeFieldUpdateEvent> afterEstiStyleUpdate_;
    std::unique_ptr<ZorMeasureItemAfterCodeChangeEvent> afterCodeChange_;
    std::unique_ptr<ZorMeasureItemAfterBQRateLockedChangeEvent> afterBQRateLockedChange_;
    std::unique_ptr<ZorMeasureItemAfterRateDetailChangeEvent> afterRateDetailChange_;
    std::unique_ptr<ZorMeasureItemBeforeBQRateLockedChangeEvent> beforeBQRateLockedChange_;
    std::unique_ptr<ZorMeasureItemOverHighFilterTypeChangeEvent> afterOverHighFilterTypeChange_;
    std::unique_ptr<ZorAfterMeasureItemTitleUpdateEvent> afterTitleUpdate_;
    std::unique_ptr<ZorAfterMeasureTitleBQRateLockedDeleteEvent> afterTitleDelete_;
    std::unique_ptr<ZorMeasureItemBeforeTitleLinkChangeEvent> beforeTitleLinkChange_;
    std::unique_ptr<ZorMeasureItemAfterTitleLinkChangeEvent> afterTitleLinkChange_;
};
