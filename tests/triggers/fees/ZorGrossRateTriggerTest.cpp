// Gross-rate templates of items: the mirror follows the template, inserted items and items whose
// trade summary changes are matched where the host asks, and a norm item's trade summary goes
// down to the norm items below it.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorGrossRateTrigger.h"
#include "zorshare/ZorGrossRateUtils.h"

using namespace feestest;

namespace {

const QString kTemplets = QStringLiteral("GrossRateTemplet");
const QString kIsDefault = QStringLiteral("IsDefault");
// These four tables run through the whole test: they are built, bound and matched alike, except
// that the norm item tables also obey calculation style 0.
const QStringList kItemTables = {ptnFBFXBQItem, ptnFBFXNormItem, ptnCSXMMeasureItem,
                                 ptnCSXMNormItem};
// Showing the template next to its mirror makes visible whether the mirror followed or kept its
// old value. A table without the mirror field shows it as absent.
const QStringList kShown = {pfnGrossRateTempletID, pfn_GrossRateTempletID};

// Each flag takes away one part of the tables that the trigger has to do without. With titleTables
// off both title tables are missing, whatever their mirror flags say.
struct Schema {
    bool normItemTitleMirror = true;
    bool bqItemTitleMirror = true;
    bool bqItemMirror = true;
    bool titleTables = true;
};

// The values of the single options record. By default nothing is matched automatically, so a test
// that expects a match has to switch autoMatch on.
struct Options {
    bool autoMatch = false;
    int calcStyle = 1;
    int estiType = 1;
};

// The four item tables and the two title tables, the options, and templates 1 (the default),
// 2 (trade summary 20) and 3 (trade summary 30).
VelModel templetModel(const Options& options = Options(), const Schema& schema = Schema()) {
    std::vector<VelTableDef> tables;
    for (const QString& name : kItemTables) {
        // The parent field refers to the item's own table, which is what lets norm items form a
        // tree.
        VelTableDef def{name,
                        {text(pfnCode), integer(pfnGrossRateTempletID), integer(pfnTradeSummaryID),
                         integer(pfnPID, name)}};
        if (name != ptnFBFXBQItem || schema.bqItemMirror)
            def.fields.push_back(integer(pfn_GrossRateTempletID));
        tables.push_back(def);
    }
    if (schema.titleTables) {
        // Title tables have a template but no trade summary, and each can be built with or without
        // the mirror.
        for (const auto& title : {std::make_pair(ptnFBFXNormItemTitle, schema.normItemTitleMirror),
                                  std::make_pair(ptnFBFXBQItemTitle, schema.bqItemTitleMirror)}) {
            VelTableDef def{title.first, {text(pfnCode), integer(pfnGrossRateTempletID)}};
            if (title.second) def.fields.push_back(integer(pfn_GrossRateTempletID));
            tables.push_back(def);
        }
    }
    tables.push_back(VelTableDef{
        ptnOption,
        {flag(pfnAutoMatchRateDetail), integer(pfnGrossRateCalcStyle), integer(pfnEstiType)}});
    tables.push_back(VelTableDef{kTemplets, {integer(pfnTradeSummaryID), flag(kIsDefault)}});
    VelModel model = makeModel(tables);
    add(model, ptnOption, 1,
        {{pfnAutoMatchRateDetail, options.autoMatch},
         {pfnGrossRateCalcStyle, options.calcStyle},
         {pfnEstiType, options.estiType}});
    // The default template carries no trade summary, so it is reached as the fallback and not by a
    // match.
    add(model, kTemplets, 1, {{kIsDefault, true}});
    add(model, kTemplets, 2, {{pfnTradeSummaryID, 20}});
    add(model, kTemplets, 3, {{pfnTradeSummaryID, 30}});
    return model;
}

// The lines follow the order of binding: trade summary changes, then delayed template changes,
// then inserts. With both titles that makes 4 + 6 + 5 = 15 lines, with neither 4 + 4 + 4 = 12.
QString bindings(bool normItemTitle, bool bqItemTitle) {
    QStringList lines;
    for (const QString& t : kItemTables)
        lines << QStringLiteral(
                     "after-update BusinessDB %1.TradeSummaryID ZorAfterTraSumIDChangeEvent "
                     "[ZorAfterTraSumIDChangeEvent]")
                     .arg(t);
    QStringList templetTables = kItemTables;
    if (normItemTitle) templetTables << ptnFBFXNormItemTitle;
    if (bqItemTitle) templetTables << ptnFBFXBQItemTitle;
    for (const QString& t : templetTables)
        lines << QStringLiteral(
                     "after-update delayed BusinessDB %1.GrossRateTempletID "
                     "ZorAfterGrossRateTempletIDChangeEvent")
                     .arg(t);
    QStringList insertTables = kItemTables;
    // The norm item titles are bound for inserts as well, while the bill item titles are bound for
    // template changes alone.
    if (normItemTitle) insertTables << ptnFBFXNormItemTitle;
    for (const QString& t : insertTables)
        lines << QStringLiteral("after-insert BusinessDB %1 ZorAfterInsertEvent").arg(t);
    return lines.join(QLatin1Char('\n'));
}

TEST(ZorGrossRateTriggerTest, TitleTablesTakePartOnlyWithTheMirrorField) {
    struct Case {
        const char* name;
        Schema schema;
        bool normItemTitle, bqItemTitle;
    };
    auto schema = [](bool normTitle, bool bqTitle, bool tables = true) {
        Schema s;
        s.normItemTitleMirror = normTitle;
        s.bqItemTitleMirror = bqTitle;
        s.titleTables = tables;
        return s;
    };
    // The last case leaves both mirror flags on but drops the tables, so the expected bindings are
    // those of a model without titles.
    const Case cases[] = {
        {"both titles have the mirror", schema(true, true), true, true},
        {"only norm item titles", schema(true, false), true, false},
        {"only bill item titles", schema(false, true), false, true},
        {"neither", schema(false, false), false, false},
        {"no title tables", schema(true, true, false), false, false},
    };
    for (const Case& c : cases) {
        // The estimate type is varied to show that it has no influence on these bindings; the
        // mirror fields alone decide.
        for (int estiType : {1, 2, 3}) {
            Options options;
            options.estiType = estiType;
            ZorGrossRateTrigger trigger;
            const VelModel model = templetModel(options, c.schema);
            trigger.attach(model);
            EXPECT_EQ(bindingTable(model), bindings(c.normItemTitle, c.bqItemTitle))
                << c.name << ", estimate type " << estiType;
            trigger.detach(model);
            EXPECT_EQ(model.bindingCount(), 0) << c.name;
        }
    }
}

// An item inserted with a template and a trade summary: the calls made, and the template and
// mirror it ends with.
TEST(ZorGrossRateTriggerTest, AnInsertedItemIsMatchedValidatedAndMirrored) {
    // These patterns spell the recorded calls. The table name of each case fills %1, and #1 is the
    // id of the inserted item.
    const QString need = QStringLiteral("ZorGrossRateUtils::needMactchGrossRateTempletID(%1#1)");
    const QString match = QStringLiteral("ZorGrossRateUtils::autoMactchGrossRate(%1#1)");
    const QString toNull =
        QStringLiteral("ZorGrossRateUtils::needSetGrossRateTempletIDToNull(%1#1)");
    const QString check = QStringLiteral("ZorGrossRateUtils::checkGrossRateTempletIDValid(%1#1)");
    // calls lists the routines in the order they must run, and shown is the template and mirror
    // afterwards. inUpdate puts the insert inside an open update.
    struct Case {
        const char* name;
        QString table;
        Options options;
        bool inUpdate;
        QVariant templet;
        QStringList calls;
        const char* shown;
    };
    Options autoMatch;
    autoMatch.autoMatch = true;
    Options styleZero;
    styleZero.calcStyle = 0;
    // The order is fixed: ask whether to match, match if so, ask whether the template must go,
    // then validate. A template already set is not matched again, so 3 stays although trade
    // summary 20 would give 2. Template 99 does not exist and falls back to the default 1. Inside
    // an update an item without a template is neither validated nor mirrored, so its mirror keeps
    // the 5 it came with.
    const Case cases[] = {
        {"with a template",
         ptnFBFXBQItem,
         autoMatch,
         false,
         3,
         {need, toNull, check},
         "1{GrossRateTempletID=3,_GrossRateTempletID=3}"},
        {"without template, matched",
         ptnFBFXBQItem,
         autoMatch,
         false,
         QVariant(),
         {need, match, toNull, check},
         "1{GrossRateTempletID=2,_GrossRateTempletID=2}"},
        // No match and no template: the mirror is null, not the identifier 0.
        {"without template, not matched",
         ptnCSXMMeasureItem,
         Options(),
         false,
         QVariant(),
         {need, toNull, check},
         "1{GrossRateTempletID=null,_GrossRateTempletID=null}"},
        {"a template that names none",
         ptnCSXMMeasureItem,
         Options(),
         false,
         99,
         {need, toNull, check},
         "1{GrossRateTempletID=1,_GrossRateTempletID=1}"},
        {"a norm item that must carry none",
         ptnFBFXNormItem,
         styleZero,
         false,
         3,
         {need, toNull, check},
         "1{GrossRateTempletID=null,_GrossRateTempletID=null}"},
        {"inside an update, without template",
         ptnFBFXBQItem,
         Options(),
         true,
         QVariant(),
         {need, toNull},
         "1{GrossRateTempletID=null,_GrossRateTempletID=5}"},
        {"inside an update, with a template",
         ptnFBFXBQItem,
         Options(),
         true,
         3,
         {need, toNull, check},
         "1{GrossRateTempletID=3,_GrossRateTempletID=3}"},
    };
    for (const Case& c : cases) {
        ZorGrossRateTrigger trigger;
        VelModel model = templetModel(c.options);
        trigger.attach(model);
        // The update opens after attach, so the insert handler runs while it is open.
        if (c.inUpdate) model.beginUpdate();
        Routines routines;
        // The mirror starts at 5, which no template uses, so a mirror that was written can be told
        // from one left alone.
        add(model, c.table, 1,
            {{pfnGrossRateTempletID, c.templet},
             {pfn_GrossRateTempletID, 5},
             {pfnTradeSummaryID, 20}});
        QStringList expected;
        for (const QString& call : c.calls) expected << call.arg(c.table);
        EXPECT_EQ(routines.calls, expected) << c.name;
        // The item is read before the update ends. Delayed bindings have not run by then, so what
        // is seen is the work of the insert handler.
        EXPECT_EQ(render(model, c.table, kShown), c.shown) << c.name;
        if (c.inUpdate) model.endUpdate();
        trigger.detach(model);
    }
}

// An item table without the mirror field takes inserts all the same.
TEST(ZorGrossRateTriggerTest, AnInsertIntoATableWithoutTheMirrorSkipsIt) {
    Schema schema;
    schema.bqItemMirror = false;
    ZorGrossRateTrigger trigger;
    const VelModel model = templetModel(Options(), schema);
    trigger.attach(model);
    // The handler has to test for the mirror field before writing it. Template 2 is stored and the
    // missing mirror is simply passed over.
    EXPECT_NO_THROW(add(model, ptnFBFXBQItem, 1, {{pfnGrossRateTempletID, 2}}));
    EXPECT_EQ(render(model, ptnFBFXBQItem, kShown),
              "1{GrossRateTempletID=2,_GrossRateTempletID=absent}");
    trigger.detach(model);
}

TEST(ZorGrossRateTriggerTest, TheMirrorFollowsASetTemplateAndKeepsAClearedOne) {
    ZorGrossRateTrigger trigger;
    VelModel model = templetModel();
    // The item and the title are added before attach, so their mirrors start out unset and the
    // first step shows them being filled.
    VelRecord item = add(model, ptnFBFXBQItem, 1, {{pfnGrossRateTempletID, 2}});
    VelRecord title = add(model, ptnFBFXBQItemTitle, 1, {{pfnGrossRateTempletID, 2}});
    trigger.attach(model);
    QStringList steps;
    item.setAsInteger(pfnGrossRateTempletID, 3);
    title.setAsInteger(pfnGrossRateTempletID, 3);
    steps << render(model, ptnFBFXBQItem, kShown) + QLatin1Char(' ') +
                 render(model, ptnFBFXBQItemTitle, kShown);
    // Clearing the template leaves 3 in the mirror, which therefore remembers the last template
    // that was set.
    item.setIsNull(pfnGrossRateTempletID, true);
    steps << render(model, ptnFBFXBQItem, kShown);
    // Inside an update the delayed binding runs when the update ends.
    model.beginUpdate();
    // While the update is open the template reads 2 and the mirror still 3. Both read 2 once it
    // has ended, so code running inside an update cannot rely on the mirror being current.
    item.setAsInteger(pfnGrossRateTempletID, 2);
    steps << render(model, ptnFBFXBQItem, kShown);
    model.endUpdate();
    steps << render(model, ptnFBFXBQItem, kShown);
    EXPECT_EQ(steps.join(QStringLiteral(" | ")),
              "1{GrossRateTempletID=3,_GrossRateTempletID=3} "
              "1{GrossRateTempletID=3,_GrossRateTempletID=3} | "
              "1{GrossRateTempletID=null,_GrossRateTempletID=3} | "
              "1{GrossRateTempletID=2,_GrossRateTempletID=3} | "
              "1{GrossRateTempletID=2,_GrossRateTempletID=2}");
    trigger.detach(model);
}

// Regression: the mirror read and wrote identifiers as 32-bit numbers, so a template id past
// 2^31 was mirrored as 2147483647, another template, without a word.
TEST(ZorGrossRateTriggerTest, TheMirrorKeepsAnIdentifierPast32Bits) {
    ZorGrossRateTrigger trigger;
    VelModel model = templetModel();
    VelRecord item = add(model, ptnFBFXBQItem, 1, {{pfnGrossRateTempletID, 2}});
    trigger.attach(model);
    item.setAsInteger(pfnGrossRateTempletID, qint64(1000000000000));
    EXPECT_EQ(render(model, ptnFBFXBQItem, kShown),
              "1{GrossRateTempletID=1000000000000,_GrossRateTempletID=1000000000000}");
    trigger.detach(model);
}

TEST(ZorGrossRateTriggerTest, ANewTradeSummaryRematchesTheItemAlone) {
    Options options;
    options.autoMatch = true;
    ZorGrossRateTrigger trigger;
    const VelModel model = templetModel(options);
    VelRecord item =
        add(model, ptnFBFXBQItem, 1, {{pfnGrossRateTempletID, 2}, {pfnTradeSummaryID, 20}});
    add(model, ptnFBFXBQItem, 2, {{pfnGrossRateTempletID, 2}, {pfnTradeSummaryID, 20}});
    trigger.attach(model);
    // Trade summary 30 belongs to template 3, so item 1 moves from 2 to 3. Item 2 started with the
    // same values and must keep them, which shows that the match concerns one item and not the
    // table.
    item.setAsInteger(pfnTradeSummaryID, 30);
    EXPECT_EQ(
        render(model, ptnFBFXBQItem, {pfnTradeSummaryID, pfnGrossRateTempletID}),
        "1{TradeSummaryID=30,GrossRateTempletID=3} 2{TradeSummaryID=20,GrossRateTempletID=2}");
    trigger.detach(model);
}

// Norm items 1 > 2 > 3 and 4 beside them; the new trade summary of 1 reaches 2 and 3, each of
// which is matched again. With calculation style 0 they all lose their templates.
TEST(ZorGrossRateTriggerTest, ANormItemsTradeSummaryGoesDownItsTree) {
    struct Case {
        const char* name;
        int calcStyle;
        const char* expected;
    };
    // In the matched case items 1 to 3 take summary 30 and with it template 3. With style 0 the
    // summary still travels down, but the templates become null even though automatic matching is
    // on. Item 4 lies outside the tree and keeps 20 and 2 in both cases.
    const Case cases[] = {
        {"matched", 1,
         "1{TradeSummaryID=30,GrossRateTempletID=3} 2{TradeSummaryID=30,GrossRateTempletID=3} "
         "3{TradeSummaryID=30,GrossRateTempletID=3} 4{TradeSummaryID=20,GrossRateTempletID=2}"},
        {"calculation style 0", 0,
         "1{TradeSummaryID=30,GrossRateTempletID=null} "
         "2{TradeSummaryID=30,GrossRateTempletID=null} "
         "3{TradeSummaryID=30,GrossRateTempletID=null} 4{TradeSummaryID=20,GrossRateTempletID=2}"},
    };
    for (const Case& c : cases) {
        Options options;
        options.autoMatch = true;
        options.calcStyle = c.calcStyle;
        ZorGrossRateTrigger trigger;
        const VelModel model = templetModel(options);
        VelTable normItems = model.findTable(pdnBusinessDB, ptnCSXMNormItem);
        for (int id = 1; id <= 4; ++id) {
            // Items 1 and 4 have no parent, and each of the others hangs below the item with the
            // id before it.
            const QVariant parent = id == 1 || id == 4 ? QVariant() : QVariant(id - 1);
            add(normItems, id,
                {{pfnPID, parent}, {pfnGrossRateTempletID, 2}, {pfnTradeSummaryID, 20}});
        }
        // The trigger must not see the inserts: with style 0 it would strip template 2 from item 4
        // as well, and the untouched neighbour could no longer be recognised.
        trigger.attach(model);
        // Only the top item is written by the test, so any change to items 2 and 3 comes from the
        // trigger. Item 3 proves that it goes deeper than the direct children.
        normItems.findByID(1).setAsInteger(pfnTradeSummaryID, 30);
        EXPECT_EQ(render(normItems, {pfnTradeSummaryID, pfnGrossRateTempletID}), c.expected)
            << c.name;
        trigger.detach(model);
    }
}

// A norm item below that holds the new trade summary already raises no event: the push-down goes
// on below it. That norm item is not matched again (its trade summary did not change, so it keeps
// even a template set by hand); each norm item that changes is written once and matched once.
TEST(ZorGrossRateTriggerTest, APushDownDoesNotStopAtANormItemThatHoldsTheTradeSummary) {
    struct Case {
        const char* name;
        std::vector<int> tradeSummaries;  // norm items 1 > 2 > 3 …, each below the one before
        const char* expected;
        std::vector<int> written;  // in order, each from 20 to 30
    };
    const Case cases[] = {
        {"the middle norm item holds it",
         {20, 30, 20},
         "1{TradeSummaryID=30,GrossRateTempletID=3} 2{TradeSummaryID=30,GrossRateTempletID=2} "
         "3{TradeSummaryID=30,GrossRateTempletID=3}",
         {1, 3}},
        {"two levels in a row hold it",
         {20, 30, 30, 20},
         "1{TradeSummaryID=30,GrossRateTempletID=3} 2{TradeSummaryID=30,GrossRateTempletID=2} "
         "3{TradeSummaryID=30,GrossRateTempletID=2} 4{TradeSummaryID=30,GrossRateTempletID=3}",
         {1, 4}},
    };
    for (const Case& c : cases) {
        Options options;
        options.autoMatch = true;
        ZorGrossRateTrigger trigger;
        const VelModel model = templetModel(options);
        VelTable normItems = model.findTable(pdnBusinessDB, ptnFBFXNormItem);
        for (int id = 1; id <= static_cast<int>(c.tradeSummaries.size()); ++id) {
            add(normItems, id,
                {{pfnPID, id == 1 ? QVariant() : QVariant(id - 1)},
                 {pfnGrossRateTempletID, 2},
                 {pfnTradeSummaryID, c.tradeSummaries[id - 1]}});
        }
        trigger.attach(model);
        EventLog log(model);
        normItems.findByID(1).setAsInteger(pfnTradeSummaryID, 30);
        EXPECT_EQ(render(normItems, {pfnTradeSummaryID, pfnGrossRateTempletID}), c.expected)
            << c.name;
        QStringList expected;
        for (int id : c.written)
            expected << QStringLiteral("write FBFX:NormItem[%1].TradeSummaryID: 20 -> 30").arg(id)
                     << QStringLiteral(
                            "call ZorAfterTraSumIDChangeEvent on "
                            "FBFX:NormItem.TradeSummaryID");
        EXPECT_EQ(log.lines.filter(QStringLiteral(".TradeSummaryID")), expected) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorGrossRateTriggerTest, StandsStillInCommandMode) {
    Options options;
    options.autoMatch = true;
    ZorGrossRateTrigger trigger;
    VelModel model = templetModel(options);
    VelRecord item =
        add(model, ptnFBFXNormItem, 1, {{pfnGrossRateTempletID, 2}, {pfn_GrossRateTempletID, 2}});
    // As a child of item 1, this item would receive trade summary 30 if the trigger were active.
    add(model, ptnFBFXNormItem, 2, {{pfnPID, 1}, {pfnTradeSummaryID, 20}});
    trigger.attach(model);
    model.setCommandMode(1);
    Routines routines;
    add(model, ptnFBFXNormItem, 3, {{pfnTradeSummaryID, 30}});
    item.setAsInteger(pfnGrossRateTempletID, 3);
    item.setAsInteger(pfnTradeSummaryID, 30);
    item.setIsNull(pfnGrossRateTempletID, true);  // returns before the guard: the same outcome
    // The mirror of item 1 stays at 2 though its template went to 3 and then to null. Item 2 keeps
    // summary 20, and item 3 gets no template although summary 30 would match template 3.
    EXPECT_EQ(render(model, ptnFBFXNormItem,
                     {pfnTradeSummaryID, pfnGrossRateTempletID, pfn_GrossRateTempletID}),
              "1{TradeSummaryID=30,GrossRateTempletID=null,_GrossRateTempletID=2} "
              "2{TradeSummaryID=20,GrossRateTempletID=null,_GrossRateTempletID=null} "
              "3{TradeSummaryID=30,GrossRateTempletID=null,_GrossRateTempletID=null}");
    EXPECT_EQ(routines.calls, QStringList());
    trigger.detach(model);
}

// The stand-in routines: which template fits, and matching every item anew.
TEST(ZorGrossRateTriggerTest, TheHostChoosesTheTemplateOfTheTradeSummaryElseTheDefault) {
    // No trigger is attached, so the results below come from the routines alone.
    const VelModel model = templetModel();
    VelTable items = model.findTable(pdnBusinessDB, ptnFBFXBQItem);
    add(items, 1, {{pfnTradeSummaryID, 30}});
    add(items, 2, {{pfnTradeSummaryID, 40}, {pfnGrossRateTempletID, 3}});
    add(items, 3, {{pfnGrossRateTempletID, 99}});
    add(items, 4);
    // Items 1 and 2 go through the match: summary 30 finds template 3, while 40 finds none, so
    // item 2 loses its 3 to the default 1.
    ZorGrossRateUtils::autoMactchGrossRate(items.findByID(1));
    ZorGrossRateUtils::autoMactchGrossRate(items.findByID(2));
    // Items 3 and 4 are only validated: the unknown template 99 is replaced by the default, but an
    // empty template counts as valid and stays null.
    ZorGrossRateUtils::checkGrossRateTempletIDValid(items.findByID(3));
    ZorGrossRateUtils::checkGrossRateTempletIDValid(items.findByID(4));
    EXPECT_EQ(render(items, {pfnGrossRateTempletID}),
              "1{GrossRateTempletID=3} 2{GrossRateTempletID=1} 3{GrossRateTempletID=1} "
              "4{GrossRateTempletID=null}");
}

TEST(ZorGrossRateTriggerTest, MatchingAnewWithStyleZeroClearsNormItemsAndMatchesTheRest) {
    const VelModel model = templetModel();
    // Each item starts with template 3 under trade summary 20, which belongs to template 2, so a
    // kept, a matched and a cleared template all look different.
    for (const QString& table : kItemTables)
        add(model, table, 1, {{pfnTradeSummaryID, 20}, {pfnGrossRateTempletID, 3}});
    // The options record still holds calculation style 1 from the defaults, so the clearing of the
    // norm items follows the 0 passed here and not the stored value.
    ZorGrossRateUtils::autoMatchGrossRateTemplate(model, model.findTable(pdnBusinessDB, ptnOption),
                                                  1, 0);
    QStringList shown;
    for (const QString& table : kItemTables)
        shown << table + QLatin1Char(' ') + render(model, table, {pfnGrossRateTempletID});
    EXPECT_EQ(shown.join(QStringLiteral("; ")),
              "FBFX:BQItem 1{GrossRateTempletID=2}; FBFX:NormItem 1{GrossRateTempletID=null}; "
              "CSXM:MeasureItem 1{GrossRateTempletID=2}; CSXM:NormItem 1{GrossRateTempletID=null}");
}

}  // namespace
