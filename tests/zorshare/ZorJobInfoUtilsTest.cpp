// Project settings and option fields, read from the first record of the option table.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/ModelBuilder.h"
#include "vel/vel.h"
#include "zorshare/ZorJobInfoUtils.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareVelUtils.h"

namespace {

// The order matters: makeModel stores 11 plus the index, so EstiType gets 11 and RegionType 14,
// and the expected numbers in the tests below rely on it. Add new fields at the end.
const QStringList optionFields = {"EstiType", "BQEstiStyle", "GrossRateCalcStyle", "RegionType"};

// How much of the option table a project file has.
enum class Options { NoTable, NoRecord, NoField, NullField, Values, OtherDatabase };

// Each setting field holds a value of its own (11, 12, ...) so that a getter that reads the
// wrong field is seen; a second record holds other values that must never be read.
VelModel makeModel(Options options) {
    VelModel model = zortest::makeModel();
    VelDatabase business = zortest::businessDatabase(model);
    if (options == Options::NoTable) return model;
    VelTableDef def;
    def.name = ptnOption;
    // This field is present in every state that has the table, so NoField still gives a table with
    // records, only without the settings.
    def.fields = {zortest::fieldDef("Other", VelDataType::Integer)};
    if (options != Options::NoField) {
        for (const QString& field : optionFields)
            def.fields.push_back(zortest::fieldDef(field, VelDataType::Integer));
    }
    // OtherDatabase stores the same table and the same values as Values, but where the getters
    // must not look. Finding 11 to 14 there would mean the database name was ignored.
    VelDatabase target =
        options == Options::OtherDatabase ? model.addDatabase("OtherDB") : business;
    VelTable table = target.addTable(def);
    if (options == Options::NoRecord) return model;
    for (int row = 0; row < 2; ++row) {
        VelRecord record = table.newRecord();
        // In the NullField state the fields exist but are never set, which must count as absent,
        // unlike a stored 0.
        if (options != Options::NullField && options != Options::NoField) {
            for (int i = 0; i < optionFields.size(); ++i) {
                // The first record gets 11 to 14 and the second 21 to 24. For example,
                // GrossRateCalcStyle (index 2) is 13 in row 0 and 11 + 2 + 10 = 23 in row 1, so a
                // wrong number tells both the field and the row it came from.
                record.setAsInteger(optionFields[i], 11 + i + 10 * row);
            }
        }
        table.append(record);
    }
    return model;
}

// Pairs a getter with its two possible answers, so that one loop can check the static functions of
// both classes.
struct Setting {
    const char* name;
    std::function<int(VelModel)> read;
    int defaultValue;
    int storedValue;  // what makeModel stores in the first record
};

// Both classes have a getBQEstiStyle, so those names are qualified to tell them apart in a failure
// message. The defaults differ: getGrossRateCalcStyle falls back to 0, the others to 1.
const std::vector<Setting> settings = {
    {"getEstiType", ZorShareJobInfoUtils::getEstiType, 1, 11},
    {"ZorShareJobInfoUtils::getBQEstiStyle", ZorShareJobInfoUtils::getBQEstiStyle, 1, 12},
    {"getGrossRateCalcStyle", ZorShareJobInfoUtils::getGrossRateCalcStyle, 0, 13},
    {"ZorJobInfoUtils::getBQEstiStyle", ZorJobInfoUtils::getBQEstiStyle, 1, 12},
    {"getOptionRegionType", ZorJobInfoUtils::getOptionRegionType, 1, 14},
};

// Only the Values state may give the stored numbers. In the other states, and for a model with
// nothing in it, each getter must return its own default.
TEST(ZorJobInfoUtilsTest, SettingsReadTheFirstOptionRecordOrGiveTheirDefaults) {
    const std::vector<std::pair<Options, bool>> states = {
        {Options::NoTable, false},   {Options::NoRecord, false},      {Options::NoField, false},
        {Options::NullField, false}, {Options::OtherDatabase, false}, {Options::Values, true},
    };
    for (const auto& [options, stored] : states) {
        const VelModel model = makeModel(options);
        for (const Setting& setting : settings) {
            EXPECT_EQ(setting.read(model), stored ? setting.storedValue : setting.defaultValue)
                << setting.name << " in state " << static_cast<int>(options);
        }
    }
    for (const Setting& setting : settings) {
        EXPECT_EQ(setting.read(VelModel()), setting.defaultValue) << setting.name;
    }
}

// A setting of 0 is a value, not an absent one.
TEST(ZorJobInfoUtilsTest, AZeroSettingIsKept) {
    VelModel model = makeModel(Options::Values);
    // The record refers to the row inside the model, so the zeros written through it are what the
    // getters read next.
    VelRecord first = model.findTable(pdnBusinessDB, ptnOption)[0];
    for (const QString& field : optionFields) first.setAsInteger(field, 0);
    for (const Setting& setting : settings) EXPECT_EQ(setting.read(model), 0) << setting.name;
}

// Unlike the getters, this lookup has no default: it returns an empty field, and the caller has to
// test for that. The "regiontype" case shows that letter case in the field name is ignored.
TEST(ZorShareVelUtilsTest, FindPropTableFieldGivesTheFirstRecordsFieldOrAnEmptyOne) {
    struct Case {
        Options options;
        QString field;
        bool found;
    };
    const std::vector<Case> cases = {
        {Options::Values, "RegionType", true},    {Options::Values, "regiontype", true},
        {Options::Values, "Missing", false},      {Options::NoTable, "RegionType", false},
        {Options::NoRecord, "RegionType", false}, {Options::OtherDatabase, "RegionType", false},
    };
    for (const Case& c : cases) {
        const VelModel model = makeModel(c.options);
        const VelField field =
            ZorShareVelUtils::findPropTableField(model, pdnBusinessDB, ptnOption, c.field);
        // ASSERT stops the test on a mismatch, so the record and value below are not read from an
        // empty field.
        ASSERT_EQ(!field.isEmpty(), c.found)
            << c.field.toStdString() << " in state " << static_cast<int>(c.options);
        if (!c.found) continue;
        // Checks the record as well as the value: the second row would give 24 instead of 14.
        EXPECT_EQ(field.record(), model.findTable(pdnBusinessDB, ptnOption)[0]);
        EXPECT_EQ(field.asInteger(), 14);
    }
    EXPECT_TRUE(
        ZorShareVelUtils::findPropTableField(VelModel(), pdnBusinessDB, ptnOption, "RegionType")
            .isEmpty());
}

}  // namespace
