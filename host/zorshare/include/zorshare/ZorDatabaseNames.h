// Database names.
//
// Every value follows one rule, so that project files can be written by hand.
#pragma once

#include <QString>
#include <QStringList>

inline const QString pdnBusinessDB = QStringLiteral("BusinessDB");
inline const QString dbnBusinessDB = QStringLiteral("BusinessDB");
