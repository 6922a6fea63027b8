// FRound and RMBNum on random amounts against a reference of their own: the decimal the amount
// stands for found with printf, strtod and nextafter, rounded with whole-number arithmetic, and the
// words read back into fen. 23 of 3,008 random amounts up to 1e14 came out a fen off when both
// scaled the binary value instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ulm/UlmEngine.h"

namespace {

// |value| = digits × 10^exponent.
struct Decimal {
    bool negative = false;
    unsigned long long digits = 0;
    int exponent = 0;
};

Decimal decimalOf(const char* text);

// The decimal x stands for when rounded to places decimals: the fewest significant digits that
// printf writes and strtod reads back as x; but when that takes more than 15, the 15 digits that
// printf writes, if strtod reads them within two steps of nextafter from x and those two steps
// are below a thousandth of the place.
Decimal standsFor(double x, int places) {
    for (int precision = 1; precision <= 17; ++precision) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", precision - 1, x);
        if (std::strtod(text, nullptr) != x) continue;
        if (precision > 15) {
            const double step = std::fabs(std::nextafter(x, 2 * x) - x);
            std::snprintf(text, sizeof text, "%.14e", x);
            if (2 * step < std::pow(10.0, -places - 3) &&
                std::fabs(std::strtod(text, nullptr) - x) <= 2 * step)
                return decimalOf(text);
            std::snprintf(text, sizeof text, "%.*e", precision - 1, x);
        }
        return decimalOf(text);
    }
    ADD_FAILURE() << "no shortest decimal for " << x;
    return {};
}

// The decimal that printf's "%e" text spells.
Decimal decimalOf(const char* text) {
    Decimal d;
    const char* p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int decimals = -1;  // digits after the first
    for (; *p != 'e'; ++p) {
        if (*p == '.') continue;
        d.digits = d.digits * 10 + static_cast<unsigned long long>(*p - '0');
        ++decimals;
    }
    d.exponent = std::atoi(p + 1) - decimals;
    while (d.digits != 0 && d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exponent;
    }
    return d;
}

// Rounded half away from zero to places decimals.
Decimal rounded(Decimal d, int places) {
    const int drop = -places - d.exponent;  // digits below the place
    if (drop <= 0) return d;
    if (drop > 19) return Decimal{d.negative, 0, 0};
    unsigned long long unit = 1;
    for (int i = 0; i < drop; ++i) unit *= 10;
    const bool up = d.digits % unit >= unit / 2;
    return Decimal{d.negative, d.digits / unit + (up ? 1 : 0), d.exponent + drop};
}

double toDouble(const Decimal& d) {
    if (d.digits == 0) return 0.0;
    const std::string text =
        (d.negative ? "-" : "") + std::to_string(d.digits) + "e" + std::to_string(d.exponent);
    return std::strtod(text.c_str(), nullptr);
}

// The whole number that capital-figure words without 元 spell: 亿 and 万 split it from the
// right, each section is digits times 仟, 佰 and 拾; 零 says nothing.
long long wholeOf(const std::u32string& words) {
    for (const auto& [mark, size] : {std::pair<char32_t, long long>{U'亿', 100000000},
                                     std::pair<char32_t, long long>{U'万', 10000}}) {
        const size_t at = words.rfind(mark);
        if (at != std::u32string::npos)
            return wholeOf(words.substr(0, at)) * size + wholeOf(words.substr(at + 1));
    }
    static const std::u32string figures = U"零壹贰叁肆伍陆柒捌玖";
    long long section = 0;
    long long digit = 0;
    for (const char32_t c : words) {
        const size_t figure = figures.find(c);
        if (figure != std::u32string::npos) {
            digit = static_cast<long long>(figure);
            continue;
        }
        section += digit * (c == U'仟' ? 1000 : c == U'佰' ? 100 : 10);
        digit = 0;
    }
    return section + digit;
}

// The amount in fen that the words spell, signed.
long long fenOf(const QString& text) {
    std::u32string words = text.toStdU32String();
    const bool negative = !words.empty() && words.front() == U'负';
    if (negative) words.erase(0, 1);
    long long fen = 0;
    const size_t yuan = words.find(U'元');
    if (yuan != std::u32string::npos) {
        fen = wholeOf(words.substr(0, yuan)) * 100;
        words.erase(0, yuan + 1);
    }
    static const std::u32string figures = U"零壹贰叁肆伍陆柒捌玖";
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const long long figure = static_cast<long long>(figures.find(words[i]));
        if (words[i + 1] == U'角') fen += figure * 10;
        if (words[i + 1] == U'分') fen += figure;
    }
    return negative ? -fen : fen;
}

// Amounts of every size up to what RMBNum writes: random doubles (as computed amounts are,
// most with 16 or 17 significant digits) and amounts typed with up to three decimals, many
// of them a half at the third.
std::vector<double> randomAmounts() {
    std::mt19937_64 random(20270102);
    std::vector<double> amounts;
    std::uniform_int_distribution<int> magnitude(-3, 15);
    std::uniform_real_distribution<double> mantissa(1, 10);
    for (int i = 0; i < 20000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, magnitude(random));
        amounts.push_back(i % 2 ? -x : x);
    }
    std::uniform_int_distribution<long long> yuan(0, 9999999999999);
    std::uniform_int_distribution<int> mills(0, 999);
    for (int i = 0; i < 20000; ++i) {
        const long long whole = yuan(random) >> std::uniform_int_distribution<int>(0, 40)(random);
        const int fraction = i % 3 ? mills(random) : mills(random) / 10 * 10 + 5;
        const std::string text =
            std::to_string(whole) + "." + std::to_string(1000 + fraction).substr(1);
        const double x = std::strtod(text.c_str(), nullptr);
        amounts.push_back(i % 2 ? -x : x);
    }
    return amounts;
}

TEST(UlmRoundingDifferentialTest, FRoundAndRmbNumAgreeWithRoundingTheShortestDecimal) {
    for (const double x : randomAmounts()) {
        for (const int places : {-3, -1, 0, 1, 2, 3, 6}) {
            ASSERT_EQ(ulm::fround(x, places), toDouble(rounded(standsFor(x, places), places)))
                << std::setprecision(17) << x << " to " << places;
        }
        const Decimal fen = rounded(standsFor(x, 2), 2);
        long long expected = static_cast<long long>(fen.digits);
        for (int i = fen.exponent + 2; i > 0; --i) expected *= 10;
        ASSERT_EQ(fenOf(ulm::rmbNum(x)), fen.negative ? -expected : expected)
            << std::setprecision(17) << x << ": " << ulm::rmbNum(x).toStdString();
    }
}

}  // namespace
