/*
 * Turns a trigger's declared bindings into attach or detach calls on a model. The public methods
 * record entries without touching the model; apply then walks them in order and, by the list's
 * phase, hands each to attachEntry or detachEntry, which switch on the kind and take the matching
 * handler type out of the variant. ZorSubscribingTrigger builds a fresh list for each call, so
 * nothing is remembered between attach and detach: they match only as far as subscribe names the
 * same tables, fields and handlers both times. A new kind needs a case in all three switches here.
 */
#include "framework/ZorSubscriptions.h"

#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareTriggerUtils.h"

QString zorEventKindName(ZorEventKind kind) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // missing kind. The null string below is reached only by a value outside the enumerators.
    switch (kind) {
        case ZorEventKind::AfterFieldUpdate:
            return QStringLiteral("afterFieldUpdate");
        case ZorEventKind::AfterFieldUpdateDelayCalc:
            return QStringLiteral("afterFieldUpdate_DelayCalc");
        case ZorEventKind::BeforeFieldUpdate:
            return QStringLiteral("beforeFieldUpdate");
        case ZorEventKind::AfterInsertRecord:
            return QStringLiteral("afterInsertRecord");
        case ZorEventKind::BeforeInsertRecord:
            return QStringLiteral("beforeInsertRecord");
        case ZorEventKind::AfterDeleteRecord:
            return QStringLiteral("afterDeleteRecord");
        case ZorEventKind::BeforeMoveRecord:
            return QStringLiteral("beforeMoveRecord");
    }
    return QString();
}

// The one place where entries are made, and where the database is fixed. It does not check that
// the handler's type suits the kind; the parameter types of the public methods ensure that. A
// mismatched pair would be stored without complaint and throw std::bad_variant_access later, when
// apply reaches it.
void ZorSubscriptionList::add(ZorEventKind kind, const QString& table, const QString& field,
                              Handler handler, const QString& description) {
    entries_.push_back(Entry{kind, pdnBusinessDB, table, field, handler, description});
}

void ZorSubscriptionList::afterFieldUpdate(const QString& table, const QString& field,
                                           VelAfterUpdateFieldEvent handler,
                                           const QString& description) {
    add(ZorEventKind::AfterFieldUpdate, table, field, handler, description);
}

// Takes the same handler type as afterFieldUpdate, so the kind alone tells the two entries apart.
void ZorSubscriptionList::afterFieldUpdateDelayCalc(const QString& table, const QString& field,
                                                    VelAfterUpdateFieldEvent handler,
                                                    const QString& description) {
    add(ZorEventKind::AfterFieldUpdateDelayCalc, table, field, handler, description);
}

void ZorSubscriptionList::beforeFieldUpdate(const QString& table, const QString& field,
                                            VelBeforeUpdateFieldEvent handler,
                                            const QString& description) {
    add(ZorEventKind::BeforeFieldUpdate, table, field, handler, description);
}

// Record events concern no single field, so the entry's field is left empty and is not passed on
// when the entry is applied.
void ZorSubscriptionList::afterInsertRecord(const QString& table, VelAfterInsertRecordEvent handler,
                                            const QString& description) {
    add(ZorEventKind::AfterInsertRecord, table, QString(), handler, description);
}

// Has no description parameter because the attach operation for this kind accepts none;
// beforeMoveRecord is alike.
void ZorSubscriptionList::beforeInsertRecord(const QString& table,
                                             VelBeforeInsertRecordEvent handler) {
    add(ZorEventKind::BeforeInsertRecord, table, QString(), handler, QString());
}

void ZorSubscriptionList::afterDeleteRecord(const QString& table, VelAfterDeleteRecordEvent handler,
                                            const QString& description) {
    add(ZorEventKind::AfterDeleteRecord, table, QString(), handler, description);
}

void ZorSubscriptionList::beforeMoveRecord(const QString& table, VelBeforeMoveRecordEvent handler) {
    add(ZorEventKind::BeforeMoveRecord, table, QString(), handler, QString());
}

