// Text and number helpers of the common utility library.
//
// All are pure functions, safe to call from any thread.
#pragma once

#include <QString>
#include <QVariant>

namespace pax {

// The shortest decimal text that reads back as the same double ("2.5", "10", "0.1");
// no exponent for ordinary magnitudes, "-" for negatives, "0" for zero and negative zero.
QString floatToStr(double value);

// The text read as a floating-point number (surrounding spaces ignored), or def when it is
// not a finite number ("inf", "nan" and "1e999" among them).
double strToFloatDef(const QString& text, double def);

// The text read as a 32-bit integer (surrounding spaces ignored), 0 when it is not one.
int strToInt(const QString& text);

// The text in upper case.
QString upperCase(const QString& text);

// The 1-based position of the first occurrence of part in text, 0 when absent
// (an empty part is found nowhere).
int pos(const QString& part, const QString& text);

// True when |a - b| <= tolerance.
bool sameValue(double a, double b, double tolerance);

// True when a and b, each narrowed to single precision, are equal within one unit of the
// single-precision epsilon relative to their size.
bool sameFloat(double a, double b);

// A copy of the text that owns its characters. Texts kept beyond a call (stored values, cached
// expressions) are copied with it: a literal's characters live in the library that made it, and
// that library may be unloaded first.
QString ownedCopy(const QString& text);

// The readable name of a C++ type from its run-time type information ("ZorBidTrigger").
QString demangle(const char* mangledName);

}  // namespace pax

using pax::floatToStr;
using pax::pos;
using pax::sameFloat;
using pax::sameValue;
using pax::strToFloatDef;
using pax::strToInt;
using pax::upperCase;
