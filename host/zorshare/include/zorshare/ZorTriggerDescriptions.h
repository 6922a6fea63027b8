// Binding descriptions and other texts of the library: each is its own constant name.
//
// Every value follows one rule, so that project files can be written by hand.
#pragma once

#include <QString>
#include <QStringList>

inline const QString CSXMMeasureItem_QuantityExpr_TriggerDescription =
    QStringLiteral("CSXMMeasureItem_QuantityExpr_TriggerDescription");
inline const QString CSXMNormItem_QuantityExpr_TriggerDescription =
    QStringLiteral("CSXMNormItem_QuantityExpr_TriggerDescription");
inline const QString FBFXBQItem_QuantityExpr_TriggerDescription =
    QStringLiteral("FBFXBQItem_QuantityExpr_TriggerDescription");
inline const QString FBFXNormItem_QuantityExpr_TriggerDescription =
    QStringLiteral("FBFXNormItem_QuantityExpr_TriggerDescription");
inline const QString c_sAttributeFieldForDes = QStringLiteral("c_sAttributeFieldForDes");
inline const QString c_sAttributeFieldForSpec = QStringLiteral("c_sAttributeFieldForSpec");
inline const QString c_sAttributeFieldForUnit = QStringLiteral("c_sAttributeFieldForUnit");
inline const QString c_sAttributeFieldForCost = QStringLiteral("c_sAttributeFieldForCost");