namespace {

using U = ZorShareTriggerUtils;
using Entry = ZorSubscriptionList::Entry;

// Each std::get names the handler type that the public method for that kind stored. The kind must
// choose both the operation and the type, since std::get throws when the variant holds another
// alternative.
void attachEntry(const VelModel& model, const Entry& e) {
    switch (e.kind) {
        case ZorEventKind::AfterFieldUpdate:
            U::attachAfterFieldUpdate(model, e.database, e.table, e.field,
                                      std::get<VelAfterUpdateFieldEvent>(e.handler), e.description);
            return;
        // Swapping this operation with the plain one above would still compile, as both take the
        // same handler type.
        case ZorEventKind::AfterFieldUpdateDelayCalc:
            U::attachAfterFieldUpdate_DelayCalc(model, e.database, e.table, e.field,
                                                std::get<VelAfterUpdateFieldEvent>(e.handler),
                                                e.description);
            return;
        case ZorEventKind::BeforeFieldUpdate:
            U::attachBeforeFieldUpdate(model, e.database, e.table, e.field,
                                       std::get<VelBeforeUpdateFieldEvent>(e.handler),
                                       e.description);
            return;
        case ZorEventKind::AfterInsertRecord:
            U::attachAfterInsertRecord(model, e.database, e.table,
                                       std::get<VelAfterInsertRecordEvent>(e.handler),
                                       e.description);
            return;
        case ZorEventKind::BeforeInsertRecord:
            U::attachBeforeInsertRecord(model, e.database, e.table,
                                        std::get<VelBeforeInsertRecordEvent>(e.handler));
            return;
        case ZorEventKind::AfterDeleteRecord:
            U::attachAfterDeleteRecord(model, e.database, e.table,
                                       std::get<VelAfterDeleteRecordEvent>(e.handler),
                                       e.description);
            return;
        case ZorEventKind::BeforeMoveRecord:
            U::attachBeforeMoveRecord(model, e.database, e.table,
                                      std::get<VelBeforeMoveRecordEvent>(e.handler));
            return;
    }
}

// Mirrors attachEntry case by case, with the same database, table, field and handler but no
// description. A kind handled there and forgotten here would fall out of the switch silently and
// leave its binding on the model.
void detachEntry(const VelModel& model, const Entry& e) {
    switch (e.kind) {
        case ZorEventKind::AfterFieldUpdate:
            U::detachAfterFieldUpdate(model, e.database, e.table, e.field,
                                      std::get<VelAfterUpdateFieldEvent>(e.handler));
            return;
        case ZorEventKind::AfterFieldUpdateDelayCalc:
            U::detachAfterFieldUpdate_DelayCalc(model, e.database, e.table, e.field,
                                                std::get<VelAfterUpdateFieldEvent>(e.handler));
            return;
        case ZorEventKind::BeforeFieldUpdate:
            U::detachBeforeFieldUpdate(model, e.database, e.table, e.field,
                                       std::get<VelBeforeUpdateFieldEvent>(e.handler));
            return;
        case ZorEventKind::AfterInsertRecord:
            U::detachAfterInsertRecord(model, e.database, e.table,
                                       std::get<VelAfterInsertRecordEvent>(e.handler));
            return;
        case ZorEventKind::BeforeInsertRecord:
            U::detachBeforeInsertRecord(model, e.database, e.table,
                                        std::get<VelBeforeInsertRecordEvent>(e.handler));
            return;
        case ZorEventKind::AfterDeleteRecord:
            U::detachAfterDeleteRecord(model, e.database, e.table,
                                       std::get<VelAfterDeleteRecordEvent>(e.handler));
            return;
        case ZorEventKind::BeforeMoveRecord:
            U::detachBeforeMoveRecord(model, e.database, e.table,
                                      std::get<VelBeforeMoveRecordEvent>(e.handler));
            return;
    }
}

}  // namespace

// The phase is set when the list is constructed, so one walk only binds or only unbinds. An
// exception leaves the loop at once, with the earlier entries already applied and not rolled back.
void ZorSubscriptionList::apply(const VelModel& model) const {
    for (const Entry& e : entries_) {
        if (attaching()) {
            attachEntry(model, e);
        } else {
            detachEntry(model, e);
        }
    }
}

void ZorSubscribingTrigger::attach(VelModel model) {
    ZorSubscriptionList list(ZorPhase::Attach);
    // The list is complete before the first binding is made, so the gates see the model as it was
    // before this trigger attached anything.
    subscribe(model, list);
    list.apply(model);
}

void ZorSubscribingTrigger::detach(VelModel model) {
    ZorSubscriptionList list(ZorPhase::Detach);
    // Runs with the Detach phase, so this list can be longer than the one attach used. If a closed
    // gate hid one of four entries at attach, three were bound, yet all four are listed here.
    subscribe(model, list);
    list.apply(model);
}
