// Forced codes, corrected rates and the over-height filter of bill items.
#include <gtest/gtest.h>

#include <memory>

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "triggers/bill_items/ZorBQItemForceCodeTrigger.h"
#include "triggers/bill_items/ZorBQOverHighTrigger.h"
#include "triggers/bill_items/ZorRateCorrectedTrigger.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::addRecord;

// A field that belongs to the test alone; the rate detail "Base*2" refers to it by name.
const QString kBase = QStringLiteral("Base");

// The two flags leave out columns that the rules read or write. The optional columns are appended
// at the end, so an expected rendering lists them after Base.
VelTableDef itemTable(bool withForceCode = true, bool withOriginalRate = true) {
    VelTableDef def{ptnFBFXBQItem,
                    {zortest::fieldDef(pfnCode, VelDataType::String),
                     zortest::fieldDef(pfnRateDetail, VelDataType::String),
                     zortest::fieldDef(pfnRateCorrected, VelDataType::Boolean),
                     zortest::fieldDef(pfnOverHighFilterType, VelDataType::Integer),
                     zortest::fieldDef(kBase, VelDataType::Float)},
                    {},
                    {}};
    if (withForceCode)
        def.fields.push_back(zortest::fieldDef(pfnIsForceCode, VelDataType::Boolean));
    if (withOriginalRate)
        def.fields.push_back(zortest::fieldDef(pfnOriginalRate, VelDataType::Float));
    return def;
}

TEST(BillItemFieldTriggers, EachBindsOnePlainAfterUpdateThatDetachRemoves) {
    struct Case {
        std::unique_ptr<ZorBaseTrigger> trigger;
        const char* binding;
    };
    Case cases[] = {
        {std::make_unique<ZorBQItemForceCodeTrigger>(),
         "after-update BusinessDB FBFX:BQItem.Code ZorAfterCodeChangeEvent ''"},
        {std::make_unique<ZorBQOverHighTrigger>(),
         "after-update BusinessDB FBFX:BQItem.OverHighFilterType "
         "ZorAfterOverHighFilterTypeChangeEvent ''"},
        {std::make_unique<ZorRateCorrectedTrigger>(),
         "after-update BusinessDB FBFX:BQItem.RateDetail ZorAfterRateDetailChangeEvent ''"},
    };
    for (const Case& c : cases) {
        VelModel model = zortest::makeModel({itemTable()});
        c.trigger->attach(model);
        EXPECT_EQ(zortest::renderBindings(model), c.binding);
        c.trigger->detach(model);
        EXPECT_EQ(model.bindingCount(), 0) << c.binding;
    }
}

class ForceCodeTest : public ::testing::Test {
  protected:
    void TearDown() override { trigger.detach(model); }
    VelTable attachTo(bool withForceCode) {
        VelTable items = zortest::addTable(model, itemTable(withForceCode));
        trigger.attach(model);
        return items;
    }

    VelModel model = zortest::makeModel();
    ZorBQItemForceCodeTrigger trigger;
};

// The mark becomes false without regard to its old value. The null case matters most: a rule that
// just turned true into false would leave null behind.
TEST_F(ForceCodeTest, EditingTheCodeClearsTheForcedCodeMarkWhateverItHeld) {
    VelTable items = attachTo(true);
    const QVariant marks[] = {true, false, QVariant()};
    for (const QVariant& mark : marks) {
        VelRecord item = addRecord(items, {{pfnCode, "010101001"}, {pfnIsForceCode, mark}});
        ASSERT_TRUE(item.setAsString(pfnCode, "010101002"));
        EXPECT_EQ(zortest::cell(item.findField(pfnIsForceCode)), "false")
            << mark.toString().toStdString();
    }
}

// The whole model is rendered, so the test shows both that the missing field raises no error and
// that nothing but Code has changed.
TEST_F(ForceCodeTest, ATableWithoutTheMarkIsLeftAsItIs) {
    VelTable items = attachTo(false);
    VelRecord item = addRecord(items, {{pfnCode, "010101001"}});
    ASSERT_TRUE(item.setAsString(pfnCode, "010101002"));
    EXPECT_EQ(zortest::renderModel(model),
              "BusinessDB/FBFX:BQItem tag=0: 1#0{Code=010101002,RateDetail=null,"
              "RateCorrected=null,OverHighFilterType=null,Base=null,OriginalRate=null}");
}

TEST_F(ForceCodeTest, InCommandModeTheMarkStays) {
    VelTable items = attachTo(true);
    VelRecord item = addRecord(items, {{pfnCode, "010101001"}, {pfnIsForceCode, true}});
    model.setCommandMode(1);
    ASSERT_TRUE(item.setAsString(pfnCode, "010101002"));
    EXPECT_TRUE(item.asBoolean(pfnIsForceCode));
}

