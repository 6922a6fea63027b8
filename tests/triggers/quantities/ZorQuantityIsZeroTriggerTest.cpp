// The zero-quantity flag of bill items and measure items.
#include <gtest/gtest.h>

#include "triggers/quantities/QuantityTriggersTestSupport.h"

using namespace quantitytest;

namespace {

// Checks how a bill or measure item's zero flag follows its quantity. The fixture builds a model
// and attaches the trigger to it; each test then adds a row, writes the quantity and reads the
// flag back, in some tests with an observer counting the writes. The trigger is attached in the
// constructor body, when both members exist, and detached in the destructor before either is
// destroyed. A derived fixture passes a reduced table structure through the constructor, so the
// model already lacks the flag when the trigger is attached.
class ZorQuantityIsZeroTriggerTest : public ::testing::Test {
  protected:
    explicit ZorQuantityIsZeroTriggerTest(const Without& without = Without())
        : model(makeModel(without)) {
        trigger.attach(model);
    }
    ~ZorQuantityIsZeroTriggerTest() override { trigger.detach(model); }

    ZorQuantityIsZeroTrigger trigger;
    VelModel model;
};

TEST_F(ZorQuantityIsZeroTriggerTest, FlagFollowsTheQuantityWithinTheTolerance) {
    struct Case {
        double quantity;
        bool zero;
    };
    // The bound is inclusive and applies to both signs: 1e-12 still counts as zero, while 2e-12
    // and -2e-12 do not.
    const Case cases[] = {
        {1e-13, true}, {0.001, false}, {0, true},       {-1e-13, true},
        {1e-12, true}, {2e-12, false}, {-2e-12, false}, {12.5, false},
    };
    for (const QString& table : {ptnFBFXBQItem, ptnCSXMMeasureItem}) {
        VelRecord item = add(model, table, 1, {{pfnQuantity, 5.0}});
        for (const Case& c : cases) {
            // Start from another quantity and the opposite flag, so that each case writes it.
            item.setAsFloat(pfnQuantity, 5.0);
            item.setAsBoolean(pfnQuantityIsZero, !c.zero);
            item.setAsFloat(pfnQuantity, c.quantity);
            EXPECT_EQ(item.asBoolean(pfnQuantityIsZero), c.zero)
                << table.toStdString() << " " << c.quantity;
        }
        model.findTable(pdnBusinessDB, table).remove(item);
    }
}

TEST_F(ZorQuantityIsZeroTriggerTest, FlagIsWrittenOnlyWhenItChangesAndNeverReenters) {
    VelRecord item = add(model, ptnFBFXBQItem, 1, {{pfnQuantity, 5.0}, {pfnQuantityIsZero, false}});
    EventCounter counter(QStringLiteral("ZorAfterQuantityUpdateEvent"), pfnQuantityIsZero);
    model.setObserver(&counter);
    item.setAsFloat(pfnQuantity, 0);
    EXPECT_EQ(counter.handlerCalls, 1);
    EXPECT_EQ(counter.writes, 1);
    item.setAsFloat(pfnQuantity, 1e-13);  // still zero: nothing to write
    EXPECT_EQ(counter.handlerCalls, 2);
    EXPECT_EQ(counter.writes, 1);
    // The fixture's model outlives this local counter, so the pointer is cleared before the
    // counter goes out of scope.
    model.setObserver(nullptr);
    EXPECT_TRUE(item.asBoolean(pfnQuantityIsZero));
}

TEST_F(ZorQuantityIsZeroTriggerTest, InsideAnUpdateTheFlagFollowsWhenTheUpdateEnds) {
    VelRecord item = add(model, ptnCSXMMeasureItem, 1, {{pfnQuantity, 5.0}});
    model.beginUpdate();
    item.setAsFloat(pfnQuantity, 0);
    // The write is held back until endUpdate, so inside the update the flag still shows the state
    // for 5.
    EXPECT_FALSE(item.asBoolean(pfnQuantityIsZero));
    model.endUpdate();
    EXPECT_TRUE(item.asBoolean(pfnQuantityIsZero));
}

TEST_F(ZorQuantityIsZeroTriggerTest, CommandModeLeavesTheFlag) {
    VelRecord item = add(model, ptnFBFXBQItem, 1, {{pfnQuantity, 5.0}, {pfnQuantityIsZero, false}});
    model.setCommandMode(1);
    item.setAsFloat(pfnQuantity, 0);
    EXPECT_FALSE(item.asBoolean(pfnQuantityIsZero));
    model.setCommandMode(0);
    // The stored quantity is already 0 here, yet the flag is corrected: it is judged from the new
    // value, not from a move between non-zero and zero.
    item.setAsFloat(pfnQuantity, 1e-14);
    EXPECT_TRUE(item.asBoolean(pfnQuantityIsZero));
}

class ZorQuantityIsZeroWithoutFlagTest : public ZorQuantityIsZeroTriggerTest {
  protected:
    ZorQuantityIsZeroWithoutFlagTest()
        : ZorQuantityIsZeroTriggerTest(Without{{}, {ptnFBFXBQItem + ".QuantityIsZero"}, false}) {}
};

TEST_F(ZorQuantityIsZeroWithoutFlagTest, ATableWithoutTheFlagIsLeftUntouched) {
    VelRecord item = add(model, ptnFBFXBQItem, 1, {{pfnQuantity, 5.0}});
    ChangeCounter counter;
    model.setObserver(&counter);
    // The quantity handler still runs without the flag field, so it has to notice the absence
    // itself and neither throw nor write.
    EXPECT_NO_THROW(item.setAsFloat(pfnQuantity, 0));
    model.setObserver(nullptr);
    EXPECT_EQ(counter.handlers, QStringList({"ZorAfterQuantityUpdateEvent"}));
    EXPECT_EQ(counter.changes, 1);  // the quantity alone
}

}  // namespace
