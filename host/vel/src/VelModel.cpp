// Models and databases: structure, editing state (updates, transactions, paused events) and
// the journal that undoes a cancelled update or a rolled-back edit.
#include <algorithm>
#include <atomic>

#include "VelImpl.h"

using namespace vel_detail;

namespace vel_detail {

// One atomic counter serves all models in the process, so two models never get the same
// generation. The first value is 1, which leaves 0 for a handle without a model.
qint64 ModelImpl::nextSchemaGeneration() {
    static std::atomic<qint64> counter{0};
    return ++counter;
}

// Journal entries hold on to records, so they are dropped before the databases whose tables those
// records belong to.
ModelImpl::~ModelImpl() {
    journal.clear();
    queue.clear();
    databases.clear();
}

// Tables are shared and a handle may keep one alive beyond its database, so each is released
// explicitly rather than just dropped with the list.
DatabaseImpl::~DatabaseImpl() {
    for (auto& table : tables) table->release();
}

// Applies one entry backwards without writing to the journal itself. The entry's general members
// change meaning with its kind: tag holds an old tag, command mode, next id or flag, and tag2 the
// reusable id or the sequence number of a delayed call. Entries must be undone newest first, since
// positions and old values hold only for the state right after the change.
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
            // A move from position 2 to 5 is stored as pos 2, pos2 5, and undone by moving 5 back
            // to 2.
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
        case JournalEntry::DelayedFlag:
            // Only the call that was changed: one that ran meanwhile and was queued again is
            // another call.
            if (const size_t at = waitingCall(entry); at < queue.size())
                queue[at].flag = entry.tag != 0;
            break;
    }
}

// Builds the entry whose undo makes the change again. It reads the current values, so it must be
// called before undo(entry); afterwards it would capture the old value instead of the one to
// restore.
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
            // Undoing a delete puts the record back; undoing an insert takes it out again, which
            // is the delete made anew.
            inverse.kind = JournalEntry::Insert;
            break;
        case JournalEntry::Move:
            // A move from 2 to 5 becomes pos 5, pos2 2, so undoing the inverse moves 2 to 5 once
            // more.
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
        case JournalEntry::DelayedFlag:
            if (const size_t at = waitingCall(entry); at < queue.size())
                inverse.tag = queue[at].flag ? 1 : 0;
            break;
    }
    return inverse;
}

// Finds the position in the queue of the very call the entry speaks of, or queue.size() for none,
// which callers test with at < queue.size(). The key names record, field and handler; the sequence
// number tells a call from a later one queued under the same key.
size_t ModelImpl::waitingCall(const JournalEntry& entry) const {
    const size_t* at = queued.find(DelayedKey(entry.record.get(), entry.field, entry.handler));
    return at && queue[*at].seq == entry.tag2 ? *at : queue.size();
}

// Undoes entries from the newest down to position. Inverses are gathered in that same order, so
// they make the changes again when undone from the last to the first.
void ModelImpl::undoTo(size_t position, std::vector<JournalEntry>* inverses) {
    while (journal.size() > position) {
        // The entry is taken off first, so journal.size() is now its own former position, which
        // the test below and the saved Undone rely on.
        JournalEntry entry = std::move(journal.back());
        journal.pop_back();
        // A cancelled update that began before the transaction undoes changes older than it: a
        // rollback must be able to make them again.
        if (inTransaction && journal.size() < txJournal) {
            // Say the transaction began at journal size 10 and an outer update is cancelled back
            // to 7. Entries from 10 on are undone for good, while 9, 8 and 7 are set aside with
            // their inverses.
            JournalEntry inverse = inverseOf(entry);
            undo(entry);
            txUndone.push_back({journal.size(), std::move(entry), std::move(inverse)});
            continue;
        }
        if (inverses) inverses->push_back(inverseOf(entry));
        undo(entry);
    }
    // In the same example the start falls from 10 to 7, so entries written afterwards at 7 and up
    // count as the transaction's own and a rollback undoes them before it puts the saved ones
    // back.
    if (inTransaction) txJournal = std::min(txJournal, journal.size());
}

// Expects the journal already cut back to txJournal. Changes are made again oldest first, the
// reverse of their undoing, and each original entry returns to the journal at its old position, so
// that an update still open around the transaction can cancel it later.
void ModelImpl::redoUndone() {
    std::sort(txUndone.begin(), txUndone.end(),
              [](const Undone& a, const Undone& b) { return a.position < b.position; });
    for (Undone& undone : txUndone) {
        undo(undone.inverse);
        journal.push_back(std::move(undone.entry));
    }
    txUndone.clear();
}

