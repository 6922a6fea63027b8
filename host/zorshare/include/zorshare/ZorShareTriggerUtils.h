// The binding utility: every binding of the plug-in goes through these operations.
//
// Each is a thin, documented call onto the model's bindings (see vel/VelModel.h for their
// rules: identical bindings are kept once, unbinding what is not bound does nothing, an empty
// handle binds nothing). An empty model does nothing.
#pragma once

#include <QString>

#include "vel/VelEvents.h"
#include "vel/VelModel.h"

// Passes rule handlers on to a model's bindings, so that a rule such as ZorBaseAmountRemarkTrigger
// runs when a field or a record changes. A binding is told by its database, its table, its field
// for field events, and its handler; the detach with the same suffix takes these same values
// again. The class keeps no data of its own, so the caller holds on to whatever it needs for the
// detach. The caller also owns the handler, which must live for as long as it is bound.
class ZorShareTriggerUtils {
  public:
    // Database, table and field are all strings, so swapped arguments still compile and name the
    // wrong place. The summary remark rule passes pdnBusinessDB, ptnSummary and pfnBaseAmount in
    // this order, with an empty description.
    static void attachAfterFieldUpdate(VelModel model, const QString& database,
                                       const QString& table, const QString& field,
                                       const VelAfterUpdateFieldEvent& event,
                                       const QString& description);
    // A binding made here is undone through detachAfterFieldUpdate_DelayCalc, not through the
    // plain detach.
    static void attachAfterFieldUpdate_DelayCalc(VelModel model, const QString& database,
                                                 const QString& table, const QString& field,
                                                 const VelAfterUpdateFieldEvent& event,
                                                 const QString& description);
    static void attachBeforeFieldUpdate(VelModel model, const QString& database,
                                        const QString& table, const QString& field,
                                        const VelBeforeUpdateFieldEvent& event,
                                        const QString& description);
    // Record events are bound for a whole table, so there is no field argument here or in the
    // other record operations.
    static void attachAfterInsertRecord(VelModel model, const QString& database,
                                        const QString& table,
                                        const VelAfterInsertRecordEvent& event,
                                        const QString& description);
    // Takes no description, unlike the after-insert form.
    static void attachBeforeInsertRecord(VelModel model, const QString& database,
                                         const QString& table,
                                         const VelBeforeInsertRecordEvent& event);
    static void attachAfterDeleteRecord(VelModel model, const QString& database,
                                        const QString& table,
                                        const VelAfterDeleteRecordEvent& event,
                                        const QString& description);
    static void attachBeforeMoveRecord(VelModel model, const QString& database,
                                       const QString& table, const VelBeforeMoveRecordEvent& event);

    // Needs the same handler pointer that was attached; another object of the same handler class
    // does not match it. The description is not asked for, so a caller need not keep it.
    static void detachAfterFieldUpdate(VelModel model, const QString& database,
                                       const QString& table, const QString& field,
                                       const VelAfterUpdateFieldEvent& event);
    static void detachAfterFieldUpdate_DelayCalc(VelModel model, const QString& database,
                                                 const QString& table, const QString& field,
                                                 const VelAfterUpdateFieldEvent& event);
    static void detachBeforeFieldUpdate(VelModel model, const QString& database,
                                        const QString& table, const QString& field,
                                        const VelBeforeUpdateFieldEvent& event);
    static void detachAfterInsertRecord(VelModel model, const QString& database,
                                        const QString& table,
                                        const VelAfterInsertRecordEvent& event);
    static void detachBeforeInsertRecord(VelModel model, const QString& database,
                                         const QString& table,
                                         const VelBeforeInsertRecordEvent& event);
    static void detachAfterDeleteRecord(VelModel model, const QString& database,
                                        const QString& table,
                                        const VelAfterDeleteRecordEvent& event);
    // Takes exactly the arguments of attachBeforeMoveRecord, since that binding carries no
    // description either.
    static void detachBeforeMoveRecord(VelModel model, const QString& database,
                                       const QString& table, const VelBeforeMoveRecordEvent& event);
};