TEST(OverHighFilterType, ItsHandlerChangesNothing) {
    VelModel model = zortest::makeModel();
    VelTable items = zortest::addTable(model, itemTable());
    ZorBQOverHighTrigger trigger;
    trigger.attach(model);
    VelRecord item = addRecord(items, {{pfnCode, "A"}, {pfnIsForceCode, true}});
    const QString before = zortest::renderModel(model);
    ASSERT_TRUE(item.setAsInteger(pfnOverHighFilterType, 3));
    EXPECT_EQ(zortest::renderModel(model),
              QString(before).replace("OverHighFilterType=null", "OverHighFilterType=3"));
    trigger.detach(model);
}

class RateCorrectedTest : public ::testing::Test {
  protected:
    void TearDown() override { trigger.detach(model); }

    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    ZorRateCorrectedTrigger trigger;
};

// An edit of the rate detail evaluates it, rounds the result and compares it with the original
// rate in single precision; if they differ, the mark is cleared. Near 12.5 neighbouring floats lie
// about 0.00000095 apart, so 12.5000001 falls onto 12.5, while 12.500002 lands two steps away. The
// detail 12.504 rounds to 12.5, which matches 12.5 but not 12.504.
TEST_F(RateCorrectedTest, TheMarkStaysOnlyWhileTheRateDetailYieldsTheOriginalRate) {
    VelTable items = db.addTable(itemTable());
    trigger.attach(model);
    struct Case {
        const char* name;
        const char* detail;
        double base;
        double originalRate;
        bool stays;
    } cases[] = {
        {"equal in single precision", "10+2.5", 0, 12.5000000001, true},
        // Apart by 1e-7 in double precision, the same value in single precision.
        {"equal only once both are single precision", "12.5", 0, 12.5000001, true},
        {"a difference that single precision still shows", "12.5", 0, 12.500002, false},
        {"a cent apart", "10+2.5", 0, 12.51, false},
        {"the detail reads the item's fields", "Base*2", 6.25, 12.5, true},
        {"the rate is rounded to two decimals when no precision is set", "12.504", 0, 12.5, true},
        {"an unrounded original rate no longer matches", "12.504", 0, 12.504, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh item with the mark set, so a mark cleared by one case cannot
        // decide the next. The detail starts as "1", so the edit is a real change.
        VelRecord item = addRecord(items, {{pfnRateDetail, "1"},
                                           {pfnRateCorrected, true},
                                           {pfnOriginalRate, c.originalRate},
                                           {kBase, c.base}});
        ASSERT_TRUE(item.setAsString(pfnRateDetail, c.detail));
        EXPECT_EQ(item.asBoolean(pfnRateCorrected), c.stays) << c.name;
    }
}

// With three decimals 12.5041 becomes 12.504 and equals the original rate. With the default of two
// it would become 12.5, and the mark would be lost.
TEST_F(RateCorrectedTest, TheProjectsGrossRatePrecisionRoundsTheRate) {
    VelTable items = db.addTable(itemTable());
    VelTable options = db.addTable(VelTableDef{
        ptnOption, {zortest::fieldDef("GrossRatePrecision", VelDataType::Integer)}, {}, {}});
    addRecord(options, {{"GrossRatePrecision", 3}});
    trigger.attach(model);
    VelRecord item = addRecord(
        items, {{pfnRateDetail, "1"}, {pfnRateCorrected, true}, {pfnOriginalRate, 12.504}});
    ASSERT_TRUE(item.setAsString(pfnRateDetail, "12.5041"));
    EXPECT_TRUE(item.asBoolean(pfnRateCorrected));
}

TEST_F(RateCorrectedTest, AnItemThatIsNotCorrectedIsNotEvaluated) {
    // Without an original rate the rule could not even compare; an uncorrected item never asks.
    VelTable items = db.addTable(itemTable(true, false));
    trigger.attach(model);
    const QVariant marks[] = {false, QVariant()};
    for (const QVariant& mark : marks) {
        VelRecord item = addRecord(items, {{pfnRateDetail, "1"}, {pfnRateCorrected, mark}});
        ASSERT_TRUE(item.setAsString(pfnRateDetail, "2"));
        // An item without the mark is left exactly as it was: null stays null and is not turned
        // into false.
        EXPECT_EQ(zortest::cell(item.findField(pfnRateCorrected)),
                  mark.isValid() ? "false" : "null");
    }
}

TEST_F(RateCorrectedTest, InCommandModeTheMarkStays) {
    VelTable items = db.addTable(itemTable());
    trigger.attach(model);
    VelRecord item =
        addRecord(items, {{pfnRateDetail, "1"}, {pfnRateCorrected, true}, {pfnOriginalRate, 1.0}});
    // This uses mode 2, where the forced-code test uses 1; both keep the rule from running.
    model.setCommandMode(2);
    // Outside command mode 99 against an original rate of 1 would clear the mark, so the mark that
    // stays shows that the rule did not act.
    ASSERT_TRUE(item.setAsString(pfnRateDetail, "99"));
    EXPECT_TRUE(item.asBoolean(pfnRateCorrected));
}

}  // namespace
