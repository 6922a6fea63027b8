// The work-scope defaults that a norm item takes from the item it hangs below.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "zorshare/ZorWorkScopeDefValueSetting.h"

using namespace normtest;

namespace {

// Calls the defaults routine directly on a record, with no trigger attached, and compares the
// record's section and trade and the journal afterwards. Each case builds its own model in which
// norm item 1 is linked to an item with section 11 and trade 12. The routine follows that link and
// fills each scope field on its own, only where it is null. A second test gives it incomplete
// tables, a link to no record and an empty record, which must pass without an exception or a
// change.
TEST(ZorWorkScopeDefValueSettingTest, NullScopeFieldsTakeTheItemsAndHeldOnesStay) {
    struct Case {
        const char* name;
        // The three belong together: the link is the field of the norm item table that refers to
        // the item table, BQItemID for bill items and MeasureItemID for measure items.
        QString table, link, itemTable;
        QVariant section, trade;
        const char* expected;
    } cases[] = {
        {"a sub-item norm item", ptnFBFXNormItem, pfnBQItemID, ptnFBFXBQItem, QVariant(),
         QVariant(), "SectionID=11,TradeID=12"},
        {"a measure norm item", ptnCSXMNormItem, pfnMeasureItemID, ptnCSXMMeasureItem, QVariant(),
         QVariant(), "SectionID=11,TradeID=12"},
        {"what it holds is kept", ptnFBFXNormItem, pfnBQItemID, ptnFBFXBQItem, 5, QVariant(),
         "SectionID=5,TradeID=12"},
        {"a record of another table", ptnFBFXNormItemTitle, pfnBQItemID, ptnFBFXBQItem, QVariant(),
         QVariant(), "SectionID=null,TradeID=null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelModel model = zortest::makeModel();
        VelDatabase db = zortest::businessDatabase(model);
        VelTable items =
            db.addTable(VelTableDef(c.itemTable, {intField(pfnSectionID), intField(pfnTradeID)}));
        VelTable norms =
            db.addTable(VelTableDef(c.table, {intField(c.link, c.itemTable), intField(pfnSectionID),
                                              intField(pfnTradeID)}));
        add(items, 1, {{pfnSectionID, 11}, {pfnTradeID, 12}});
        VelRecord norm =
            add(norms, 1, {{c.link, 1}, {pfnSectionID, c.section}, {pfnTradeID, c.trade}});
        Journal journal;
        ZorWorkScopeDefValueSetting::execute(norm);
        // In the third case section 5 is held and the trade is null, so the result mixes both
        // sources: 5 stays and 12 comes from the item.
        EXPECT_EQ(render(norms, {pfnSectionID, pfnTradeID}),
                  QStringLiteral("1{%1}").arg(c.expected));
        // The call is journalled for the record of the other table too, so its null fields mean
        // that the routine ran and wrote nothing.
        EXPECT_EQ(journal.text(),
                  QStringLiteral("ZorWorkScopeDefValueSetting::execute(%1#1)").arg(c.table));
    }
}

TEST(ZorWorkScopeDefValueSettingTest, APartialModelOrAnEmptyRecordIsLeftAsItIs) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    // Bill items without a trade; a norm item without a section; one linked to nothing.
    VelTable items = db.addTable(VelTableDef(ptnFBFXBQItem, {intField(pfnSectionID)}));
    // The two tables have no scope field in common: the items hold a section that the norm items
    // lack, and the norm items have a trade that the items lack. Neither value can be copied, even
    // over a good link.
    VelTable norms = db.addTable(
        VelTableDef(ptnFBFXNormItem, {intField(pfnBQItemID, ptnFBFXBQItem), intField(pfnTradeID)}));
    add(items, 1, {{pfnSectionID, 11}});
    VelRecord linked = add(norms, 1, {{pfnBQItemID, 1}});
    // No item has id 9, so this link leads to no record.
    VelRecord unlinked = add(norms, 2, {{pfnBQItemID, 9}});
    EXPECT_NO_THROW(ZorWorkScopeDefValueSetting::execute(linked));
    EXPECT_NO_THROW(ZorWorkScopeDefValueSetting::execute(unlinked));
    EXPECT_NO_THROW(ZorWorkScopeDefValueSetting::execute(VelRecord()));
    EXPECT_EQ(render(norms, {pfnTradeID}), "1{TradeID=null} 2{TradeID=null}");
}

}  // namespace
