// Event dispatch: each before- and after-event handed to the handlers bound to it, one call
// frame each, bounded in depth and by the stack the thread has left.
#include <pthread.h>

#include <cstdint>
#include <limits>

#include "VelImpl.h"

using namespace vel_detail;

namespace vel_detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uintptr_t kStackReserve = std::uintptr_t{512} * 1024;  // frames with their red zones
#else
// The room that must remain before a handler is called, 131072 bytes here; CallFrame refuses the
// call when stackLeft() gives less.
constexpr std::uintptr_t kStackReserve = std::uintptr_t{128} * 1024;
#endif

// The stack this thread has left below the caller, read from the thread's own bounds (found
// once per thread): a host may call from a thread smaller than the main one.
std::uintptr_t stackLeft() {
    // The lambda runs on the first call in each thread. A result of 0 means that the bounds could
    // not be read.
    thread_local const std::uintptr_t lowest = [] {
        pthread_attr_t attributes;
        void* start = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t(0);
        pthread_attr_getstack(&attributes, &start, &size);
        pthread_attr_destroy(&attributes);
        return reinterpret_cast<std::uintptr_t>(start);
    }();
    // The address of a local stands in for the current stack position; the distance down to the
    // lowest address is what is left.
    volatile char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    // With unknown bounds, or an address not above them, the answer is the largest value, so that
    // only the depth bound applies.
    return lowest && at > lowest ? at - lowest : std::numeric_limits<std::uintptr_t>::max();
}

// One handler call: the depth bound and the observer's begin and end around it.
class CallFrame {
  public:
    CallFrame(ModelImpl& model, VelEventKind kind, TableImpl& table, int field,
              const QString& handlerClass, bool delayed)
        : model_(model), kind_(kind), handlerClass_(handlerClass) {
        // The bound, and short of it what the thread's stack holds: a cascade fails its edit
        // rather than overflow the stack.
        if (model_.depth >= model_.maxDepth || stackLeft() < kStackReserve) {
            // The record events pass -1 as the field, so their message names the table alone.
            QString where = table.fullName;
            if (field >= 0) where += QLatin1Char('.') + table.schema->fields[field].name;
            if (model_.depth < model_.maxDepth)
                throw VelException(
                    QStringLiteral("events nested deeper than the stack of this thread holds "
                                   "(%1 levels) at %2")
                        .arg(model_.depth)
                        .arg(where));
            throw VelException(QStringLiteral("events nested deeper than %1 levels at %2")
                                   .arg(model_.maxDepth)
                                   .arg(where));
        }
        // Counted only once the check has passed: a constructor that throws runs no destructor, so
        // a refused call must leave depth as it was. With maxDepth 1000, a call at depth 999
        // passes and makes it 1000, and one nested inside it is refused.
        ++model_.depth;
        if (model_.observer && model_.observer->wants(vocHandlers)) {
            model_.observer->onHandlerBegin(
                kind, Access::table(table.shared_from_this()),
                field >= 0 ? table.schema->fields[field].name : QString(), handlerClass, delayed);
        } else if (model_.observer && model_.observer->wants(vocHandlerKinds)) {
            // An observer that wants only the kinds gets an empty table and field name, which
            // spares making a handle and copying the name for each call.
            model_.observer->onHandlerBegin(kind, VelTable(), QString(), handlerClass, delayed);
        }
    }
    // Runs on a throw from the handler too, so depth falls back and the observer still hears the
    // end. Depth drops first: onHandlerEnd sees the caller's level.
    ~CallFrame() {
        --model_.depth;
        if (model_.observer && model_.observer->wants(vocHandlers | vocHandlerKinds))
            model_.observer->onHandlerEnd(kind_, handlerClass_);
    }

  private:
    ModelImpl& model_;
    VelEventKind kind_;
    // A reference, not a copy: the string passed in must outlive the frame.
    const QString& handlerClass_;
};

}  // namespace

// Handlers run in list order on the same proposed value, and the first refusal ends the round, so
// later ones are not asked. Without a list the write is allowed.
bool ModelImpl::beforeUpdate(RecordImpl& record, int field, const QVariant& proposed, bool flag) {
    const BindingList* list = find(*record.table, VelEventKind::BeforeUpdate, field);
    if (!list) return true;
    // The record outlives its handlers: the writer's handle holds it.
    for (const Binding& b : *list) {
        // Set afresh for each handler: one that leaves it untouched agrees.
        bool allow = true;
        FieldRef ref(&record, field);
        {
            // The inner block closes the frame before the answer is looked at, so a refusal is
            // reported as a finished call.
            CallFrame frame(*this, VelEventKind::BeforeUpdate, *record.table, field, b.handlerClass,
                            false);
            // The cast is unchecked: a binding listed under this kind must hold a handler of this
            // very interface.
            static_cast<IVelBeforeUpdateFieldEvent*>(b.handler)->onBeforeUpdateField(&ref, proposed,
                                                                                     flag, allow);
        }
        if (!allow) return false;
    }
    return true;
}

