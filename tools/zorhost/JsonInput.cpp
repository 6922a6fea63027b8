#include "JsonInput.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonParseError>
#include <cmath>
#include <cstdio>

namespace zorhost {

namespace {

// A key that reads unambiguously after a dot; anything else is written as ["key"].
bool isPlainKey(const QString& key) {
    if (key.isEmpty()) return false;
    for (const QChar c : key) {
        if (c == QLatin1Char('.') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c == QLatin1Char('"') || c.isSpace())
            return false;
    }
    return true;
}

}  // namespace

QString JsonPlace::toString() const {
    if (!parent_) return key_.isEmpty() ? QStringLiteral("$") : key_;
    QString text = parent_->toString();
    if (index_ >= 0) return text + QStringLiteral("[%1]").arg(index_);
    if (isPlainKey(key_)) return text + QLatin1Char('.') + key_;
    return text + QStringLiteral("[%1]").arg(jsonText(QJsonValue(key_)));
}

void JsonSource::fail(const JsonPlace& place, const QString& what) const {
    throw InputError(QStringLiteral("%1: %2: %3").arg(name_, place.toString(), what));
}

QString displayName(const QString& fileName) {
    return fileName == QLatin1String("-") ? QStringLiteral("<stdin>") : fileName;
}

QJsonDocument parseJson(const QByteArray& text, const QString& name) {
    if (text.trimmed().isEmpty())
        throw InputError(QStringLiteral("%1: the file is empty").arg(name));
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) return document;
    // The offset counts bytes of UTF-8; columns count characters.
    const int offset = std::min(std::max(error.offset, 0), static_cast<int>(text.size()));
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    const int column =
        QString::fromUtf8(text.constData() + lineStart, offset - lineStart).size() + 1;
    throw InputError(QStringLiteral("%1: line %2, column %3: %4")
                         .arg(name)
                         .arg(line)
                         .arg(column)
                         .arg(error.errorString()));
}

QJsonDocument readJsonFile(const QString& fileName) {
    const QString name = displayName(fileName);
    QFile file;
    bool opened = false;
    if (fileName == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(fileName);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw InputError(QStringLiteral("%1: cannot read: %2").arg(name, file.errorString()));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw InputError(QStringLiteral("%1: cannot read: %2").arg(name, file.errorString()));
    return parseJson(text, name);
}

void checkKeys(const QJsonObject& object, const QStringList& allowed, const JsonSource& source,
               const JsonPlace& place) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key()))
            source.fail(place.key(it.key()), QStringLiteral("unknown key (expected %1)")
                                                 .arg(allowed.join(QStringLiteral(", "))));
    }
}

QJsonObject requireObject(const QJsonValue& value, const JsonSource& source, const JsonPlace& place,
                          const QString& what) {
    if (!value.isObject())
        source.fail(place,
                    QStringLiteral("%1 must be an object, not %2").arg(what, jsonTypeName(value)));
    return value.toObject();
}

QJsonArray requireArray(const QJsonValue& value, const JsonSource& source, const JsonPlace& place,
                        const QString& what) {
    if (!value.isArray())
        source.fail(place,
                    QStringLiteral("%1 must be an array, not %2").arg(what, jsonTypeName(value)));
    return value.toArray();
}

QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("a boolean");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("a string");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("nothing");
}

bool isWholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0;
}

QString jsonText(const QJsonValue& value) {
    if (value.isUndefined()) return QStringLiteral("nothing");
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace zorhost
