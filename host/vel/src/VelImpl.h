// The data platform's internals, shared by its units. Not installed, not seen by callers.
//
// Ownership: ModelImpl owns its databases, a database its tables, a table its records, a record
// the nested tables of its table fields. A record refers back to its table by shared pointer,
// so that a deleted or outstanding record stays readable; the cycle is broken when a table is
// released (its database goes, or its owner record goes). Tables refer to their model and
// database weakly: handles that outlive the model no longer reach it. A record and its value
// slots are made in pools of its table; since every record holds its table, the slots' pool
// lives as long as any record, and the records' own pool lives on until the last record's
// block is back.
//
// Invariants of a table: records[i]->pos == i; byId holds exactly the records in the table;
// every FieldIndex holds exactly the non-null values of its field of the records in the table.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "VelAccess.h"
#include "VelIndexImpl.h"
#include "VelJournal.h"
#include "VelPoolImpl.h"
#include "vel/vel.h"

class IVelRecord {
  protected:
    ~IVelRecord() = default;
};
class IVelTable {
  protected:
    ~IVelTable() = default;
};
class IVelField {
  protected:
    ~IVelField() = default;
};

namespace vel_detail {

struct FieldSchemaImpl {
    QString name;
    QString nameLower;
    int kind = vfkData;
    VelDataType type = VelDataType::String;
    QString link;
    QString expr;
    UlmExpression formula;  // expr parsed once, with the table; empty when it does not parse
    int index = 0;
    // The master table that link names in the table's database, found once per schema
    // generation of the model (tables are never removed from a living model).
    mutable TableImpl* master = nullptr;
    mutable qint64 masterGeneration = -1;
    std::shared_ptr<TableSchemaImpl> nested;
};

// Whether two texts hold the same characters, compared in place: the check of a cached look-up.
inline bool sameChars(const QString& a, const QString& b) {
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(),
                                               sizeof(QChar) * static_cast<size_t>(a.size())) == 0;
}

struct TableSchemaImpl {
    QString name;
    QString nameSpace;
    QString fullName;
    QString fullNameLower;
    std::vector<FieldSchemaImpl> fields;
    QHash<QString, int> fieldExact;
    QHash<QString, int> fieldLower;
    std::vector<VelIndexDef> indexes;
    QStringList macros;
    TableImpl* table = nullptr;  // null for the shared schema of nested tables

    int findField(const QString& name) const {
        // Callers name fields mostly by the same constant texts: the answer for a text is kept
        // by its address, with a copy of the text compared on every hit, so that an address
        // reused for another text never gives the wrong field.
        const quintptr address = reinterpret_cast<quintptr>(name.constData());
        FieldHit& hit = hits_[(address * 0x9E3779B97F4A7C15ull) >> (64 - kHitBits)];
        if (hit.address == name.constData() && sameChars(hit.text, name)) return hit.field;
        int field = -1;
        auto it = fieldExact.constFind(name);
        if (it != fieldExact.constEnd())
            field = it.value();
        else
            field = fieldLower.value(name.toLower(), -1);
        // The held text is a copy of its own: a name may be a literal of a plug-in that is
        // unloaded before this schema goes, and sharing its characters would outlive them.
        if (!name.isEmpty())
            hit = FieldHit{name.constData(), QString(name.constData(), name.size()), field};
        return field;
    }

  private:
    struct FieldHit {
        const QChar* address = nullptr;  // where the looked-up text's characters were
        QString text;
        int field = -1;
    };
    static constexpr int kHitBits = 6;
    mutable FieldHit hits_[1 << kHitBits];
};

// Converts a value to a field's data type. Null stays null; an empty text for a number or
// boolean field is null. Sets ok false when the value does not convert.
QVariant convertTo(VelDataType type, const QVariant& value, bool& ok);
double variantToFloat(const QVariant& value);
qint64 variantToInt(const QVariant& value);
bool variantToBool(const QVariant& value);
QString variantToString(const QVariant& value);
// Whether a value is of one of the number types (a boolean is not).
bool isNumeric(const QVariant& v);

