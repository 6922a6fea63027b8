// Models and databases: structure, editing state, the journal, bindings and event dispatch.
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

using namespace vel_detail;

namespace vel_detail {

std::shared_ptr<ModelImpl> modelOf(const TableImpl& table) {
    return table.model.lock();
}

ModelImpl::~ModelImpl() {
    journal.clear();
    queue.clear();
    databases.clear();
}

DatabaseImpl::~DatabaseImpl() {
    for (auto& table : tables) table->release();
}

void ModelImpl::undo(const JournalEntry& entry) {
    switch (entry.kind) {
        case JournalEntry::Value:
            entry.record->table->rawStore(entry.record.get(), entry.field, entry.old);
            break;
        case JournalEntry::Insert:
            if (entry.record->inTable()) entry.table->rawRemove(entry.record.get());
            break;
        case JournalEntry::Delete:
            entry.table->rawInsert(entry.pos, entry.record);
            break;
        case JournalEntry::Move:
            entry.table->rawMove(entry.pos2, entry.pos);
            break;
        case JournalEntry::RecordTag:
            entry.record->tag = entry.tag;
            break;
        case JournalEntry::TableTag:
            entry.table->tag = entry.tag;
            break;
        case JournalEntry::CommandMode:
            commandMode = static_cast<int>(entry.tag);
            break;
        case JournalEntry::IdCounter:
            entry.table->nextId = entry.tag;
            entry.table->reuseId = entry.tag2;
            break;
        case JournalEntry::DelayedFlag: {
            // Only the call that was changed: one that ran meanwhile and was queued again is
            // another call.
            const auto it = queued.find(DelayedKey(entry.record.get(), entry.field, entry.handler));
            if (it != queued.end() && queue[it->second].seq == entry.tag2)
                queue[it->second].flag = entry.tag != 0;
            break;
        }
    }
}

JournalEntry ModelImpl::inverseOf(const JournalEntry& entry) const {
    JournalEntry inverse = entry;
    switch (entry.kind) {
        case JournalEntry::Value:
            inverse.old = entry.record->stored(entry.field);
            break;
        case JournalEntry::Insert:
            // Undoing it removes the record: undoing that puts it back where it is now.
            if (entry.record->inTable()) {
                inverse.kind = JournalEntry::Delete;
                inverse.pos = entry.record->pos;
            }
            break;
        case JournalEntry::Delete:
            inverse.kind = JournalEntry::Insert;
            break;
        case JournalEntry::Move:
            std::swap(inverse.pos, inverse.pos2);
            break;
        case JournalEntry::RecordTag:
            inverse.tag = entry.record->tag;
            break;
        case JournalEntry::TableTag:
            inverse.tag = entry.table->tag;
            break;
        case JournalEntry::CommandMode:
            inverse.tag = commandMode;
            break;
        case JournalEntry::IdCounter:
            inverse.tag = entry.table->nextId;
            inverse.tag2 = entry.table->reuseId;
            break;
        case JournalEntry::DelayedFlag: {
            const auto it = queued.find(DelayedKey(entry.record.get(), entry.field, entry.handler));
            if (it != queued.end() && queue[it->second].seq == entry.tag2)
                inverse.tag = queue[it->second].flag ? 1 : 0;
            break;
        }
    }
    return inverse;
}

void ModelImpl::undoTo(size_t position) {
    while (journal.size() > position) {
        JournalEntry entry = std::move(journal.back());
        journal.pop_back();
        // A cancelled update that began before the transaction undoes changes older than it: a
        // rollback must be able to make them again.
        if (inTransaction && journal.size() < txJournal) {
            JournalEntry inverse = inverseOf(entry);
            undo(entry);
            txUndone.push_back({journal.size(), std::move(entry), std::move(inverse)});
            continue;
        }
        undo(entry);
    }
    if (inTransaction) txJournal = std::min(txJournal, journal.size());
}

void ModelImpl::redoUndone() {
    std::sort(txUndone.begin(), txUndone.end(),
              [](const Undone& a, const Undone& b) { return a.position < b.position; });
    for (Undone& undone : txUndone) {
        undo(undone.inverse);
        journal.push_back(std::move(undone.entry));
    }
    txUndone.clear();
}

void ModelImpl::saveTxQueue() {
    if (!inTransaction || txQueueSaved) return;
    txQueue.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(txQueueSize, queue.size())));
    txQueueSaved = true;
}

