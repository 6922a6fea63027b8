// Tables: records in order, inserts, removes, moves and views.
#include <algorithm>
#include <climits>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

using namespace vel_detail;

namespace vel_detail {

// ---- TableImpl ----

std::shared_ptr<RecordImpl> TableImpl::makeRecord() {
    // The pool is made with the first record. It is held by a bare pointer because it deletes
    // itself, in release() or with the last block given back, which may be after the table has
    // gone.
    if (!recordPool) recordPool = new RecordPool;  // NOLINT(cppcoreguidelines-owning-memory)
    // The record and its shared counts share one block, so the pool is asked for the same size
    // each time. The record holds its table by shared pointer, which is why the table itself must
    // be owned by one.
    auto record = std::allocate_shared<RecordImpl>(RecordAllocator<RecordImpl>(recordPool),
                                                   shared_from_this());
    // The id is drawn when the record is made, not when it is inserted; the record's destructor
    // does not return it, so a discarded record can leave a gap.
    record->id = freshId();
    for (const FieldSchemaImpl& field : schema->fields) {
        if (field.kind != vfkTable) continue;
        auto nested = std::make_shared<TableImpl>();
        nested->model = model;
        nested->database = database;
        // A plain back pointer, as the owner holds the nested table. The owner's destructor clears
        // it, since a handle may keep the nested table longer.
        nested->owner = record.get();
        nested->schema = field.nested;
        nested->fullName = field.nested->fullName;
        auto db = database.lock();
        // The 0x1f character keeps the two lower-cased names apart: without it "ab" with "c" and
        // "a" with "bc" would give one key.
        nested->bindingKey =
            (db ? db->name.toLower() : QString()) + QChar(0x1f) + nested->fullName.toLower();
        // One empty entry per field; ensureIndex() reads the entry without a bounds check, so this
        // must come before the loop below.
        nested->indexes.resize(field.nested->fields.size());
        for (const FieldSchemaImpl& f : field.nested->fields)
            if (!f.link.isEmpty()) nested->ensureIndex(f.index);
        record->setNestedTable(field.index, std::move(nested));
    }
    return record;
}

// Ids count up until INT_MAX is used; after that, gaps are searched from reuseId on. With nextId
// at 2147483648, reuseId 1 and records 1 and 2 in the table, the result is 3 and reuseId becomes
// 4.
int TableImpl::freshId() {
    if (nextId <= INT_MAX) {
        const int id = static_cast<int>(nextId);
        setIdCounters(nextId + 1, reuseId);
        return id;
    }
    // The search runs on a copy, so a failed one throws with the counters unchanged.
    qint64 reuse = reuseId;
    while (reuse <= INT_MAX && byId.contains(static_cast<int>(reuse))) ++reuse;
    if (reuse > INT_MAX)
        throw VelException(QStringLiteral("table %1 has no free record id left").arg(fullName));
    setIdCounters(nextId, reuse + 1);
    return static_cast<int>(reuse);
}

// Changes both counters together, with one journal entry holding the old pair while the model is
// journaling. Nothing is recorded when neither changes.
void TableImpl::setIdCounters(qint64 next, qint64 reuse) {
    if (next == nextId && reuse == reuseId) return;
    ModelImpl* m = model.get();
    if (m && m->journaling()) {
        JournalEntry entry{JournalEntry::IdCounter, nullptr, shared_from_this(), -1, {}, 0, 0, 0};
        entry.tag = nextId;
        entry.tag2 = reuseId;
        m->record(std::move(entry));
    }
    nextId = next;
    reuseId = reuse;
}

// Builds the field's index from the records on first use. From then on rawInsert(), rawRemove()
// and rawStore() keep it current, so a change of records or values that bypasses them would leave
// it wrong. The reference holds until release() clears the indexes.
FieldIndex& TableImpl::ensureIndex(int field) {
    if (!indexes[field]) {
        indexes[field] = std::make_unique<FieldIndex>(field, schema->fields[field].type);
        for (const auto& record : records)
            indexes[field]->add(record.get(), record->storedData(field));
    }
    return *indexes[field];
}

// Restores the rule that records[i]->pos equals i for both ends of the range and all between.
// Bounds outside the table are cut off, so an emptied table may pass -1 as the end.
void TableImpl::renumber(int from, int to) {
    for (int i = std::max(0, from); i <= to && i < static_cast<int>(records.size()); ++i)
        records[i]->pos = i;
}

// The raw operations change the records, ids and indexes and run no events, journal entry or
// observer; those belong to the callers. The caller must have made sure that the record is not in
// the table and that its id is free.
void TableImpl::rawInsert(int position, const std::shared_ptr<RecordImpl>& record) {
    position = std::clamp(position, 0, static_cast<int>(records.size()));
    records.insert(records.begin() + position, record);
    renumber(position, static_cast<int>(records.size()) - 1);
    record->deleted = false;
    byId.insert(record->id, record.get());
    // Widened before the addition: id 2147483647 gives 2147483648, which an int cannot hold and
    // which sends freshId() to its search for gaps.
    nextId = std::max<qint64>(nextId, qint64(record->id) + 1);  // raw: an id noted already
    for (auto& index : indexes)
        if (index) index->add(record.get(), record->storedData(index->field()));
}

// A record that is not at the place its position names, such as one already removed, is ignored.
void TableImpl::rawRemove(RecordImpl* record) {
    const int position = record->pos;
    if (position < 0 || position >= static_cast<int>(records.size()) ||
        records[position].get() != record)
        return;
    // The indexes are keyed by value, so the entries are taken out under the values the record
    // still holds.
    for (auto& index : indexes)
        if (index) index->remove(record, record->storedData(index->field()));
    byId.erase(record->id);
    // The table may hold the last reference; without this one, erase() could destroy the record
    // before its position and mark are set below.
    std::shared_ptr<RecordImpl> keep = records[position];
    records.erase(records.begin() + position);
    renumber(position, static_cast<int>(records.size()) - 1);
    record->pos = -1;
    record->deleted = true;
}

// The target is the position after the move: in A B C D, from 0 to 2 leaves B C D and then gives B
// C A D. Only the records between the two positions get new numbers. Both must be in range; ids
// and indexes are not affected.
void TableImpl::rawMove(int from, int to) {
    if (from == to) return;
    auto record = records[from];
    records.erase(records.begin() + from);
    records.insert(records.begin() + to, record);
    renumber(std::min(from, to), std::max(from, to));
}

void TableImpl::rawStore(RecordImpl* record, int field, const VelFieldValue& value) {
    // Only records in the table are indexed; for others the value is just stored, and rawInsert()
    // indexes it later.
    if (record->inTable() && indexes[field]) {
        const QVariant old = record->storedData(field);
        // Equal data keeps its index entry, as when only the expression text changes.
        if (old != value.data) {
            indexes[field]->remove(record, old);
            indexes[field]->add(record, value.data);
        }
    }
    // Last, because the old value is needed above to find the index entry.
    record->store(field, value);
}

// Breaks the ring between a table and its records, which hold each other by shared pointer;
// without it neither would be freed. The indexes and byId go first, as they hold bare record
// pointers. The records move to a local list, so the table is already empty when their destructors
// run, and handles still out see position -1.
void TableImpl::release() {
    indexes.clear();
    byId.clear();
    std::vector<std::shared_ptr<RecordImpl>> dropped;
    dropped.swap(records);
    for (auto& record : dropped) record->pos = -1;
}

}  // namespace vel_detail

