// Extra-expense items are priced by base amount and cost ratio or by quantity and rate: a value
// entered in one pair clears the other pair.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorExtraExpenseTriggers.h"

using namespace feestest;

namespace {

// The expected texts list the fields in this order, the first two forming one pair and the last
// two the other.
const QStringList kPairs = {pfnBaseAmount, pfnCostRatio, pfnQuantity, pfnRate};

VelModel expenseModel() {
    return makeModel({VelTableDef{ptnQTXMExtraExpenseItem,
                                  {text(pfnCode), number(pfnBaseAmount), number(pfnCostRatio),
                                   number(pfnQuantity), number(pfnRate)}}});
}

TEST(ZorExtraExpenseTriggersTest, BindsTheFourFieldsAndDetachRemovesThem) {
    ZorExtraExpenseTriggers trigger;
    const VelModel model = expenseModel();
    trigger.attach(model);
    // Each of the four fields has a handler of its own, so all four lines are needed for a value
    // in any field to clear the opposite pair.
    EXPECT_EQ(bindingTable(model),
              "after-update BusinessDB QTXM:ExtraExpenseItem.BaseAmount "
              "ZorAfterBaseAmountFieldUpdateEvent\n"
              "after-update BusinessDB QTXM:ExtraExpenseItem.CostRatio "
              "ZorAfterCostRatioFieldUpdateEvent\n"
              "after-update BusinessDB QTXM:ExtraExpenseItem.Quantity "
              "ZorAfterQuantityFieldUpdateEvent\n"
              "after-update BusinessDB QTXM:ExtraExpenseItem.Rate ZorAfterRateFieldUpdateEvent");
    trigger.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

TEST(ZorExtraExpenseTriggersTest, AValueInOnePairClearsTheOtherPair) {
    const QVariant null;
    struct Case {
        const char* name;
        double baseAmount, costRatio, quantity, rate;  // -1: null
        QString field;
        QVariant value;
        const char* expected;
    };
    // Only the opposite pair is cleared: entering quantity 2 removes base amount 100 and ratio 0.1
    // but keeps rate 10. A 0 counts as an entry, a null does not. The null rule matters because
    // clearing a pair writes nulls to bound fields, and if those cleared in turn, the value just
    // entered could be lost.
    const Case cases[] = {
        {"base amount over quantity and rate", -1, -1, 3, 10, pfnBaseAmount, 100.0,
         "1{BaseAmount=100,CostRatio=null,Quantity=null,Rate=null}"},
        {"rate over base amount and cost ratio", 100, 0.1, -1, -1, pfnRate, 5.0,
         "1{BaseAmount=null,CostRatio=null,Quantity=null,Rate=5}"},
        {"quantity over base amount and cost ratio", 100, 0.1, -1, 10, pfnQuantity, 2.0,
         "1{BaseAmount=null,CostRatio=null,Quantity=2,Rate=10}"},
        {"a cost ratio of 0 is a value", -1, -1, 3, 10, pfnCostRatio, 0.0,
         "1{BaseAmount=null,CostRatio=0,Quantity=null,Rate=null}"},
        {"clearing the quantity clears nothing else", 100, 0.1, 3, -1, pfnQuantity, null,
         "1{BaseAmount=100,CostRatio=0.1,Quantity=null,Rate=null}"},
    };
    for (const Case& c : cases) {
        ZorExtraExpenseTriggers trigger;
        const VelModel model = expenseModel();
        // A negative number in the table becomes an empty variant, so a starting value of 0 would
        // stay a real value.
        auto value = [](double v) { return v < 0 ? QVariant() : QVariant(v); };
        VelRecord item = add(model, ptnQTXMExtraExpenseItem, 1,
                             {{pfnBaseAmount, value(c.baseAmount)},
                              {pfnCostRatio, value(c.costRatio)},
                              {pfnQuantity, value(c.quantity)},
                              {pfnRate, value(c.rate)}});
        // Attached after the row is built, so a case can start with both pairs filled, as the last
        // one does with 100, 0.1 and 3.
        trigger.attach(model);
        // An invalid value means that the case clears the field, which goes through setIsNull
        // instead of setValue.
        if (c.value.isValid()) {
            item.setValue(c.field, c.value);
        } else {
            item.setIsNull(c.field, true);
        }
        EXPECT_EQ(render(model, ptnQTXMExtraExpenseItem, kPairs), c.expected) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorExtraExpenseTriggersTest, StandsStillInCommandMode) {
    ZorExtraExpenseTriggers trigger;
    VelModel model = expenseModel();
    VelRecord item = add(model, ptnQTXMExtraExpenseItem, 1, {{pfnQuantity, 3.0}, {pfnRate, 10.0}});
    trigger.attach(model);
    model.setCommandMode(1);
    item.setAsFloat(pfnBaseAmount, 100);
    // Base amount 100 now stands beside quantity 3 and rate 10. Outside command mode that entry
    // would have set both of them to null.
    EXPECT_EQ(render(model, ptnQTXMExtraExpenseItem, kPairs),
              "1{BaseAmount=100,CostRatio=null,Quantity=3,Rate=10}");
    trigger.detach(model);
}

}  // namespace
