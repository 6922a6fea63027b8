// The utility library's text and number helpers.
#include <gtest/gtest.h>

#include "pax/PaxUtils.h"

namespace {

// The expected texts carry no exponent, no trailing zeros and no sign on zero: 1e-5 gives 0.00001,
// 10 gives 10, and -0.0 gives 0.
TEST(PaxUtilsTest, FloatToStrIsShortestAndPlain) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{2.5, "2.5"},      {10, "10"},
                 {0.1, "0.1"},      {-0.0, "0"},
                 {-3.25, "-3.25"},  {25000.0 / 10000, "2.5"},
                 {1e-5, "0.00001"}, {123456789012.5, "123456789012.5"}};
    for (const Case& c : cases)
        EXPECT_EQ(pax::floatToStr(c.value), QLatin1String(c.text)) << c.value;
}

TEST(PaxUtilsTest, TextToNumbers) {
    // Blanks around a number are ignored, but one stray character rejects the whole text, so 12a
    // gives the default, not 12.
    EXPECT_EQ(pax::strToFloatDef(QStringLiteral(" 12.5 "), -1), 12.5);
    EXPECT_EQ(pax::strToFloatDef(QStringLiteral("12a"), -1), -1);
    EXPECT_EQ(pax::strToFloatDef(QString(), 3), 3);
    // A text that spells no finite number would put infinity into a field that then shows null.
    for (const char* text : {"inf", "-inf", "nan", "1e999"})
        EXPECT_EQ(pax::strToFloatDef(QLatin1String(text), 7), 7) << text;
    EXPECT_EQ(pax::strToInt(QStringLiteral(" 42")), 42);
    // A fraction is not cut down to 4; the text counts as no integer and gives 0.
    EXPECT_EQ(pax::strToInt(QStringLiteral("4.2")), 0);
    EXPECT_EQ(pax::upperCase(QStringLiteral("qdl")), "QDL");
}

TEST(PaxUtilsTest, PositionsAndComparisons) {
    // Positions count from 1, which leaves 0 to mean not found.
    EXPECT_EQ(pax::pos(QStringLiteral("b"), QStringLiteral("abc")), 2);
    EXPECT_EQ(pax::pos(QStringLiteral("x"), QStringLiteral("abc")), 0);
    // An empty search text counts as not found; QString::indexOf plus one would give 1 here.
    EXPECT_EQ(pax::pos(QString(), QStringLiteral("abc")), 0);
    // The third argument is the tolerance: 1e-13 lies within 1e-12, 0.001 does not.
    EXPECT_TRUE(pax::sameValue(1e-13, 0, 1e-12));
    EXPECT_FALSE(pax::sameValue(0.001, 0, 1e-12));
    EXPECT_TRUE(pax::sameFloat(12.5, 12.5000000001));
    EXPECT_FALSE(pax::sameFloat(12.5, 12.51));
    EXPECT_TRUE(pax::sameFloat(1.0, 1.0f));
}

TEST(PaxUtilsTest, DemangleGivesReadableNames) {
    // Only a part is compared, because the full name differs between standard libraries.
    EXPECT_EQ(pax::demangle(typeid(std::string).name()).contains(QStringLiteral("basic_string")),
              true);
    EXPECT_EQ(pax::demangle("not a mangled name"), "not a mangled name");
}

}  // namespace