struct Binding {
    qint64 seq = 0;
    VelEventKind kind = VelEventKind::AfterUpdate;
    bool delayed = false;
    QString database;
    QString table;
    QString field;
    IPaxInterface* handler = nullptr;
    QString handlerClass;
    QString description;
};
using BindingList = std::vector<Binding>;
using BindingListPtr = std::shared_ptr<const BindingList>;

struct TableBindings {
    QHash<QString, BindingListPtr> afterUpdate;   // by field in lower case
    QHash<QString, BindingListPtr> beforeUpdate;  // by field in lower case
    BindingListPtr afterInsert, beforeInsert, afterDelete, beforeMove;
};
// The key of a table's bindings: its database and full name, case folded.
inline QString keyOf(const QString& database, const QString& table) {
    return database.toLower() + QChar(0x1f) + table.toLower();
}

// A table's way to its model: weak, so that tables and records that outlive their model no
// longer reach it, and read without taking a reference. A model and what it holds belong to one
// thread, so a model whose weak reference has not expired is there; its outermost cascade holds
// it while handlers run (ModelImpl::Cascade).
class ModelLink {
  public:
    ModelLink& operator=(const std::weak_ptr<ModelImpl>& model) {
        weak_ = model;
        raw_ = model.lock().get();
        return *this;
    }
    ModelImpl* get() const { return weak_.expired() ? nullptr : raw_; }
    std::shared_ptr<ModelImpl> lock() const { return weak_.lock(); }

  private:
    std::weak_ptr<ModelImpl> weak_;
    ModelImpl* raw_ = nullptr;
};

class TableImpl : public IVelTable, public std::enable_shared_from_this<TableImpl> {
  public:
    TableImpl() = default;
    ~TableImpl() {
        if (recordPool) recordPool->release();
    }
    TableImpl(const TableImpl&) = delete;
    TableImpl& operator=(const TableImpl&) = delete;
    ModelLink model;
    std::weak_ptr<DatabaseImpl> database;
    RecordImpl* owner = nullptr;  // for a nested table: the record whose field holds it
    std::shared_ptr<TableSchemaImpl> schema;
    QString fullName;    // "T.F" for nested tables
    QString bindingKey;  // database and full name in lower case: how bindings find it
    std::vector<std::shared_ptr<RecordImpl>> records;
    IdIndex byId;
    std::vector<std::unique_ptr<FieldIndex>> indexes;  // by field; null where none
    qint64 tag = 0;
    // Fresh ids follow the largest id seen; past the 32-bit range they are the lowest free ones.
    // The counters are part of what the journal restores: an insert that is undone gives its
    // id back.
    qint64 nextId = 1;
    qint64 reuseId = 1;
    // The table's bindings resolved by field, valid while `version` is the model's
    // bindingVersion: dispatch indexes arrays in place of hashing names.
    struct ResolvedBindings {
        qint64 version = -1;
        std::vector<BindingListPtr> afterUpdate, beforeUpdate;  // by field
        BindingListPtr afterInsert, beforeInsert, afterDelete, beforeMove;
    };
    mutable ResolvedBindings resolved;
    // detailRecords' look-ups from this table's records: the detail table and link field that a
    // pair of texts names, kept by a hash of the texts (with copies compared on every hit) while
    // the model's schema generation stays; tables are never removed from a living model. Made
    // with the first look-up: most tables (the nested ones of every record) never make one, and
    // a table without them stays small.
    struct DetailHit {
        QString table, link;
        qint64 generation = -1;
        TableImpl* detail = nullptr;
        int field = -1;
    };
    static constexpr int kDetailHits = 4;
    mutable std::unique_ptr<DetailHit[]> detailHits;
    // The value slots of its records. Every record holds its table, so the pool outlives them.
    BlockPool slotPool;
    RecordPool* recordPool = nullptr;  // made with the first record

    std::shared_ptr<RecordImpl> makeRecord();
    int freshId();  // throws VelException when every positive 32-bit id is taken
    void noteId(int id) { setIdCounters(std::max<qint64>(nextId, qint64(id) + 1), reuseId); }
    // A new record given another id gives its fresh one back when it was the last one handed
    // out, so that making a record with an id of its own does not use up a fresh id.
    void giveBackId(int id) {
        if (qint64(id) + 1 == nextId && !byId.contains(id)) setIdCounters(nextId - 1, reuseId);
    }
    void setIdCounters(qint64 next, qint64 reuse);  // journaled
    FieldIndex& ensureIndex(int field);
    // Raw changes: no events, no journal; they keep the invariants.
    void rawInsert(int position, const std::shared_ptr<RecordImpl>& record);
    void rawRemove(RecordImpl* record);
    void rawMove(int from, int to);
    void rawStore(RecordImpl* record, int field, const VelFieldValue& value);
    void release();  // drops every record (model teardown)
    void renumber(int from, int to);
};

