// The decimal digits of a double, for rounding that works where the user does: on what was
// typed, not on the binary fraction (2.675 is held as 2.67499999999999982236431605997495353…).
#pragma once

#include <array>

namespace ulm_detail {

// A finite double's shortest decimal: the fewest significant digits that read back as the same
// double, which for a value typed with at most 15 of them is what was typed.
class UlmDecimal {
  public:
    explicit UlmDecimal(double finite);

    // Rounds half away from zero to places decimals (negative places: to tens, hundreds, …);
    // false, and nothing changed, when no digit stood past that place.
    bool round(int places);
    // The double nearest the digits (positive zero when none are left; infinite when a
    // rounding carried past the largest double).
    double toDouble() const;
    // The whole part as a number; for values below 1e18 in size.
    long long whole() const;
    // The count decimals after the point as a number: 0.734 with count 2 gives 73.
    int fraction(int count) const;

  private:
    int digit(int i) const { return i >= 0 && i < count_ ? digits_[i] - '0' : 0; }

    bool negative_ = false;
    std::array<char, 20> digits_{};  // significant digits, no leading or trailing zeros
    int count_ = 0;                  // of digits_; 0 for zero
    int point_ = 0;                  // the value is 0.digits_ × 10^point_
};

}  // namespace ulm_detail
