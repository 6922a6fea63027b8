// The bindings of the three quantity triggers, as the model lists them after attach and detach.
#include <gtest/gtest.h>

#include "triggers/quantities/QuantityTriggersTestSupport.h"

using namespace quantitytest;

namespace {

// One binding per line: event kind, "delayed" where it applies, database, table with field,
// handler class and the description in quotes. The comparison is exact, so order and spacing
// count. The last line has no line break, because the joined list below puts its own between the
// blocks.
const char* const kIsZeroBindings =
    "after-update delayed BusinessDB FBFX:BQItem.Quantity ZorAfterQuantityUpdateEvent ''\n"
    "after-update delayed BusinessDB CSXM:MeasureItem.Quantity ZorAfterQuantityUpdateEvent ''";

// The four expression fields are bound delayed, but the link field BQItemID is not. It shares the
// handler and the description of the norm item's expression, so a norm item that changes its bill
// item takes the same path as one whose expression is edited.
const char* const kExprBindings =
    "after-update delayed BusinessDB FBFX:BQItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "'FBFXBQItem_QuantityExpr_TriggerDescription'\n"
    "after-update delayed BusinessDB CSXM:MeasureItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "'CSXMMeasureItem_QuantityExpr_TriggerDescription'\n"
    "after-update delayed BusinessDB FBFX:NormItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "'FBFXNormItem_QuantityExpr_TriggerDescription'\n"
    "after-update delayed BusinessDB CSXM:NormItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "'CSXMNormItem_QuantityExpr_TriggerDescription'\n"
    "after-update BusinessDB FBFX:NormItem.BQItemID ZorAfterQuantityExprUpdateEvent "
    "'FBFXNormItem_QuantityExpr_TriggerDescription'";

// Long lines are split over two literals, and only the second piece ends in a line break; a break
// in the first would turn one binding into two. Only the QuantityDummy bindings are delayed here.
// FBFX:BQItem.Quantity also appears in the first block, there delayed and with another handler, so
// one edit of that field concerns two triggers.
const char* const kDetailBindings =
    "after-update BusinessDB FBFX:BQItem.QuantityDetail ZorAfterQuantityDetailFieldUpdateEvent ''\n"
    "after-update BusinessDB FBFX:NormItem.QuantityDetail ZorAfterQuantityDetailFieldUpdateEvent "
    "''\n"
    "after-update BusinessDB CSXM:MeasureItem.QuantityDetail "
    "ZorAfterQuantityDetailFieldUpdateEvent ''\n"
    "after-update BusinessDB CSXM:NormItem.QuantityDetail ZorAfterQuantityDetailFieldUpdateEvent "
    "''\n"
    "after-insert BusinessDB FBFX:BQItem ZorQuantityDetailAfterRecordInsertEvent ''\n"
    "after-insert BusinessDB FBFX:NormItem ZorQuantityDetailAfterRecordInsertEvent ''\n"
    "after-insert BusinessDB CSXM:MeasureItem ZorQuantityDetailAfterRecordInsertEvent ''\n"
    "after-insert BusinessDB CSXM:NormItem ZorQuantityDetailAfterRecordInsertEvent ''\n"
    "after-insert BusinessDB FBFX:BQItemQuantityDetail ZorAfterQuantityDetailRecordInsertEvent ''\n"
    "after-insert BusinessDB FBFX:NormItemQuantityDetail ZorAfterQuantityDetailRecordInsertEvent "
    "''\n"
    "after-insert BusinessDB CSXM:MeasureItemQuantityDetail "
    "ZorAfterQuantityDetailRecordInsertEvent ''\n"
    "after-insert BusinessDB CSXM:NormItemQuantityDetail ZorAfterQuantityDetailRecordInsertEvent "
    "''\n"
    "after-delete BusinessDB FBFX:BQItemQuantityDetail ZorAfterQuantityDetailRecordDeleteEvent ''\n"
    "after-delete BusinessDB FBFX:NormItemQuantityDetail ZorAfterQuantityDetailRecordDeleteEvent "
    "''\n"
    "after-delete BusinessDB CSXM:MeasureItemQuantityDetail "
    "ZorAfterQuantityDetailRecordDeleteEvent ''\n"
    "after-delete BusinessDB CSXM:NormItemQuantityDetail ZorAfterQuantityDetailRecordDeleteEvent "
    "''\n"
    "after-update BusinessDB VarDict.Value ZorAfterVarDictValueFieldUpdateEvent ''\n"
    "after-update BusinessDB FBFX:BQItem.Quantity ZorAfterBQItemQuantityFieldUpdateEvent ''\n"
    "after-update delayed BusinessDB FBFX:BQItem.QuantityDummy ZorAfterQuantityDetailBatchEvent "
    "''\n"
    "after-update delayed BusinessDB FBFX:NormItem.QuantityDummy ZorAfterQuantityDetailBatchEvent "
    "''\n"
    "after-update delayed BusinessDB CSXM:MeasureItem.QuantityDummy "
    "ZorAfterQuantityDetailBatchEvent ''\n"
    "after-update delayed BusinessDB CSXM:NormItem.QuantityDummy ZorAfterQuantityDetailBatchEvent "
    "''\n"
    "after-update BusinessDB FBFX:BQItemQuantityDetail.QuantityExpr "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB FBFX:BQItemQuantityDetail.Description "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB FBFX:NormItemQuantityDetail.QuantityExpr "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB FBFX:NormItemQuantityDetail.Description "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB CSXM:MeasureItemQuantityDetail.QuantityExpr "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB CSXM:MeasureItemQuantityDetail.Description "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB CSXM:NormItemQuantityDetail.QuantityExpr "
    "ZorAfterQuantityDetailRowUpdateEvent ''\n"
    "after-update BusinessDB CSXM:NormItemQuantityDetail.Description "
    "ZorAfterQuantityDetailRowUpdateEvent ''";

// The optional tables: everything but the bill items.
Without everythingOptional() {
    Without without;
    // Table names must match the full names that makeModel compares. With these gone it adds the
    // bill item table alone.
    without.tables = {ptnFBFXNormItem,
                      ptnCSXMMeasureItem,
                      ptnCSXMNormItem,
                      ptnFBFXBQItemQuantityDetail,
                      ptnFBFXNormItemQuantityDetail,
                      ptnCSXMMeasureItemQuantityDetail,
                      ptnCSXMNormItemQuantityDetail,
                      ptnVarDict,
                      ptnMacroDict,
                      ptnOption};
    // Fields are matched as "Table.Field". The bill items keep their code, quantity, quantity
    // expression and pre-deleted flag, but lose three fields that the triggers bind to.
    without.fields = {ptnFBFXBQItem + ".QuantityIsZero", ptnFBFXBQItem + ".QuantityDummy",
                      ptnFBFXBQItem + ".QuantityDetail"};
    return without;
}

// Both models are held to the same text: a binding is listed by name even if its table or field is
// not in the model. A trigger that skipped absent tables would fail on the second model.
TEST(QuantitySubscriptionsTest, EachTriggerBindsItsTableInOrderAndDetachRemovesIt) {
    struct Case {
        const char* name;
        Without without;
    };
    const Case models[] = {{"full project", Without()}, {"bill items only", everythingOptional()}};
    ZorQuantityIsZeroTrigger isZero;
    ZorQuantityExprTriger expr;
    ZorQuantityDetailTrigger detail;
    // Pairs each trigger with its own block. The pointers refer to the locals above, which are
    // reused for both models, so a trigger must also attach properly after an earlier detach.
    const std::pair<ZorBaseTrigger*, const char*> triggers[] = {
        {&isZero, kIsZeroBindings}, {&expr, kExprBindings}, {&detail, kDetailBindings}};
    for (const Case& c : models) {
        for (const auto& trigger : triggers) {
            // A new model for each trigger keeps the other triggers' lines out of the list.
            const VelModel model = makeModel(c.without);
            trigger.first->attach(model);
            EXPECT_EQ(renderBindings(model), QString::fromLatin1(trigger.second)) << c.name;
            trigger.first->detach(model);
            // An empty list shows that detach takes back every binding that attach made, including
            // those for absent tables.
            EXPECT_EQ(renderBindings(model), QString()) << c.name;
        }
    }
}

// Here the three triggers share one model, so the list also shows that each attach adds its lines
// after the ones already there.
TEST(QuantitySubscriptionsTest, GroupSeventeenBindsInRegistrationOrder) {
    ZorQuantityIsZeroTrigger isZero;
    ZorQuantityExprTriger expr;
    ZorQuantityDetailTrigger detail;
    const VelModel model = makeModel();
    isZero.attach(model);
    expr.attach(model);
    detail.attach(model);
    // The first block is made a QString because two plain character pointers cannot be added; from
    // there on each + appends to a string.
    EXPECT_EQ(renderBindings(model),
              QString::fromLatin1(kIsZeroBindings) + '\n' + kExprBindings + '\n' + kDetailBindings);
    // Detaching in the order of attaching, not in reverse, must still leave nothing bound.
    isZero.detach(model);
    expr.detach(model);
    detail.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

// One trigger object serves two models at once, so detach has to go by the model it is given and
// not drop everything the trigger has bound.
TEST(QuantitySubscriptionsTest, DetachingOneModelLeavesTheOtherBound) {
    ZorQuantityDetailTrigger detail;
    const VelModel first = makeModel();
    const VelModel second = makeModel();
    detail.attach(first);
    detail.attach(second);
    detail.detach(first);
    EXPECT_EQ(first.bindingCount(), 0);
    // The complete block is compared, so losing even one binding of the second model fails here.
    EXPECT_EQ(renderBindings(second), QString::fromLatin1(kDetailBindings));
    // The remaining model is still served.
    JournalRecorder journal;
    // Being listed is not enough, the binding must also work: inserting the item raises the insert
    // event, and its detail text "2" has to become one row of item 1. The row reads "2=2",
    // expression and result, with nothing after it because it has no remark.
    add(second, ptnFBFXBQItem, 1, {{pfnQuantityDetail, QStringLiteral("2")}});
    EXPECT_EQ(detailRows(second, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("2=2"));
    // Ends the second attachment as well, while both the trigger and the model still exist.
    detail.detach(second);
}

}  // namespace
