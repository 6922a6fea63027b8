#include <gtest/gtest.h>

#include <cmath>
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
        {1.15 * 3, 1, 3.5},  // computed as 3.4499999999999997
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
