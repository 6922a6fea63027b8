// Replacing names inside expressions, in one pass over the text.
//
// The text is cut into tokens the way the expression engine's lexer cuts it, so that a name is
// replaced exactly where the engine would read that name: numbers (with fraction and exponent)
// and quoted texts are copied as they stand, and every name is looked up whole in a hash of the
// names, letter case ignored. Replacements are not scanned again, so a value that spells another
// name stays as it is. Each character is visited once: the cost is linear in the length of the
// expression plus the length of the names.
#include "zorshare/ZorExprReplacer.h"

#include <QHash>

#include "ulm/UlmEngine.h"
#include "zorshare/ZorShareJournal.h"

namespace {

bool isAsciiDigit(uint c) {
    return c >= '0' && c <= '9';
}
// Names are read exactly as the expression engine reads them.
using ulm::isNamePart;
using ulm::isNameStart;

// Walks a text by code points (surrogate pairs read as one character).
class Cursor {
  public:
    explicit Cursor(const QString& text) : text_(text), n_(text.size()) {}
    int position() const { return i_; }
    bool atEnd() const { return i_ >= n_; }
    uint peek(int ahead = 0) const {
        int i = i_;
        uint c = 0;
        for (int k = 0; k <= ahead; ++k) {
            if (i >= n_) return 0;
            c = read(i);
            i += width(i);
        }
        return c;
    }
    void advance() { i_ += width(i_); }

  private:
    uint read(int i) const {
        const QChar c = text_[i];
        if (c.isHighSurrogate() && i + 1 < n_ && text_[i + 1].isLowSurrogate()) {
            return QChar::surrogateToUcs4(c, text_[i + 1]);
        }
        return c.unicode();
    }
    int width(int i) const {
        return text_[i].isHighSurrogate() && i + 1 < n_ && text_[i + 1].isLowSurrogate() ? 2 : 1;
    }

    const QString& text_;
    int n_;
    int i_ = 0;
};

void skipDigits(Cursor& cursor) {
    while (isAsciiDigit(cursor.peek())) cursor.advance();
}

// A number as the engine reads it: digits, an optional fraction, and an exponent only when
// digits follow it ("2e" is the number 2 and the name e).
void skipNumber(Cursor& cursor) {
    skipDigits(cursor);
    if (cursor.peek() == '.') {
        cursor.advance();
        skipDigits(cursor);
    }
    const uint e = cursor.peek();
    if (e == 'e' || e == 'E') {
        int ahead = 1;
        const uint sign = cursor.peek(1);
        if (sign == '+' || sign == '-') ahead = 2;
        if (isAsciiDigit(cursor.peek(ahead))) {
            for (int k = 0; k < ahead; ++k) cursor.advance();
            skipDigits(cursor);
        }
    }
}

// A quoted text runs to its next quote of the same kind, or to the end when unclosed. A quote
// written twice inside it closes the text and opens it again at once, which leaves every
// character between the outer quotes inside a text, as the engine reads it.
void skipQuoted(Cursor& cursor) {
    const uint quote = cursor.peek();
    cursor.advance();
    while (!cursor.atEnd()) {
        const uint c = cursor.peek();
        cursor.advance();
        if (c == quote) return;
    }
}

}  // namespace

QString ZorExprReplacer::replaceVar(const QString& expression, const QStringList& names,
                                    const QStringList& values) {
    // The arguments are rendered only for a sink: the remark rule calls this on every edit.
    const ZorShareCall call("ZorExprReplacer", "replaceVar", [&] {
        return QStringList{expression, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))};
    });
    if (names.isEmpty() || expression.isEmpty()) return expression;

    QHash<QString, int> positions;  // lower-case name -> its first position in names
    positions.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        if (!names[i].isEmpty() && !positions.contains(names[i].toLower())) {
            positions.insert(names[i].toLower(), i);
        }
    }

    QString result;
    result.reserve(expression.size());
    Cursor cursor(expression);
    while (!cursor.atEnd()) {
        const int start = cursor.position();
        const uint c = cursor.peek();
        if (isAsciiDigit(c) || (c == '.' && isAsciiDigit(cursor.peek(1)))) {
            skipNumber(cursor);
        } else if (c == '"' || c == '\'') {
            skipQuoted(cursor);
        } else if (isNameStart(c)) {
            while (!cursor.atEnd() && isNamePart(cursor.peek())) cursor.advance();
            const QStringRef name = expression.midRef(start, cursor.position() - start);
            const auto found = positions.constFind(name.toString().toLower());
            if (found != positions.constEnd()) {
                result += values.value(found.value());
                continue;
            }
        } else {
            cursor.advance();
        }
        result += expression.midRef(start, cursor.position() - start);
    }
    return result;
}
