// The names that the library registers on the platform's expression engine: the gross rate of a
// rate detail and the project's precisions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/ModelBuilder.h"
#include "vel/vel.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::fieldDef;

const QString rateExpression =
    QStringLiteral("FRound(Zor4GrossRateByType(1,RateDetail), PrecisionOption.GrossRate)");

// A bill item with a fee field and a rate detail, and, unless told otherwise, an option table
// whose precision fields are null until a test sets them.
class ZorShareEngineNamesTest : public ::testing::Test {
  protected:
    void build(bool withOptionTable = true) {
        VelDatabase business = zortest::businessDatabase(model);
        VelTableDef item;
        item.name = ptnFBFXBQItem;
        item.fields = {fieldDef(pfnRateDetail, VelDataType::String),
                       fieldDef("Fee1", VelDataType::Float)};
        VelTable items = business.addTable(item);
        record = items.newRecord();
        record.setAsFloat("Fee1", 10.123);
        items.append(record);
        if (!withOptionTable) return;
        VelTableDef option;
        option.name = ptnOption;
        for (const char* field :
             {"GrossRatePrecision", "QuantityPrecision", "AmountPrecision", "RatePrecision"}) {
            option.fields.push_back(fieldDef(field, VelDataType::Integer));
        }
        VelTable options = business.addTable(option);
        options.append(options.newRecord());
    }
    VelRecord optionRecord() const { return model.findTable(pdnBusinessDB, ptnOption)[0]; }
    double eval(const QString& text) const { return record.evalExpr(text).asFloat(); }

    VelModel model = zortest::makeModel();
    VelRecord record;
};

TEST_F(ZorShareEngineNamesTest, TheGrossRateOfARateDetail) {
    build();
    struct Case {
        QString rateDetail;
        int precision;  // -1: the option is left null
        QString expression;
        double expected;
    };
    const std::vector<Case> cases = {
        {"Fee1+2.5", -1, rateExpression, 12.62},  // null precision: 2 decimals
        {"Fee1+2.5", 1, rateExpression, 12.6},
        {"Fee1+2.5", 3, rateExpression, 12.623},
        {"fee1*2", 2, rateExpression, 20.25},  // names in any letter case
        {"", 2, rateExpression, 0},
        {"   ", 2, rateExpression, 0},
        {"Fee1+", 2, rateExpression, 0},                              // does not parse
        {"Missing*2", 2, rateExpression, 0},                          // does not evaluate
        {"1/0", 2, rateExpression, 0},                                // does not evaluate
        {"'abc'", 2, rateExpression, 0},                              // not a number
        {"Zor4GrossRateByType(1,RateDetail)", 2, rateExpression, 0},  // names itself
        {"12.345", 2, "Zor4GrossRateByType(2,RateDetail)", 12.345},
        {"Fee1", 2, "Zor4GrossRateByType(2,RateDetail)", 0},  // type 2 is no expression
        {"Fee1+2.5", 2, "Zor4GrossRateByType(3,RateDetail)", 0},
        {"Fee1+2.5", 2, "Zor4GrossRateByType(0,RateDetail)", 0},
        {"Fee1+2.5", 2, "Zor4GrossRateByType(1,'2+3')", 5},
    };
    for (const Case& c : cases) {
        record.setAsString(pfnRateDetail, c.rateDetail);
        if (c.precision < 0) {
            optionRecord().setIsNull("GrossRatePrecision");
        } else {
            optionRecord().setAsInteger("GrossRatePrecision", c.precision);
        }
        double value = -1;
        EXPECT_NO_THROW(value = eval(c.expression)) << c.rateDetail.toStdString();
        EXPECT_DOUBLE_EQ(value, c.expected)
            << c.rateDetail.toStdString() << " / " << c.expression.toStdString();
    }
}

TEST_F(ZorShareEngineNamesTest, PrecisionsComeFromTheOptionTableOrTheirDefaults) {
    struct Case {
        QString name;
        QString field;
        int fallback;
    };
    const std::vector<Case> cases = {
        {"PrecisionOption.GrossRate", "GrossRatePrecision", 2},
        {"PrecisionOption.Quantity", "QuantityPrecision", 3},
        {"PrecisionOption.Amount", "AmountPrecision", 2},
        {"precisionoption.rate", "RatePrecision", 2},
    };
    build();
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.name), c.fallback) << c.name.toStdString() << " null";
        optionRecord().setAsInteger(c.field, 6);
        EXPECT_EQ(eval(c.name), 6) << c.name.toStdString();
        optionRecord().setAsInteger(c.field, 0);
        EXPECT_EQ(eval(c.name), 0) << c.name.toStdString() << " zero";
    }
    // Without a table, and without a record to read it for, each takes its default.
    VelModel bare = zortest::makeModel();
    VelTableDef item;
    item.name = ptnFBFXBQItem;
    item.fields = {fieldDef(pfnRateDetail, VelDataType::String)};
    VelTable items = zortest::addTable(bare, item);
    VelRecord lone = items.newRecord();
    items.append(lone);
    const UlmEngine& engine = velEngine().defaultUlmEngine();
    for (const Case& c : cases) {
        EXPECT_EQ(lone.evalExpr(c.name).asFloat(), c.fallback) << c.name.toStdString();
        EXPECT_EQ(engine.evaluate(c.name).asFloat(), c.fallback) << c.name.toStdString();
    }
}

// The option table of the record's own database comes first; the business database's serves a
// record of a database without one.
TEST_F(ZorShareEngineNamesTest, TheOptionTableOfTheRecordsDatabaseComesFirst) {
    build();
    optionRecord().setAsInteger("GrossRatePrecision", 4);
    VelDatabase other = model.addDatabase("OtherDB");
    VelTableDef item;
    item.name = "Item";
    item.fields = {fieldDef("X", VelDataType::Float)};
    VelTable items = other.addTable(item);
    VelRecord elsewhere = items.newRecord();
    items.append(elsewhere);
    EXPECT_EQ(elsewhere.evalExpr("PrecisionOption.GrossRate").asInteger(), 4);

    VelTableDef option;
    option.name = ptnOption;
    option.fields = {fieldDef("GrossRatePrecision", VelDataType::Integer)};
    VelTable options = other.addTable(option);
    VelRecord own = options.newRecord();
    own.setAsInteger("GrossRatePrecision", 1);
    options.append(own);
    EXPECT_EQ(elsewhere.evalExpr("PrecisionOption.GrossRate").asInteger(), 1);
}

TEST(ZorShareEngineNamesBareTest, WithoutARecordARateDetailIsNumbersOnly) {
    const UlmEngine& engine = velEngine().defaultUlmEngine();
    EXPECT_EQ(engine.evaluate("Zor4GrossRateByType(1, '2*3+1')").asFloat(), 7);
    EXPECT_EQ(engine.evaluate("Zor4GrossRateByType(1, 'Fee1+1')").asFloat(), 0);
    EXPECT_EQ(engine.evaluate("Zor4GrossRateByType(2, '1.25')").asFloat(), 1.25);
}

}  // namespace
