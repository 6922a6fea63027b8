// Bindings: handlers bound to a table's events, stored by table and field, resolved per table
// for dispatch, and listed for the host.
#include <algorithm>
#include <utility>
#include <vector>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

using namespace vel_detail;

namespace vel_detail {

// Returns the address of the list pointer inside tb, so that callers can swap in a new list. Only
// the two update kinds are kept per field; the record-level kinds have one list per table and
// ignore fieldLower and create. With create false, a field without an entry gives null instead of
// gaining an empty entry.
BindingListPtr* ModelImpl::slot(TableBindings& tb, VelEventKind kind, const QString& fieldLower,
                                bool create) {
    switch (kind) {
        case VelEventKind::AfterUpdate:
        case VelEventKind::BeforeUpdate: {
            auto& map = kind == VelEventKind::AfterUpdate ? tb.afterUpdate : tb.beforeUpdate;
            if (!create && !map.contains(fieldLower)) return nullptr;
            // For a new key this inserts a null list, which is why bind tests the list pointer
            // before reading through it.
            return &map[fieldLower];
        }
        case VelEventKind::AfterInsert:
            return &tb.afterInsert;
        case VelEventKind::BeforeInsert:
            return &tb.beforeInsert;
        case VelEventKind::AfterDelete:
            return &tb.afterDelete;
        case VelEventKind::BeforeMove:
            return &tb.beforeMove;
    }
    return nullptr;
}

// Kind, database and table are not compared, because the slot holding the list was already chosen
// by them. The description does not count either, but delayed does: one handler can be bound to a
// field both delayed and immediate, as two bindings.
static bool sameKey(const Binding& a, const Binding& b) {
    return a.handler == b.handler && a.delayed == b.delayed &&
           a.field.compare(b.field, Qt::CaseInsensitive) == 0;
}

// Adds a handler to the list for its table, kind and field by replacing that list with a longer
// copy. Binding the same key again changes nothing, so the first description and position stay.
void ModelImpl::bind(const Binding& binding) {
    if (!binding.handler) return;
    TableBindings& tb = bindings[keyOf(binding.database, binding.table)];
    BindingListPtr* list = slot(tb, binding.kind, binding.field.toLower(), true);
    if (*list) {
        for (const Binding& existing : **list)
            if (sameKey(existing, binding)) return;
    }
    auto updated = std::make_shared<BindingList>(*list ? **list : BindingList());
    updated->push_back(binding);
    // One counter serves all tables of the model, so bindings() can restore the overall order of
    // binding from it.
    updated->back().seq = nextSeq++;
    // The class name is taken as text now, so listing the bindings later need not touch the
    // handler. The null check on entry also protects this dereference.
    updated->back().handlerClass = pax::demangle(typeid(*binding.handler).name());
    *list = std::move(updated);  // dispatch in progress keeps the list it started with
    // Makes the resolved lists of every table stale at once; each table is resolved again when
    // find next reads it.
    ++bindingVersion;
}

// Removes the matching binding by building a list without it. An unknown table, field or handler
// is ignored without error.
void ModelImpl::unbind(const Binding& binding) {
    if (!binding.handler) return;
    auto it = bindings.find(keyOf(binding.database, binding.table));
    if (it == bindings.end()) return;
    BindingListPtr* list = slot(it.value(), binding.kind, binding.field.toLower(), false);
    if (!list || !*list) return;
    // Built anew, not erased in place, because a running dispatch may be walking the old list. A
    // list left empty is stored as null, so find reports no handlers.
    auto updated = std::make_shared<BindingList>();
    for (const Binding& existing : **list)
        if (!sameKey(existing, binding)) updated->push_back(existing);
    // Equal sizes mean that nothing matched; leaving here keeps the version, and with it all
    // resolved lists, valid.
    if (updated->size() == (*list)->size()) return;
    *list = updated->empty() ? nullptr : std::move(updated);
    ++bindingVersion;
}

// Rebuilds the table's cache of lists, indexed by field position instead of name. With three
// fields and one after-update binding on the second, afterUpdate becomes null, list, null. A
// binding to a field name that the schema lacks never reaches the cache.
void ModelImpl::resolve(const TableImpl& table) const {
    TableImpl::ResolvedBindings& r = table.resolved;
    // Dispatch walks the resolved lists without a handle of its own; while a handler runs, an
    // outer dispatch may still be walking one of these.
    if (depth > 0) {
        // Moving the pointer out keeps the list alive in retiredBindings after the cache slot is
        // overwritten below.
        auto retire = [this](BindingListPtr& list) {
            if (list) retiredBindings.push_back(std::move(list));
        };
        for (BindingListPtr& list : r.afterUpdate) retire(list);
        for (BindingListPtr& list : r.beforeUpdate) retire(list);
        for (BindingListPtr* list :
             {&r.afterInsert, &r.beforeInsert, &r.afterDelete, &r.beforeMove})
            retire(*list);
    } else {
        // No handler is running at depth 0, so nothing can still be walking the retired lists.
        retiredBindings.clear();
    }
    const size_t fields = table.schema->fields.size();
    // One entry per schema field, even without bindings: find indexes these vectors without a
    // range check.
    r.afterUpdate.assign(fields, nullptr);
    r.beforeUpdate.assign(fields, nullptr);
    r.afterInsert = r.beforeInsert = r.afterDelete = r.beforeMove = nullptr;
    // Set before the early return below, so that a table without bindings also counts as resolved
    // and is not resolved again on every find.
    r.version = bindingVersion;
    auto it = bindings.constFind(table.bindingKey);
    if (it == bindings.constEnd()) return;
    const TableBindings& tb = it.value();
    for (size_t f = 0; f < fields; ++f) {
        const QString& name = table.schema->fields[f].nameLower;
        // value() gives null for a field without bindings and adds no entry to the map.
        r.afterUpdate[f] = tb.afterUpdate.value(name);
        r.beforeUpdate[f] = tb.beforeUpdate.value(name);
    }
    r.afterInsert = tb.afterInsert;
    r.beforeInsert = tb.beforeInsert;
    r.afterDelete = tb.afterDelete;
    r.beforeMove = tb.beforeMove;
}

// Returns the current handlers, or null for none. For the update kinds, field must be a valid
// position in the table's schema; the other kinds ignore it. The pointer carries no ownership: the
// list is held by the table's cache, or by retiredBindings once replaced during dispatch.
const BindingList* ModelImpl::find(const TableImpl& table, VelEventKind kind, int field) const {
    if (table.resolved.version != bindingVersion) resolve(table);
    const TableImpl::ResolvedBindings& r = table.resolved;
    switch (kind) {
        case VelEventKind::AfterUpdate:
            return r.afterUpdate[static_cast<size_t>(field)].get();
        case VelEventKind::BeforeUpdate:
            return r.beforeUpdate[static_cast<size_t>(field)].get();
        case VelEventKind::AfterInsert:
            return r.afterInsert.get();
        case VelEventKind::BeforeInsert:
            return r.beforeInsert.get();
        case VelEventKind::AfterDelete:
            return r.afterDelete.get();
        case VelEventKind::BeforeMove:
            return r.beforeMove.get();
    }
    return nullptr;
}

// Only a delayed after-update binding counts; the same handler bound as immediate on this field
// gives false.
bool ModelImpl::stillBound(const TableImpl& table, int field, IPaxInterface* handler) const {
    const BindingList* list = find(table, VelEventKind::AfterUpdate, field);
    if (!list) return false;
    for (const Binding& b : *list)
        if (b.handler == handler && b.delayed) return true;
    return false;
}

}  // namespace vel_detail