void ModelImpl::enqueue(RecordImpl& target, int field, const Binding& binding, bool flag) {
    const auto [it, added] =
        queued.emplace(DelayedKey(&target, field, binding.handler), queue.size());
    if (added) {
        queue.push_back(DelayedCall{target.shared_from_this(), field, binding.handler,
                                    binding.handlerClass, flag, nextCallSeq++});
        return;
    }
    // One call per record, field and handler: it carries the flag of the last write.
    DelayedCall& call = queue[it->second];
    if (call.flag == flag) return;
    JournalEntry entry{JournalEntry::DelayedFlag, call.record, nullptr, field, {}, 0, 0,
                       call.flag ? 1 : 0};
    entry.tag2 = call.seq;
    entry.handler = call.handler;
    record(std::move(entry));
    call.flag = flag;
}

void ModelImpl::truncateQueue(size_t size) {
    if (queue.size() <= size) return;
    if (size < txQueueSize) saveTxQueue();
    for (size_t i = size; i < queue.size(); ++i)
        queued.erase(DelayedKey(queue[i].record.get(), queue[i].field, queue[i].handler));
    queue.resize(size);
}

void ModelImpl::rebuildQueued() {
    queued.clear();
    for (size_t i = 0; i < queue.size(); ++i)
        queued.emplace(DelayedKey(queue[i].record.get(), queue[i].field, queue[i].handler), i);
}

void ModelImpl::flushQueue() {
    if (!queue.empty() && updates.empty()) saveTxQueue();
    while (!queue.empty() && updates.empty()) {
        std::vector<DelayedCall> calls;
        calls.swap(queue);
        queued.clear();
        for (size_t i = 0; i < calls.size(); ++i) {
            DelayedCall& call = calls[i];
            // A binding removed since the call was queued no longer runs: its handler may be gone.
            if (!stillBound(*call.record->table, call.field, call.handler)) continue;
            if (!updates.empty()) {
                // A handler opened an update: the rest waits for it, in order, each call once
                // (with the flag of its last write).
                for (size_t j = i; j < calls.size(); ++j) {
                    const DelayedKey key(calls[j].record.get(), calls[j].field, calls[j].handler);
                    const auto found = queued.find(key);
                    if (found != queued.end()) {
                        queue[found->second].flag = calls[j].flag;
                        continue;
                    }
                    queued.emplace(key, queue.size());
                    queue.push_back(std::move(calls[j]));
                }
                return;
            }
            callAfterUpdate(call.handlerClass, call.handler, *call.record, call.field, call.flag,
                            true);
        }
    }
}

void ModelImpl::settle() {
    if (cascade > 0 || !updates.empty() || queue.empty()) return;
    // The delayed calls and what they set off are one cascade: writes they make queue their
    // own delayed calls for this round, not a round of their own each.
    ++cascade;
    try {
        flushQueue();
    } catch (...) {
        --cascade;
        if (updates.empty()) truncateQueue(0);
        throw;
    }
    --cascade;
}

ModelImpl::Cascade::Cascade(ModelImpl* model) : model_(model) {
    if (model_) ++model_->cascade;
}

ModelImpl::Cascade::~Cascade() {
    if (!model_ || ended_) return;
    // The edit failed: outside an update, the calls it queued go with it (the queue was empty
    // when it began, since a settled model has run them all).
    if (--model_->cascade == 0 && model_->updates.empty()) model_->truncateQueue(0);
}

void ModelImpl::Cascade::end() {
    if (!model_) return;
    ended_ = true;
    if (--model_->cascade == 0) model_->settle();
}

