// Observing a model: every write, insert, delete, move and handler call, as it happens.
//
// A model has at most one observer; with none attached, observing costs one pointer test per
// change, and an observer may say which calls it wants (wantedCalls). The observer is not owned by
// the model and must outlive its attachment. Callbacks run synchronously on the editing thread;
// they must not change the model.
#pragma once

#include <QString>

#include "vel/VelFwd.h"
#include "vel/VelRecord.h"

// The calls an observer can ask for, as bits of wantedCalls().
enum VelObserverCalls : unsigned {
    vocWrite = 1u << 0,
    vocInsert = 1u << 1,
    vocDelete = 1u << 2,
    vocMove = 1u << 3,
    vocHandlers = 1u << 4,      // onHandlerBegin and onHandlerEnd, with the table and field
    vocHandlerKinds = 1u << 5,  // the same calls, the table and field left empty
    vocNote = 1u << 6,
    vocAll = vocWrite | vocInsert | vocDelete | vocMove | vocHandlers | vocNote,
};

class VelObserver {
  public:
    virtual ~VelObserver() = default;

    // The calls this observer receives, asked at each change before its call is made: the
    // model makes no other, so an observer that wants little costs little. vocHandlerKinds
    // alone gives handler calls whose table is an empty handle and field an empty text (cheaper
    // to make). The answer must not change while a handler call is open. The default is every
    // call.
    virtual unsigned wantedCalls() const { return vocAll; }
    bool wants(unsigned calls) const { return (wantedCalls() & calls) != 0; }

    // A stored change of a field (also while events are paused, and for records outside a
    // table): the value before and after.
    virtual void onWrite(const VelRecord& record, const QString& field, const VelFieldValue& before,
                         const VelFieldValue& after) {
        (void)record, (void)field, (void)before, (void)after;
    }
    virtual void onInsert(const VelRecord& record, int position) { (void)record, (void)position; }
    virtual void onDelete(const VelRecord& record, int position) { (void)record, (void)position; }
    virtual void onMove(const VelTable& table, int from, int to) {
        (void)table, (void)from, (void)to;
    }
    // Around every handler call: the event kind, the table, the field (empty for record events),
    // the handler's class name and whether the call comes from the delayed queue.
    virtual void onHandlerBegin(VelEventKind kind, const VelTable& table, const QString& field,
                                const QString& handlerClass, bool delayed) {
        (void)kind, (void)table, (void)field, (void)handlerClass, (void)delayed;
    }
    virtual void onHandlerEnd(VelEventKind kind, const QString& handlerClass) {
        (void)kind, (void)handlerClass;
    }
    // A note from a caller of the model (the plug-in says which trigger is attaching, the
    // common-core stand-in reports its routines).
    virtual void onNote(const QString& topic, const QString& text) { (void)topic, (void)text; }
};