namespace {
// Leaves seq and handlerClass unset, since bind fills them in on its stored copy.
Binding makeBinding(VelEventKind kind, bool delayed, const QString& db, const QString& table,
                    const QString& field, IPaxInterface* handler, const QString& description) {
    // Bindings keep texts of their own: the plug-in that named them may be unloaded first.
    Binding b;
    b.kind = kind;
    b.delayed = delayed;
    b.database = pax::ownedCopy(db);
    b.table = pax::ownedCopy(table);
    b.field = pax::ownedCopy(field);
    b.handler = handler;
    b.description = pax::ownedCopy(description);
    return b;
}
}  // namespace

// Uses impl_, database and table from the calling method, so it works only where those names
// exist. On an empty model it does nothing.
#define VEL_BIND(kind, delayed, field, handler, description) \
    if (impl_) impl_->bind(makeBinding(kind, delayed, database, table, field, handler, description))
// The description can stay empty because sameKey does not compare it.
#define VEL_UNBIND(kind, delayed, field, handler) \
    if (impl_) impl_->unbind(makeBinding(kind, delayed, database, table, field, handler, QString()))

void VelModel::bindAfterUpdate(const QString& database, const QString& table, const QString& field,
                               const VelAfterUpdateFieldEvent& handler, const QString& description,
                               bool delayed) {
    VEL_BIND(VelEventKind::AfterUpdate, delayed, field, handler.get(), description);
}
void VelModel::unbindAfterUpdate(const QString& database, const QString& table,
                                 const QString& field, const VelAfterUpdateFieldEvent& handler,
                                 bool delayed) {
    // delayed must have the value used when binding; a handler bound both ways takes two calls to
    // remove.
    VEL_UNBIND(VelEventKind::AfterUpdate, delayed, field, handler.get());
}
void VelModel::bindBeforeUpdate(const QString& database, const QString& table, const QString& field,
                                const VelBeforeUpdateFieldEvent& handler,
                                const QString& description) {
    VEL_BIND(VelEventKind::BeforeUpdate, false, field, handler.get(), description);
}
void VelModel::unbindBeforeUpdate(const QString& database, const QString& table,
                                  const QString& field, const VelBeforeUpdateFieldEvent& handler) {
    VEL_UNBIND(VelEventKind::BeforeUpdate, false, field, handler.get());
}
void VelModel::bindAfterInsert(const QString& database, const QString& table,
                               const VelAfterInsertRecordEvent& handler,
                               const QString& description) {
    // Record-level events have no field. The empty text is the same in bind and unbind, so sameKey
    // still matches.
    VEL_BIND(VelEventKind::AfterInsert, false, QString(), handler.get(), description);
}
void VelModel::unbindAfterInsert(const QString& database, const QString& table,
                                 const VelAfterInsertRecordEvent& handler) {
    VEL_UNBIND(VelEventKind::AfterInsert, false, QString(), handler.get());
}
void VelModel::bindBeforeInsert(const QString& database, const QString& table,
                                const VelBeforeInsertRecordEvent& handler) {
    VEL_BIND(VelEventKind::BeforeInsert, false, QString(), handler.get(), QString());
}
void VelModel::unbindBeforeInsert(const QString& database, const QString& table,
                                  const VelBeforeInsertRecordEvent& handler) {
    VEL_UNBIND(VelEventKind::BeforeInsert, false, QString(), handler.get());
}
void VelModel::bindAfterDelete(const QString& database, const QString& table,
                               const VelAfterDeleteRecordEvent& handler,
                               const QString& description) {
    VEL_BIND(VelEventKind::AfterDelete, false, QString(), handler.get(), description);
}
void VelModel::unbindAfterDelete(const QString& database, const QString& table,
                                 const VelAfterDeleteRecordEvent& handler) {
    VEL_UNBIND(VelEventKind::AfterDelete, false, QString(), handler.get());
}
void VelModel::bindBeforeMove(const QString& database, const QString& table,
                              const VelBeforeMoveRecordEvent& handler) {
    VEL_BIND(VelEventKind::BeforeMove, false, QString(), handler.get(), QString());
}
void VelModel::unbindBeforeMove(const QString& database, const QString& table,
                                const VelBeforeMoveRecordEvent& handler) {
    VEL_UNBIND(VelEventKind::BeforeMove, false, QString(), handler.get());
}