// ---- VelTable ----

VelTable::VelTable(IVelTable* raw)
    : impl_(raw ? static_cast<TableImpl*>(raw)->shared_from_this() : nullptr) {}

VelModel VelTable::model() const {
    return impl_ ? Access::model(impl_->model.lock()) : VelModel();
}

VelDatabase VelTable::database() const {
    return impl_ ? Access::database(impl_->database.lock()) : VelDatabase();
}

QString VelTable::name() const {
    return impl_ ? impl_->schema->name : QString();
}
QString VelTable::fullName() const {
    return impl_ ? impl_->fullName : QString();
}
QString VelTable::nameSpace() const {
    return impl_ ? impl_->schema->nameSpace : QString();
}

// Letter case folds one UTF-16 unit to one, so a text of another length never matches: most
// calls are settled by the length or by the exact text, before any folding.
bool VelTable::isSelfName(const QString& text) const {
    if (!impl_) return false;
    auto same = [&text](const QString& name) {
        return text.size() == name.size() &&
               (text == name || text.compare(name, Qt::CaseInsensitive) == 0);
    };
    // The full name always counts, the short one only for a text without a colon: a table
    // "a:Items" answers to "A:items" and "ITEMS" but not to "b:Items".
    if (same(impl_->fullName)) return true;
    return text.size() == impl_->schema->name.size() && !text.contains(QLatin1Char(':')) &&
           same(impl_->schema->name);
}

