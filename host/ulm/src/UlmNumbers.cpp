#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ulm/UlmEngine.h"

namespace {

// A double of this size or more has no fraction left to round.
constexpr double kWholeFrom = 1.0 / DBL_EPSILON;
// Nudge that lifts a decimal half stored just below its value (2.675 is held as 2.67499999...)
// onto the half: relative, so it covers the error of the scaling and of the operations that
// made the value, but at most a thousandth of the last kept digit, so that large amounts
// (1e8 yuan is 1e10 fen) are not moved by whole units.
constexpr double kNudge = 1e-9;
constexpr double kMaxNudge = 1e-3;
// Amounts in words stop below ten thousand trillion (the largest is 9999999999999998).
constexpr double kMaxAmount = 1e16;

const QString& digitWords() {
    static const QString words = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    return words;
}

// 1..9999 with 仟佰拾; inner zeros collapse to one 零, trailing zeros are silent.
void appendSection(QString& out, int n) {
    static const QString units = QStringLiteral("仟佰拾");
    bool pendingZero = false;
    bool started = false;
    int divisor = 1000;
    for (int place = 0; place < 4; ++place, divisor /= 10) {
        const int digit = n / divisor % 10;
        if (digit == 0) {
            pendingZero = started;
            continue;
        }
        if (pendingZero) out += digitWords()[0];
        pendingZero = false;
        started = true;
        out += digitWords()[digit];
        if (place < 3) out += units[place];
    }
}

// A positive whole number of yuan; a lower part that does not fill its highest place is joined
// with one 零 (壹亿零伍万, 壹万零伍).
void appendWhole(QString& out, long long n) {
    constexpr long long kYi = 100000000;
    constexpr long long kWan = 10000;
    if (n >= kYi) {
        appendWhole(out, n / kYi);
        out += QStringLiteral("亿");
        const long long rest = n % kYi;
        if (rest == 0) return;
        if (rest < kYi / 10) out += digitWords()[0];
        appendWhole(out, rest);
    } else if (n >= kWan) {
        appendSection(out, static_cast<int>(n / kWan));
        out += QStringLiteral("万");
        const int rest = static_cast<int>(n % kWan);
        if (rest == 0) return;
        if (rest < kWan / 10) out += digitWords()[0];
        appendSection(out, rest);
    } else {
        appendSection(out, static_cast<int>(n));
    }
}

}  // namespace

namespace ulm {

double fround(double x, int digits) {
    if (!std::isfinite(x) || x == 0) return x;
    digits = std::clamp(digits, -400, 400);  // beyond, every double is whole or vanishes
    const double size = std::fabs(x);
    const double scale = std::pow(10.0, std::abs(digits));
    if (!std::isfinite(scale)) return digits > 0 ? x : 0.0;
    const double scaled = digits >= 0 ? size * scale : size / scale;
    if (!(scaled < kWholeFrom)) return x;
    const double whole = std::round(scaled + std::min(scaled * kNudge, kMaxNudge));
    if (whole == 0) return 0.0;  // no negative zero
    return std::copysign(digits >= 0 ? whole / scale : whole * scale, x);
}

QString rmbNum(double amount) {
    if (!std::isfinite(amount) || !(std::fabs(amount) < kMaxAmount)) return QString();
    // Whole yuan and fen apart, from exact parts of the rounded value: scaling the whole amount
    // to fen would add the error of a product that a double cannot hold (999999999999999 yuan
    // would end in four fen).
    const double rounded = fround(std::fabs(amount), 2);
    const double whole = std::floor(rounded);
    long long yuan = static_cast<long long>(whole);
    // The fraction is exact; past 2^46 it has so few bits that scaling it is exact too.
    long long fen = std::llround((rounded - whole) * 100);
    yuan += fen / 100;
    fen %= 100;
    const int jiao = static_cast<int>(fen / 10);
    const int fenDigit = static_cast<int>(fen % 10);

    QString out;
    if (amount < 0 && (yuan > 0 || fen > 0)) out += QStringLiteral("负");
    if (yuan > 0) {
        appendWhole(out, yuan);
        out += QStringLiteral("元");
    }
    if (jiao == 0 && fenDigit == 0) {
        if (yuan == 0) out += QStringLiteral("零元");
        out += QStringLiteral("整");
        return out;
    }
    if (jiao > 0) {
        out += digitWords()[jiao];
        out += QStringLiteral("角");
        if (fenDigit == 0) out += QStringLiteral("整");
    } else if (yuan > 0) {
        out += digitWords()[0];
    }
    if (fenDigit > 0) {
        out += digitWords()[fenDigit];
        out += QStringLiteral("分");
    }
    return out;
}

}  // namespace ulm