// A record's values are typed 8-byte slots, one per field: a double, a 64-bit integer, a bool
// or, for a text field, a QString in place, as the field's data type says; for a table field, the
// nested table. A bit per field says whether it holds a value; every field starts null. The
// slots come from the table's pool; expression texts are kept in an array made on the first
// non-empty one.
union ValueSlot {
    double number;
    qint64 integer;
    bool boolean;
    quint64 bits;  // a word of null bits
    QString text;
    std::shared_ptr<TableImpl>* nested;  // owned by the record
    ValueSlot() : bits(0) {}
    ~ValueSlot() {}
    ValueSlot(const ValueSlot&) = delete;
    ValueSlot& operator=(const ValueSlot&) = delete;
};
static_assert(sizeof(ValueSlot) == 8, "a value slot is 8 bytes");

class RecordImpl : public IVelRecord, public std::enable_shared_from_this<RecordImpl> {
  public:
    explicit RecordImpl(std::shared_ptr<TableImpl> owner);  // every field null
    ~RecordImpl();
    RecordImpl(const RecordImpl&) = delete;
    RecordImpl& operator=(const RecordImpl&) = delete;
    std::shared_ptr<TableImpl> table;
    int id = 0;
    int pos = -1;
    qint64 tag = 0;
    bool deleted = false;

    bool inTable() const { return pos >= 0; }
    // Never put in a table: no part of the model yet, so writes to it are no change of the model
    // (a record removed from its table is deleted and may come back with its values).
    bool neverInserted() const { return pos < 0 && !deleted; }
    const FieldSchemaImpl& fieldSchema(int field) const { return table->schema->fields[field]; }
    int fieldCount() const { return static_cast<int>(table->schema->fields.size()); }
    // The field's index, or throws VelException naming table and field.
    int requireField(const QString& name) const;
    // The stored value, or for a calculated field the value of its formula now.
    VelFieldValue read(int field) const;

    // The stored state of a field (a calculated or table field's is null).
    VelFieldValue stored(int field) const;
    QVariant storedData(int field) const;  // invalid for null
    bool storedIsNull(int field) const { return (nullBits(field) >> (field & 63) & 1) == 0; }
    // Whether the stored state equals a value converted to the field's type, as
    // VelFieldValue's == compares them.
    bool holds(int field, const VelFieldValue& value) const;
    // Raw: no index, events or journal (TableImpl::rawStore keeps the indexes). The value is
    // converted to the field's type.
    void store(int field, const VelFieldValue& value);
    // A stored value as a double or qint64 read converts it, read in place: false (and nothing
    // read) for a calculated or table field, and for types whose reads need the conversions.
    template <typename T>
    bool storedAs(int field, T& value) const;
    // The nested table of a table field; null for any other field.
    std::shared_ptr<TableImpl> nestedTable(int field) const;
    void setNestedTable(int field, std::shared_ptr<TableImpl> nested);

  private:
    quint64& nullBits(int field) const { return slots_[-1 - (field >> 6)].bits; }
    void setNull(int field, bool isNull);
    // One per field; the words of null bits lie just ahead of the first.
    ValueSlot* slots_ = nullptr;
    std::unique_ptr<QString[]> expressions_;  // by field; null while every one is empty
};

// Defined here so that the field handles' numeric reads, in their own unit, stay inline.
template <typename T>
inline bool RecordImpl::storedAs(int field, T& value) const {
    const FieldSchemaImpl& schema = fieldSchema(field);
    if (schema.kind == vfkCalculated || schema.kind == vfkTable) return false;
    const bool isNull = storedIsNull(field);
    const ValueSlot& own = slots_[field];
    switch (schema.type) {
        case VelDataType::Boolean:
            value = !isNull && own.boolean ? T(1) : T(0);
            return true;
        case VelDataType::Integer:
            value = isNull ? T(0) : static_cast<T>(own.integer);
            return true;
        case VelDataType::Float:
            // An integer read of a number rounds and bounds it: the conversion does that.
            if (!std::is_floating_point<T>::value) return false;
            value = isNull ? T(0) : static_cast<T>(own.number);
            return true;
        case VelDataType::String:
            break;
    }
    return false;
}

