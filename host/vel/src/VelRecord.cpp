// Record handles: records and record lists, their fields by name, their master and detail
// records.
#include <algorithm>
#include <climits>
#include <utility>

#include "VelImpl.h"

using namespace vel_detail;

// ---- VelRecordList ----

VelRecord VelRecordList::operator[](int position) const {
    return position >= 0 && position < count() ? records_[position] : VelRecord();
}
void VelRecordList::add(const VelRecord& record) {
    records_.push_back(record);
}
// The iterators point into the list's own vector, so a call of add() may invalidate them.
std::vector<VelRecord>::const_iterator VelRecordList::begin() const {
    return records_.begin();
}
std::vector<VelRecord>::const_iterator VelRecordList::end() const {
    return records_.end();
}

// ---- VelRecord ----

VelRecord::VelRecord(IVelRecord* raw)
    : impl_(raw ? static_cast<RecordImpl*>(raw)->shared_from_this() : nullptr) {}

VelTable VelRecord::table() const {
    return impl_ ? Access::table(impl_->table) : VelTable();
}
int VelRecord::id() const {
    return impl_ ? impl_->id : 0;
}

// Changes the id of a record that has not been in its table yet; an empty handle is left alone.
// Whether another record holds the id is not tested here: VelTable::insert() refuses a duplicate.
void VelRecord::setId(int id) {
    if (!impl_) return;
    // A deleted record keeps its id: undoing the delete puts it back under that id.
    if (impl_->inTable() || impl_->deleted)
        throw VelException(
            QStringLiteral("record %1 of table %2 has been in its table: its id is fixed")
                .arg(impl_->id)
                .arg(impl_->table->fullName));
    if (id <= 0) throw VelException(QStringLiteral("record ids are positive, not %1").arg(id));
    if (id == impl_->id) return;
    // The old id has to go back before the next line overwrites it.
    impl_->table->giveBackId(impl_->id);
    impl_->id = id;
    impl_->table->noteId(id);
}

// The position is -1 outside the table. Inserts, removes and moves renumber the records behind
// them, so a kept number may later belong to another record.
int VelRecord::recNo() const {
    return impl_ ? impl_->pos : -1;
}
bool VelRecord::isInTable() const {
    return impl_ && impl_->inTable();
}
// Set by TableImpl::rawRemove() and cleared by rawInsert(). A record that TableImpl::release()
// drops gets position -1 without this mark, so being out of the table and being deleted are two
// different things.
bool VelRecord::isDeleted() const {
    return impl_ && impl_->deleted;
}
qint64 VelRecord::tag() const {
    return impl_ ? impl_->tag : 0;
}

// The journal entry carries the old tag, so it is made before the new one is stored. Without a
// model the tag changes with no entry, and an equal value makes none.
void VelRecord::setTag(qint64 value) {
    if (!impl_ || impl_->tag == value) return;
    if (auto model = modelOf(*impl_->table))
        model->record(
            JournalEntry{JournalEntry::RecordTag, impl_, nullptr, -1, {}, 0, 0, impl_->tag});
    impl_->tag = value;
}

// The quiet lookup: an unknown name gives an empty field, where fieldByName() throws.
VelField VelRecord::findField(const QString& name) const {
    if (!impl_) return VelField();
    const int f = impl_->table->schema->findField(name);
    return f < 0 ? VelField() : VelField(*this, f);
}

VelField VelRecord::fieldByName(const QString& name) const {
    if (!impl_) return VelField();
    return VelField(*this, impl_->requireField(name));
}

int VelRecord::fieldCount() const {
    return impl_ ? impl_->fieldCount() : 0;
}
VelField VelRecord::field(int index) const {
    return index >= 0 && index < fieldCount() ? VelField(*this, index) : VelField();
}