// Copies the calls that were waiting when the transaction began, once per transaction: a second
// copy could take in a queue already changed. It must run before any of those calls leaves the
// queue. The min covers a queue that is already shorter than it was at the start.
void ModelImpl::saveTxQueue() {
    if (!inTransaction || txQueueSaved) return;
    txQueue.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(txQueueSize, queue.size())));
    txQueueSaved = true;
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

// Checks the field definitions and builds the schema, calling itself for table fields. It throws
// on the first bad definition, before the caller has registered anything.
std::shared_ptr<TableSchemaImpl> buildSchema(const QString& fullName,
                                             const std::vector<VelFieldDef>& fields,
                                             const QString& where) {
    auto schema = std::make_shared<TableSchemaImpl>();
    schema->fullName = fullName;
    schema->fullNameLower = fullName.toLower();
    // The first colon parts the namespace from the name: "sales:Order" gives "sales" and "Order",
    // and a name without a colon has an empty namespace.
    const int colon = fullName.indexOf(QLatin1Char(':'));
    schema->nameSpace = colon >= 0 ? fullName.left(colon) : QString();
    schema->name = colon >= 0 ? fullName.mid(colon + 1) : fullName;
    for (const VelFieldDef& def : fields) {
        if (def.name.isEmpty())
            throw VelException(QStringLiteral("table %1: a field has no name").arg(where));
        // Names are compared in lower case, so "Total" and "total" in one table are duplicates.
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
        // Taken before push_back, so it equals the field's position in fields; both name maps and
        // the table's index list rely on that.
        field.index = static_cast<int>(schema->fields.size());
        if (def.kind == vfkTable) {
            // A field Lines of "sales:Order" gets the nested schema "sales:Order.Lines", and
            // errors inside it carry that longer name.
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

// The checks come before the table joins the database's list and name maps, so a definition that
// throws leaves the database as it was.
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
        // Only an index on this table can be checked here. One that names a table is resolved when
        // VelIndexFiles::find looks it up, since that table may be added later.
        if (index.table.isEmpty() && table->schema->findField(index.field) < 0)
            throw VelException(QStringLiteral("table %1: index %2 names unknown field %3")
                                   .arg(def.name, index.name, index.field));
    }
    table->model = impl_->model;
    table->database = impl_;
    table->fullName = def.name;
    table->bindingKey = keyOf(impl_->name, def.name);
    // One place per field, made before the ensureIndex calls below. Link fields and the fields of
    // this table's own index definitions get their index from the start.
    table->indexes.resize(table->schema->fields.size());
    for (const FieldSchemaImpl& field : table->schema->fields)
        if (!field.link.isEmpty()) table->ensureIndex(field.index);
    for (const VelIndexDef& index : def.indexes)
        if (index.table.isEmpty()) table->ensureIndex(table->schema->findField(index.field));
    impl_->tables.push_back(table);
    // Both maps hold plain pointers; the shared pointer in tables is what keeps the table alive.
    impl_->byName.insert(def.name.toLower(), table.get());
    impl_->byExact.insert(def.name, table.get());
    if (ModelImpl* model = table->model.get()) model->schemaChanged();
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
    // findDatabase ignores case, so names that differ only in case are duplicates.
    if (findDatabase(name)) throw VelException(QStringLiteral("duplicate database %1").arg(name));
    auto db = std::make_shared<DatabaseImpl>();
    db->name = name;
    // The database refers back to its model weakly, so the two do not keep each other alive.
    db->model = impl_;
    impl_->databases.push_back(db);
    impl_->schemaChanged();
    return Access::database(db);
}

int VelModel::databaseCount() const {
    return impl_ ? static_cast<int>(impl_->databases.size()) : 0;
}

VelDatabase VelModel::operator[](int position) const {
    // databaseCount() is 0 without a model, so the range test also keeps impl_ from being used
    // when null.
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

qint64 VelModel::schemaGeneration() const {
    return impl_ ? impl_->schemaGeneration : 0;
}

int VelModel::doCommandMode() const {
    return impl_ ? impl_->commandMode : 0;
}

void VelModel::setCommandMode(int mode) {
    if (!impl_ || impl_->commandMode == mode) return;
    // The old mode is recorded before it changes, and undo puts it back from tag. Setting the mode
    // already in force returns above and leaves no entry.
    impl_->record(JournalEntry{
        JournalEntry::CommandMode, nullptr, nullptr, -1, {}, 0, 0, impl_->commandMode});
    impl_->commandMode = mode;
}

bool VelModel::inUpdate() const {
    return impl_ && !impl_->updates.empty();
}

void VelModel::beginUpdate() {
    if (!impl_) return;
    // Updates nest: each mark keeps the lengths of the journal and the queue at its start, which
    // is all cancelUpdate needs to find what came after.
    impl_->updates.push_back({impl_->journal.size(), impl_->queue.size()});
}

void VelModel::endUpdate() {
    if (!impl_) return;
    if (impl_->updates.empty()) throw VelException(QStringLiteral("endUpdate without beginUpdate"));
    // The mark goes first, so that trimming and settling see only the updates still open.
    impl_->updates.pop_back();
    impl_->trimJournal();
    impl_->settle();
}

void VelModel::cancelUpdate() {
    if (!impl_) return;
    if (impl_->updates.empty())
        throw VelException(QStringLiteral("cancelUpdate without beginUpdate"));
    // With a mark of journal 12 and queue 3, entries from position 12 on are undone and the queue
    // is cut back to its first 3 calls. Updates further out keep their own marks and stay open.
    const ModelImpl::UpdateMark mark = impl_->updates.back();
    impl_->undoTo(mark.journal);
    impl_->truncateQueue(mark.queue);
    impl_->updates.pop_back();
    impl_->trimJournal();
}

bool VelModel::inTransaction() const {
    return impl_ && impl_->inTransaction;
}

// Transactions do not nest, unlike updates. The open updates are copied whole rather than counted,
// because the edit may end or cancel some of them and a rollback must bring back their marks.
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
    impl_->txStamp = impl_->stamp;
}

void VelModel::commitTransaction() {
    if (!impl_ || !impl_->inTransaction) return;
    // A commit takes a fresh stamp. A rollback returns to the earlier stamp but does not lower
    // lastStamp, so later commits never repeat a number already given out.
    impl_->stamp = ++impl_->lastStamp;
    impl_->inTransaction = false;
    impl_->txQueue.clear();
    impl_->txQueueSaved = false;
    impl_->txUndone.clear();
    impl_->txUpdates.clear();
    impl_->trimJournal();
}

void VelModel::rollbackTransaction() {
    if (!impl_ || !impl_->inTransaction) return;
    impl_->rollBack(nullptr);
}

// Undoes the transaction in a fixed order: the queue, then the journal, then the changes set aside
// by undoTo, and last the counters. inTransaction stays true until the journal is done, and
// trimming waits until the updates are restored, so that it works from their marks.
void ModelImpl::rollBack(std::vector<JournalEntry>* inverses) {
    // The delayed calls waiting before the edit wait again, and those it queued are gone; the
    // journal then gives the waiting ones back the flags they had.
    if (txQueueSaved) {
        queue = std::move(txQueue);
        // The map from call to queue position belongs to the replaced queue, and waitingCall needs
        // it to be right when the journal restores flags.
        rebuildQueued();
    } else {
        truncateQueue(txQueueSize);
    }
    txQueue.clear();
    txQueueSaved = false;
    undoTo(txJournal, inverses);
    redoUndone();
    // The updates open before the edit are open again (an edit may have ended or cancelled one),
    // and those it opened are gone.
    updates = txUpdates;
    // A mark beyond the end would point at entries that are no longer there, so each is held to
    // the present lengths.
    for (UpdateMark& mark : updates) {
        mark.journal = std::min(mark.journal, journal.size());
        mark.queue = std::min(mark.queue, queue.size());
    }
    txUpdates.clear();
    pauseCount = txPause;
    depth = 0;
    inTransaction = false;
    stamp = txStamp;
    trimJournal();
}

void VelModel::beginPauseEvents() {
    if (impl_) ++impl_->pauseCount;
}

void VelModel::endPauseEvents() {
    // Pauses are counted, so events resume only when each begin has had its end. An extra end does
    // nothing and cannot push the count below zero.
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

void VelModel::setObserver(VelObserver* observer) {
    // A plain pointer is kept and note() calls through it, so the observer must outlive its use
    // here or be replaced with null first.
    if (impl_) impl_->observer = observer;
}

VelObserver* VelModel::observer() const {
    return impl_ ? impl_->observer : nullptr;
}

void VelModel::note(const QString& topic, const QString& text) const {
    // wants() is asked first, so an observer that has not asked for notes gets no onNote call.
    if (impl_ && impl_->observer && impl_->observer->wants(vocNote))
        impl_->observer->onNote(topic, text);
}
