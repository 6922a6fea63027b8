// The field values an insert edit gives for its record, by key ("$id" among them when given),
// read in the order a JSON object keeps its keys, so that a record is filled, and its faults
// are named, as from the object itself. An edit script's plainest inserts are read straight
// into it, with no JSON object made for each.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace zorhost {

class RecordValues {
  public:
    struct Entry {
        QString key;
        QJsonValue value;
    };

    // Walks the values in order, as a JSON object's iterator does.
    class Iterator {
      public:
        explicit Iterator(const Entry* at) : at_(at) {}
        const QString& key() const { return at_->key; }
        const QJsonValue& value() const { return at_->value; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

      private:
        const Entry* at_;
    };

    RecordValues() = default;
    // The object's values, in its order.
    static RecordValues fromObject(const QJsonObject& object) {
        RecordValues values;
        values.entries_.reserve(static_cast<size_t>(object.size()));
        for (auto it = object.begin(); it != object.end(); ++it)
            values.entries_.push_back({it.key(), it.value()});
        return values;
    }

    // Adds a value under a key of printable ASCII, in the place a JSON object gives that key
    // (keys in order of their characters); false, adding nothing, when the key is there already.
    bool insertAscii(QString key, QJsonValue value) {
        auto at = entries_.begin();
        while (at != entries_.end() && at->key < key) ++at;
        if (at != entries_.end() && at->key == key) return false;
        entries_.insert(at, Entry{std::move(key), std::move(value)});
        return true;
    }

    // The value under a key, undefined when there is none.
    QJsonValue value(const QString& key) const {
        for (const Entry& entry : entries_)
            if (entry.key == key) return entry.value;
        return QJsonValue(QJsonValue::Undefined);
    }

    bool isEmpty() const { return entries_.empty(); }
    QJsonObject toObject() const {
        QJsonObject object;
        for (const Entry& entry : entries_) object.insert(entry.key, entry.value);
        return object;
    }

    Iterator begin() const { return Iterator(entries_.data()); }
    Iterator end() const { return Iterator(entries_.data() + entries_.size()); }

  private:
    std::vector<Entry> entries_;
};

}  // namespace zorhost
