#include <algorithm>
#include <cmath>

#include "UlmDecimal.h"
#include "ulm/UlmEngine.h"

namespace {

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
    // Beyond 400 places either way every double is whole or vanishes.
    digits = std::clamp(digits, -400, 400);
    ulm_detail::UlmDecimal decimal(x, digits);
    // With no digit past the place, the decimal read back: x itself, or the 15-digit decimal it
    // stands for.
    decimal.round(digits);
    return decimal.toDouble();
}

QString rmbNum(double amount) {
    if (!std::isfinite(amount) || !(std::fabs(amount) < kMaxAmount)) return QString();
    // Yuan and fen from the rounded digits of the amount: no product with the amount's binary
    // error in it (29997099961884.734 would end in four fen, 91111130127324.9 in one).
    ulm_detail::UlmDecimal decimal(amount, 2);
    decimal.round(2);
    const long long yuan = decimal.whole();
    const int fen = decimal.fraction(2);
    const int jiao = fen / 10;
    const int fenDigit = fen % 10;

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
