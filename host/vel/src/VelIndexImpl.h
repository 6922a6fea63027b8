// A table's indexes: its records by id, and by the values of a field. Apart from the rest of
// the platform's internals so that the tables' look-ups can be read and changed on their own.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <unordered_map>
#include <vector>

#include "vel/vel.h"

namespace vel_detail {

class RecordImpl;

// The records of one table whose field holds a value; buckets keep no order, queries sort by
// position. A number that is a whole one from 0 up to about twice the keys held (what a link
// field holds: ids, which run from 1 up) finds its bucket in a vector by that number, any other
// value in a hash: a link's look-up costs no hashing, and keys set far apart no more than a hash.
class FieldIndex {
  public:
    FieldIndex(int field, VelDataType type) : field_(field), text_(type == VelDataType::String) {}
    int field() const { return field_; }
    void add(RecordImpl* record, const QVariant& value);
    void remove(RecordImpl* record, const QVariant& value);
    std::vector<RecordImpl*> find(const QVariant& value) const;  // in table order
    RecordImpl* first(const QVariant& value) const;              // in table order; null for none

  private:
    using Bucket = std::vector<RecordImpl*>;
    Bucket* bucket(const QVariant& value, bool create);
    const Bucket* bucket(const QVariant& value) const;
    // The dense slot of a number key, or -1 when the key is not one the vector can hold.
    static qint64 slotOf(double key);
    void growDense(size_t slot);  // makes room for the slot and moves the hash's keys below it
    int field_;
    bool text_;
    QHash<QString, Bucket> byText_;
    std::vector<Bucket> dense_;                    // by whole number; empty buckets where none
    std::unordered_map<double, Bucket> byNumber_;  // every other number
    size_t keys_ = 0;                              // number keys held, in either
};

// The records of a table by id. Ids below the dense bound index a vector, any other one a hash:
// fresh ids run from 1 up, so most tables need the vector alone, and ids set far apart cost no
// more than a hash.
class IdIndex {
  public:
    RecordImpl* find(int id) const {
        if (id >= 0 && static_cast<size_t>(id) < dense_.size()) return dense_[id];
        if (sparse_.empty()) return nullptr;
        const auto it = sparse_.find(id);
        return it == sparse_.end() ? nullptr : it->second;
    }
    bool contains(int id) const { return find(id) != nullptr; }
    void insert(int id, RecordImpl* record);  // replaces the one held under that id
    void erase(int id);
    void clear();

  private:
    std::vector<RecordImpl*> dense_;  // by id; null where none
    std::unordered_map<int, RecordImpl*> sparse_;
    size_t count_ = 0;
};

// The key a lookup compares a text field's values with: a text as it stands, every other value
// converted to the field's type. Sets ok false when the value does not convert.
QVariant lookupKey(VelDataType type, const QVariant& value, bool& ok);

// A key as the field's index compares records with it: texts as texts, every other type as its
// number, exactly. A scan that compared values within a fuzzy bound would select other records
// than the index does for the same condition. A null key matches nothing.
class IndexKey {
  public:
    IndexKey(VelDataType type, const QVariant& key);
    bool heldBy(const RecordImpl& record, int field) const;

  private:
    bool valid_, text_;
    QString keyText_;
    double keyNumber_;
};

}  // namespace vel_detail