// By field name: straight to the record, no field handle made.
bool VelRecord::asBoolean(const QString& f) const {
    // The empty handle is tested first, so it reads as false whatever the name; on a real record
    // an unknown name throws from requireField(). The other accessors by name that use impl_ keep
    // the same order.
    return impl_ && fieldAsBoolean(*impl_, impl_->requireField(f));
}
// A value past the int range stops at its end instead of wrapping: 3000000000 reads as 2147483647.
int VelRecord::asInteger(const QString& f) const {
    return static_cast<int>(std::clamp<qint64>(asInt64(f), INT_MIN, INT_MAX));
}
qint64 VelRecord::asInt64(const QString& f) const {
    return impl_ ? fieldAsInt64(*impl_, impl_->requireField(f)) : 0;
}
double VelRecord::asFloat(const QString& f) const {
    return impl_ ? fieldAsFloat(*impl_, impl_->requireField(f)) : 0.0;
}
QString VelRecord::asString(const QString& f) const {
    return impl_ ? variantToString(impl_->read(impl_->requireField(f)).data) : QString();
}
QVariant VelRecord::asVariant(const QString& f) const {
    return impl_ ? impl_->read(impl_->requireField(f)).data : QVariant();
}
bool VelRecord::setAsBoolean(const QString& f, bool v, bool flag) {
    return impl_ && setFieldValue(*impl_, impl_->requireField(f), v, flag);
}
bool VelRecord::setAsInteger(const QString& f, qint64 v, bool flag) {
    // The value travels as a LongLong variant, the type that integer fields are compared and
    // stored as.
    return impl_ && setFieldValue(*impl_, impl_->requireField(f), static_cast<qlonglong>(v), flag);
}
bool VelRecord::setAsFloat(const QString& f, double v, bool flag) {
    return impl_ && setFieldValue(*impl_, impl_->requireField(f), v, flag);
}
bool VelRecord::setAsString(const QString& f, const QString& v, bool flag) {
    return impl_ && setFieldValue(*impl_, impl_->requireField(f), v, flag);
}
bool VelRecord::setValue(const QString& f, const QVariant& v, bool flag) {
    return impl_ && setFieldValue(*impl_, impl_->requireField(f), v, flag);
}
// An empty handle counts as null, whatever the field name.
bool VelRecord::isNull(const QString& f) const {
    return !impl_ || fieldIsNull(*impl_, impl_->requireField(f));
}
bool VelRecord::setIsNull(const QString& f, bool n, bool flag) {
    return impl_ && setFieldNull(*impl_, impl_->requireField(f), n, flag);
}
bool VelRecord::dataIsNull(const QString& f) const {
    return fieldByName(f).dataIsNull();
}
bool VelRecord::setDataIsNull(const QString& f, bool n, bool flag) {
    return fieldByName(f).setDataIsNull(n, flag);
}
QString VelRecord::expression(const QString& f) const {
    return fieldByName(f).expression();
}
bool VelRecord::setExpression(const QString& f, const QString& text, bool flag) {
    return fieldByName(f).setExpression(text, flag);
}

// A record is a root when its link leads to no record: the link field is missing or null, or it
// names a master that cannot be found. With PID 7 and no record 7 in the table, the record is a
// root too. An empty handle is also one.
bool VelRecord::isRoot(const QString& linkField) const {
    if (!impl_) return true;
    // findField() rather than fieldByName(), so that a table without the link field answers true
    // instead of throwing.
    const VelField link = findField(linkField.isEmpty() ? QStringLiteral("PID") : linkField);
    if (link.isEmpty() || link.isNull()) return true;
    // A field that declares no master links the record's own table.
    if (!link.schema().isForeignKey()) return table().findByID(link.asInteger()).isEmpty();
    return link.masterRecord().isEmpty();
}

VelTable VelRecord::asTable(const QString& field) const {
    return fieldByName(field).asTable();
}

VelRecord VelRecord::masterRecord(const QString& linkField) const {
    return fieldByName(linkField).masterRecord();
}

