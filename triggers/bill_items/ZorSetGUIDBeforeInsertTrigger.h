// Fresh identifiers: every record inserted into one of the main item tables gets a new globally
// unique identifier in its GUID, also a record inserted as a copy of another.
//
// The trigger is its own handler and its own registrar: constructing it registers it in the
// process-wide trigger registry, destroying it unregisters it.
#pragma once

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

class ZorSetGUIDBeforeInsertTrigger : public VelBeforeInsertRecordImpl,
                                      public ZorSubscribingTrigger {
  public:
    // Registers this instance; throws ZorException when a trigger of this class is registered
    // already.
    ZorSetGUIDBeforeInsertTrigger();
    ~ZorSetGUIDBeforeInsertTrigger() override;
    ZorSetGUIDBeforeInsertTrigger(const ZorSetGUIDBeforeInsertTrigger&) = delete;
    ZorSetGUIDBeforeInsertTrigger& operator=(const ZorSetGUIDBeforeInsertTrigger&) = delete;

  protected:
    // Itself, before-insert, on the item tables the estimate type calls for (bill items, bill
    // item titles and norm items for a bill estimate; norm items and norm item titles
    // otherwise), then always on measure items and titles, measure norm items, other items and
    // titles, resources and summaries, and last on the trade summaries' detail table when the
    // trade summary table holds it as a table field. Detach removes the bindings of every
    // estimate type and of the detail table, whatever the settings say by then.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

    // Writes a new identifier, without "-", "{" or "}", when the record's table has a GUID;
    // never refuses the insert.
    void doBeforeInsertRecord(int position, const VelRecord& record, bool& allow) override;
};
