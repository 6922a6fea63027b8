// A norm item related to formwork-index rows goes when the last row that refers to it goes.
#include <gtest/gtest.h>

#include "tests/triggers/fees/FeesTestSupport.h"
#include "triggers/fees/ZorFormboardIndexTrigger.h"

using namespace feestest;

namespace {

// Without withRelated the index lacks the field that links a row to its norm item, which one test
// needs to show that such an index is tolerated.
VelTableDef indexTable(const QString& name, bool withRelated = true) {
    VelTableDef def{name, {text(pfnCode)}};
    if (withRelated) def.fields.push_back(integer(pfnRelatedNormItemID));
    return def;
}

// Both sections, each with norm items 7 and 8 and an index whose rows 1 and 2 refer to norm
// item 7 and row 3 to norm item 8.
VelModel sectionsModel(const QString& fbfxIndexName = ptnFBFXFormboardIndex) {
    VelModel model = makeModel({VelTableDef{ptnFBFXNormItem, {text(pfnCode)}},
                                VelTableDef{ptnCSXMNormItem, {text(pfnCode)}},
                                indexTable(fbfxIndexName), indexTable(ptnCSXMFormboardIndex)});
    // Both sections use the same ids 7 and 8 on purpose: a delete that reached into the wrong
    // section would remove a record there and show in the result.
    for (const QString& normItems : {ptnFBFXNormItem, ptnCSXMNormItem}) {
        add(model, normItems, 7, {{pfnCode, "7"}});
        add(model, normItems, 8, {{pfnCode, "8"}});
    }
    for (const QString& index : {fbfxIndexName, ptnCSXMFormboardIndex}) {
        add(model, index, 1, {{pfnRelatedNormItemID, 7}});
        add(model, index, 2, {{pfnRelatedNormItemID, 7}});
        add(model, index, 3, {{pfnRelatedNormItemID, 8}});
    }
    return model;
}

// No fields are asked for, so each surviving norm item appears as its bare id, for example 7{}
// 8{}.
QString normItemIds(const VelModel& model) {
    return QStringLiteral("FBFX %1; CSXM %2")
        .arg(render(model, ptnFBFXNormItem, {}), render(model, ptnCSXMNormItem, {}));
}

TEST(ZorFormboardIndexTriggerTest, BindsBothIndexesAndDetachRemovesThem) {
    ZorFormboardIndexTrigger trigger;
    const VelModel model = sectionsModel();
    trigger.attach(model);
    EXPECT_EQ(bindingTable(model),
              "after-delete BusinessDB FBFX:FormboardIndex ZorAfterDeleteFormboardItemEvent\n"
              "after-delete BusinessDB CSXM:FormboardIndex ZorAfterDeleteFormboardItemEvent");
    trigger.detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
}

TEST(ZorFormboardIndexTriggerTest, TheLastReferringRowTakesItsNormItemWithIt) {
    struct Case {
        const char* name;
        QString index;
        QList<int> deleted;
        const char* expected;
    };
    // Removing row 1 leaves row 2 still referring to norm item 7, so the item stays; once row 2
    // goes as well, so does item 7. Row 3 is the sole reference to item 8 and takes it along at
    // once. The measure case removes row 2 before row 1, since the order must not matter.
    const Case cases[] = {
        {"one of two rows", ptnFBFXFormboardIndex, {1}, "FBFX 7{} 8{}; CSXM 7{} 8{}"},
        {"both rows", ptnFBFXFormboardIndex, {1, 2}, "FBFX 8{}; CSXM 7{} 8{}"},
        {"the only row", ptnFBFXFormboardIndex, {3}, "FBFX 7{}; CSXM 7{} 8{}"},
        {"measure section", ptnCSXMFormboardIndex, {2, 1}, "FBFX 7{} 8{}; CSXM 8{}"},
    };
    for (const Case& c : cases) {
        ZorFormboardIndexTrigger trigger;
        const VelModel model = sectionsModel();
        trigger.attach(model);
        VelTable index = model.findTable(pdnBusinessDB, c.index);
        // Rows go one at a time, so after each removal the trigger has to count the references
        // that are left.
        for (int id : c.deleted) index.remove(index.findByID(id));
        EXPECT_EQ(normItemIds(model), c.expected) << c.name;
        trigger.detach(model);
    }
}

TEST(ZorFormboardIndexTriggerTest, RowsWithoutALiveRelationChangeNothing) {
    ZorFormboardIndexTrigger trigger;
    const VelModel model = sectionsModel();
    VelTable index = model.findTable(pdnBusinessDB, ptnFBFXFormboardIndex);
    // These rows are added before attach, and neither names a norm item that could be deleted.
    // Removing them must leave 7 and 8 alone in both sections.
    add(index, 4);                                // no related norm item
    add(index, 5, {{pfnRelatedNormItemID, 99}});  // a norm item that does not exist
    trigger.attach(model);
    index.remove(index.findByID(4));
    index.remove(index.findByID(5));
    EXPECT_EQ(normItemIds(model), "FBFX 7{} 8{}; CSXM 7{} 8{}");
    trigger.detach(model);
}

TEST(ZorFormboardIndexTriggerTest, AnIndexWithoutTheRelationFieldIsLeftAlone) {
    ZorFormboardIndexTrigger trigger;
    // This model has no measure tables either, so attach also has to cope with a section that is
    // missing.
    const VelModel model = makeModel(
        {VelTableDef{ptnFBFXNormItem, {text(pfnCode)}}, indexTable(ptnFBFXFormboardIndex, false)});
    // The norm item has the same id as the index row, so a delete that used the row's own id by
    // mistake would be noticed.
    add(model, ptnFBFXNormItem, 1);
    VelTable index = model.findTable(pdnBusinessDB, ptnFBFXFormboardIndex);
    add(index, 1);
    trigger.attach(model);
    index.remove(index.findByID(1));
    EXPECT_EQ(render(model, ptnFBFXNormItem, {}), "1{}");
    trigger.detach(model);
}

// The platform matches table names without regard to letter case: an index stored as
// "fbfx:formboardindex" is the sub-item index, and must never delete a measure norm item that
// happens to share the id.
TEST(ZorFormboardIndexTriggerTest, AnIndexNamedInOtherLetterCaseKeepsToItsSection) {
    ZorFormboardIndexTrigger trigger;
    const VelModel model = sectionsModel(QStringLiteral("fbfx:formboardindex"));
    trigger.attach(model);
    VelTable index = model.findTable(pdnBusinessDB, ptnFBFXFormboardIndex);
    // Row 3 holds the last reference to norm item 8, and both sections have an item 8. The one in
    // the sub-item section goes and the one in the measure section stays.
    index.remove(index.findByID(3));
    EXPECT_EQ(normItemIds(model), "FBFX 7{}; CSXM 7{} 8{}");
    trigger.detach(model);
}

TEST(ZorFormboardIndexTriggerTest, StandsStillInCommandMode) {
    ZorFormboardIndexTrigger trigger;
    VelModel model = sectionsModel();
    trigger.attach(model);
    model.setCommandMode(1);
    VelTable index = model.findTable(pdnBusinessDB, ptnFBFXFormboardIndex);
    // Outside command mode this removal would take norm item 8 of the sub-item section with it.
    index.remove(index.findByID(3));
    EXPECT_EQ(normItemIds(model), "FBFX 7{} 8{}; CSXM 7{} 8{}");
    trigger.detach(model);
}

}  // namespace
