// The binding utility: one call onto the model's bindings per operation. The model keeps the
// rules (identical bindings once, tolerant unbinding, empty handles ignored); this layer only
// chooses the kind and, for after-update, plain or delayed.
#include "zorshare/ZorShareTriggerUtils.h"

namespace {
// Names for the last argument of bindAfterUpdate and unbindAfterUpdate. Attaching and detaching
// pass the same value for the same kind, so each attach routine has a detach routine to match.
constexpr bool kPlain = false;
constexpr bool kDelayed = true;
}  // namespace

// Plain kind: to be undone with detachAfterFieldUpdate, giving the same database, table, field and
// event. The description is not needed for that.
void ZorShareTriggerUtils::attachAfterFieldUpdate(VelModel model, const QString& database,
                                                  const QString& table, const QString& field,
                                                  const VelAfterUpdateFieldEvent& event,
                                                  const QString& description) {
    if (model.isEmpty()) return;
    model.bindAfterUpdate(database, table, field, event, description, kPlain);
}

// Differs from the plain routine only in the flag it passes, so the two take the same event type
// and a handler can be moved from one to the other unchanged.
void ZorShareTriggerUtils::attachAfterFieldUpdate_DelayCalc(VelModel model, const QString& database,
                                                            const QString& table,
                                                            const QString& field,
                                                            const VelAfterUpdateFieldEvent& event,
                                                            const QString& description) {
    if (model.isEmpty()) return;
    model.bindAfterUpdate(database, table, field, event, description, kDelayed);
}

// Before-update handlers have an event type of their own and no delayed form, so no flag is
// passed.
void ZorShareTriggerUtils::attachBeforeFieldUpdate(VelModel model, const QString& database,
                                                   const QString& table, const QString& field,
                                                   const VelBeforeUpdateFieldEvent& event,
                                                   const QString& description) {
    if (model.isEmpty()) return;
    model.bindBeforeUpdate(database, table, field, event, description);
}

// Insert handlers are bound to a whole table, so there is no field to name.
void ZorShareTriggerUtils::attachAfterInsertRecord(VelModel model, const QString& database,
                                                   const QString& table,
                                                   const VelAfterInsertRecordEvent& event,
                                                   const QString& description) {
    if (model.isEmpty()) return;
    model.bindAfterInsert(database, table, event, description);
}

// Takes no description, unlike its after-insert counterpart, so none reaches the model.
void ZorShareTriggerUtils::attachBeforeInsertRecord(VelModel model, const QString& database,
                                                    const QString& table,
                                                    const VelBeforeInsertRecordEvent& event) {
    if (model.isEmpty()) return;
    model.bindBeforeInsert(database, table, event);
}

// Bound per table like the insert handlers, with a description passed on to the model.
void ZorShareTriggerUtils::attachAfterDeleteRecord(VelModel model, const QString& database,
                                                   const QString& table,
                                                   const VelAfterDeleteRecordEvent& event,
                                                   const QString& description) {
    if (model.isEmpty()) return;
    model.bindAfterDelete(database, table, event, description);
}

// Also without a description. Moving has only this before form here; there is no routine for after
// a move.
void ZorShareTriggerUtils::attachBeforeMoveRecord(VelModel model, const QString& database,
                                                  const QString& table,
                                                  const VelBeforeMoveRecordEvent& event) {
    if (model.isEmpty()) return;
    model.bindBeforeMove(database, table, event);
}

// Passes the plain flag, so it asks for the removal of a plain binding; one made through the
// delayed routine has its own detach routine.
void ZorShareTriggerUtils::detachAfterFieldUpdate(VelModel model, const QString& database,
                                                  const QString& table, const QString& field,
                                                  const VelAfterUpdateFieldEvent& event) {
    if (model.isEmpty()) return;
    model.unbindAfterUpdate(database, table, field, event, kPlain);
}

// The pair of attachAfterFieldUpdate_DelayCalc. Code that changes which attach routine it uses
// must change its detach call as well.
void ZorShareTriggerUtils::detachAfterFieldUpdate_DelayCalc(VelModel model, const QString& database,
                                                            const QString& table,
                                                            const QString& field,
                                                            const VelAfterUpdateFieldEvent& event) {
    if (model.isEmpty()) return;
    model.unbindAfterUpdate(database, table, field, event, kDelayed);
}

// Needs the field as well as the table, since the binding was made for one field.
void ZorShareTriggerUtils::detachBeforeFieldUpdate(VelModel model, const QString& database,
                                                   const QString& table, const QString& field,
                                                   const VelBeforeUpdateFieldEvent& event) {
    if (model.isEmpty()) return;
    model.unbindBeforeUpdate(database, table, field, event);
}

// The event passed in says which handler to take off, so the caller has to keep the one it
// attached.
void ZorShareTriggerUtils::detachAfterInsertRecord(VelModel model, const QString& database,
                                                   const QString& table,
                                                   const VelAfterInsertRecordEvent& event) {
    if (model.isEmpty()) return;
    model.unbindAfterInsert(database, table, event);
}

// Takes exactly the arguments of its attach routine, as no description was involved.
void ZorShareTriggerUtils::detachBeforeInsertRecord(VelModel model, const QString& database,
                                                    const QString& table,
                                                    const VelBeforeInsertRecordEvent& event) {
    if (model.isEmpty()) return;
    model.unbindBeforeInsert(database, table, event);
}

// Returns nothing, like the other routines here, so a caller cannot tell from it whether a binding
// was removed.
void ZorShareTriggerUtils::detachAfterDeleteRecord(VelModel model, const QString& database,
                                                   const QString& table,
                                                   const VelAfterDeleteRecordEvent& event) {
    if (model.isEmpty()) return;
    model.unbindAfterDelete(database, table, event);
}

// With an empty model this returns at once, so teardown code may call it without checking the
// model first.
void ZorShareTriggerUtils::detachBeforeMoveRecord(VelModel model, const QString& database,
                                                  const QString& table,
                                                  const VelBeforeMoveRecordEvent& event) {
    if (model.isEmpty()) return;
    model.unbindBeforeMove(database, table, event);
}
