#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "ulm/UlmEngine.h"

namespace {

TEST(UlmNumbersTest, FRoundRoundsHalfAwayFromZeroDespiteBinaryFractions) {
    struct Case {
        double x;
        int digits;
        double expected;
    };
    const Case cases[] = {
        // Decimal halves that binary holds just below the half.
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {8.325, 2, 8.33},
        {0.285, 2, 0.29},
        {1.15 * 3, 1, 3.5},  // computed as 3.4499999999999997, two units below 3.45
        {-2.675, 2, -2.68},
        // Exact halves go away from zero on both sides.
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {0.5, 0, 1},
        {-0.5, 0, -1},
        {0.125, 2, 0.13},
        // Below a half stays down.
        {2.4999, 0, 2},
        {-2.4999, 0, -2},
        {1.2344, 3, 1.234},
        {1234.56749, 3, 1234.567},
        {2.67, 2, 2.67},
        // Large amounts keep their digits.
        {100000000, 2, 100000000},
        {123456789.12, 2, 123456789.12},
        {123456789.125, 2, 123456789.13},
        {9876543210.5, 0, 9876543211},
        {1234567890123.4, 1, 1234567890123.4},
        // Negative digits round to tens, hundreds.
        {1234.5, -1, 1230},
        {1235, -1, 1240},
        {-1235, -1, -1240},
        {1250, -2, 1300},
        {49, -2, 0},
        {987654321, -3, 987654000},
        // Nothing left to round, or too far left to keep anything.
        {1e20, 2, 1e20},
        {123.456, 12, 123.456},
        {0.1, 400, 0.1},
        {5e300, -400, 0},
        {2.5, std::numeric_limits<int>::min(), 0},
        {2.5, std::numeric_limits<int>::max(), 2.5},
        {0, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ulm::fround(c.x, c.digits), c.expected) << c.x << " to " << c.digits;
    }
}

// FRound scaled the whole amount by 100 before rounding, so from about 1e11 on the product's
// error chose the fen: 29997099961884.734 gave 29997099961884.74. Rounding works on the digits
// of the amount as typed, at every magnitude and every number of places.
TEST(UlmNumbersTest, FRoundRoundsTheTypedDigitsOfLargeAmounts) {
    struct Case {
        double x;
        int digits;
        double expected;
    };
    const Case cases[] = {
        // A half at the rounding digit, from fen up to the largest amounts that have fen.
        {0.005, 2, 0.01},
        {0.125, 2, 0.13},
        {12.345, 2, 12.35},
        {123.455, 2, 123.46},
        {1234.565, 2, 1234.57},
        {12345.675, 2, 12345.68},
        {123456.785, 2, 123456.79},
        {1234567.895, 2, 1234567.9},
        {12345678.905, 2, 12345678.91},
        {123456789.015, 2, 123456789.02},
        {1234567890.125, 2, 1234567890.13},
        {12345678901.235, 2, 12345678901.24},
        {123456789012.345, 2, 123456789012.35},
        {1234567890123.455, 2, 1234567890123.46},
        {99999999999.995, 2, 100000000000},  // a carry through every digit
        {999999999999.995, 2, 1000000000000},
        // Below a half stays, whatever the binary error of scaling would add.
        {29997099961884.734, 2, 29997099961884.73},
        {91111130127324.9, 2, 91111130127324.9},
        {9999999999999.994, 2, 9999999999999.99},
        {123456789012345.67, 2, 123456789012345.67},
        {4503599627370495.5, 2, 4503599627370495.5},  // the largest with a half yuan
        {9999999999999998.0, 2, 9999999999999998.0},
        // Other places: a half at each.
        {2.5, 0, 3},
        {4.45, 1, 4.5},
        {1.0005, 3, 1.001},
        {1.00005, 4, 1.0001},
        {1.000005, 5, 1.00001},
        {0.1234565, 6, 0.123457},
        {123456.0005, 3, 123456.001},
        {15, -1, 20},
        {2675, -1, 2680},
        {150, -2, 200},
        {1500, -3, 2000},
        {123456789012345, -3, 123456789012000},
        {123456789012500, -3, 123456789013000},
        // Far past the digits of the value.
        {1e-5, 2, 0},
        {5e-324, 2, 0},
        {1.5e-300, 2, 0},
        {1e22, 2, 1e22},
        {1.7976931348623157e308, -300, 1.79769313e308},
    };
    for (const Case& c : cases) {
        for (const double sign : {1.0, -1.0}) {
            EXPECT_EQ(ulm::fround(sign * c.x, c.digits), sign * c.expected)
                << std::setprecision(17) << sign * c.x << " to " << c.digits;
        }
    }
    // A carry past the largest double is infinite: the expression it is in has no value.
    EXPECT_EQ(ulm::fround(1.7976931348623157e308, -307), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ulm::fround(-1.7976931348623157e308, -308), -std::numeric_limits<double>::infinity());
}

TEST(UlmNumbersTest, FRoundGivesNoNegativeZeroAndPassesNonFiniteThrough) {
    EXPECT_FALSE(std::signbit(ulm::fround(-0.4, 0)));
    EXPECT_FALSE(std::signbit(ulm::fround(-4, -1)));
    EXPECT_TRUE(std::isnan(ulm::fround(std::numeric_limits<double>::quiet_NaN(), 2)));
    EXPECT_EQ(ulm::fround(-std::numeric_limits<double>::infinity(), 2),
              -std::numeric_limits<double>::infinity());
}

TEST(UlmNumbersTest, RmbNumWritesTheBankingForm) {
    struct Case {
        double amount;
        const char* expected;
    };
    const Case cases[] = {
        {0, "零元整"},
        {1, "壹元整"},
        {10, "壹拾元整"},
        {15, "壹拾伍元整"},
        {101, "壹佰零壹元整"},
        {1001, "壹仟零壹元整"},
        {1010, "壹仟零壹拾元整"},
        {1100, "壹仟壹佰元整"},
        {10005, "壹万零伍元整"},
        {25000, "贰万伍仟元整"},
        {100000, "壹拾万元整"},
        {100010, "壹拾万零壹拾元整"},
        {1001000, "壹佰万壹仟元整"},
        {1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {100000000, "壹亿元整"},
        {100050000, "壹亿零伍万元整"},
        {110000000, "壹亿壹仟万元整"},
        {1000000001, "壹拾亿零壹元整"},
        {1e12, "壹万亿元整"},
        {1000100000000, "壹万零壹亿元整"},
        // Jiao and fen.
        {1.5, "壹元伍角整"},
        {1.05, "壹元零伍分"},
        {1.55, "壹元伍角伍分"},
        {10.5, "壹拾元伍角整"},
        {0.5, "伍角整"},
        {0.55, "伍角伍分"},
        {0.05, "伍分"},
        // Rounded to fen, half away from zero, despite binary fractions.
        {2.675, "贰元陆角捌分"},
        {0.005, "壹分"},
        {0.994, "玖角玖分"},
        {0.995, "壹元整"},
        {9.999, "壹拾元整"},
        {0.004, "零元整"},
        // Negatives.
        {-1.5, "负壹元伍角整"},
        {-25000, "负贰万伍仟元整"},
        {-0.05, "负伍分"},
        {-0.001, "零元整"},
        // Out of reach.
        {1e16, ""},
        {std::numeric_limits<double>::infinity(), ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ulm::rmbNum(c.amount).toStdString(), c.expected) << std::fixed << c.amount;
    }
}

// RMBNum rounded through FRound's scaling, so amounts from about 1e11 on took their jiao and fen
// from the product's error: 29997099961884.734 ended in 柒角肆分 and 91111130127324.9 in 玖角壹分.
TEST(UlmNumbersTest, RmbNumWritesTheRoundedTypedDigitsOfLargeAmounts) {
    struct Case {
        double amount;
        const char* expected;
    };
    const Case cases[] = {
        {29997099961884.734, "贰拾玖万玖仟玖佰柒拾亿玖仟玖佰玖拾陆万壹仟捌佰捌拾肆元柒角叁分"},
        {-29997099961884.734, "负贰拾玖万玖仟玖佰柒拾亿玖仟玖佰玖拾陆万壹仟捌佰捌拾肆元柒角叁分"},
        {91111130127324.9, "玖拾壹万壹仟壹佰壹拾壹亿叁仟零壹拾贰万柒仟叁佰贰拾肆元玖角整"},
        {123456789012.345, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角伍分"},
        {1234567890123.455, "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角陆分"},
        {999999999999.995, "壹万亿元整"},
        {9999999999999.994, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {4503599627370495.5, "肆仟伍佰零叁万伍仟玖佰玖拾陆亿贰仟柒佰叁拾柒万零肆佰玖拾伍元伍角整"},
        // The smallest amounts that round to a fen, or to none.
        {0.005, "壹分"},
        {-0.005, "负壹分"},
        {0.0049999999999999, "零元整"},
        {-0.0049999999999999, "零元整"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ulm::rmbNum(c.amount).toStdString(), c.expected) << std::fixed << c.amount;
}

// Amounts above about 9e13 picked up jiao and fen from the error of scaling the whole amount to
// fen: 999999999999999 ended in four fen that are not in the number.
TEST(UlmNumbersTest, RmbNumKeepsTheExactDigitsOfLargeAmounts) {
    struct Case {
        double amount;
        const char* expected;
    };
    const Case cases[] = {
        {999999999999999, "玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整"},
        {123456789012345.5, "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元伍角整"},
        {90000000000000.25, "玖拾万亿元贰角伍分"},
        // The largest amount it writes, and the first it does not.
        {9999999999999998, "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌元整"},
        {-9999999999999998, "负玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌元整"},
        {1e16, ""},
        {-1e16, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ulm::rmbNum(c.amount).toStdString(), c.expected) << std::fixed << c.amount;
}

}  // namespace
