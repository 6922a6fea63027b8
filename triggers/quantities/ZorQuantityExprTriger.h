// Quantity expressions of bill items, measure items and their norm items.
//
// When an expression changes, or a norm item moves under another bill item, the library
// recomputes the item's usage; on a user's edit the macro codes typed in lower case then take the
// letter case of the macro dictionary, and an item whose expression no longer draws on its
// quantity details loses them.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

// A quantity expression (or a norm item's bill item) changed:
// 1. for a norm item moved under another bill item, its detail rows that draw on QDL are worked
//    out again against the new bill item;
// 2. the library recomputes the item with the project's optimise option (false unless the
//    option table's first record says true), whatever the platform's flag; an expression that
//    reads the quantity it sets ("Quantity*2") makes the library throw, naming both fields, and
//    the edit fails;
// 3. only for a user's edit (flag true): each macro of the dictionary in use by quantities
//    replaces the all-lower-case whole-word occurrences of its code (literal text) in the
//    expression by the code as stored; the expression is written back only when that changed
//    its text (an expression field only: the bill item link of a norm item holds none);
// 4. only for a user's edit: unless the expression uses the detail total or the item is marked
//    pre-deleted, the item's quantity-detail text and derived expression are cleared.
// The write-back raises this event again for the same record while the rule is still working
// on it: that call does nothing (the rule keeps the records it is working on, per thread), so the
// expression is evaluated once per edit, against the record as the edit found it.
class ZorAfterQuantityExprUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// Spelt "Triger", as the host spells this class's name: keep the spelling.
class ZorQuantityExprTriger : public ZorSubscribingTrigger {
  public:
    ZorQuantityExprTriger();
    ~ZorQuantityExprTriger() override;
    ZorQuantityExprTriger(const ZorQuantityExprTriger&) = delete;
    ZorQuantityExprTriger& operator=(const ZorQuantityExprTriger&) = delete;

  protected:
    // In order: the quantity expression of bill items, measure items, sub-item norm items and
    // measure norm items (delayed, each with its table's description), then the bill item link
    // of sub-item norm items (plain, with the sub-item norm items' description). No gates.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterQuantityExprUpdateEvent> afterQuantityExprUpdate_;
};
