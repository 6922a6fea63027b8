/*
 * Both functions share escaped, which differs for them only in whether a new line is kept, and
 * which builds a new string only from the first character that needs an escape.
 */
#include "base/PrintableText.h"

namespace zorhost {

namespace {

bool isControl(ushort u) {
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

QString escaped(const QString& text, bool keepNewLines) {
    // Most texts hold no control character: they are returned as they are, without a copy.
    int first = 0;
    while (first < text.size() && (!isControl(text[first].unicode()) ||
                                   (keepNewLines && text[first] == QLatin1Char('\n'))))
        ++first;
    if (first == text.size()) return text;
    // The text before first needs no escape and is copied whole: for "ab\rc" first is 2 and out
    // starts as "ab".
    QString out = text.left(first);
    for (int i = first; i < text.size(); ++i) {
        const ushort u = text[i].unicode();
        if (!isControl(u) || (keepNewLines && u == '\n')) {
            out += text[i];
            continue;
        }
        switch (u) {
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

}  // namespace

QString printableName(const QString& name) {
    return escaped(name, false);
}

QString printableLines(const QString& text) {
    return escaped(text, true);
}

}  // namespace zorhost
