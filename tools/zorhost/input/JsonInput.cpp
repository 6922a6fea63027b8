#include "input/JsonInput.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonParseError>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zorhost {

namespace {

// A key that reads unambiguously after a dot; anything else is written as ["key"].
bool isPlainKey(const QString& key) {
    if (key.isEmpty()) return false;
    for (const QChar c : key) {
        // A control character (a NUL among them) is written escaped, inside the quotes.
        if (c == QLatin1Char('.') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c == QLatin1Char('"') || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

}  // namespace

QString JsonPlace::toString() const {
    if (!parent_) {
        const QString root = key_.isEmpty() ? QStringLiteral("$") : key_;
        return index_ < 0 ? root : root + QStringLiteral("[%1]").arg(index_);
    }
    QString text = parent_->toString();
    if (index_ >= 0) return text + QStringLiteral("[%1]").arg(index_);
    if (isPlainKey(key_)) return text + QLatin1Char('.') + key_;
    return text + QStringLiteral("[%1]").arg(jsonText(QJsonValue(key_)));
}

void JsonSource::fail(const JsonPlace& place, const QString& what) const {
    throw RunnerError(QStringLiteral("%1: %2: %3").arg(name_, place.toString(), what));
}

QString displayName(const QString& fileName) {
    return fileName == QLatin1String("-") ? QStringLiteral("<stdin>") : fileName;
}

namespace {

// "line L, column C" of a byte offset; columns count characters, not bytes of UTF-8.
QString lineAndColumn(const QByteArray& text, int offset) {
    offset = std::min(std::max(offset, 0), static_cast<int>(text.size()));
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
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// The spellings of whole numbers past 64 bits that documents held, by the double each reads as,
// so that a message shows the number as it was written. Few inputs hold one.
QHash<quint64, QString>& spellings() {
    static QHash<quint64, QString> table;
    return table;
}

quint64 bitsOf(double d) {
    quint64 bits = 0;
    memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Walks a text, before the parser sees it, to find a key given twice in one object (the parser
// keeps the last silently, and leaks the value it replaces when that is an array or an object).
// Keys compare by their decoded text. The path is kept as raw steps and written out only for a
// message, so the walk costs no allocation per value. A text that is not JSON is walked as far as
// it reads, never past its end nor deeper than the parser nests: its faults are the parser's to
// report.
class DuplicateKeys {
  public:
    struct Span {
        const char* start;
        const char* end;
    };
    DuplicateKeys(const QByteArray& text, const JsonSource& source)
        : p_(text.constData()), end_(text.constData() + text.size()), source_(source) {
        if (end_ - p_ >= 3 && memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    }
    void check() { value(); }
    // The numbers that underflow to 0, in text order.
    const std::vector<Span>& underflows() const { return underflows_; }

  private:
    struct Step {
        std::string_view key;  // raw, for an object member
        int index;             // for an array element, else -1
    };

    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    // At the opening quote; leaves p_ after the closing one. Gives the raw bytes between them.
    std::string_view rawString() {
        const char* start = ++p_;
        while (p_ < end_ && *p_ != '"') p_ += *p_ == '\\' && end_ - p_ > 1 ? 2 : 1;
        const std::string_view raw(start, static_cast<size_t>(p_ - start));
        next();
        return raw;
    }
    static bool escaped(std::string_view raw) { return raw.find('\\') != std::string_view::npos; }
    static QString decoded(std::string_view raw) {
        const QByteArray bytes(raw.data(), static_cast<int>(raw.size()));
        if (!escaped(raw)) return QString::fromUtf8(bytes);
        return QJsonDocument::fromJson("[\"" + bytes + "\"]").array().at(0).toString();
    }
    [[noreturn]] void fail(std::string_view key) {
        path_.push_back({key, -1});  // the place of the second one
        QString place = QStringLiteral("$");
        for (const Step& step : path_) {
            if (step.index >= 0) {
                place += QStringLiteral("[%1]").arg(step.index);
                continue;
            }
            const QString name = decoded(step.key);
            place += isPlainKey(name) ? QLatin1Char('.') + name
                                      : QStringLiteral("[%1]").arg(jsonText(QJsonValue(name)));
        }
        throw RunnerError(QStringLiteral("%1: %2: the key %3 is given twice")
                              .arg(source_.name(), place, jsonText(QJsonValue(decoded(key)))));
    }
    // Steps over one character, never past the end.
    void next() {
        if (p_ < end_) ++p_;
    }
    void value() {
        space();
        if (p_ >= end_ || depth_ > kMaxDepth) return;
        if (*p_ == '{') return object();
        if (*p_ == '[') return array();
        if (*p_ == '"') {
            rawString();
            return;
        }
        const char* start = p_;
        while (p_ < end_ && !strchr(",]} \t\n\r", *p_)) ++p_;
        if (*start == '-' || (*start >= '0' && *start <= '9')) number(start, p_);
    }
    // A number that the parser would read otherwise than it stands: one that underflows to 0
    // (1e-400), which it refuses, is noted to be read as 0; a whole number past 64 bits, which
    // it reads as a double, keeps its spelling for messages.
    void number(const char* start, const char* end) {
        const auto size = static_cast<size_t>(end - start);
        const std::string_view token(start, size);
        const bool exponent = token.find_first_of("eE") != std::string_view::npos;
        if (exponent || size > 300) {
            const std::string copy(token);
            errno = 0;
            char* stop = nullptr;
            const double d = std::strtod(copy.c_str(), &stop);
            if (errno == ERANGE && d == 0 && stop == copy.c_str() + copy.size())
                underflows_.push_back({start, end});
        } else if (size >= 19 && token.find('.') == std::string_view::npos) {
            qint64 n = 0;
            if (std::from_chars(start, end, n).ec == std::errc::result_out_of_range)
                rememberNumberSpelling(QByteArray(start, static_cast<int>(size)));
        }
    }
    void array() {
        ++p_;
        ++depth_;
        space();
        for (int i = 0; p_ < end_ && *p_ != ']'; ++i) {
            const char* at = p_;
            path_.push_back({{}, i});
            value();
            path_.pop_back();
            space();
            if (p_ < end_ && *p_ == ',') ++p_;
            space();
            if (p_ == at) next();  // not JSON: step on rather than stand still
        }
        next();
        --depth_;
    }
    void object() {
        ++p_;
        ++depth_;
        // Keys in their UTF-8 form: the raw bytes, or decoded where they hold an escape (kept in
        // unescaped, whose elements stay put). A few are compared one by one; many go into a hash
        // set.
        constexpr size_t kFew = 16;
        std::string_view few[kFew];
        size_t count = 0;
        std::unordered_set<std::string_view> many;
        std::list<std::string> unescaped;
        space();
        while (p_ < end_ && *p_ == '"') {
            const std::string_view raw = rawString();
            std::string_view key = raw;
            if (escaped(raw)) {
                unescaped.push_back(decoded(raw).toStdString());
                key = unescaped.back();
            }
            if (std::find(few, few + std::min(count, kFew), key) != few + std::min(count, kFew) ||
                many.count(key))
                fail(raw);
            if (count < kFew)
                few[count] = key;
            else
                many.insert(key);
            ++count;
            space();
            next();  // ':'
            path_.push_back({raw, -1});
            value();
            path_.pop_back();
            space();
            if (p_ < end_ && *p_ == ',') ++p_;
            space();
        }
        next();
        --depth_;
    }

    // Deeper than the parser accepts: it refuses the text, so the walk goes no further.
    static constexpr int kMaxDepth = 1100;
    const char* p_;
    int depth_ = 0;
    const char* end_;
    const JsonSource& source_;
    std::vector<Step> path_;
    std::vector<Span> underflows_;
};

}  // namespace

void rememberNumberSpelling(const QByteArray& text) {
    spellings().insert(bitsOf(text.toDouble()), QString::fromLatin1(text));
}

QJsonDocument parseJson(const QByteArray& text, const QString& name) {
    // Blank as QByteArray::trimmed reads it, without copying the text.
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
    if (blank) throw RunnerError(QStringLiteral("%1: the file is empty").arg(name));
    DuplicateKeys walk(text, JsonSource(name));
    walk.check();
    // A number that underflows is 0, as other JSON readers read it: its digits become zeros, so
    // that the parser reads it so and every place in the text stays where it was.
    QByteArray zeroed;
    if (!walk.underflows().empty()) {
        zeroed = text;
        char* bytes = zeroed.data();
        for (const DuplicateKeys::Span& span : walk.underflows()) {
            const qsizetype offset = span.start - text.constData();
            for (qsizetype i = offset; i < offset + (span.end - span.start); ++i) {
                char& c = bytes[i];
                if (c == 'e' || c == 'E') break;
                if (c >= '1' && c <= '9') c = '0';
            }
        }
    }
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(zeroed.isNull() ? text : zeroed, &error);
    if (error.error != QJsonParseError::NoError)
        throw RunnerError(QStringLiteral("%1: %2: %3")
                              .arg(name, lineAndColumn(text, error.offset), error.errorString()));
    return document;
}

QJsonDocument readJsonFile(const QString& fileName, qint64 limit) {
    return parseJson(readInputFile(fileName, limit), displayName(fileName));
}

QByteArray readInputFile(const QString& fileName, qint64 limit) {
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
        throw RunnerError(QStringLiteral("%1: cannot read: %2").arg(name, file.errorString()));
    const QString overLimit =
        QStringLiteral("%1: the input is larger than %2, the limit of an input file")
            .arg(name, limit % kInputLimit == 0 ? QStringLiteral("%1 GiB").arg(limit / kInputLimit)
                                                : QStringLiteral("%1 bytes").arg(limit));
    if (!file.isSequential() && file.size() > limit) throw RunnerError(overLimit);
    // Read in bounded chunks, whatever the file is: a device or a pipe has no size to trust.
    // A file's own size is room made at once, the text never moved as it grows: up to that
    // size and a byte past it (where the end shows), no chunk reaches past what is made.
    QByteArray text;
    constexpr qint64 kChunk = 1 << 20;
    const qint64 expected = file.isSequential() ? 0 : file.size() + 1;
    if (expected > 0) text.reserve(static_cast<int>(expected));
    for (;;) {
        qint64 room = std::min(kChunk, limit + 1 - text.size());
        if (text.size() < expected) room = std::min(room, expected - text.size());
        const int start = text.size();
        text.resize(start + static_cast<int>(room));
        const qint64 got = file.read(text.data() + start, room);
        if (got < 0)
            throw RunnerError(QStringLiteral("%1: cannot read: %2").arg(name, file.errorString()));
        text.resize(start + static_cast<int>(got));
        // No JSON text holds a NUL byte: a binary file or a device of zeros stops here.
        const void* nul = memchr(text.constData() + start, 0, static_cast<size_t>(got));
        if (nul)
            throw RunnerError(
                QStringLiteral("%1: %2: a NUL byte, which no JSON text holds")
                    .arg(name, lineAndColumn(text, static_cast<int>(static_cast<const char*>(nul) -
                                                                    text.constData()))));
        if (text.size() > limit) throw RunnerError(overLimit);
        if (got == 0) break;  // the end: reads block until there is more
    }
    return text;
}

QJsonValue documentRoot(const QJsonDocument& document) {
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

QJsonValue readJsonRoot(const QString& fileName) {
    return documentRoot(readJsonFile(fileName));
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
    return wholeNumber(value).has_value();
}

std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const QVariant held = value.toVariant();
    if (held.userType() == QMetaType::LongLong) return held.toLongLong();
    const double d = value.toDouble();
    // A double holds a whole number below 2^53 exactly; past 2^63 it is out of range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QString jsonText(const QJsonValue& value) {
    if (value.isUndefined()) return QStringLiteral("nothing");
    if (value.isDouble()) {
        // Qt writes a 64-bit integer through a double: whole numbers are written here.
        const QVariant held = value.toVariant();
        if (held.userType() == QMetaType::LongLong) return QString::number(held.toLongLong());
        auto spelt = spellings().constFind(bitsOf(value.toDouble()));
        if (spelt != spellings().constEnd()) return *spelt;
    }
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace zorhost
