/*
 * Turns single JSON values into bytes, with jsonValue choosing between jsonString, jsonNumber and
 * an exact integer form. Plain cases are built by hand, and only texts needing care go through
 * jsonText.
 */
#include "views/JsonWriter.h"

#include <QLocale>
#include <QVariant>
#include <cmath>

#include "input/JsonInput.h"

namespace zorhost {

// Most texts need no escape: they are copied as they are.
QByteArray jsonString(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Surrogates take the slow way too, since an unpaired one has no UTF-8 form.
        if (u < 0x20 || u == '"' || u == '\\' || c.isSurrogate())
            return jsonText(QJsonValue(text)).toUtf8();
    }
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text.toUtf8();
    out += '"';
    return out;
}

QByteArray jsonNumber(double value) {
    if (!std::isfinite(value)) return QByteArrayLiteral("null");
    // Negative zero also compares equal to 0, so its sign is dropped.
    if (value == 0) return QByteArrayLiteral("0");
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('e') || std::fabs(value) < 1e-6 || std::fabs(value) >= 1e15) return text;
    // The fewest decimals that read back win: 1.5e+08 becomes 150000000 at none. If 20 do not
    // suffice, the exponent form stands.
    for (int decimals = 0; decimals <= 20; ++decimals) {
        const QByteArray fixed = QByteArray::number(value, 'f', decimals);
        if (fixed.toDouble() == value) return fixed;
    }
    return text;
}

QByteArray jsonValue(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            if (std::trunc(d) != d) return jsonNumber(d);
            const QVariant held = value.toVariant();  // a 64-bit integer is written exactly
            // As a double, 9007199254740993 would come out ending in 2.
            if (held.userType() == QMetaType::LongLong)
                return QByteArray::number(held.toLongLong());
            return jsonNumber(d);
        }
        case QJsonValue::String:
            return jsonString(value.toString());
        default:
            return QByteArrayLiteral("null");
    }
}

}  // namespace zorhost
