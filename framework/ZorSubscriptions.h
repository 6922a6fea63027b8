// A trigger's bindings, stated once.
//
// A trigger writes one function that builds the ordered list of its subscriptions for a model
// and a phase; attach walks that list with the binding utility's attach operations and detach
// walks the same list with the matching detach operations (which take no description). So
// every difference between a trigger's attach and its detach is written once, in that function.
//
// Gates are plain `if`s around entries, written as `if (list.gate(condition))`. At detach every
// gate counts as open: detach removes every binding that attach could have made, whatever the
// settings or the schema say by then. Removing a binding that is not held does nothing.
//
// The list refers to handlers and owns none; it lives for one attach or detach call. Every
// binding names the business database. Not thread-safe; used on the editing thread only.
#pragma once

#include <QString>
#include <variant>
#include <vector>

#include "vel/VelEvents.h"
#include "vel/VelModel.h"
#include "zorshare/ZorBaseTrigger.h"

enum class ZorPhase { Attach, Detach };

// The binding utility's kinds of binding; AfterFieldUpdateDelayCalc is the delayed-calculation
// variant of AfterFieldUpdate.
enum class ZorEventKind {
    AfterFieldUpdate,
    AfterFieldUpdateDelayCalc,
    BeforeFieldUpdate,
    AfterInsertRecord,
    BeforeInsertRecord,
    AfterDeleteRecord,
    BeforeMoveRecord,
};

// "afterFieldUpdate", "afterFieldUpdate_DelayCalc", ... as the binding operations spell them.
QString zorEventKindName(ZorEventKind kind);

class ZorSubscriptionList {
  public:
    using Handler = std::variant<VelAfterUpdateFieldEvent, VelBeforeUpdateFieldEvent,
                                 VelAfterInsertRecordEvent, VelBeforeInsertRecordEvent,
                                 VelAfterDeleteRecordEvent, VelBeforeMoveRecordEvent>;
    struct Entry {
        ZorEventKind kind;
        QString database;
        QString table;
        QString field;  // empty for record and move events
        Handler handler;
        QString description;  // used by attach only
    };

    explicit ZorSubscriptionList(ZorPhase phase) : phase_(phase) {}

    ZorPhase phase() const { return phase_; }
    bool attaching() const { return phase_ == ZorPhase::Attach; }
    // What a gate decides: the condition at attach; open at detach.
    bool gate(bool open) const { return phase_ == ZorPhase::Detach || open; }

    // Each appends one entry. A null handler gives an empty handle, passed on unchanged.
    void afterFieldUpdate(const QString& table, const QString& field,
                          VelAfterUpdateFieldEvent handler, const QString& description = {});
    void afterFieldUpdateDelayCalc(const QString& table, const QString& field,
                                   VelAfterUpdateFieldEvent handler,
                                   const QString& description = {});
    void beforeFieldUpdate(const QString& table, const QString& field,
                           VelBeforeUpdateFieldEvent handler, const QString& description = {});
    void afterInsertRecord(const QString& table, VelAfterInsertRecordEvent handler,
                           const QString& description = {});
    void beforeInsertRecord(const QString& table, VelBeforeInsertRecordEvent handler);
    void afterDeleteRecord(const QString& table, VelAfterDeleteRecordEvent handler,
                           const QString& description = {});
    void beforeMoveRecord(const QString& table, VelBeforeMoveRecordEvent handler);

    const std::vector<Entry>& entries() const { return entries_; }

    // Walks the entries in order, binding (Attach) or unbinding (Detach) each on the model
    // through the binding utility.
    void apply(const VelModel& model) const;

  private:
    void add(ZorEventKind kind, const QString& table, const QString& field, Handler handler,
             const QString& description);

    ZorPhase phase_;
    std::vector<Entry> entries_;
};

// A trigger whose attach and detach both come from its subscription list.
class ZorSubscribingTrigger : public ZorBaseTrigger {
  public:
    void attach(VelModel model) final;
    void detach(VelModel model) final;

  protected:
    // Appends, in binding order, the subscriptions for this model and the list's phase.
    // Never reads or writes data; reads only the gates' settings and schema.
    virtual void subscribe(const VelModel& model, ZorSubscriptionList& list) const = 0;
};
