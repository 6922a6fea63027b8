// The project options: the gross-rate calculation style, codes with conversion information and
// the trade summary.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/options/ZorOptionTrigger.h"

using namespace feestest;

namespace {

const QString kTemplets = QStringLiteral("GrossRateTemplet");
const QString kFbfxConvInfo = QStringLiteral("FBFX:") + ptnConvInfo;
const QString kCsxmConvInfo = QStringLiteral("CSXM:") + ptnConvInfo;

// Switches for fields that a project may lack. The defaults give the full model, and a test turns
// off the one field whose absence it examines.
struct Schema {
    bool optionAutoMatch = true;
    bool optionBQTradeSummary = true;
    bool csxmTemplet = true;
    bool csxmComposedCode = true;
};

// Builds the tables first and then two rows: option row 1 with calculation style 1, conversion
// codes off and both trade summaries at 20, and template row 2. Tests rely on these starting
// values to tell a changed field from an untouched one.
VelModel optionModel(const Schema& schema = Schema()) {
    VelTableDef option{ptnOption,
                       {integer(pfnGrossRateCalcStyle), flag(pfnCodeIncludeConvInfo),
                        integer(pfnTradeSummaryID), integer(pfnEstiType)}};
    if (schema.optionAutoMatch) option.fields.push_back(flag(pfnAutoMatchRateDetail));
    if (schema.optionBQTradeSummary) option.fields.push_back(integer(pfnBQTradeSummaryID));
    std::vector<VelTableDef> tables = {option};
    tables.push_back(
        VelTableDef{ptnFBFXBQItem,
                    {text(pfnCode), integer(pfnGrossRateTempletID), integer(pfnTradeSummaryID)}});
    for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        const bool csxm = name == ptnCSXMNormItem;
        VelTableDef def{name,
                        {text(pfnCode), integer(pfnNormItemType), integer(pfnResID),
                         integer(pfnTradeSummaryID)}};
        // The two switches concern the CSXM table alone; the FBFX table gets both fields in every
        // schema, so it serves as the control beside a reduced CSXM table.
        if (!csxm || schema.csxmTemplet) def.fields.push_back(integer(pfnGrossRateTempletID));
        if (!csxm || schema.csxmComposedCode) def.fields.push_back(text(pfn_Code));
        tables.push_back(def);
    }
    // Each conversion table refers to the norm item table of its own section, so equal norm item
    // ids in the two sections do not mix.
    for (const auto& conv : {std::make_pair(kFbfxConvInfo, ptnFBFXNormItem),
                             std::make_pair(kCsxmConvInfo, ptnCSXMNormItem)}) {
        tables.push_back(VelTableDef{conv.first,
                                     {integer(pfnNormItemID, conv.second), integer(pfnSource),
                                      integer(pfnPID), text(pfnConvString)}});
    }
    tables.push_back(VelTableDef{kTemplets, {integer(pfnTradeSummaryID)}});
    VelModel model = makeModel(tables);
    VelRecord options = add(model, ptnOption, 1,
                            {{pfnGrossRateCalcStyle, 1},
                             {pfnCodeIncludeConvInfo, false},
                             {pfnTradeSummaryID, 20},
                             {pfnEstiType, 1}});
    // These two fields may be missing from the schema, yet both lines run regardless. They are set
    // through findField, apart from the list of fields that are present in every schema.
    options.findField(pfnAutoMatchRateDetail).setAsBoolean(false);
    options.findField(pfnBQTradeSummaryID).setAsInteger(20);
    // The template shares trade summary 20 with the rows the tests add. Its id 2 differs from the
    // template 5 those rows start with, so a 2 in a result shows that matching assigned it.
    add(model, kTemplets, 2, {{pfnTradeSummaryID, 20}});
    return model;
}

