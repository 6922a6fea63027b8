// The bindings of the three quantity triggers, as the model lists them after attach and detach.
#include <gtest/gtest.h>

#include "triggers/quantities/QuantityTriggerFixture.h"

using namespace quantitytest;

namespace {

const char* const kIsZeroBindings =
    "BusinessDB after-update delayed FBFX:BQItem.Quantity ZorAfterQuantityUpdateEvent\n"
    "BusinessDB after-update delayed CSXM:MeasureItem.Quantity ZorAfterQuantityUpdateEvent";

const char* const kExprBindings =
    "BusinessDB after-update delayed FBFX:BQItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "[FBFXBQItem_QuantityExpr_TriggerDescription]\n"
    "BusinessDB after-update delayed CSXM:MeasureItem.QuantityExpr "
    "ZorAfterQuantityExprUpdateEvent [CSXMMeasureItem_QuantityExpr_TriggerDescription]\n"
    "BusinessDB after-update delayed FBFX:NormItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "[FBFXNormItem_QuantityExpr_TriggerDescription]\n"
    "BusinessDB after-update delayed CSXM:NormItem.QuantityExpr ZorAfterQuantityExprUpdateEvent "
    "[CSXMNormItem_QuantityExpr_TriggerDescription]\n"
    "BusinessDB after-update FBFX:NormItem.BQItemID ZorAfterQuantityExprUpdateEvent "
    "[FBFXNormItem_QuantityExpr_TriggerDescription]";

const char* const kDetailBindings =
    "BusinessDB after-update FBFX:BQItem.QuantityDetail ZorAfterQuantityDetailFieldUpdateEvent\n"
    "BusinessDB after-update FBFX:NormItem.QuantityDetail ZorAfterQuantityDetailFieldUpdateEvent\n"
    "BusinessDB after-update CSXM:MeasureItem.QuantityDetail "
    "ZorAfterQuantityDetailFieldUpdateEvent\n"
    "BusinessDB after-update CSXM:NormItem.QuantityDetail ZorAfterQuantityDetailFieldUpdateEvent\n"
    "BusinessDB after-insert FBFX:BQItem ZorQuantityDetailAfterRecordInsertEvent\n"
    "BusinessDB after-insert FBFX:NormItem ZorQuantityDetailAfterRecordInsertEvent\n"
    "BusinessDB after-insert CSXM:MeasureItem ZorQuantityDetailAfterRecordInsertEvent\n"
    "BusinessDB after-insert CSXM:NormItem ZorQuantityDetailAfterRecordInsertEvent\n"
    "BusinessDB after-insert FBFX:BQItemQuantityDetail ZorAfterQuantityDetailRecordInsertEvent\n"
    "BusinessDB after-insert FBFX:NormItemQuantityDetail ZorAfterQuantityDetailRecordInsertEvent\n"
    "BusinessDB after-insert CSXM:MeasureItemQuantityDetail "
    "ZorAfterQuantityDetailRecordInsertEvent\n"
    "BusinessDB after-insert CSXM:NormItemQuantityDetail ZorAfterQuantityDetailRecordInsertEvent\n"
    "BusinessDB after-delete FBFX:BQItemQuantityDetail ZorAfterQuantityDetailRecordDeleteEvent\n"
    "BusinessDB after-delete FBFX:NormItemQuantityDetail ZorAfterQuantityDetailRecordDeleteEvent\n"
    "BusinessDB after-delete CSXM:MeasureItemQuantityDetail "
    "ZorAfterQuantityDetailRecordDeleteEvent\n"
    "BusinessDB after-delete CSXM:NormItemQuantityDetail ZorAfterQuantityDetailRecordDeleteEvent\n"
    "BusinessDB after-update VarDict.Value ZorAfterVarDictValueFieldUpdateEvent\n"
    "BusinessDB after-update FBFX:BQItem.Quantity ZorAfterBQItemQuantityFieldUpdateEvent";

// The optional tables: everything but the bill items.
Without everythingOptional() {
    Without without;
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
    without.fields = {ptnFBFXBQItem + ".QuantityIsZero", ptnFBFXBQItem + ".QuantityDummy",
                      ptnFBFXBQItem + ".QuantityDetail"};
    return without;
}

TEST(QuantitySubscriptionsTest, EachTriggerBindsItsTableInOrderAndDetachRemovesIt) {
    struct Case {
        const char* name;
        Without without;
    };
    const Case models[] = {{"full project", Without()}, {"bill items only", everythingOptional()}};
    ZorQuantityIsZeroTrigger isZero;
    ZorQuantityExprTriger expr;
    ZorQuantityDetailTrigger detail;
    const std::pair<ZorBaseTrigger*, const char*> triggers[] = {
        {&isZero, kIsZeroBindings}, {&expr, kExprBindings}, {&detail, kDetailBindings}};
    for (const Case& c : models) {
        for (const auto& trigger : triggers) {
            const VelModel model = makeModel(c.without);
            trigger.first->attach(model);
            EXPECT_EQ(bindingTable(model), QString::fromLatin1(trigger.second)) << c.name;
            trigger.first->detach(model);
            EXPECT_EQ(bindingTable(model), QString()) << c.name;
        }
    }
}

TEST(QuantitySubscriptionsTest, GroupSeventeenBindsInRegistrationOrder) {
    ZorQuantityIsZeroTrigger isZero;
    ZorQuantityExprTriger expr;
    ZorQuantityDetailTrigger detail;
    const VelModel model = makeModel();
    isZero.attach(model);
    expr.attach(model);
    detail.attach(model);
    EXPECT_EQ(bindingTable(model),
              QString::fromLatin1(kIsZeroBindings) + '\n' + kExprBindings + '\n' + kDetailBindings);
    isZero.detach(model);
    expr.detach(model);
    detail.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

TEST(QuantitySubscriptionsTest, DetachingOneModelLeavesTheOtherBound) {
    ZorQuantityDetailTrigger detail;
    const VelModel first = makeModel();
    const VelModel second = makeModel();
    detail.attach(first);
    detail.attach(second);
    detail.detach(first);
    EXPECT_EQ(first.bindingCount(), 0);
    EXPECT_EQ(bindingTable(second), QString::fromLatin1(kDetailBindings));
    // The remaining model is still served.
    JournalRecorder journal;
    add(second, ptnFBFXBQItem, 1, {{pfnQuantityDetail, QStringLiteral("2")}});
    EXPECT_EQ(detailRows(second, ptnFBFXBQItemQuantityDetail, pfnBQItemID, 1),
              QStringLiteral("2=2"));
    detail.detach(second);
}

}  // namespace