// Empty for a table that is not nested, and also for a nested one whose owner has been destroyed.
VelRecord VelTable::ownerRecord() const {
    return impl_ && impl_->owner ? Access::record(impl_->owner->shared_from_this()) : VelRecord();
}

int VelTable::recordCount() const {
    return impl_ ? static_cast<int>(impl_->records.size()) : 0;
}

VelRecord VelTable::operator[](int position) const {
    if (!impl_ || position < 0 || position >= recordCount()) return VelRecord();
    return Access::record(impl_->records[position]);
}

VelRecord VelTable::findByID(int id) const {
    if (!impl_) return VelRecord();
    RecordImpl* found = impl_->byId.find(id);
    return found ? Access::record(found->shared_from_this()) : VelRecord();
}

// Gives one matching record or an empty handle. An index is used when the field has one, but none
// is built for this call; otherwise the records are walked in table order up to the first match.
VelRecord VelTable::locate(const QString& field, const QVariant& value) const {
    if (!impl_) return VelRecord();
    const int f = impl_->schema->findField(field);
    if (f < 0)
        throw VelException(QStringLiteral("table %1 has no field %2").arg(impl_->fullName, field));
    bool ok = true;
    const QVariant key = lookupKey(impl_->schema->fields[f].type, value, ok);
    // A value that cannot become a key of the field's type, or gives a null one, finds nothing;
    // only an unknown field name throws.
    if (!ok || !key.isValid()) return VelRecord();
    if (impl_->indexes[f]) {
        RecordImpl* found = impl_->indexes[f]->first(key);
        return found ? Access::record(found->shared_from_this()) : VelRecord();
    }
    const IndexKey match(impl_->schema->fields[f].type, key);
    for (const auto& record : impl_->records) {
        if (match.heldBy(*record, f)) return Access::record(record);
    }
    return VelRecord();
}

// The record belongs to this table from the start but is not in it until insert() or append().
// Each call draws an id.
VelRecord VelTable::newRecord() const {
    return impl_ ? Access::record(impl_->makeRecord()) : VelRecord();
}

qint64 VelTable::nextId() const {
    return impl_ ? impl_->nextId : 1;
}

void VelTable::setNextId(qint64 next) {
    if (!impl_) return;
    // One past INT_MAX is allowed: it means that no id is left to count up to, and freshId() then
    // looks for gaps.
    constexpr qint64 kPastRange = qint64(INT_MAX) + 1;
    if (next < 1 || next > kPastRange)
        throw VelException(QStringLiteral("table %1: the next id must be from 1 to %2, not %3")
                               .arg(impl_->fullName)
                               .arg(kPastRange)
                               .arg(next));
    // The next id must be past each id held, or freshId() could hand out one in use: with record 5
    // in the table, 5 is refused and 6 accepted.
    for (const auto& record : impl_->records) {
        if (record->id >= next)
            throw VelException(
                QStringLiteral("table %1: the next id %2 is not past id %3 of a record it holds")
                    .arg(impl_->fullName)
                    .arg(next)
                    .arg(record->id));
    }
    impl_->setIdCounters(next, impl_->reuseId);
}

bool VelTable::append(const VelRecord& record) {
    return insert(recordCount(), record);
}