// Shared by afterUpdate, for calls made at once, and flushQueue, for queued ones; the delayed flag
// changes only what the observer is told.
void ModelImpl::callAfterUpdate(const QString& handlerClass, IPaxInterface* handler,
                                RecordImpl& record, int field, bool flag, bool delayed) {
    FieldRef ref(&record, field);
    CallFrame frame(*this, VelEventKind::AfterUpdate, *record.table, field, handlerClass, delayed);
    static_cast<IVelAfterUpdateFieldEvent*>(handler)->onAfterUpdateField(&ref, flag);
}

void ModelImpl::afterUpdate(RecordImpl& record, int field, bool flag) {
    const BindingList* list = find(*record.table, VelEventKind::AfterUpdate, field);
    if (!list) return;
    for (const Binding& b : *list) {
        // A delayed binding does not hold up those after it: with A delayed and B not, B runs now
        // and A waits for flushQueue. Two writes with flags false and then true leave one queued
        // call, carrying true.
        if (b.delayed) {
            enqueue(record, field, b, flag);
            continue;
        }
        callAfterUpdate(b.handlerClass, b.handler, record, field, flag, false);
    }
}

bool ModelImpl::beforeInsert(TableImpl& table, int position, RecordImpl& record) {
    const BindingList* list = find(table, VelEventKind::BeforeInsert, -1);
    if (!list) return true;
    // An owner of its own keeps the record alive if a handler drops the other handles. The record
    // must already be held by a shared pointer.
    auto self = record.shared_from_this();
    for (const Binding& b : *list) {
        bool allow = true;
        {
            CallFrame frame(*this, VelEventKind::BeforeInsert, table, -1, b.handlerClass, false);
            static_cast<IVelBeforeInsertRecordEvent*>(b.handler)->onBeforeInsertRecord(
                position, &record, allow);
        }
        if (!allow) return false;
    }
    return true;
}

// There is no refusal here, but a handler that throws ends the loop, and the exception goes on to
// the caller.
void ModelImpl::afterInsert(TableImpl& table, RecordImpl& record) {
    const BindingList* list = find(table, VelEventKind::AfterInsert, -1);
    if (!list) return;
    auto self = record.shared_from_this();
    for (const Binding& b : *list) {
        CallFrame frame(*this, VelEventKind::AfterInsert, table, -1, b.handlerClass, false);
        static_cast<IVelAfterInsertRecordEvent*>(b.handler)->onAfterInsertRecord(&record);
    }
}

void ModelImpl::afterDelete(TableImpl& table, RecordImpl& record) {
    const BindingList* list = find(table, VelEventKind::AfterDelete, -1);
    if (!list) return;
    // Handlers receive a plain pointer, so this owner must last until the loop ends.
    auto self = record.shared_from_this();
    for (const Binding& b : *list) {
        CallFrame frame(*this, VelEventKind::AfterDelete, table, -1, b.handlerClass, false);
        static_cast<IVelAfterDeleteRecordEvent*>(b.handler)->onAfterDeleteRecord(&record);
    }
}

bool ModelImpl::beforeMove(TableImpl& table, int from, int to) {
    const BindingList* list = find(table, VelEventKind::BeforeMove, -1);
    if (!list) return true;
    // A move is announced with the table and two positions, not a record, so it is the table that
    // is held here.
    auto self = table.shared_from_this();
    for (const Binding& b : *list) {
        bool allow = true;
        {
            CallFrame frame(*this, VelEventKind::BeforeMove, table, -1, b.handlerClass, false);
            static_cast<IVelBeforeMoveRecordEvent*>(b.handler)->onBeforeMoveRecord(&table, from, to,
                                                                                   allow);
        }
        if (!allow) return false;
    }
    return true;
}

}  // namespace vel_detail

QString velEventKindName(VelEventKind kind) {
    switch (kind) {
        case VelEventKind::AfterUpdate:
            return QStringLiteral("after-update");
        case VelEventKind::BeforeUpdate:
            return QStringLiteral("before-update");
        case VelEventKind::AfterInsert:
            return QStringLiteral("after-insert");
        case VelEventKind::BeforeInsert:
            return QStringLiteral("before-insert");
        case VelEventKind::AfterDelete:
            return QStringLiteral("after-delete");
        case VelEventKind::BeforeMove:
            return QStringLiteral("before-move");
    }
    // Reached only by a value outside the listed kinds; without a default label, compilers can
    // warn when a new kind lacks its name.
    return QString();
}
