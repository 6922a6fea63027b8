// Replacing names inside expressions.
#pragma once

#include <QString>
#include <QStringList>

class ZorExprReplacer {
  public:
    // The expression with each whole identifier equal to names[i] (letter case ignored) replaced
    // by values[i]. A name inside a longer identifier ("A" in "AB" or "X.A") or inside a quoted
    // text is left alone. Names past the end of values are replaced by nothing.
    static QString replaceVar(const QString& expression, const QStringList& names,
                              const QStringList& values);
};
