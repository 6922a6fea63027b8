// How GoogleTest shows Qt texts in failure messages: as readable UTF-8 in quotes.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '"' << texts.join(QStringLiteral("\", \"")).toStdString() << '"';
}