BindingListPtr* ModelImpl::slot(TableBindings& tb, VelEventKind kind, const QString& fieldLower,
                                bool create) {
    switch (kind) {
        case VelEventKind::AfterUpdate:
        case VelEventKind::BeforeUpdate: {
            auto& map = kind == VelEventKind::AfterUpdate ? tb.afterUpdate : tb.beforeUpdate;
            if (!create && !map.contains(fieldLower)) return nullptr;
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

static QString keyOf(const QString& database, const QString& table) {
    return database.toLower() + QChar(0x1f) + table.toLower();
}

static bool sameKey(const Binding& a, const Binding& b) {
    return a.handler == b.handler && a.delayed == b.delayed &&
           a.field.compare(b.field, Qt::CaseInsensitive) == 0;
}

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
    updated->back().seq = nextSeq++;
    updated->back().handlerClass = pax::demangle(typeid(*binding.handler).name());
    *list = std::move(updated);  // dispatch in progress keeps the list it started with
    ++bindingVersion;
}

void ModelImpl::unbind(const Binding& binding) {
    if (!binding.handler) return;
    auto it = bindings.find(keyOf(binding.database, binding.table));
    if (it == bindings.end()) return;
    BindingListPtr* list = slot(it.value(), binding.kind, binding.field.toLower(), false);
    if (!list || !*list) return;
    auto updated = std::make_shared<BindingList>();
    for (const Binding& existing : **list)
        if (!sameKey(existing, binding)) updated->push_back(existing);
    if (updated->size() == (*list)->size()) return;
    *list = updated->empty() ? nullptr : std::move(updated);
    ++bindingVersion;
}

void ModelImpl::resolve(const TableImpl& table) const {
    TableImpl::ResolvedBindings& r = table.resolved;
    const size_t fields = table.schema->fields.size();
    r.afterUpdate.assign(fields, nullptr);
    r.beforeUpdate.assign(fields, nullptr);
    r.afterInsert = r.beforeInsert = r.afterDelete = r.beforeMove = nullptr;
    r.version = bindingVersion;
    auto it = bindings.constFind(table.bindingKey);
    if (it == bindings.constEnd()) return;
    const TableBindings& tb = it.value();
    for (size_t f = 0; f < fields; ++f) {
        const QString& name = table.schema->fields[f].nameLower;
        r.afterUpdate[f] = tb.afterUpdate.value(name);
        r.beforeUpdate[f] = tb.beforeUpdate.value(name);
    }
    r.afterInsert = tb.afterInsert;
    r.beforeInsert = tb.beforeInsert;
    r.afterDelete = tb.afterDelete;
    r.beforeMove = tb.beforeMove;
}

BindingListPtr ModelImpl::find(const TableImpl& table, VelEventKind kind, int field) const {
    if (table.resolved.version != bindingVersion) resolve(table);
    const TableImpl::ResolvedBindings& r = table.resolved;
    switch (kind) {
        case VelEventKind::AfterUpdate:
            return r.afterUpdate[static_cast<size_t>(field)];
        case VelEventKind::BeforeUpdate:
            return r.beforeUpdate[static_cast<size_t>(field)];
        case VelEventKind::AfterInsert:
            return r.afterInsert;
        case VelEventKind::BeforeInsert:
            return r.beforeInsert;
        case VelEventKind::AfterDelete:
            return r.afterDelete;
        case VelEventKind::BeforeMove:
            return r.beforeMove;
    }
    return nullptr;
}

bool ModelImpl::stillBound(const TableImpl& table, int field, IPaxInterface* handler) const {
    BindingListPtr list = find(table, VelEventKind::AfterUpdate, field);
    if (!list) return false;
    for (const Binding& b : *list)
        if (b.handler == handler && b.delayed) return true;
    return false;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uintptr_t kStackReserve = std::uintptr_t{512} * 1024;  // frames with their red zones
#else
constexpr std::uintptr_t kStackReserve = std::uintptr_t{128} * 1024;
#endif

// The stack this thread has left below the caller, read from the thread's own bounds (found
// once per thread): a host may call from a thread smaller than the main one.
std::uintptr_t stackLeft() {
    thread_local const std::uintptr_t lowest = [] {
        pthread_attr_t attributes;
        void* start = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t(0);
        pthread_attr_getstack(&attributes, &start, &size);
        pthread_attr_destroy(&attributes);
        return reinterpret_cast<std::uintptr_t>(start);
    }();
    volatile char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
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
        ++model_.depth;
        if (model_.observer && model_.observer->wants(vocHandlers)) {
            model_.observer->onHandlerBegin(
                kind, Access::table(table.shared_from_this()),
                field >= 0 ? table.schema->fields[field].name : QString(), handlerClass, delayed);
        } else if (model_.observer && model_.observer->wants(vocHandlerKinds)) {
            model_.observer->onHandlerBegin(kind, VelTable(), QString(), handlerClass, delayed);
        }
    }
    ~CallFrame() {
        --model_.depth;
        if (model_.observer && model_.observer->wants(vocHandlers | vocHandlerKinds))
            model_.observer->onHandlerEnd(kind_, handlerClass_);
    }

  private:
    ModelImpl& model_;
    VelEventKind kind_;
    const QString& handlerClass_;
};

}  // namespace

bool ModelImpl::beforeUpdate(RecordImpl& record, int field, const QVariant& proposed, bool flag) {
    BindingListPtr list = find(*record.table, VelEventKind::BeforeUpdate, field);
    if (!list) return true;
    auto self = record.shared_from_this();  // the record outlives its handlers
    for (const Binding& b : *list) {
        bool allow = true;
        FieldRef ref(&record, field);
        {
            CallFrame frame(*this, VelEventKind::BeforeUpdate, *record.table, field, b.handlerClass,
                            false);
            static_cast<IVelBeforeUpdateFieldEvent*>(b.handler)->onBeforeUpdateField(&ref, proposed,
                                                                                     flag, allow);
        }
        if (!allow) return false;
    }
    return true;
}

void ModelImpl::callAfterUpdate(const QString& handlerClass, IPaxInterface* handler,
                                RecordImpl& record, int field, bool flag, bool delayed) {
    FieldRef ref(&record, field);
    CallFrame frame(*this, VelEventKind::AfterUpdate, *record.table, field, handlerClass, delayed);
    static_cast<IVelAfterUpdateFieldEvent*>(handler)->onAfterUpdateField(&ref, flag);
}

void ModelImpl::afterUpdate(RecordImpl& record, int field, bool flag) {
    BindingListPtr list = find(*record.table, VelEventKind::AfterUpdate, field);
    if (!list) return;
    auto self = record.shared_from_this();
    for (const Binding& b : *list) {
        if (b.delayed) {
            enqueue(record, field, b, flag);
            continue;
        }
        callAfterUpdate(b.handlerClass, b.handler, record, field, flag, false);
    }
}

bool ModelImpl::beforeInsert(TableImpl& table, int position, RecordImpl& record) {
    BindingListPtr list = find(table, VelEventKind::BeforeInsert, -1);
    if (!list) return true;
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

void ModelImpl::afterInsert(TableImpl& table, RecordImpl& record) {
    BindingListPtr list = find(table, VelEventKind::AfterInsert, -1);
    if (!list) return;
    auto self = record.shared_from_this();
    for (const Binding& b : *list) {
        CallFrame frame(*this, VelEventKind::AfterInsert, table, -1, b.handlerClass, false);
        static_cast<IVelAfterInsertRecordEvent*>(b.handler)->onAfterInsertRecord(&record);
    }
}

void ModelImpl::afterDelete(TableImpl& table, RecordImpl& record) {
    BindingListPtr list = find(table, VelEventKind::AfterDelete, -1);
    if (!list) return;
    auto self = record.shared_from_this();
    for (const Binding& b : *list) {
        CallFrame frame(*this, VelEventKind::AfterDelete, table, -1, b.handlerClass, false);
        static_cast<IVelAfterDeleteRecordEvent*>(b.handler)->onAfterDeleteRecord(&record);
    }
}

bool ModelImpl::beforeMove(TableImpl& table, int from, int to) {
    BindingListPtr list = find(table, VelEventKind::BeforeMove, -1);
    if (!list) return true;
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

// ---- VelDatabase ----

QString VelDatabase::name() const {
    return impl_ ? impl_->name : QString();
}

VelModel VelDatabase::model() const {
    return impl_ ? Access::model(impl_->model.lock()) : VelModel();
}

VelTable VelDatabase::findTable(const QString& fullName) const {
    if (!impl_) return VelTable();
    TableImpl* table = impl_->find(fullName);
    return table ? Access::table(table->shared_from_this()) : VelTable();
}

VelDatabase::Tables VelDatabase::tables() const {
    return Access::tables(impl_);
}

int VelDatabase::Tables::count() const {
    return db_ ? static_cast<int>(db_->tables.size()) : 0;
}

VelTable VelDatabase::Tables::operator[](int position) const {
    if (!db_ || position < 0 || position >= count()) return VelTable();
    return Access::table(db_->tables[position]);
}

VelTable VelDatabase::Tables::find(const QString& fullName) const {
    return Access::database(db_).findTable(fullName);
}

namespace {

std::shared_ptr<TableSchemaImpl> buildSchema(const QString& fullName,
                                             const std::vector<VelFieldDef>& fields,
                                             const QString& where) {
    auto schema = std::make_shared<TableSchemaImpl>();
    schema->fullName = fullName;
    schema->fullNameLower = fullName.toLower();
    const int colon = fullName.indexOf(QLatin1Char(':'));
    schema->nameSpace = colon >= 0 ? fullName.left(colon) : QString();
    schema->name = colon >= 0 ? fullName.mid(colon + 1) : fullName;
    for (const VelFieldDef& def : fields) {
        if (def.name.isEmpty())
            throw VelException(QStringLiteral("table %1: a field has no name").arg(where));
        if (schema->fieldLower.contains(def.name.toLower()))
            throw VelException(QStringLiteral("table %1: duplicate field %2").arg(where, def.name));
        if (def.kind != vfkData && def.kind != vfkExpression && def.kind != vfkCalculated &&
            def.kind != vfkTable)
            throw VelException(QStringLiteral("table %1: field %2 has unknown kind %3")
                                   .arg(where, def.name)
                                   .arg(def.kind));
        if (def.kind == vfkCalculated && def.expr.trimmed().isEmpty())
            throw VelException(QStringLiteral("table %1: calculated field %2 has no formula")
                                   .arg(where, def.name));
        if (def.kind == vfkTable && def.fields.empty())
            throw VelException(
                QStringLiteral("table %1: table field %2 declares no fields").arg(where, def.name));
        FieldSchemaImpl field;
        field.name = def.name;
        field.nameLower = def.name.toLower();
        field.kind = def.kind;
        field.type = def.type;
        field.link = def.link;
        field.expr = def.expr;
        if (def.kind == vfkCalculated) {
            // Parsed here, so that a read deep inside other formulas never parses; a formula
            // that does not parse reads as null, as one that does not evaluate.
            try {
                field.formula = velEngine().defaultUlmEngine().parse(def.expr);
            } catch (const UlmException&) {
            }
        }
        field.index = static_cast<int>(schema->fields.size());
        if (def.kind == vfkTable) {
            const QString nestedName = fullName + QLatin1Char('.') + def.name;
            field.nested = buildSchema(nestedName, def.fields, nestedName);
        }
        schema->fieldExact.insert(field.name, field.index);
        schema->fieldLower.insert(field.nameLower, field.index);
        schema->fields.push_back(std::move(field));
    }
    return schema;
}

}  // namespace

VelTable VelDatabase::addTable(const VelTableDef& def) {
    if (!impl_) return VelTable();
    if (def.name.trimmed().isEmpty()) throw VelException(QStringLiteral("a table has no name"));
    if (impl_->find(def.name))
        throw VelException(
            QStringLiteral("database %1: duplicate table %2").arg(impl_->name, def.name));
    auto table = std::make_shared<TableImpl>();
    table->schema = buildSchema(def.name, def.fields, def.name);
    table->schema->indexes = def.indexes;
    table->schema->macros = def.macros;
    table->schema->table = table.get();
    for (const VelIndexDef& index : def.indexes) {
        if (index.name.isEmpty() || index.field.isEmpty())
            throw VelException(
                QStringLiteral("table %1: an index needs a name and a field").arg(def.name));
        if (index.table.isEmpty() && table->schema->findField(index.field) < 0)
            throw VelException(QStringLiteral("table %1: index %2 names unknown field %3")
                                   .arg(def.name, index.name, index.field));
    }
    table->model = impl_->model;
    table->database = impl_;
    table->fullName = def.name;
    table->bindingKey = keyOf(impl_->name, def.name);
    table->indexes.resize(table->schema->fields.size());
    for (const FieldSchemaImpl& field : table->schema->fields)
        if (!field.link.isEmpty()) table->ensureIndex(field.index);
    for (const VelIndexDef& index : def.indexes)
        if (index.table.isEmpty()) table->ensureIndex(table->schema->findField(index.field));
    impl_->tables.push_back(table);
    impl_->byName.insert(def.name.toLower(), table.get());
    impl_->byExact.insert(def.name, table.get());
    return Access::table(table);
}

// ---- VelModel ----

VelModel VelModel::create() {
    auto impl = std::make_shared<ModelImpl>();
    impl->maxDepth = velDefaultMaxEventDepth();
    return Access::model(impl);
}

VelDatabase VelModel::addDatabase(const QString& name) {
    if (!impl_) return VelDatabase();
    if (findDatabase(name)) throw VelException(QStringLiteral("duplicate database %1").arg(name));
    auto db = std::make_shared<DatabaseImpl>();
    db->name = name;
    db->model = impl_;
    impl_->databases.push_back(db);
    return Access::database(db);
}

int VelModel::databaseCount() const {
    return impl_ ? static_cast<int>(impl_->databases.size()) : 0;
}

VelDatabase VelModel::operator[](int position) const {
    if (position < 0 || position >= databaseCount()) return VelDatabase();
    return Access::database(impl_->databases[position]);
}

VelDatabase VelModel::findDatabase(const QString& name) const {
    if (!impl_) return VelDatabase();
    for (const auto& db : impl_->databases)
        if (db->name.compare(name, Qt::CaseInsensitive) == 0) return Access::database(db);
    return VelDatabase();
}

VelTable VelModel::findTable(const QString& database, const QString& table) const {
    return findDatabase(database).findTable(table);
}

int VelModel::doCommandMode() const {
    return impl_ ? impl_->commandMode : 0;
}

void VelModel::setCommandMode(int mode) {
    if (!impl_ || impl_->commandMode == mode) return;
    impl_->record(JournalEntry{
        JournalEntry::CommandMode, nullptr, nullptr, -1, {}, 0, 0, impl_->commandMode});
    impl_->commandMode = mode;
}

bool VelModel::inUpdate() const {
    return impl_ && !impl_->updates.empty();
}

void VelModel::beginUpdate() {
    if (!impl_) return;
    impl_->updates.push_back({impl_->journal.size(), impl_->queue.size()});
}

void VelModel::endUpdate() {
    if (!impl_) return;
    if (impl_->updates.empty()) throw VelException(QStringLiteral("endUpdate without beginUpdate"));
    impl_->updates.pop_back();
    impl_->trimJournal();
    impl_->settle();
}

void VelModel::cancelUpdate() {
    if (!impl_) return;
    if (impl_->updates.empty())
        throw VelException(QStringLiteral("cancelUpdate without beginUpdate"));
    const ModelImpl::UpdateMark mark = impl_->updates.back();
    impl_->undoTo(mark.journal);
    impl_->truncateQueue(mark.queue);
    impl_->updates.pop_back();
    impl_->trimJournal();
}

bool VelModel::inTransaction() const {
    return impl_ && impl_->inTransaction;
}

void VelModel::beginTransaction() {
    if (!impl_) return;
    if (impl_->inTransaction)
        throw VelException(QStringLiteral("an edit transaction is already open"));
    impl_->inTransaction = true;
    impl_->txJournal = impl_->journal.size();
    impl_->txQueueSize = impl_->queue.size();
    impl_->txQueueSaved = false;
    impl_->txQueue.clear();
    impl_->txUndone.clear();
    impl_->txUpdates = impl_->updates;
    impl_->txPause = impl_->pauseCount;
}

void VelModel::commitTransaction() {
    if (!impl_ || !impl_->inTransaction) return;
    impl_->inTransaction = false;
    impl_->txQueue.clear();
    impl_->txQueueSaved = false;
    impl_->txUndone.clear();
    impl_->txUpdates.clear();
    impl_->trimJournal();
}

void VelModel::rollbackTransaction() {
    if (!impl_ || !impl_->inTransaction) return;
    // The delayed calls waiting before the edit wait again, and those it queued are gone; the
    // journal then gives the waiting ones back the flags they had.
    if (impl_->txQueueSaved) {
        impl_->queue = std::move(impl_->txQueue);
        impl_->rebuildQueued();
    } else {
        impl_->truncateQueue(impl_->txQueueSize);
    }
    impl_->txQueue.clear();
    impl_->txQueueSaved = false;
    impl_->undoTo(impl_->txJournal);
    impl_->redoUndone();
    // The updates open before the edit are open again (an edit may have ended or cancelled one),
    // and those it opened are gone.
    impl_->updates = impl_->txUpdates;
    for (ModelImpl::UpdateMark& mark : impl_->updates) {
        mark.journal = std::min(mark.journal, impl_->journal.size());
        mark.queue = std::min(mark.queue, impl_->queue.size());
    }
    impl_->txUpdates.clear();
    impl_->pauseCount = impl_->txPause;
    impl_->depth = 0;
    impl_->inTransaction = false;
    impl_->trimJournal();
}

void VelModel::beginPauseEvents() {
    if (impl_) ++impl_->pauseCount;
}

void VelModel::endPauseEvents() {
    if (impl_ && impl_->pauseCount > 0) --impl_->pauseCount;
}

bool VelModel::eventsPaused() const {
    return impl_ && impl_->pauseCount > 0;
}

void VelModel::batchRemoveRecord(const VelRecordList& records) {
    // One call of the host, one cascade: the delayed calls run once every record is gone.
    ModelImpl::Cascade cascade(impl_ && impl_->eventsOn() ? impl_.get() : nullptr);
    for (VelRecord record : records) record.Delete();
    cascade.end();
}

int VelModel::maxEventDepth() const {
    return impl_ ? impl_->maxDepth : 0;
}

void VelModel::setMaxEventDepth(int depth) {
    // Within what the stack holds (velMaxEventDepthLimit).
    if (impl_) impl_->maxDepth = std::clamp(depth, 1, velMaxEventDepthLimit);
}

namespace {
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

#define VEL_BIND(kind, delayed, field, handler, description) \
    if (impl_) impl_->bind(makeBinding(kind, delayed, database, table, field, handler, description))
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
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<VelBindingInfo> result;
    result.reserve(all.size());
    for (auto& entry : all) result.push_back(std::move(entry.second));
    return result;
}

int VelModel::bindingCount() const {
    return static_cast<int>(bindings().size());
}

void VelModel::setObserver(VelObserver* observer) {
    if (impl_) impl_->observer = observer;
}

VelObserver* VelModel::observer() const {
    return impl_ ? impl_->observer : nullptr;
}

void VelModel::note(const QString& topic, const QString& text) const {
    if (impl_ && impl_->observer && impl_->observer->wants(vocNote))
        impl_->observer->onNote(topic, text);
}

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
    return QString();
}