// The raw field that event interfaces receive.
struct FieldRef : IVelField {
    FieldRef(RecordImpl* r, int f) : record(r), field(f) {}
    RecordImpl* record;
    int field;
};

struct JournalEntry {
    // IdCounter: the table's nextId (tag) and reuseId (tag2) before fresh ids were taken.
    // DelayedFlag: the flag (tag) of the waiting delayed call numbered tag2, for record, field
    // and handler, before a later write gave it its own.
    enum Kind {
        Value,
        Insert,
        Delete,
        Move,
        RecordTag,
        TableTag,
        CommandMode,
        IdCounter,
        DelayedFlag
    } kind;
    std::shared_ptr<RecordImpl> record;
    std::shared_ptr<TableImpl> table;
    int field = -1;
    VelFieldValue old;
    int pos = 0;
    int pos2 = 0;
    qint64 tag = 0;
    qint64 tag2 = 0;
    IPaxInterface* handler = nullptr;
};

struct DelayedCall {
    std::shared_ptr<RecordImpl> record;
    int field;
    IPaxInterface* handler;
    QString handlerClass;
    bool flag;
    qint64 seq;  // tells a call apart from a later one for the same record, field and handler
};
using DelayedKey = std::tuple<RecordImpl*, int, IPaxInterface*>;

// The position of each waiting delayed call in the queue, by record, field and handler. An edit
// mostly queues a few calls: up to kFlat they are searched in place, so that queueing one
// allocates nothing; past that they go to a tree, so that a large batch stays cheap per call.
class DelayedIndex {
  public:
    size_t* find(const DelayedKey& key) {
        if (!tree_.empty()) {
            auto it = tree_.find(key);
            return it == tree_.end() ? nullptr : &it->second;
        }
        for (auto& entry : flat_)
            if (entry.first == key) return &entry.second;
        return nullptr;
    }
    const size_t* find(const DelayedKey& key) const {
        return const_cast<DelayedIndex*>(this)->find(key);
    }
    // Adds the call at `position` unless the key is held: the position held, and whether added.
    std::pair<size_t, bool> emplace(const DelayedKey& key, size_t position) {
        if (const size_t* held = find(key)) return {*held, false};
        if (tree_.empty() && flat_.size() < kFlat) {
            flat_.emplace_back(key, position);
        } else {
            tree_.insert(flat_.begin(), flat_.end());
            flat_.clear();
            tree_.emplace(key, position);
        }
        return {position, true};
    }
    void erase(const DelayedKey& key) {
        if (!tree_.empty()) {
            tree_.erase(key);
            return;
        }
        for (auto& entry : flat_) {
            if (entry.first != key) continue;
            entry = flat_.back();
            flat_.pop_back();
            return;
        }
    }
    void clear() {
        flat_.clear();
        tree_.clear();
    }

  private:
    static constexpr size_t kFlat = 16;
    std::vector<std::pair<DelayedKey, size_t>> flat_;  // in use while the tree is empty
    std::map<DelayedKey, size_t> tree_;
};

class ModelImpl : public std::enable_shared_from_this<ModelImpl> {
  public:
    ~ModelImpl();
    std::vector<std::shared_ptr<DatabaseImpl>> databases;
    int commandMode = 0;
    int pauseCount = 0;
    int maxDepth = 1000;
    int depth = 0;
    VelObserver* observer = nullptr;
    // Changes whenever a database or table is added: the values come from one counter of the
    // process, so no two models, and no two schemas of one model, share one.
    qint64 schemaGeneration = nextSchemaGeneration();
    static qint64 nextSchemaGeneration();
    void schemaChanged() { schemaGeneration = nextSchemaGeneration(); }