TEST(ZorOptionTriggerTest, BindsTheThreeOptionsAndDetachRemovesThem) {
    for (int estiType : {1, 2, 3}) {
        ZorOptionTrigger trigger;
        const VelModel model = optionModel();
        // The estimate type is varied before attaching, and the expected bindings are the same for
        // 1, 2 and 3.
        find(model, ptnOption, 1).setAsInteger(pfnEstiType, estiType);
        trigger.attach(model);
        EXPECT_EQ(bindingTable(model),
                  "after-update BusinessDB Option.GrossRateCalcStyle "
                  "ZorAfterGrossRateCalcStyleChangeEvent\n"
                  "after-update BusinessDB Option.CodeIncludeConvInfo "
                  "ZorAfterCodeIncludeConvInfoChangeEvent\n"
                  "after-update BusinessDB Option.TradeSummaryID ZorAfterTradeSummaryIDChangeEvent")
            << estiType;
        trigger.detach(model);
        EXPECT_EQ(model.bindingCount(), 0);
    }
}

// Norm items of both sections and a bill item hold template 5; the calculation style changes.
TEST(ZorOptionTriggerTest, StyleZeroClearsNormItemTemplatesAndMatchingFollowsTheOption) {
    // The remaining placeholder takes the new style, so the expected call also proves that the
    // matching routine receives the value just written and not the old style 1.
    const QString call =
        QStringLiteral("ZorGrossRateUtils::autoMatchGrossRateTemplate(Option,1,%1)");
    struct Case {
        const char* name;
        Schema schema;
        bool autoMatch;
        int style;
        QString calls;
        const char* templets;  // FBFX norm item, CSXM norm item, bill item
    };
    Schema noCsxmTemplet;
    noCsxmTemplet.csxmTemplet = false;
    // Without the matching option on the option table, the case's autoMatch value is never
    // written. Style 0 then behaves as with matching off: norm items are cleared and no routine is
    // called.
    Schema noAutoMatchField;
    noAutoMatchField.optionAutoMatch = false;
    const Case cases[] = {
        {"style 0, matching on", Schema(), true, 0, call.arg(0), "null null 2"},
        {"style 0, matching off", Schema(), false, 0, QString(), "null null 5"},
        {"style 2, matching on", Schema(), true, 2, call.arg(2), "2 2 2"},
        {"style 0, measure norm items without templates", noCsxmTemplet, false, 0, QString(),
         "null absent 5"},
        {"style 0, no matching option", noAutoMatchField, true, 0, QString(), "null null 5"},
    };
    for (const Case& c : cases) {
        ZorOptionTrigger trigger;
        const VelModel model = optionModel(c.schema);
        VelRecord options = find(model, ptnOption, 1);
        if (c.schema.optionAutoMatch) options.setAsBoolean(pfnAutoMatchRateDetail, c.autoMatch);
        add(model, ptnFBFXNormItem, 1, {{pfnGrossRateTempletID, 5}, {pfnTradeSummaryID, 20}});
        // When the CSXM table has no template field the value passed is null instead of 5, and the
        // result later reads "absent" rather than "null".
        add(model, ptnCSXMNormItem, 1,
            {{pfnGrossRateTempletID, c.schema.csxmTemplet ? QVariant(5) : QVariant()},
             {pfnTradeSummaryID, 20}});
        add(model, ptnFBFXBQItem, 1, {{pfnGrossRateTempletID, 5}, {pfnTradeSummaryID, 20}});
        trigger.attach(model);
        // Created after the setup and directly before the style change, so the calls compared
        // below belong to that change.
        Routines routines;
        options.setAsInteger(pfnGrossRateCalcStyle, c.style);
        const QString templets =
            QStringLiteral("%1 %2 %3")
                .arg(show(find(model, ptnFBFXNormItem, 1), pfnGrossRateTempletID),
                     show(find(model, ptnCSXMNormItem, 1), pfnGrossRateTempletID),
                     show(find(model, ptnFBFXBQItem, 1), pfnGrossRateTempletID));
        EXPECT_EQ(routines.joined(), c.calls) << c.name;
        EXPECT_EQ(templets, QString(c.templets)) << c.name;
        trigger.detach(model);
    }
}

