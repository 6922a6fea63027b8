// Quantity details: an item's detail rows, its packed quantity-detail text and its derived
// expression kept in step, and the rows recalculated when what they draw on changes.
//
// Items and their detail tables, tested in this order:
//   FBFX:BQItem -> FBFX:BQItemQuantityDetail (rows link through BQItemID)
//   FBFX:NormItem -> FBFX:NormItemQuantityDetail (NormItemID)
//   CSXM:MeasureItem -> CSXM:MeasureItemQuantityDetail (MeasureItemID)
//   CSXM:NormItem -> CSXM:NormItemQuantityDetail (NormItemID)
// Packing, unpacking and calculating are the library's; its routines end the echo between rows
// and text, so the handlers add no guard of their own beyond the command mode.
//
// Inside a batch (beginUpdate/endUpdate) rows inserted and deleted do not rebuild their item's
// text each time: the item is marked once (a bit of its tag, and its derived expression cleared,
// which queues a delayed call), and its text and derived expression are rebuilt from its rows
// once, when the outermost batch ends. So n rows of one item in one batch cost O(n), not O(n^2).
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// An item's packed text changed: its derived expression is set from the text (when its table has
// one) and its rows are rebuilt from the text (when the model has its detail table).
class ZorAfterQuantityDetailFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// An item was inserted: the same as a change of its packed text.
class ZorQuantityDetailAfterRecordInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A detail row was inserted: its item's packed text is rebuilt from the item's rows, at once
// outside a batch; inside one the item is marked and waits for the batch's end (an item whose
// derived expression is empty, or whose table has none, is rebuilt at once). A row that points
// to no item is ignored.
class ZorAfterQuantityDetailRecordInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// A detail row was deleted: as for an inserted row.
class ZorAfterQuantityDetailRecordDeleteEvent : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord& record) override;
};

// A variable's value changed: in each detail table, the rows of every item whose derived
// expression contains the variable's code (a plain substring) are recalculated, once per item.
// Each item's derived expression is searched once, at its first row; its other rows cost a
// look-up in the items done.
class ZorAfterVarDictValueFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A bill item's quantity changed: the detail rows of each of its norm items whose derived
// expression contains "QDL" are recalculated, found through the norm item table's index file
// of the norm item detail table.
class ZorAfterBQItemQuantityFieldUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// The derived expression of an item changed (delayed): when the item carries the mark of rows
// changed inside a batch, the batch has ended; the mark goes, and the item's text is rebuilt
// from its rows, its rows and total worked out, and its derived expression set from the text.
// Any other write of the derived expression finds no mark and does nothing.
class ZorAfterQuantityDetailBatchEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A detail row's expression or remark was edited in place: as for an inserted row, so that its
// item's text, rows and total follow (the row's own quantity among them).
class ZorAfterQuantityDetailRowUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

class ZorQuantityDetailTrigger : public ZorSubscribingTrigger {
  public:
    ZorQuantityDetailTrigger();
    ~ZorQuantityDetailTrigger() override;
    ZorQuantityDetailTrigger(const ZorQuantityDetailTrigger&) = delete;
    ZorQuantityDetailTrigger& operator=(const ZorQuantityDetailTrigger&) = delete;

  protected:
    // Without description, in order: the packed text of the four item tables; insert into the
    // four item tables; insert into, then delete from, the four detail tables; the variable's
    // value; the bill item's quantity (all plain); then the derived expression of the four item
    // tables (delayed). Twenty-two bindings, no gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterQuantityDetailFieldUpdateEvent> afterQuantityDetailFieldUpdate_;
    std::unique_ptr<ZorQuantityDetailAfterRecordInsertEvent> quantityDetailAfterRecordInsert_;
    std::unique_ptr<ZorAfterQuantityDetailRecordInsertEvent> afterQuantityDetailRecordInsert_;
    std::unique_ptr<ZorAfterQuantityDetailRecordDeleteEvent> afterQuantityDetailRecordDelete_;
    std::unique_ptr<ZorAfterVarDictValueFieldUpdateEvent> afterVarDictValueFieldUpdate_;
    std::unique_ptr<ZorAfterBQItemQuantityFieldUpdateEvent> afterBQItemQuantityFieldUpdate_;
    std::unique_ptr<ZorAfterQuantityDetailBatchEvent> afterQuantityDetailBatch_;
    std::unique_ptr<ZorAfterQuantityDetailRowUpdateEvent> afterQuantityDetailRowUpdate_;
};
