// Models and databases.
//
// A model holds databases in order (position 0 is the first); a database holds tables by full
// name (letter case ignored). A model lives while any VelModel handle of it is held; handles of
// its tables and records stay readable after that but no longer reach it.
//
// Editing state of a model:
// - Updates: beginUpdate/endUpdate nest; inUpdate() is true inside. cancelUpdate restores,
//   silently, everything that changed since the innermost open beginUpdate (values, expression
//   texts, inserts, deletes, moves, record and table tags, tables' counters of fresh ids) and
//   closes that update.
// - Delayed after-update bindings: a write queues one call per record, field and handler, which
//   carries the flag of the last write. The calls run once the model is settled: when the
//   outermost update ends, and outside an update when the edit's cascade ends (the outermost
//   write, insert, delete or move that raises events, with all it sets off), so that an edit
//   alone and in a batch of its own end alike. A cancelled update, or a cascade that fails
//   outside an update, drops what it queued.
// - Edit transactions (the host's own, around one user edit): the same journal, invisible to
//   inUpdate(); rollbackTransaction leaves the model exactly as it was at beginTransaction:
//   values and records, the next fresh ids, command mode, pause count, the open updates with
//   their delayed calls, also when the edit ended or cancelled an update that was open before
//   it. They do not nest.
//   Beginning one costs nothing per change or delayed call already waiting.
// - Undo of edits: commitTransactionKept commits and gives the edit's record; undoEdit takes the
//   edit back silently (no event, no observer call), leaving the model exactly as a rollback of
//   it would have; redoEdit makes it again, silently, exactly as it was committed. Both cost
//   what the edit changed. Edits are taken back latest first and made again in the reverse
//   order; an edit committed meanwhile (kept or not) ends what can be made again.
// - Paused events: beginPauseEvents/endPauseEvents nest; no event is raised in between.
// - Command mode: set by the host; doCommandMode() returns it (0 in ordinary editing).
// - Nested events are bounded (maxEventDepth, default 1000, at most velMaxEventDepthLimit): a
//   write past the bound throws VelException naming the table and field instead of exhausting
//   the stack.
//
// Bindings are kept per model, keyed by kind (delayed and plain after-update are distinct),
// database, table full name, field (letter case ignored) and handler. Binding the same key twice
// keeps one; unbinding a key that is not bound does nothing; an empty event handle binds and
// unbinds nothing. Handlers of one event run in the order their bindings were made; a binding
// made or removed while an event is dispatched takes effect from the next event.
//
// Threads: a model and everything reached from it belong to the one editing thread.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "vel/VelEditRecord.h"
#include "vel/VelEvents.h"
#include "vel/VelFwd.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"
#include "vel/VelTable.h"

class VelDatabase {
  public:
    VelDatabase() = default;
    bool isEmpty() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }

    QString name() const;
    VelModel model() const;
    VelTable findTable(const QString& fullName) const;  // empty when absent

    class Tables {
      public:
        int count() const;
        VelTable operator[](int position) const;  // in the order they were made
        VelTable find(const QString& fullName) const;

      private:
        friend class vel_detail::Access;
        explicit Tables(std::shared_ptr<vel_detail::DatabaseImpl> db) : db_(std::move(db)) {}
        std::shared_ptr<vel_detail::DatabaseImpl> db_;
    };
    Tables tables() const;

    // Makes a table. Links and index targets are resolved by name when used, so tables may be
    // made in any order. Throws VelException for a duplicate table or field name, or a malformed
    // declaration (no name, a table field without fields, a calculated field without formula).
    VelTable addTable(const VelTableDef& def);

  private:
    friend class vel_detail::Access;
    explicit VelDatabase(std::shared_ptr<vel_detail::DatabaseImpl> impl) : impl_(std::move(impl)) {}
    vel_detail::DatabaseImpl* impl() const { return impl_.get(); }
    std::shared_ptr<vel_detail::DatabaseImpl> impl_;
};

// One binding, as the model lists it.
struct VelBindingInfo {
    VelEventKind kind;
    bool delayed;
    QString database;
    QString table;
    QString field;  // empty for record events
    QString handlerClass;
    QString description;
};