#undef VEL_BIND
#undef VEL_UNBIND

// Lists the bindings of all tables in the order they were made. The maps do not keep that order,
// so each entry is collected with its seq: entries met as 4, 2, 3 come out as 2, 3, 4.
std::vector<VelBindingInfo> VelModel::bindings() const {
    std::vector<std::pair<qint64, VelBindingInfo>> all;
    if (impl_) {
        auto collect = [&](const BindingListPtr& list) {
            if (!list) return;
            for (const Binding& b : *list)
                all.push_back({b.seq, VelBindingInfo{b.kind, b.delayed, b.database, b.table,
                                                     b.field, b.handlerClass, b.description}});
        };
        for (const TableBindings& tb : impl_->bindings) {
            for (const BindingListPtr& list : tb.afterUpdate) collect(list);
            for (const BindingListPtr& list : tb.beforeUpdate) collect(list);
            collect(tb.afterInsert);
            collect(tb.beforeInsert);
            collect(tb.afterDelete);
            collect(tb.beforeMove);
        }
    }
    // Each stored binding took its own number from the counter, so there are no ties and the sort
    // need not be stable.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<VelBindingInfo> result;
    result.reserve(all.size());
    for (auto& entry : all) result.push_back(std::move(entry.second));
    return result;
}

// Builds and sorts the whole list just to count it, so it costs as much as bindings(); 0 for an
// empty model.
int VelModel::bindingCount() const {
    return static_cast<int>(bindings().size());
}
