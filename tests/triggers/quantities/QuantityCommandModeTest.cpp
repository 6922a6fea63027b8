// Every handler of the quantity triggers stands still while the host runs a command: the edit
// alone is stored, no shared routine is called. The same edit outside command mode changes more,
// which shows that each case reaches its handler.
#include <gtest/gtest.h>

#include <functional>

#include "triggers/quantities/QuantityTriggersTestSupport.h"

using namespace quantitytest;

namespace {

// A bill with norm items, detail rows, a variable, a quantity macro and a measure item.
class GuardWorld : public QuantityWorld {
  public:
    // Each add raises the insert events, so whatever an entry refers to goes in first: CD and QDL
    // before the expressions that name them, bill item 1 before the norm items linked to it.
    GuardWorld() {
        add(model, ptnVarDict, 1, {{pfnCode, QStringLiteral("CD")}, {pfnValue, 4.0}});
        add(model, ptnMacroDict, 1,
            {{pfnCode, QStringLiteral("QDL")}, {pfnIsUsedByQuantity, true}});
        add(model, ptnFBFXBQItem, 1,
            {{pfnQuantity, 2.5}, {pfnQuantityExpr, "2.5"}, {pfnQuantityDetail, "1\n2"}});
        // Gives norm item 4 another bill item to move to. The quantities differ on purpose: 2*QDL
        // is 2*2.5 = 5 under item 1 and 2*4 = 8 under item 2.
        add(model, ptnFBFXBQItem, 2, {{pfnQuantity, 4.0}});
        add(model, ptnFBFXNormItem, 3,
            {{pfnBQItemID, 1},
             {pfnNormItemID, 3},
             {pfnQuantityExpr, "GCLMXHJ"},
             {pfnQuantityDetail, "QDL*CD"}});
        add(model, ptnFBFXNormItem, 4,
            {{pfnBQItemID, 1}, {pfnNormItemID, 4}, {pfnQuantityExpr, "2*QDL"}});
        // The flag starts as false, so setting this quantity to 0 leaves a flag that no longer
        // fits it.
        add(model, ptnCSXMMeasureItem, 5, {{pfnQuantity, 1.0}, {pfnQuantityIsZero, false}});
    }
};

struct GuardCase {
    const char* handler;
    // Prepares what the edit needs and returns the edit.
    std::function<std::function<void()>(GuardWorld&)> prepare;
};

TEST(QuantityCommandModeTest, EveryHandlerStandsStillInCommandMode) {
    // Checks that the fixture has calculated before the cases rely on it: QDL*CD is 2.5*4 = 10.
    // Detail rows 1 and 2 add up to 3, which would give 12.
    EXPECT_EQ(show(GuardWorld().record(ptnFBFXNormItem, 3), pfnQuantity), QStringLiteral("10"));
    const GuardCase cases[] = {
        {"ZorAfterQuantityUpdateEvent",
         [](GuardWorld& t) {
             return
                 [r = t.record(ptnCSXMMeasureItem, 5)]() mutable { r.setAsFloat(pfnQuantity, 0); };
         }},
        {"ZorAfterQuantityExprUpdateEvent",
         [](GuardWorld& t) {
             return [r = t.record(ptnFBFXNormItem, 4)]() mutable {
                 r.setExpression(pfnQuantityExpr, QStringLiteral("3*qdl"));
             };
         }},
        {"ZorAfterQuantityExprUpdateEvent",
         [](GuardWorld& t) {
             // Same handler as the case above, reached through the binding on the link field
             // instead of the expression.
             return
                 [r = t.record(ptnFBFXNormItem, 4)]() mutable { r.setAsInteger(pfnBQItemID, 2); };
         }},
        {"ZorAfterQuantityDetailFieldUpdateEvent",
         [](GuardWorld& t) {
             return [r = t.record(ptnFBFXBQItem, 1)]() mutable {
                 r.setAsString(pfnQuantityDetail, QStringLiteral("5"));
             };
         }},
        {"ZorQuantityDetailAfterRecordInsertEvent",
         [](GuardWorld& t) {
             VelTable items = t.model.findTable(pdnBusinessDB, ptnFBFXBQItem);
             // Building and filling the record belongs to the preparation, before the counter is
             // set, so the append is the one change counted.
             VelRecord item = items.newRecord();
             item.setAsString(pfnQuantityDetail, QStringLiteral("3"));
             return [items, item]() mutable { items.append(item); };
         }},
        {"ZorAfterQuantityDetailRecordInsertEvent",
         [](GuardWorld& t) {
             VelTable rows = t.model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
             VelRecord row = rows.newRecord();
             row.setAsInteger(pfnBQItemID, 1);
             row.setExpression(pfnQuantityExpr, QStringLiteral("7"));
             return [rows, row]() mutable { rows.append(row); };
         }},
        {"ZorAfterQuantityDetailRecordDeleteEvent",
         [](GuardWorld& t) {
             VelTable rows = t.model.findTable(pdnBusinessDB, ptnFBFXBQItemQuantityDetail);
             // Row 0 exists because inserting bill item 1 with the detail text "1\n2" has already
             // filled this table.
             return [rows]() mutable { rows.remove(rows[0]); };
         }},
        {"ZorAfterVarDictValueFieldUpdateEvent",
         [](GuardWorld& t) {
             // Norm item 3 uses CD, so the new value matters to it: 2.5*5 = 12.5 instead of 10.
             return [r = t.record(ptnVarDict, 1)]() mutable { r.setAsFloat(pfnValue, 5); };
         }},
        {"ZorAfterBQItemQuantityFieldUpdateEvent",
         [](GuardWorld& t) {
             return [r = t.record(ptnFBFXBQItem, 1)]() mutable { r.setAsFloat(pfnQuantity, 6); };
         }},
    };
    for (const GuardCase& c : cases) {
        for (int mode : {1, 0}) {
            // A new world for each mode, so the edit in mode 0 starts from the same data as the
            // one in mode 1.
            GuardWorld fresh;
            std::function<void()> edit = c.prepare(fresh);
            ChangeCounter counter;
            fresh.model.setObserver(&counter);
            fresh.model.setCommandMode(mode);
            // Drops the calls journalled while the fixture was filled; otherwise the empty list
            // expected below could not hold.
            fresh.journal.calls.clear();
            edit();
            // The counter is destroyed before the world, so the model must let go of its address
            // first.
            fresh.model.setObserver(nullptr);
            fresh.model.setCommandMode(0);
            // Required in both modes: in command mode the handler is still entered, so a count of
            // 1 means that it did nothing, not that it was never called.
            EXPECT_TRUE(counter.handlers.contains(QLatin1String(c.handler))) << c.handler;
            if (mode == 1) {
                EXPECT_EQ(counter.changes, 1) << c.handler;
                EXPECT_EQ(fresh.journal.calls, QStringList()) << c.handler;
            } else {
                EXPECT_GT(counter.changes, 1) << c.handler << " outside command mode";
            }
        }
    }
}

}  // namespace