    // Journal and updates.
    struct UpdateMark {
        size_t journal;
        size_t queue;
    };
    std::vector<UpdateMark> updates;
    bool inTransaction = false;
    size_t txJournal = 0;
    // The delayed calls waiting when the transaction began: the first txQueueSize entries of the
    // queue, as long as calls are only added; a copy is taken only before any is taken away
    // (an edit that ends or cancels a batch), so that an edit costs nothing per waiting call.
    size_t txQueueSize = 0;
    bool txQueueSaved = false;
    std::vector<DelayedCall> txQueue;
    std::vector<UpdateMark> txUpdates;  // the updates open when the transaction began
    int txPause = 0;
    void saveTxQueue();
    ChunkedJournal<JournalEntry> journal;
    bool journaling() const { return inTransaction || !updates.empty(); }
    void record(JournalEntry entry) {
        if (journaling()) journal.push_back(std::move(entry));
    }
    // Undoes the journal down to that length, silently. With inverses, adds for each entry of
    // the transaction undone the entry that makes it again (the latest first).
    void undoTo(size_t position, std::vector<JournalEntry>* inverses = nullptr);
    // Rolls the open transaction back: the body of rollbackTransaction, also undoEdit's.
    void rollBack(std::vector<JournalEntry>* inverses);
    // Names the state of the model for the records of edits: a commit gives it a fresh stamp,
    // a rollback gives back the one it had, an undo or redo the one its record names.
    qint64 stamp = 0;
    qint64 lastStamp = 0;
    qint64 txStamp = 0;
    void undo(const JournalEntry& entry);
    // The entry whose undoing undoes the undoing of this one, in the state before it is undone.
    JournalEntry inverseOf(const JournalEntry& entry) const;
    // Entries older than the transaction that a cancelled update undid within it, by position.
    struct Undone {
        size_t position;
        JournalEntry entry;
        JournalEntry inverse;
    };
    std::vector<Undone> txUndone;
    void redoUndone();  // makes them again and puts them back in the journal
    // Where the waiting delayed call that a DelayedFlag entry changed is in the queue, or the
    // queue's size when that call is not waiting.
    size_t waitingCall(const JournalEntry& entry) const;
    void trimJournal() {
        if (!journaling()) journal.clear();
    }

    // Delayed calls: one per record, field and handler, carrying the last write's flag. They
    // run once the model is settled: no update open and no edit's cascade (a write, insert,
    // delete or move with the events it sets off, delayed calls included) in progress.
    std::vector<DelayedCall> queue;
    std::vector<DelayedCall> spareCalls;  // always empty: the buffer of the last round
    DelayedIndex queued;                  // the position of each waiting call in the queue
    qint64 nextCallSeq = 1;
    int cascade = 0;  // depth of the cascades in progress
    void enqueue(RecordImpl& target, int field, const Binding& binding, bool flag);
    void truncateQueue(size_t size);
    void rebuildQueued();
    void flushQueue();
    // Runs the waiting delayed calls when the model is settled; a failure drops those left.
    void settle();

    // Bindings.
    qint64 nextSeq = 1;
    QHash<QString, TableBindings> bindings;
    qint64 bindingVersion = 0;  // changes with every binding made or removed
    void bind(const Binding& binding);
    void unbind(const Binding& binding);
    BindingListPtr* slot(TableBindings& tb, VelEventKind kind, const QString& fieldLower,
                         bool create);
    // The handlers bound to an event of the table, or null. The list stays alive for the whole
    // of a dispatch that walks it, even when a handler binds or unbinds meanwhile: lists that
    // a nested call's resolution lets go wait in retiredBindings until no handler runs.
    const BindingList* find(const TableImpl& table, VelEventKind kind, int field) const;
    void resolve(const TableImpl& table) const;  // fills table.resolved
    mutable std::vector<BindingListPtr> retiredBindings;
    bool stillBound(const TableImpl& table, int field, IPaxInterface* handler) const;

