/*
 * Turns a double into decimal digits so that rounding works on the text of the number instead of
 * its binary fraction. The constructor picks which decimal to use and has read() split it into
 * sign, digits and point; round() then edits those digits in place, and the remaining methods read
 * whatever is left.
 */
#include "UlmDecimal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ulm_detail {

UlmDecimal::UlmDecimal(double finite, int places) {
    // Shortest round trip in scientific form: "-2.675e+00", "1e+20", "0e+00".
    std::array<char, 32> text{};
    const char* end =
        std::to_chars(text.data(), text.data() + text.size(), finite, std::chars_format::scientific)
            .ptr;
    read(text.data(), end);
    constexpr int kFaithfulDigits = 15;  // every decimal of this many survives a double
    if (count_ <= kFaithfulDigits) return;
    const double size = std::fabs(finite);
    const double error = 2 * (std::nextafter(size, std::numeric_limits<double>::infinity()) - size);
    // For 2 places the limit is 1e-5: 3.4499999999999997 passes, while 29997099961884.734, whose
    // two units are about 0.008, keeps its shortest digits.
    if (!(error < std::pow(10.0, -places - 3))) return;
    end = std::to_chars(text.data(), text.data() + text.size(), finite,
                        std::chars_format::scientific, kFaithfulDigits - 1)
              .ptr;
    double near = 0;
    std::from_chars(text.data(), end, near);
    if (std::fabs(near - finite) <= error) read(text.data(), end);
}

void UlmDecimal::read(const char* text, const char* end) {
    negative_ = false;
    count_ = 0;
    const char* p = text;
    if (*p == '-') {
        negative_ = true;
        ++p;
    }
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') digits_[count_++] = *p;
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    while (count_ > 0 && digits_[count_ - 1] == '0') --count_;
    point_ = count_ == 0 ? 0 : exponent + 1;
}

void UlmDecimal::round(int places) {
    // How many digits survive: 2.675 at 2 places keeps 1 + 2 = 3, and the next digit, 5, rounds it
    // up to 2.68.
    const long long keep = static_cast<long long>(point_) + places;
    if (keep >= count_) return;
    // At exactly 0 the first digit still decides, so 0.05 at 1 place becomes 0.1.
    if (keep < 0) {
        count_ = 0;
        return;
    }
    const bool up = digits_[keep] >= '5';
    count_ = static_cast<int>(keep);
    if (up) {
        // A run of nines ends in a carry into the digit before it, or past the first one.
        while (count_ > 0 && digits_[count_ - 1] == '9') --count_;
        // 9.99 at 1 place loses both kept nines and becomes 0.1 × 10^2, which is 10.
        if (count_ == 0) {
            digits_[count_++] = '1';
            ++point_;
        } else {
            ++digits_[count_ - 1];
        }
    } else {
        while (count_ > 0 && digits_[count_ - 1] == '0') --count_;
    }
}

double UlmDecimal::toDouble() const {
    if (count_ == 0) return 0.0;
    // "-0.DIGITSe±N", read back as the nearest double.
    std::array<char, 40> text{};
    char* p = text.data();
    if (negative_) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < count_; ++i) *p++ = digits_[i];
    *p++ = 'e';
    p = std::to_chars(p, text.data() + text.size(), point_).ptr;
    double value = 0;
    // from_chars leaves value untouched when out of range, so the sign of point_ tells overflow
    // from underflow.
    if (std::from_chars(text.data(), p, value).ec == std::errc::result_out_of_range) {
        const double size = point_ > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative_ && size != 0 ? -size : size;
    }
    return value;
}

long long UlmDecimal::whole() const {
    long long value = 0;
    // digit() gives 0 past the stored digits, which restores stripped zeros; the sign is not
    // applied.
    for (int i = 0; i < point_; ++i) value = value * 10 + digit(i);
    return value;
}

int UlmDecimal::fraction(int count) const {
    int value = 0;
    for (int k = 0; k < count; ++k) value = value * 10 + digit(point_ + k);
    return value;
}

}  // namespace ulm_detail