// The checks come first, then the before-handlers, which may refuse, then the store, the journal,
// the observer and the after-handlers. A false result means an empty handle or a refusal; a record
// of another table, one already inserted or a taken id throws.
bool VelTable::insert(int position, const VelRecord& record) {
    if (!impl_ || record.isEmpty()) return false;
    RecordImpl& r = *Access::impl(record);
    // A record's value slots are laid out by the schema of the table that made it, so it cannot
    // change tables; appendFrom() copies instead.
    if (r.table.get() != impl_.get())
        throw VelException(QStringLiteral("a record of table %1 cannot be inserted into table %2")
                               .arg(r.table->fullName, impl_->fullName));
    if (r.inTable())
        throw VelException(
            QStringLiteral("record %1 is already in table %2").arg(r.id).arg(impl_->fullName));
    if (impl_->byId.contains(r.id))
        throw VelException(QStringLiteral("table %1 already has a record with id %2")
                               .arg(impl_->fullName)
                               .arg(r.id));
    // Clamped here so that the handlers see a real position: in a table of 4 records, -3 becomes 0
    // and 99 becomes 4.
    position = std::clamp(position, 0, recordCount());
    auto model = modelOf(*impl_);
    const bool events = model && model->eventsOn();
    ModelImpl::Cascade cascade(events ? model : nullptr);
    if (events && !model->beforeInsert(*impl_, position, r)) {
        cascade.end();
        return false;
    }
    if (impl_->byId.contains(r.id))  // a handler inserted one with the same id meanwhile
        throw VelException(QStringLiteral("table %1 already has a record with id %2")
                               .arg(impl_->fullName)
                               .arg(r.id));
    // Clamped again, as a handler may have removed records; the journal and the observer then get
    // the position really used.
    position = std::clamp(position, 0, recordCount());
    impl_->rawInsert(position, Access::shared(record));
    if (model) {
        if (model->journaling())
            model->record(JournalEntry{
                JournalEntry::Insert, Access::shared(record), impl_, -1, {}, position, 0, 0});
        if (model->observer && model->observer->wants(vocInsert))
            model->observer->onInsert(record, position);
    }
    if (events) model->afterInsert(*impl_, r);
    cascade.end();
    return true;
}

// Takes in a list of mixed origin: records made by this table and not in it are inserted
// themselves, others are copied into new records with ids of their own. A record that a handler
// refuses is left out and the rest go on.
void VelTable::appendFrom(const VelRecordList& list) {
    if (!impl_) return;
    // One call, one cascade: the delayed calls run once every record is in.
    auto model = modelOf(*impl_);
    ModelImpl::Cascade cascade(model && model->eventsOn() ? model : nullptr);
    for (const VelRecord& source : list) {
        if (source.isEmpty()) continue;
        if (Access::impl(source)->table.get() == impl_.get() && !source.isInTable()) {
            append(source);
            continue;
        }
        VelRecord copy = newRecord();
        for (int f = 0; f < source.fieldCount(); ++f) {
            const VelField from = source.field(f);
            // Fields are matched by name, not by index, as the source may have another schema.
            // Calculated and table fields are skipped because writeField() throws for them, so
            // nested records are not copied.
            const int to = impl_->schema->findField(from.fieldName());
            if (to < 0 || impl_->schema->fields[to].kind == vfkCalculated ||
                impl_->schema->fields[to].kind == vfkTable)
                continue;
            copy.field(to).assign(from);
        }
        append(copy);
    }
    cascade.end();
}

bool VelTable::remove(const VelRecord& record) {
    if (!impl_ || record.isEmpty()) return false;
    RecordImpl& r = *Access::impl(record);
    if (r.table.get() != impl_.get() || !r.inTable()) return false;
    // Read before rawRemove() sets it to -1; the journal and the observer need the old place.
    const int position = r.pos;
    impl_->rawRemove(&r);
    auto model = modelOf(*impl_);
    if (!model) return true;
    // The entry shares ownership of the record, so undoing the delete can put it back with its id
    // and values.
    model->record(
        JournalEntry{JournalEntry::Delete, Access::shared(record), impl_, -1, {}, position, 0, 0});
    if (model->observer && model->observer->wants(vocDelete))
        model->observer->onDelete(record, position);
    // The handlers run after the removal and have no say in it; the record they get is already out
    // of the table.
    if (model->eventsOn()) {
        ModelImpl::Cascade cascade(model);
        model->afterDelete(*impl_, r);
        cascade.end();
    }
    return true;
}