// Norm items 1 to 5 of the sub-item section; the option is switched on, then off.
TEST(ZorOptionTriggerTest, ComposedCodesCarryTheCountedConversionTexts) {
    ZorOptionTrigger trigger;
    const VelModel model = optionModel();
    VelTable normItems = model.findTable(pdnBusinessDB, ptnFBFXNormItem);
    add(normItems, 1, {{pfnCode, "1-1"}});
    add(normItems, 2, {{pfnCode, "1-2"}});
    // Kind 300 with a resource id is passed over when the option goes on, so "old" stays and text
    // E is not added. Item 4 has the same kind without a resource and is composed as usual, giving
    // "R2 F".
    add(normItems, 3, {{pfnCode, "R1"}, {pfnNormItemType, 300}, {pfnResID, 8}, {pfn_Code, "old"}});
    add(normItems, 4, {{pfnCode, "R2"}, {pfnNormItemType, 300}});
    add(normItems, 5, {{pfnCode, "1-5"}});
    VelTable conv = model.findTable(pdnBusinessDB, kFbfxConvInfo);
    add(conv, 1, {{pfnNormItemID, 1}, {pfnSource, 0}, {pfnConvString, "A"}});
    add(conv, 2, {{pfnNormItemID, 1}, {pfnSource, 1}, {pfnConvString, "B"}});
    // Parent 1 is the conversion with text A on the same norm item, which is what separates this
    // row from the source 2 row without a parent below.
    add(conv, 3, {{pfnNormItemID, 1}, {pfnSource, 2}, {pfnPID, 1}, {pfnConvString, "C"}});
    add(conv, 4, {{pfnNormItemID, 2}, {pfnSource, 2}, {pfnConvString, "D"}});  // no parent
    add(conv, 5, {{pfnNormItemID, 3}, {pfnSource, 0}, {pfnConvString, "E"}});
    add(conv, 6, {{pfnNormItemID, 4}, {pfnSource, 0}, {pfnConvString, "F"}});
    // A text outside ASCII has to pass through the composition unchanged, and a second text on the
    // same item shows the comma between them.
    add(conv, 7, {{pfnNormItemID, 5}, {pfnSource, 0}, {pfnConvString, "换"}});
    add(conv, 8, {{pfnNormItemID, 5}, {pfnSource, 0}, {pfnConvString, "G"}});
    // This item has no conversion rows at all, so its composed code is just its code. It also
    // shows that one switch of the option reaches both sections.
    add(model, ptnCSXMNormItem, 1, {{pfnCode, "17-1"}});
    trigger.attach(model);
    VelRecord options = find(model, ptnOption, 1);
    options.setAsBoolean(pfnCodeIncludeConvInfo, true);
    EXPECT_EQ(render(normItems, {pfn_Code}) + "; " + render(model, ptnCSXMNormItem, {pfn_Code}),
              "1{_Code=1-1 A,C} 2{_Code=1-2} 3{_Code=old} 4{_Code=R2 F} 5{_Code=1-5 换,G}; "
              "1{_Code=17-1}");
    // Switching off clears the composed code of all rows, including item 3, whose "old" was left
    // alone when the option was switched on.
    options.setAsBoolean(pfnCodeIncludeConvInfo, false);
    EXPECT_EQ(render(normItems, {pfn_Code}) + "; " + render(model, ptnCSXMNormItem, {pfn_Code}),
              "1{_Code=null} 2{_Code=null} 3{_Code=null} 4{_Code=null} 5{_Code=null}; "
              "1{_Code=null}");
    trigger.detach(model);
}

