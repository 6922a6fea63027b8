/*
 * Converts numbers to and from text, compares doubles within a tolerance, and copies, searches and
 * demangles texts. The functions keep no state between calls. Unreadable input yields a fallback,
 * not an error.
 */
#include "pax/PaxUtils.h"

#include <cxxabi.h>

#include <QLocale>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace pax {

QString floatToStr(double value) {
    if (value == 0.0 || std::isnan(value)) return QStringLiteral("0");
    // 'g' with the shortest round-trip precision, then widened out of exponent notation for
    // the magnitudes that prices and quantities have.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e')) && std::fabs(value) >= 1e-6 && std::fabs(value) < 1e15) {
        // Fixed notation guarantees a point, which stops the zero trimming before it reaches whole
        // digits: 100.000000000000000 becomes 100. and then 100.
        text = QString::number(value, 'f', 15);
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

double strToFloatDef(const QString& text, double def) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : def;
}

int strToInt(const QString& text) {
    bool ok = false;
    // Out of range fails too: 3000000000 gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString upperCase(const QString& text) {
    return text.toUpper();
}

int pos(const QString& part, const QString& text) {
    // indexOf would find an empty part at 0, giving 1.
    if (part.isEmpty()) return 0;
    return text.indexOf(part) + 1;
}

bool sameValue(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

bool sameFloat(double a, double b) {
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    // Equal infinities must match here: their difference is NaN, which fails the comparison below.
    if (fa == fb) return true;
    // The floor of 1 makes the tolerance absolute for small values: 1e-8 and 5e-8 count as equal.
    const float scale = std::max(1.0f, std::max(std::fabs(fa), std::fabs(fb)));
    return std::fabs(fa - fb) <= FLT_EPSILON * scale;
}

QString ownedCopy(const QString& text) {
    return text.isEmpty() ? QString() : QString(text.constData(), text.size());
}

QString demangle(const char* mangledName) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && readable ? readable : mangledName);
    // The demangled text is malloc'ed and belongs to the caller; name already holds a copy.
    std::free(readable);
    return name;
}

}  // namespace pax
