// The decimal digits of a double, for rounding that works where the user does: on what was
// typed, not on the binary fraction (2.675 is held as 2.67499999999999982236431605997495353…).
#pragma once

#include <array>

namespace ulm_detail {

// The decimal a finite double stands for when it is rounded to `places` decimals: its shortest
// decimal, the fewest significant digits that read back as the same double, which for a value
// typed with at most 15 of them is what was typed. A shortest decimal of 16 or 17 digits is
// mostly the result of arithmetic, whose last digits are its error (1.15 * 3 is held as
// 3.4499999999999997): where the value's 15-digit decimal lies within two units in its last
// place and those two units are below a thousandth of the place rounded to, the value stands for
// that decimal (3.45). An amount so large that its last place nears the fen keeps its shortest
// decimal (29997099961884.734).
class UlmDecimal {
  public:
    UlmDecimal(double finite, int places);

    // Rounds half away from zero to places decimals (negative places: to tens, hundreds, …);
    // nothing changes when no digit stands past that place.
    void round(int places);
    // The double nearest the digits (positive zero when none are left; infinite when a
    // rounding carried past the largest double).
    double toDouble() const;
    // The whole part as a number; for values below 1e18 in size.
    long long whole() const;
    // The count decimals after the point as a number: 0.734 with count 2 gives 73.
    int fraction(int count) const;

  private:
    void read(const char* text, const char* end);
    int digit(int i) const { return i >= 0 && i < count_ ? digits_[i] - '0' : 0; }

    bool negative_ = false;
    std::array<char, 20> digits_{};  // significant digits, no leading or trailing zeros
    int count_ = 0;                  // of digits_; 0 for zero
    int point_ = 0;                  // the value is 0.digits_ × 10^point_
};

}  // namespace ulm_detail
