// Tables, their index files and static views.
//
// A table has a namespace, a name and a full name: "FBFX:NormItem" has namespace "FBFX", name
// "NormItem" and full name "FBFX:NormItem"; a table without namespace has its name as full name.
// Records keep their order (positions 0..recordCount()-1).
//
// Costs: findByID, masterRecord and detailRecords are O(1) plus the size of the answer (internal
// indexes on id and on every link field); locate uses an index on its field when there is one
// (then it costs the records that hold the value, and for a whole number from 0 up, such as an
// id, no hashing), else scans; appending is O(1); inserting,
// removing and moving are O(n) in the table's size; a write to an indexed field costs the
// records that share its old value.
//
// Events: append and insert raise before-insert (a handler may refuse: the record is not
// inserted, no error) and after-insert; remove raises after-delete; move raises before-move
// (refusable). Detail records are not removed with their master.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "vel/VelFwd.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"

// A named index of a table: the records of the indexed table whose key field equals a value.
class VelIndexFile {
  public:
    VelIndexFile() = default;
    bool isEmpty() const { return table_ == nullptr; }
    explicit operator bool() const { return table_ != nullptr; }
    QString name() const { return name_; }
    // The matching records in table order; empty for an empty index file.
    VelRecordList records(const QVariant& value) const;

  private:
    friend class vel_detail::Access;
    VelIndexFile(std::shared_ptr<vel_detail::TableImpl> table, int field, QString name)
        : table_(std::move(table)), field_(field), name_(std::move(name)) {}
    std::shared_ptr<vel_detail::TableImpl> table_;  // the indexed table
    int field_ = -1;
    QString name_;
};

class VelIndexFiles {
  public:
    int count() const;
    // The index file of that name (letter case ignored), empty when the table has none.
    VelIndexFile find(const QString& name) const;

  private:
    friend class vel_detail::Access;
    explicit VelIndexFiles(std::shared_ptr<vel_detail::TableImpl> table)
        : table_(std::move(table)) {}
    std::shared_ptr<vel_detail::TableImpl> table_;
};

// A filter for static views: accept returns true for records that the view keeps.
class VelFilterRecordEvent {
  public:
    VelFilterRecordEvent() = default;
    explicit VelFilterRecordEvent(std::function<bool(const VelRecord&)> accept)
        : accept_(std::move(accept)) {}
    bool isEmpty() const { return !accept_; }
    bool accept(const VelRecord& record) const { return !accept_ || accept_(record); }

  private:
    std::function<bool(const VelRecord&)> accept_;
};

// A snapshot of the records of a table that matched when the view was made.
class VelView {
  public:
    VelView() = default;
    QString name() const { return name_; }
    int count() const { return records_.count(); }
    VelRecord operator[](int position) const { return records_[position]; }
    const VelRecordList& records() const { return records_; }

    VelView(QString name, VelRecordList records)
        : name_(std::move(name)), records_(std::move(records)) {}

  private:
    QString name_;
    VelRecordList records_;
};

class VelTable {
  public:
    VelTable() = default;
    explicit VelTable(IVelTable* raw);  // the handler bases wrap raw tables with this
    bool isEmpty() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const VelTable& other) const { return impl_ == other.impl_; }
    bool operator!=(const VelTable& other) const { return impl_ != other.impl_; }

    VelModel model() const;  // empty once the model is gone
    // The model's doCommandMode(), reached without making handles (0 once the model is gone or
    // for an empty handle): what nearly every handler reads first. The same of a record and of
    // a field reads its table's model.
    int doCommandMode() const;
    // The model's schemaGeneration(), reached the same way (0 once the model is gone or for an
    // empty handle): a handler checks its cached look-ups with it.
    qint64 schemaGeneration() const;
    VelDatabase database() const;
    QString name() const;
    QString fullName() const;
    QString nameSpace() const;
    // True when the text equals the full name, or, for a text without namespace, the name
    // (letter case ignored).
    bool isSelfName(const QString& text) const;
    // The record whose table field holds this nested table; empty for a top-level table.
    VelRecord ownerRecord() const;

    int recordCount() const;
    VelRecord operator[](int position) const;  // empty out of range
    VelRecord records(int position) const { return (*this)[position]; }
    VelRecord findByID(int id) const;
    // The first record in table order whose field equals the value, or empty.
    VelRecord locate(const QString& field, const QVariant& value) const;

    // A record of this table's schema, outside the table (no events while it is filled), with a
    // fresh id: the next after the largest id the table has seen, or once that passes the 32-bit
    // range, the lowest free one (VelException when none is left). An undone edit (a cancelled
    // update, a rolled-back transaction) gives back the ids it took.
    VelRecord newRecord() const;
    // The id the next fresh record takes while fresh ids follow the largest seen: one past the
    // largest id the table has held, deleted records included (2^31 once that passes the
    // range). It is part of the model: a saved model keeps it, so that a record made after a
    // reload never takes the id of one deleted before the save.
    qint64 nextId() const;
    // Sets that counter, as a saved model gives it back. Throws VelException for a counter
    // outside 1..2^31 or not past every id the table holds. Journaled like the ids it counts.
    void setNextId(qint64 next);
    // Inserts a record made by newRecord (raising before- and after-insert). Returns false when
    // a handler refused it. Throws VelException for a record of another table, one already in
    // a table, or a duplicate id.
    bool append(const VelRecord& record);
    bool insert(int position, const VelRecord& record);
    // Appends each record in turn; a record of another table is copied field by field.
    void appendFrom(const VelRecordList& list);
    // Removes the record (raising after-delete); false when it is not in this table.
    bool remove(const VelRecord& record);
    // Moves the record at from to position to (raising before-move); false when refused or out
    // of range.
    bool move(int from, int to);

    qint64 tag() const;
    void setTag(qint64 value);

    VelIndexFiles indexFiles() const;
    VelTableSchema tableSchema() const;
    // A snapshot of the records that match the condition "Field = value" (spaces optional; an
    // empty condition matches all) and that the filter accepts. Throws VelException for a
    // condition it cannot read or a field the table lacks.
    VelView createStaticView(const QString& name, const QString& condition,
                             const VelFilterRecordEvent& filter = VelFilterRecordEvent()) const;

  private:
    friend class vel_detail::Access;
    explicit VelTable(std::shared_ptr<vel_detail::TableImpl> impl) : impl_(std::move(impl)) {}
    vel_detail::TableImpl* impl() const { return impl_.get(); }
    const std::shared_ptr<vel_detail::TableImpl>& sharedImpl() const { return impl_; }
    std::shared_ptr<vel_detail::TableImpl> impl_;
};
