// The quantity triggers on the small take-off project of support/QuantityTestSupport.h: a world
// that owns the three triggers and the model, and an observer that counts what an edit changes and
// which handlers ran.
#pragma once

#include <gtest/gtest.h>

#include "support/QuantityTestSupport.h"
#include "triggers/quantities/ZorQuantityDetailTrigger.h"
#include "triggers/quantities/ZorQuantityExprTriger.h"
#include "triggers/quantities/ZorQuantityIsZeroTrigger.h"

namespace quantitytest {

// Counts the stored changes (writes, inserts, deletes) and names the handlers called.
class ChangeCounter : public VelObserver {
  public:
    void onWrite(const VelRecord&, const QString&, const VelFieldValue&,
                 const VelFieldValue&) override {
        ++changes;
    }
    void onInsert(const VelRecord&, int) override { ++changes; }
    void onDelete(const VelRecord&, int) override { ++changes; }
    void onHandlerBegin(VelEventKind, const VelTable&, const QString&, const QString& handlerClass,
                        bool) override {
        handlers << handlerClass;
    }
    int changes = 0;
    QStringList handlers;
};

// The project with the three triggers attached in registration order, detached at the end.
class QuantityWorld {
  public:
    explicit QuantityWorld(const Without& without = Without()) : model(makeModel(without)) {
        isZero.attach(model);
        expr.attach(model);
        detail.attach(model);
    }
    ~QuantityWorld() {
        isZero.detach(model);
        expr.detach(model);
        detail.detach(model);
    }
    QuantityWorld(const QuantityWorld&) = delete;
    QuantityWorld& operator=(const QuantityWorld&) = delete;

    VelRecord record(const QString& table, int id) const { return find(model, table, id); }

    ZorQuantityIsZeroTrigger isZero;
    ZorQuantityExprTriger expr;
    ZorQuantityDetailTrigger detail;
    VelModel model;
    JournalRecorder journal;
};

}  // namespace quantitytest
