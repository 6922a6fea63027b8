// Project-information and cost-view identifiers: the name without the leading C and the
// trailing ID (CBidNameID is "BidName").
//
// Every value follows one rule, so that project files can be written by hand.
#pragma once

#include <QString>
#include <QStringList>

inline const QString CBidAmountID = QStringLiteral("BidAmount");
inline const QString CBidAmountTenThousandID = QStringLiteral("BidAmountTenThousand");
inline const QString CBidAmountUpperID = QStringLiteral("BidAmountUpper");
inline const QString CBidCodeID = QStringLiteral("BidCode");
inline const QString CBidNameID = QStringLiteral("BidName");
inline const QString CBidProjNameID = QStringLiteral("BidProjName");
inline const QString CBidderAmountID = QStringLiteral("BidderAmount");
inline const QString CBidderAmountTenThousandID = QStringLiteral("BidderAmountTenThousand");
inline const QString CBidderAmountUpperID = QStringLiteral("BidderAmountUpper");
inline const QString CFloorAreaID = QStringLiteral("FloorArea");
inline const QString CJobNameID = QStringLiteral("JobName");