// A norm item table without the composed-code field is passed over both ways; switching the
// option off used to clear a field that is not there.
TEST(ZorOptionTriggerTest, ATableWithoutComposedCodesIsPassedOver) {
    Schema schema;
    schema.csxmComposedCode = false;
    ZorOptionTrigger trigger;
    const VelModel model = optionModel(schema);
    add(model, ptnFBFXNormItem, 1, {{pfnCode, "1-1"}});
    add(model, ptnCSXMNormItem, 1, {{pfnCode, "17-1"}});
    trigger.attach(model);
    VelRecord options = find(model, ptnOption, 1);
    QStringList steps;
    // The order matters: switching on first fills the FBFX code, so the null after switching off
    // is a real clearing. The CSXM column reads "absent" in both steps.
    for (bool on : {true, false}) {
        EXPECT_NO_THROW(options.setAsBoolean(pfnCodeIncludeConvInfo, on)) << on;
        steps << render(model, ptnFBFXNormItem, {pfn_Code}) + QLatin1Char(' ') +
                     render(model, ptnCSXMNormItem, {pfn_Code});
    }
    EXPECT_EQ(steps.join(QStringLiteral(" | ")),
              "1{_Code=1-1} 1{_Code=absent} | 1{_Code=null} 1{_Code=absent}");
    trigger.detach(model);
}

// Both summaries start at 20, so a "30" or "null" in the bill field can come from nothing but the
// change made here. In the last case the option table has no such field and the write must still
// go through.
TEST(ZorOptionTriggerTest, TheBillTradeSummaryFollowsTheTradeSummary) {
    struct Case {
        const char* name;
        bool withBill;
        QVariant value;
        const char* bill;
    };
    const Case cases[] = {
        {"a new trade summary", true, 30, "30"},
        {"a cleared trade summary", true, QVariant(), "null"},
        {"no bill trade summary", false, 30, "absent"},
    };
    for (const Case& c : cases) {
        Schema schema;
        schema.optionBQTradeSummary = c.withBill;
        ZorOptionTrigger trigger;
        const VelModel model = optionModel(schema);
        trigger.attach(model);
        VelRecord options = find(model, ptnOption, 1);
        // An invalid QVariant stands for clearing the field, which is done through setIsNull
        // rather than by writing a value.
        if (c.value.isValid()) {
            options.setValue(pfnTradeSummaryID, c.value);
        } else {
            options.setIsNull(pfnTradeSummaryID, true);
        }
        EXPECT_EQ(show(options, pfnBQTradeSummaryID), QString(c.bill)) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorOptionTriggerTest, StandsStillInCommandMode) {
    ZorOptionTrigger trigger;
    VelModel model = optionModel();
    VelRecord options = find(model, ptnOption, 1);
    // With matching on and template 5 in place, style 0 would clear the template and call the
    // matching routine, so both effects are there to be suppressed.
    options.setAsBoolean(pfnAutoMatchRateDetail, true);
    add(model, ptnFBFXNormItem, 1, {{pfnCode, "1-1"}, {pfnGrossRateTempletID, 5}});
    trigger.attach(model);
    // Set after attaching, so the bindings exist and it is the mode that holds the handlers back.
    // The three writes below cover the three bound options.
    model.setCommandMode(1);
    Routines routines;
    options.setAsInteger(pfnGrossRateCalcStyle, 0);
    options.setAsBoolean(pfnCodeIncludeConvInfo, true);
    options.setAsInteger(pfnTradeSummaryID, 30);
    // Template 5, the null composed code and bill trade summary 20 are the starting values,
    // although the options themselves now hold 0, true and 30.
    EXPECT_EQ(render(model, ptnFBFXNormItem, {pfnGrossRateTempletID, pfn_Code}) + QLatin1Char(' ') +
                  show(options, pfnBQTradeSummaryID),
              "1{GrossRateTempletID=5,_Code=null} 20");
    EXPECT_EQ(routines.calls, QStringList());
    trigger.detach(model);
}

}  // namespace
