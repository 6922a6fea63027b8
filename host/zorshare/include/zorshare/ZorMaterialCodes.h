// Material codes (the name without the leading C) and supply kinds (compared with a supply
// type read as text).
//
// Every value follows one rule, so that project files can be written by hand.
#pragma once

#include <QString>
#include <QStringList>

inline const QString CCLFBC = QStringLiteral("CLFBC");
inline const QString CGLFBC = QStringLiteral("GLFBC");
inline const QString CJXFBC = QStringLiteral("JXFBC");
inline const QString CQTFBC = QStringLiteral("QTFBC");
inline const QString CRGFBC = QStringLiteral("RGFBC");
inline const QString CSBFBC = QStringLiteral("SBFBC");
inline const QString CZCFBC = QStringLiteral("ZCFBC");
inline const QString CCompleteOSM = QStringLiteral("2");
inline const QString CPartOSM = QStringLiteral("3");
