// The JSON text of the values a project file holds, written directly: the same bytes as Qt's
// JSON writer gives, at a fraction of its cost, so that writing a project stays linear with a
// small constant.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace zorhost {

// A text as a JSON string ("\"a\\\"b\"").
QByteArray jsonString(const QString& text);

// The shortest text that reads back as the same number, without an exponent for the
// magnitudes of prices and quantities; "null" for a number that is not finite.
QByteArray jsonNumber(double value);

// A scalar value (boolean, number, string); anything else is "null".
QByteArray jsonValue(const QJsonValue& value);

}  // namespace zorhost