class VelModel {
  public:
    VelModel() = default;
    static VelModel create();
    bool isEmpty() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const VelModel& other) const { return impl_ == other.impl_; }

    // Structure.
    VelDatabase addDatabase(const QString& name);  // throws VelException on a duplicate name
    int databaseCount() const;
    VelDatabase operator[](int position) const;  // empty out of range
    VelDatabase findDatabase(const QString& name) const;
    VelTable findTable(const QString& database, const QString& table) const;
    // The schema generation: a number that changes whenever the model's structure does (a
    // database or a table added; the platform neither removes nor renames tables or fields), and
    // stays as it is while it does not. Numbers come from one counter of the process, so no two
    // models, and no two structures of one model, share one: a cache of table and field
    // look-ups keyed by it holds exactly while the number is the same. 0 for an empty handle.
    qint64 schemaGeneration() const;

    // Command mode.
    int doCommandMode() const;
    void setCommandMode(int mode);

    // Updates.
    bool inUpdate() const;
    void beginUpdate();
    void endUpdate();     // throws VelException when no update is open
    void cancelUpdate();  // throws VelException when no update is open

    // Edit transactions of the host.
    bool inTransaction() const;
    void beginTransaction();  // throws VelException when one is open
    void commitTransaction();
    void rollbackTransaction();
    // Commits the open transaction and gives its record, for undoEdit; empty when none is open.
    VelEditRecord commitTransactionKept();
    // Takes the edit of the record back, silently: the model, its open updates with their
    // waiting delayed calls and its pause count are as they were when the edit's transaction
    // began. The model must be as that edit left it: the edit is the last one committed or
    // made again, and nothing changed it since outside an edit transaction. Throws
    // VelException, changing nothing, for an empty record, one of another model, one already
    // taken back, one that is not the model's last edit, or inside a transaction.
    void undoEdit(VelEditRecord& record);
    // Makes the edit of a record taken back again, silently, exactly as it was committed. The
    // model must be as undoEdit left it. Throws VelException, changing nothing, for an empty
    // record, one of another model, one not taken back, one whose undo is not the model's last
    // step (an edit was committed or another one taken back since), or inside a transaction.
    void redoEdit(VelEditRecord& record);

    // Paused events.
    void beginPauseEvents();
    void endPauseEvents();
    bool eventsPaused() const;

    // Removes each record from its table, raising after-delete for each, in list order.
    void batchRemoveRecord(const VelRecordList& records);

    int maxEventDepth() const;
    void setMaxEventDepth(int depth);

    // Bindings.
    void bindAfterUpdate(const QString& database, const QString& table, const QString& field,
                         const VelAfterUpdateFieldEvent& handler, const QString& description,
                         bool delayed);
    void unbindAfterUpdate(const QString& database, const QString& table, const QString& field,
                           const VelAfterUpdateFieldEvent& handler, bool delayed);
    void bindBeforeUpdate(const QString& database, const QString& table, const QString& field,
                          const VelBeforeUpdateFieldEvent& handler, const QString& description);
    void unbindBeforeUpdate(const QString& database, const QString& table, const QString& field,
                            const VelBeforeUpdateFieldEvent& handler);
    void bindAfterInsert(const QString& database, const QString& table,
                         const VelAfterInsertRecordEvent& handler, const QString& description);
    void unbindAfterInsert(const QString& database, const QString& table,
                           const VelAfterInsertRecordEvent& handler);
    void bindBeforeInsert(const QString& database, const QString& table,
                          const VelBeforeInsertRecordEvent& handler);
    void unbindBeforeInsert(const QString& database, const QString& table,
                            const VelBeforeInsertRecordEvent& handler);
    void bindAfterDelete(const QString& database, const QString& table,
                         const VelAfterDeleteRecordEvent& handler, const QString& description);
    void unbindAfterDelete(const QString& database, const QString& table,
                           const VelAfterDeleteRecordEvent& handler);
    void bindBeforeMove(const QString& database, const QString& table,
                        const VelBeforeMoveRecordEvent& handler);
    void unbindBeforeMove(const QString& database, const QString& table,
                          const VelBeforeMoveRecordEvent& handler);
    // Every binding, in the order the bindings were made.
    std::vector<VelBindingInfo> bindings() const;
    int bindingCount() const;

    // Observing.
    void setObserver(VelObserver* observer);  // not owned; null detaches
    VelObserver* observer() const;
    void note(const QString& topic, const QString& text) const;  // to the observer, if any

  private:
    friend class vel_detail::Access;
    explicit VelModel(std::shared_ptr<vel_detail::ModelImpl> impl) : impl_(std::move(impl)) {}
    vel_detail::ModelImpl* impl() const { return impl_.get(); }
    std::shared_ptr<vel_detail::ModelImpl> impl_;
};

// The text of an event kind as bindings and traces show it: "after-update", "before-update",
// "after-insert", "before-insert", "after-delete", "before-move".
QString velEventKindName(VelEventKind kind);
