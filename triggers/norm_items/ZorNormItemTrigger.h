// Norm items: the links to their bill item or measure item, work-scope defaults and the
// additional-cost section.
//
// A norm item hangs below a bill item (FBFX:NormItem through BQItemID) or a measure item
// (CSXM:NormItem through MeasureItemID), and may have norm items of its own table below it
// (through PID). The norm items below one follow it to another item; a norm item gets the
// work-scope defaults of its item when it moves there, and when it is inserted below a bill item
// that carries an estimate-solution status; a hand-made norm item's additional-cost section and
// trade follow its section and trade. Every handler stands still in command mode.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// The norm item's link to its item changed: inside one model update, the norm items below it
// (through PID) take the same link, each in turn raising this event for its own branch, and the
// norm item gets the work-scope defaults. Which link passes down follows the norm item's table.
// A failure cancels the update (restoring the branch and the defaults) and passes on.
class ZorAfterBQMeasureItemIDChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The section changed: a norm item made by hand (no library entry, not of the special kinds 100
// and 200, with a code) takes its section and trade as its additional-cost section and trade,
// where it has those fields.
class ZorAfterSectionIDChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A norm item was inserted below a bill item that has an estimate-solution status field: it
// gets the work-scope defaults.
class ZorBQAfterNormItemInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// Bound for the host; each changes nothing.
class ZorBQNormItemAfterDeleteResRecord : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};
class ZorBQNormItemAfterFieldUpdate : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};
class ZorMeasureAfterNormItemInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};
class ZorMeasureNormItemAfterDeleteResRecord : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};
class ZorMeasureNormItemAfterFieldUpdate : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorNormItemTrigger : public ZorSubscribingTrigger {
  public:
    ZorNormItemTrigger();
    ~ZorNormItemTrigger() override;
    ZorNormItemTrigger(const ZorNormItemTrigger&) = delete;
    ZorNormItemTrigger& operator=(const ZorNormItemTrigger&) = delete;

  protected:
    // Estimate type 1: inserts and deletes of both norm item tables, the bill item link, and
    // description and unit of both tables (field by field, sub-item first). Bill estimate style
    // 2, tested on its own: the measure norm items' inserts, deletes, measure item link,
    // description and unit. Always: the section of sub-item norm items.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterBQMeasureItemIDChangeEvent> afterBQMeasureItemIDChange_;
    std::unique_ptr<ZorAfterSectionIDChangeEvent> afterSectionIDChange_;
    std::unique_ptr<ZorBQAfterNormItemInsertEvent> bqAfterNormItemInsert_;
    std::unique_ptr<ZorBQNormItemAfterDeleteResRecord> bqNormItemAfterDeleteRes_;
    std::unique_ptr<ZorBQNormItemAfterFieldUpdate> bqNormItemAfterFieldUpdate_;
    std::unique_ptr<ZorMeasureAfterNormItemInsertEvent> measureAfterNormItemInsert_;
    std::unique_ptr<ZorMeasureNormItemAfterDeleteResRecord> measureNormItemAfterDeleteRes_;
    std::unique_ptr<ZorMeasureNormItemAfterFieldUpdate> measureNormItemAfterFieldUpdate_;
};
