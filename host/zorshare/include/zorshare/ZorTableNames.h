// Table names: a section prefix FBFX, CSXM or QTXM is followed by ":" ("FBFX:BQItem");
// any other table is its name; the nested summary-detail tables are "Table.Field".
//
// Every value follows one rule, so that project files can be written by hand.
#pragma once

#include <QString>
#include <QStringList>

// Gives the library one spelling for each table name, handed as the table argument to lookups such
// as findTable(pdnBusinessDB, ptnSummary) and to the binding calls. Each constant is only text:
// having one here does not mean that a given model has the table, so a caller tests the lookup's
// result for empty, as hasRemarkFields does. A changed value still compiles but names another
// table. Being inline, each constant is one object shared by every source file that includes the
// header.
inline const QString ptnBQNormItemCouple = QStringLiteral("BQNormItemCouple");
// The underscore stands for the dot of a nested table here, but in
// ptnEvaluationDetailResource_JiangSu it is part of the table's name, so a value cannot be derived
// from its constant by replacing underscores.
inline const QString ptnBQTradeSummary_SummaryDetail =
    QStringLiteral("BQTradeSummary.SummaryDetail");
inline const QString ptnBidNode = QStringLiteral("BidNode");
inline const QString ptnBidderCostView = QStringLiteral("BidderCostView");
inline const QString ptnCSXMFormboardIndex = QStringLiteral("CSXM:FormboardIndex");
// Holds the formula rows of measure items with estimate style 1; other styles are priced through
// ptnCSXMNormItem.
inline const QString ptnCSXMFormulaEstiItem = QStringLiteral("CSXM:FormulaEstiItem");
inline const QString ptnCSXMLMMDetail = QStringLiteral("CSXM:LMMDetail");
inline const QString ptnCSXMMeasureItem = QStringLiteral("CSXM:MeasureItem");
inline const QString ptnCSXMMeasureItemQuantityDetail =
    QStringLiteral("CSXM:MeasureItemQuantityDetail");
inline const QString ptnCSXMMeasureItemTitle = QStringLiteral("CSXM:MeasureItemTitle");
inline const QString ptnCSXMNormItem = QStringLiteral("CSXM:NormItem");
inline const QString ptnCSXMNormItemQuantityDetail = QStringLiteral("CSXM:NormItemQuantityDetail");
inline const QString ptnCSXMPartialOSM = QStringLiteral("CSXM:PartialOSM");
inline const QString ptnConvInfo = QStringLiteral("ConvInfo");
inline const QString ptnDayWorkGrossRateTempletDict = QStringLiteral("DayWorkGrossRateTempletDict");
inline const QString ptnDayWorkItem = QStringLiteral("DayWorkItem");
inline const QString ptnDayWorkItemTitle = QStringLiteral("DayWorkItemTitle");
inline const QString ptnEvaluationDetailResource = QStringLiteral("EvaluationDetailResource");
// Spelled JiangSu, while its master table ptnMaterialForEvaluation_Jiangsu is spelled Jiangsu;
// copy each as it stands.
inline const QString ptnEvaluationDetailResource_JiangSu =
    QStringLiteral("EvaluationDetailResource_JiangSu");
inline const QString ptnFBFXBQItem = QStringLiteral("FBFX:BQItem");
inline const QString ptnFBFXBQItemQuantityDetail = QStringLiteral("FBFX:BQItemQuantityDetail");
inline const QString ptnFBFXBQItemTitle = QStringLiteral("FBFX:BQItemTitle");
inline const QString ptnFBFXFormboardIndex = QStringLiteral("FBFX:FormboardIndex");
inline const QString ptnFBFXLMMDetail = QStringLiteral("FBFX:LMMDetail");
inline const QString ptnFBFXNormItem = QStringLiteral("FBFX:NormItem");
inline const QString ptnFBFXNormItemQuantityDetail = QStringLiteral("FBFX:NormItemQuantityDetail");
inline const QString ptnFBFXNormItemTitle = QStringLiteral("FBFX:NormItemTitle");
inline const QString ptnFBFXPartialOSM = QStringLiteral("FBFX:PartialOSM");
inline const QString ptnMacroDict = QStringLiteral("MacroDict");
inline const QString ptnMaterialForEvaluation = QStringLiteral("MaterialForEvaluation");
inline const QString ptnMaterialForEvaluation_Jiangsu =
    QStringLiteral("MaterialForEvaluation_Jiangsu");
// Not the same text as ptnCSXMMeasureItem, whose value is "CSXM:MeasureItem". The same holds for
// ptnNormItem beside its two prefixed forms, so choosing the wrong constant compiles and looks up
// another name.
inline const QString ptnMeasureItem = QStringLiteral("MeasureItem");
inline const QString ptnMeasureItemTitle = QStringLiteral("MeasureItemTitle");
inline const QString ptnMeasureNormItemCouple = QStringLiteral("MeasureNormItemCouple");
// Carries no section prefix: getLMMsOfRes takes the mix table as an argument separate from the
// detail table.
inline const QString ptnMixResLMMDetail = QStringLiteral("MixResLMMDetail");
inline const QString ptnNormItem = QStringLiteral("NormItem");
// c_oCOSMTables writes this name out as its own literal, so a change here must be made there too.
inline const QString ptnOSMRes = QStringLiteral("OSMRes");
inline const QString ptnOption = QStringLiteral("Option");
inline const QString ptnOptionEx = QStringLiteral("OptionEx");
inline const QString ptnOtherItem = QStringLiteral("OtherItem");
inline const QString ptnOtherItemTitle = QStringLiteral("OtherItemTitle");
inline const QString ptnOverHighStatTypeDict = QStringLiteral("OverHighStatTypeDict");
inline const QString ptnPartyAEvalMaterial = QStringLiteral("PartyAEvalMaterial");
inline const QString ptnPartyAEvalMaterialDetailRes = QStringLiteral("PartyAEvalMaterialDetailRes");
inline const QString ptnProjectInfo = QStringLiteral("ProjectInfo");
inline const QString ptnProvisionalResource = QStringLiteral("ProvisionalResource");
inline const QString ptnQTXMExtraExpenseItem = QStringLiteral("QTXM:ExtraExpenseItem");
inline const QString ptnRelatedResDetail = QStringLiteral("RelatedResDetail");
inline const QString ptnResource = QStringLiteral("Resource");
inline const QString ptnSummary = QStringLiteral("Summary");
// The plain name, distinct from the nested "BQTradeSummary.SummaryDetail" and
// "TradeSummary.SummaryDetail".
inline const QString ptnSummaryDetail = QStringLiteral("SummaryDetail");
inline const QString ptnTradeSummary = QStringLiteral("TradeSummary");
inline const QString ptnTradeSummary_SummaryDetail = QStringLiteral("TradeSummary.SummaryDetail");
// Its rows map Code to Value and supply the variables that quantity expressions may use.
inline const QString ptnVarDict = QStringLiteral("VarDict");