namespace {

// The detail table and link field that detailRecords' texts name from a record of this table:
// null and -1 when there is none.
std::pair<TableImpl*, int> resolveDetail(const std::shared_ptr<TableImpl>& self,
                                         const DatabaseImpl& db, const QString& table,
                                         const QString& link) {
    // A name without namespace is taken in this record's namespace first.
    const QString& nameSpace = self->schema->nameSpace;
    TableImpl* detail = nullptr;
    // From namespace "a" the text "Items" is tried as "a:Items" and then as "Items"; a text with a
    // colon is looked up only as it stands.
    if (!table.contains(QLatin1Char(':')) && !nameSpace.isEmpty())
        detail = db.find(nameSpace + QLatin1Char(':') + table);
    if (!detail) detail = db.find(table);
    if (!detail) return {nullptr, -1};
    int field = -1;
    if (link.isEmpty()) {
        const VelTable selfHandle = Access::table(self);
        // Without a link text, the first field in schema order whose link names this table is
        // taken, even if a later one links here too.
        for (const FieldSchemaImpl& f : detail->schema->fields) {
            if (!f.link.isEmpty() && selfHandle.isSelfName(f.link)) {
                field = f.index;
                break;
            }
        }
    } else {
        // "~F" names F: a view of the text past the "~", copying nothing.
        field = detail->schema->findField(
            link.startsWith(QLatin1Char('~'))
                ? QString::fromRawData(link.constData() + 1, link.size() - 1)
                : link);
    }
    // The table may be found while the field is not, so the caller has to test the field for -1 as
    // well.
    return {detail, field};
}

}  // namespace

// Finds the detail table and its link field, then asks that field's index for the records holding
// this record's id. The result is a list of handles taken now; detail records inserted later do
// not join it.
VelRecordList VelRecord::detailRecords(const QString& table, const QString& link, bool) const {
    VelRecordList result;
    if (!impl_) return result;
    const TableImpl& self = *impl_->table;
    const ModelImpl* model = modelOf(self);
    std::pair<TableImpl*, int> found{nullptr, -1};
    if (!model) {
        auto db = self.database.lock();  // a database handle may outlive its model
        if (!db) return result;
        // Without a model there is no schema generation to check a kept answer against, so the
        // names are resolved on every call.
        found = resolveDetail(impl_->table, *db, table, link);
    } else {
        // Rules name the detail table and link by the same few texts each time: resolved once
        // per schema generation, found by the texts themselves, wherever they are held.
        const size_t slot =
            (static_cast<size_t>(qHash(table)) * 31u + qHash(link)) * 0x9E3779B97F4A7C15ull >> 62;
        // Made at the first lookup, so a table never asked for details carries no array. The shift
        // by 62 leaves the top two bits of the hash, slots 0 to 3, so kDetailHits must be at least
        // 4.
        if (!self.detailHits)
            self.detailHits = std::make_unique<TableImpl::DetailHit[]>(TableImpl::kDetailHits);
        TableImpl::DetailHit& hit = self.detailHits[slot];
        // The hash only picks the slot; the texts decide. Two pairs of texts that share a slot
        // replace each other, and a changed schema generation discards the kept table pointer
        // before it is used.
        if (hit.generation != model->schemaGeneration || !sameChars(hit.table, table) ||
            !sameChars(hit.link, link)) {
            auto db = self.database.lock();
            if (!db) return result;
            const std::pair<TableImpl*, int> resolved =
                resolveDetail(impl_->table, *db, table, link);
            // The texts are copies of their own: a caller's literal may go before this table.
            hit = TableImpl::DetailHit{QString(table.constData(), table.size()),
                                       QString(link.constData(), link.size()),
                                       model->schemaGeneration, resolved.first, resolved.second};
        }
        // A failed lookup is kept as well, as a null table or field -1, and answers until the
        // schema generation changes.
        found = {hit.detail, hit.field};
    }
    // A detail table without records answers at once (an item without norm items, say).
    if (!found.first || found.second < 0 || found.first->records.empty()) return result;
    // The first call for a field builds its index from all records of the detail table; later
    // calls find it there, kept current by the raw operations of TableImpl.
    for (RecordImpl* r :
         found.first->ensureIndex(found.second).find(static_cast<qlonglong>(impl_->id)))
        result.add(Access::record(r->shared_from_this()));
    return result;
}
UlmData VelRecord::evalExpr(const QString& text) const {
    VelRecordScope scope(*this);
    return velEngine().defaultUlmEngine().evaluate(text, &scope);
}

// Goes through VelTable::remove(), so journal, observer and delete events take part. A record that
// is not in its table is left as it is, and the handle keeps the record and its values afterwards.
void VelRecord::Delete() {
    if (impl_ && impl_->inTable()) Access::table(impl_->table).remove(*this);
}
