// Conversions between values and the data types of fields: numbers, booleans and texts.
#include <cmath>
#include <limits>

#include "VelImpl.h"
#include "pax/PaxUtils.h"

namespace vel_detail {

bool isNumeric(const QVariant& v) {
    switch (static_cast<QMetaType::Type>(v.userType())) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::ULong:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

static bool isBool(const QVariant& v) {
    return v.userType() == QMetaType::Bool;
}

double variantToFloat(const QVariant& value) {
    if (!value.isValid()) return 0;
    if (isNumeric(value) || isBool(value)) return value.toDouble();
    return pax::strToFloatDef(value.toString(), 0);
}

// The nearest 64-bit integer; false for what is not finite or lies outside that range.
static bool roundToInt(double d, qint64& result) {
    // 2^63 is exact as a double; every double below it in magnitude rounds into range.
    if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0) return false;
    result = static_cast<qint64>(std::llround(d));
    return true;
}

qint64 variantToInt(const QVariant& value) {
    if (!value.isValid()) return 0;
    if (value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Int ||
        isBool(value))
        return value.toLongLong();
    const double d = variantToFloat(value);
    qint64 result = 0;
    if (roundToInt(d, result)) return result;
    // Beyond the range a read gives the nearest end of it.
    return std::isnan(d) ? 0
           : d > 0       ? std::numeric_limits<qint64>::max()
                         : std::numeric_limits<qint64>::min();
}

bool variantToBool(const QVariant& value) {
    if (!value.isValid()) return false;
    if (isBool(value)) return value.toBool();
    if (isNumeric(value)) return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1");
}

QString variantToString(const QVariant& value) {
    if (!value.isValid()) return QString();
    if (isBool(value)) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return pax::floatToStr(value.toDouble());
    return value.toString();
}

QVariant convertTo(VelDataType type, const QVariant& value, bool& ok) {
    ok = true;
    if (!value.isValid() || value.isNull()) return QVariant();
    const bool text = !isNumeric(value) && !isBool(value);
    if (type != VelDataType::String && text && value.toString().trimmed().isEmpty())
        return QVariant();
    switch (type) {
        case VelDataType::String:
            // Stored texts own their characters: a plug-in's literals must not outlive it.
            return pax::ownedCopy(variantToString(value));
        case VelDataType::Boolean: {
            if (!text) return variantToBool(value);
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
            if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
            ok = false;
            return QVariant();
        }
        case VelDataType::Integer: {
            if (value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Int ||
                isBool(value))
                return static_cast<qlonglong>(variantToInt(value));
            // A number that an integer cannot hold does not fit, rather than turning into another.
            bool good = !text;
            const double d = text ? value.toString().trimmed().toDouble(&good) : value.toDouble();
            qint64 result = 0;
            if (!good || !roundToInt(d, result)) {
                ok = false;
                return QVariant();
            }
            return static_cast<qlonglong>(result);
        }
        case VelDataType::Float: {
            if (text) {
                bool good = false;
                const double d = value.toString().trimmed().toDouble(&good);
                if (!good || !std::isfinite(d)) {  // "inf" and "nan" spell no value either
                    ok = false;
                    return QVariant();
                }
                return d;
            }
            return value.toDouble();
        }
    }
    ok = false;
    return QVariant();
}

}  // namespace vel_detail