bool VelTable::move(int from, int to) {
    if (!impl_) return false;
    const int count = recordCount();
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    // Moving a record to its own place succeeds without events or a journal entry.
    if (from == to) return true;
    auto model = modelOf(*impl_);
    ModelImpl::Cascade cascade(model && model->eventsOn() ? model : nullptr);
    if (model && model->eventsOn() && !model->beforeMove(*impl_, from, to)) {
        cascade.end();
        return false;
    }
    // A before-handler may have removed records, and rawMove() does not check its positions.
    if (from >= recordCount() || to >= recordCount()) {
        cascade.end();
        return false;
    }
    impl_->rawMove(from, to);
    if (model) {
        // No record is named: the two positions are enough, as moving back from the second to the
        // first restores the order.
        model->record(JournalEntry{JournalEntry::Move, nullptr, impl_, -1, {}, from, to, 0});
        if (model->observer && model->observer->wants(vocMove))
            model->observer->onMove(*this, from, to);
    }
    cascade.end();
    return true;
}

qint64 VelTable::tag() const {
    return impl_ ? impl_->tag : 0;
}

void VelTable::setTag(qint64 value) {
    if (!impl_ || impl_->tag == value) return;
    if (auto model = modelOf(*impl_))
        model->record(
            JournalEntry{JournalEntry::TableTag, nullptr, impl_, -1, {}, 0, 0, impl_->tag});
    impl_->tag = value;
}

VelIndexFiles VelTable::indexFiles() const {
    return Access::indexFiles(impl_);
}

VelTableSchema VelTable::tableSchema() const {
    return impl_ ? Access::tableSchema(impl_->schema.get()) : VelTableSchema();
}

// Collects the records that match now; later inserts and writes do not change the list. The
// condition is one comparison, "Field = value", and a blank one leaves the choice to the filter
// alone.
VelView VelTable::createStaticView(const QString& name, const QString& condition,
                                   const VelFilterRecordEvent& filter) const {
    VelRecordList matches;
    if (!impl_) return VelView(name, matches);
    int field = -1;
    QVariant key;
    if (!condition.trimmed().isEmpty()) {
        // The first equals sign splits the text, so the value may contain more: "A = b=c" looks
        // for "b=c" in field A. A missing sign, or one with nothing before it, throws.
        const int eq = condition.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw VelException(QStringLiteral("view %1 of table %2: cannot read condition \"%3\"")
                                   .arg(name, impl_->fullName, condition));
        const QString fieldName = condition.left(eq).trimmed();
        QString text = condition.mid(eq + 1).trimmed();
        // Quotes are dropped only as a matching pair; a single quote character alone has length 1
        // and stays.
        if (text.size() >= 2 &&
            (text.startsWith(QLatin1Char('\'')) || text.startsWith(QLatin1Char('"'))) &&
            text.endsWith(text.front()))
            text = text.mid(1, text.size() - 2);
        field = impl_->schema->findField(fieldName);
        if (field < 0)
            throw VelException(QStringLiteral("view %1: table %2 has no field %3")
                                   .arg(name, impl_->fullName, fieldName));
        bool ok = true;
        key = convertTo(impl_->schema->fields[field].type, text, ok);
        // A value that does not fit the field's type can match no record, so the view is empty
        // rather than an error.
        if (!ok) return VelView(name, matches);
    }
    // With an index, only the records under the key reach the filter; without one, the loop below
    // tests each record in table order.
    if (field >= 0 && impl_->indexes[field]) {
        for (RecordImpl* r : impl_->indexes[field]->find(key)) {
            const VelRecord record = Access::record(r->shared_from_this());
            if (filter.accept(record)) matches.add(record);
        }
        return VelView(name, matches);
    }
    // Without a condition this key is only a filler: the loop tests the field first and never asks
    // it.
    const IndexKey match(field >= 0 ? impl_->schema->fields[field].type : VelDataType::String, key);
    // The filter is called during the walk over the records, so it must not insert, remove or move
    // records of this table.
    for (const auto& r : impl_->records) {
        if (field >= 0 && !match.heldBy(*r, field)) continue;
        const VelRecord record = Access::record(r);
        if (filter.accept(record)) matches.add(record);
    }
    return VelView(name, matches);
}
