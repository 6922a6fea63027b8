/*
 * Builds and converts the tagged value that expressions compute with: null, boolean, number or
 * text. The factories set the tag and the field that goes with it, booleans sharing the numeric
 * field as 0 or 1, and the readers switch on the tag and fall back to 0, false or an empty string
 * instead of failing. Text becomes a number through textToNumber, which the evaluator calls as
 * well, so both agree on which texts count as amounts.
 */
#include "ulm/UlmData.h"

#include <climits>
#include <cmath>

#include "UlmNode.h"
#include "pax/PaxUtils.h"

namespace ulm_detail {

bool textToNumber(const QString& text, double& value) {
    bool ok = false;
    const double read = text.trimmed().toDouble(&ok);
    // "inf" and "nan" spell no amount.
    if (!ok || !std::isfinite(read)) return false;
    // Written only on success, so a failed read leaves the caller's variable as it was.
    value = read;
    return true;
}

}  // namespace ulm_detail

UlmData UlmData::number(double value) {
    UlmData data;
    data.type_ = Type::Number;
    data.number_ = value;
    return data;
}

UlmData UlmData::boolean(bool value) {
    UlmData data;
    data.type_ = Type::Boolean;
    data.number_ = value ? 1 : 0;
    return data;
}

UlmData UlmData::text(const QString& value) {
    UlmData data;
    data.type_ = Type::Text;
    data.text_ = value;
    return data;
}

UlmData UlmData::fromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return UlmData();
    switch (static_cast<QMetaType::Type>(value.userType())) {
        case QMetaType::Bool:
            return boolean(value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Float:
        case QMetaType::Double:
            // Integers above 2^53 can lose their lowest digits here: 9007199254740993 becomes
            // 9007199254740992.
            return number(value.toDouble());
        default:
            return text(value.toString());
    }
}

double UlmData::asFloat() const {
    switch (type_) {
        case Type::Null:
            return 0;
        case Type::Boolean:
        case Type::Number:
            return number_;
        case Type::Text: {
            double value = 0;
            // Text that spells no finite number counts as 0, so arithmetic on it goes on.
            return ulm_detail::textToNumber(text_, value) ? value : 0;
        }
    }
    return 0;
}

int UlmData::asInteger() const {
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double value = std::round(asFloat());
    if (std::isnan(value)) return 0;
    // Clamp before the cast, since converting a double outside the range of int is undefined: 3e9
    // gives INT_MAX.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

bool UlmData::asBoolean() const {
    switch (type_) {
        case Type::Null:
            return false;
        case Type::Boolean:
        case Type::Number:
            return number_ != 0;
        case Type::Text: {
            const QString trimmed = text_.trimmed();
            // Text is true only for these two spellings, so "2" is false although the number 2 is
            // true.
            return trimmed == QLatin1String("1") ||
                   trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
    }
    return false;
}

QString UlmData::asString() const {
    switch (type_) {
        case Type::Null:
            return QString();
        case Type::Boolean:
            return number_ != 0 ? QStringLiteral("true") : QStringLiteral("false");
        case Type::Number:
            return pax::floatToStr(number_);
        case Type::Text:
            return text_;
    }
    return QString();
}

QVariant UlmData::toVariant() const {
    switch (type_) {
        case Type::Null:
            return QVariant();
        case Type::Boolean:
            return QVariant(number_ != 0);
        case Type::Number:
            return QVariant(number_);
        case Type::Text:
            return QVariant(text_);
    }
    return QVariant();
}

bool UlmData::operator==(const UlmData& other) const {
    // No conversion between types: the number 1 equals neither true nor "1". The evaluator's
    // compare, by contrast, converts first.
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Null:
            return true;
        case Type::Boolean:
        case Type::Number:
            return number_ == other.number_;
        case Type::Text:
            return text_ == other.text_;
    }
    return false;
}