    bool eventsOn() const { return pauseCount == 0; }
    // Dispatch; each returns false when a before-handler refused.
    bool beforeUpdate(RecordImpl& record, int field, const QVariant& proposed, bool flag);
    void afterUpdate(RecordImpl& record, int field, bool flag);
    bool beforeInsert(TableImpl& table, int position, RecordImpl& record);
    void afterInsert(TableImpl& table, RecordImpl& record);
    void afterDelete(TableImpl& table, RecordImpl& record);
    bool beforeMove(TableImpl& table, int from, int to);
    // An edit's cascade, from the outermost write, insert, delete or move that raises events:
    // when it ends the waiting delayed calls run; when it fails, those it queued outside an
    // update are dropped with it.
    class Cascade {
      public:
        explicit Cascade(ModelImpl* model);
        ~Cascade();
        Cascade(const Cascade&) = delete;
        Cascade& operator=(const Cascade&) = delete;
        void end();  // the cascade succeeded

      private:
        ModelImpl* model_;
        std::shared_ptr<ModelImpl> keep_;  // the outermost cascade's: the model outlives handlers
        bool ended_ = false;
    };
    void callAfterUpdate(const QString& handlerClass, IPaxInterface* handler, RecordImpl& record,
                         int field, bool flag, bool delayed);
};

// A committed edit transaction, as rollBack needs it, and the state it left for redoing it.
struct EditRecordImpl {
    std::weak_ptr<ModelImpl> model;
    qint64 stampBefore = 0;
    qint64 stampAfter = 0;
    bool undone = false;
    // The journal from journalStart on is the edit's own; below it lie the entries of updates
    // open before the edit, which the record holds while the model has dropped them (no update
    // is open after the edit).
    size_t journalStart = 0;
    std::vector<JournalEntry> entries;
    std::vector<JournalEntry> inverses;  // made by the undo: the latest entry's first
    std::vector<JournalEntry> prefix;
    std::vector<ModelImpl::Undone> olderUndone;
    // The delayed calls: those waiting at the start (all of them when the edit took some away)
    // and, made by the undo, those waiting at the end (only those it added, when it took none).
    size_t queueSize = 0;
    bool queueSaved = false;
    std::vector<DelayedCall> queueBefore;
    std::vector<DelayedCall> queueAfter;
    std::vector<ModelImpl::UpdateMark> updatesBefore, updatesAfter;
    int pauseBefore = 0;
    int pauseAfter = 0;
};

class DatabaseImpl : public std::enable_shared_from_this<DatabaseImpl> {
  public:
    ~DatabaseImpl();
    QString name;
    std::weak_ptr<ModelImpl> model;
    std::vector<std::shared_ptr<TableImpl>> tables;
    QHash<QString, TableImpl*> byName;   // full name in lower case
    QHash<QString, TableImpl*> byExact;  // full name as declared: most look-ups fold nothing
    TableImpl* find(const QString& fullName) const {
        if (TableImpl* table = byExact.value(fullName)) return table;
        return byName.value(fullName.toLower());
    }
};

// Writes through the platform: conversion, no-op test, events, journal, observer. Returns false
// when a before-handler refused.
bool writeField(RecordImpl& record, int field, VelFieldValue value, bool flag,
                const QVariant& proposed);
// One field of a record read and written in place: field handles and a record's access by field
// name share these, so that neither makes a handle per read or write.
bool fieldIsNull(const RecordImpl& record, int field);
bool fieldAsBoolean(const RecordImpl& record, int field);
qint64 fieldAsInt64(const RecordImpl& record, int field);
double fieldAsFloat(const RecordImpl& record, int field);
// A plain value written to an expression field becomes its own expression.
bool setFieldValue(RecordImpl& record, int field, const QVariant& value, bool flag);
// Null, or for a null field its type's zero.
bool setFieldNull(RecordImpl& record, int field, bool isNull, bool flag);
// What a record's scope reads for a field while expression texts of the record are evaluated:
// reaching a field whose own text is being evaluated is a cycle (throws VelException naming
// it); a text that setExpressions holds for the field and has not evaluated yet is evaluated
// first and its value given. False when the stored value stands.
bool expressionInput(const RecordImpl& record, int field, QVariant& value);
// The value of a text evaluated for a field of a record, as the field's type holds it: null when
// it does not evaluate or gives what the type cannot hold.
QVariant evaluateText(const RecordImpl& record, int field, const QString& text);
// The model of a table, or null when there is none or it is gone. No reference is taken: what
// runs handlers holds the model through its cascade.
inline ModelImpl* modelOf(const TableImpl& table) {
    return table.model.get();
}

}  // namespace vel_detail
