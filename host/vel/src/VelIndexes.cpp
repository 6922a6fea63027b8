// A table's indexes: its records by field value and by id, and the index files that reach them.
#include <algorithm>
#include <climits>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

using namespace vel_detail;

namespace vel_detail {

// ---- FieldIndex ----

qint64 FieldIndex::slotOf(double key) {
    // Up to the 32-bit range: ids and group numbers; a larger number is a hash key.
    if (!(key >= 0 && key <= double(INT_MAX))) return -1;
    // The cast drops any fraction, so only a whole number survives the comparison below: 7.0 gives
    // slot 7, while 7.5 gives 7, differs from the key and yields -1. The range test must come
    // first, since casting a NaN or an out-of-range double to an integer is undefined.
    const auto slot = static_cast<qint64>(key);
    return double(slot) == key ? slot : -1;
}

// Grows by at least half, so that ids rising one by one do not resize the vector each time: with
// 1000 slots, slot 1000 gives max(1001, 1500) = 1500. Hash keys below the new size must move,
// because look-ups try the vector first and would no longer reach them in the hash. keys_ stays
// the same, as the keys only change place.
void FieldIndex::growDense(size_t slot) {
    const size_t size = std::max(slot + 1, dense_.size() + dense_.size() / 2);
    dense_.resize(size);
    for (auto it = byNumber_.begin(); it != byNumber_.end();) {
        const qint64 at = slotOf(it->first);
        if (at >= 0 && static_cast<size_t>(at) < size) {
            dense_[static_cast<size_t>(at)] = std::move(it->second);
            it = byNumber_.erase(it);
        } else {
            ++it;
        }
    }
}

// With create false, returns null for a key that no record holds. With create true, makes the
// bucket and counts a new number key, so the caller must put a record in it at once: an empty
// bucket stands for a key not held. The value must not be null, which add and remove check
// beforehand. Use the pointer before the next change to the index, which may move the buckets.
FieldIndex::Bucket* FieldIndex::bucket(const QVariant& value, bool create) {
    if (text_) {
        const QString key = variantToString(value);
        if (!create) {
            auto it = byText_.find(key);
            return it == byText_.end() ? nullptr : &it.value();
        }
        return &byText_[key];
    }
    const double key = variantToFloat(value);
    const qint64 slot = slotOf(key);
    if (slot >= 0) {
        const auto at = static_cast<size_t>(slot);
        // The vector grows to take a key within twice the keys held: its slots are never much
        // more than the keys.
        if (create && at >= dense_.size() && at < 2 * keys_ + 1024) growDense(at);
        if (at < dense_.size()) {
            Bucket& found = dense_[at];
            // A slot that growDense has just filled from the hash is not empty here, so its key is
            // not counted a second time.
            if (create && found.empty()) ++keys_;
            return create || !found.empty() ? &found : nullptr;
        }
    }
    if (!create) {
        auto it = byNumber_.find(key);
        return it == byNumber_.end() ? nullptr : &it->second;
    }
    auto [it, added] = byNumber_.try_emplace(key);
    if (added) ++keys_;
    return &it->second;
}

// Null values stay out of the index, so remove and the const look-up pass over them too.
void FieldIndex::add(RecordImpl* record, const QVariant& value) {
    if (!value.isValid()) return;
    bucket(value, true)->push_back(record);
}

// The value must be the one the record was added under, since it alone leads to the bucket.
void FieldIndex::remove(RecordImpl* record, const QVariant& value) {
    if (!value.isValid()) return;
    Bucket* b = bucket(value, false);
    if (!b) return;
    auto it = std::find(b->begin(), b->end(), record);
    if (it != b->end()) b->erase(it);
    if (!b->empty()) return;
    if (text_) {
        byText_.remove(variantToString(value));
        return;
    }
    // The key's last record is gone, so keys_, which bounds the vector's growth, falls too.
    // Swapping in a fresh Bucket gives back the slot's memory, which clear() would keep; the
    // vector itself does not shrink.
    --keys_;
    const double key = variantToFloat(value);
    const qint64 slot = slotOf(key);
    if (slot >= 0 && static_cast<size_t>(slot) < dense_.size())
        Bucket().swap(dense_[static_cast<size_t>(slot)]);
    else
        byNumber_.erase(key);
}

// Must choose between vector and hash just as the other overload does, or a key would be sought
// where it is not kept.
const FieldIndex::Bucket* FieldIndex::bucket(const QVariant& value) const {
    if (!value.isValid()) return nullptr;
    if (text_) {
        auto it = byText_.constFind(variantToString(value));
        return it == byText_.constEnd() ? nullptr : &it.value();
    }
    const double key = variantToFloat(value);
    const qint64 slot = slotOf(key);
    if (slot >= 0 && static_cast<size_t>(slot) < dense_.size()) {
        const Bucket& found = dense_[static_cast<size_t>(slot)];
        return found.empty() ? nullptr : &found;
    }
    auto it = byNumber_.find(key);
    return it == byNumber_.end() ? nullptr : &it->second;
}

// The key a lookup compares a text field's values with. A stored empty text is held as a null
// QString (stored texts own their characters, and an empty one has none), which convertTo would
// read as null: a lookup of a text, empty or not, must find the records that hold it.
QVariant lookupKey(VelDataType type, const QVariant& value, bool& ok) {
    if (type == VelDataType::String && value.isValid() && value.userType() == QMetaType::QString) {
        ok = true;
        return pax::ownedCopy(value.toString());
    }
    return convertTo(type, value, ok);
}

IndexKey::IndexKey(VelDataType type, const QVariant& key)
    : valid_(key.isValid()),
      text_(type == VelDataType::String),
      keyText_(text_ && valid_ ? variantToString(key) : QString()),
      keyNumber_(!text_ && valid_ ? variantToFloat(key) : 0) {}

bool IndexKey::heldBy(const RecordImpl& record, int field) const {
    if (!valid_) return false;
    const QVariant data = record.storedData(field);
    if (!data.isValid()) return false;
    return text_ ? variantToString(data) == keyText_ : variantToFloat(data) == keyNumber_;
}

static bool byPosition(const RecordImpl* a, const RecordImpl* b) {
    return a->pos < b->pos;
}

// Sorts a copy, so the index is left as it is and the caller can change the table while going
// through the result.
std::vector<RecordImpl*> FieldIndex::find(const QVariant& value) const {
    const std::vector<RecordImpl*>* found = bucket(value);
    if (!found) return {};
    std::vector<RecordImpl*> result = *found;
    std::sort(result.begin(), result.end(), byPosition);
    return result;
}

// A single pass for the lowest position, without the copy and the sort that find() needs.
RecordImpl* FieldIndex::first(const QVariant& value) const {
    const std::vector<RecordImpl*>* found = bucket(value);
    if (!found || found->empty()) return nullptr;
    return *std::min_element(found->begin(), found->end(), byPosition);
}

// ---- IdIndex ----

void IdIndex::insert(int id, RecordImpl* record) {
    // The vector grows to take an id that lies within twice the records held: its slots are
    // never much more than the records.
    const size_t at = static_cast<size_t>(id);
    // A negative id becomes a huge size_t, so id >= 0 guards each use of at as a slot. In an empty
    // index the bound is 1024: id 1023 grows the vector, id 1024 goes to the hash.
    if (id >= 0 && at >= dense_.size() && at < 2 * count_ + 1024) {
        const size_t size = std::max(at + 1, dense_.size() + dense_.size() / 2);
        dense_.resize(size, nullptr);
        for (auto it = sparse_.begin(); it != sparse_.end();) {
            if (it->first >= 0 && static_cast<size_t>(it->first) < size) {
                // find() and erase() look no further than the vector for an id below its size, so
                // an entry left in the hash would be lost to them.
                dense_[static_cast<size_t>(it->first)] = it->second;
                it = sparse_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (id >= 0 && at < dense_.size()) {
        if (!dense_[at]) ++count_;
        dense_[at] = record;
        return;
    }
    // The second member is true only for a new id, so replacing a record leaves count_ alone.
    if (sparse_.insert_or_assign(id, record).second) ++count_;
}

void IdIndex::erase(int id) {
    const size_t at = static_cast<size_t>(id);
    if (id >= 0 && at < dense_.size()) {
        if (dense_[at]) --count_;
        dense_[at] = nullptr;
    } else {
        count_ -= sparse_.erase(id);
    }
}

void IdIndex::clear() {
    dense_.clear();
    sparse_.clear();
    count_ = 0;
}

}  // namespace vel_detail

// ---- Index files ----

VelRecordList VelIndexFile::records(const QVariant& value) const {
    VelRecordList result;
    if (!table_ || field_ < 0) return result;
    bool ok = true;
    const QVariant key = lookupKey(table_->schema->fields[field_].type, value, ok);
    // A value that does not convert to the field's type selects no records rather than raising an
    // error.
    if (!ok) return result;
    const std::vector<RecordImpl*> found = table_->ensureIndex(field_).find(key);
    result.reserve(static_cast<int>(found.size()));
    for (RecordImpl* r : found) result.add(Access::record(r->shared_from_this()));
    return result;
}

int VelIndexFiles::count() const {
    return table_ ? static_cast<int>(table_->schema->indexes.size()) : 0;
}

VelIndexFile VelIndexFiles::find(const QString& name) const {
    if (!table_) return VelIndexFile();
    for (const VelIndexDef& def : table_->schema->indexes) {
        if (def.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        // The first definition with the name decides: when its table or field cannot be found, the
        // result is an empty index file and later definitions are not tried. The other table is
        // looked up at each call, so it need not exist when the definition is added.
        std::shared_ptr<TableImpl> target = table_;
        if (!def.table.isEmpty() && !Access::table(table_).isSelfName(def.table)) {
            auto db = table_->database.lock();
            TableImpl* found = db ? db->find(def.table) : nullptr;
            if (!found) return VelIndexFile();
            target = found->shared_from_this();
        }
        const int field = target->schema->findField(def.field);
        if (field < 0) return VelIndexFile();
        return Access::indexFile(target, field, def.name);
    }
    return VelIndexFile();
}
