// The binding utility: each operation reaches the model's binding of its own kind (and, for
// after-update, plain or delayed), with the description where it takes one.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "vel/vel.h"
#include "zorshare/ZorShareTriggerUtils.h"

namespace trigger_utils_test {

// The handlers do nothing, as most tests look only at what is bound. Each kind has a type of its
// own because the rendered binding shows the class name, which tells the handlers apart.
struct AfterUpdate : VelAfterUpdateFieldImpl {
    void doAfterUpdateField(const VelField&, bool) override {}
};
struct BeforeUpdate : VelBeforeUpdateFieldImpl {
    void doBeforeUpdateField(const VelField&, const QVariant&, bool, bool&) override {}
};
struct AfterInsert : VelAfterInsertRecordImpl {
    void doAfterInsertRecord(const VelRecord&) override {}
};
struct BeforeInsert : VelBeforeInsertRecordImpl {
    void doBeforeInsertRecord(int, const VelRecord&, bool&) override {}
};
struct AfterDelete : VelAfterDeleteRecordImpl {
    void doAfterDeleteRecord(const VelRecord&) override {}
};
struct BeforeMove : VelBeforeMoveRecordImpl {
    void doBeforeMoveRecord(const VelTable&, int, int, bool&) override {}
};

using U = ZorShareTriggerUtils;
const QString db = QStringLiteral("BusinessDB");

class ZorShareTriggerUtilsTest : public ::testing::Test {
  protected:
    // Makes one binding of each kind, in the order of allBound, whose positions the detach test
    // relies on. The first two differ in nothing but being plain or delayed and in their
    // descriptions.
    void attachAll(const VelModel& m) {
        U::attachAfterFieldUpdate(m, db, "Summary", "Amount", &afterUpdate, "plain");
        U::attachAfterFieldUpdate_DelayCalc(m, db, "Summary", "Amount", &afterUpdate, "delayed");
        U::attachBeforeFieldUpdate(m, db, "Summary", "Code", &beforeUpdate, "before");
        U::attachAfterInsertRecord(m, db, "FBFX:BQItem", &afterInsert, "inserted");
        // The before-insert and before-move operations take no description, so their bindings are
        // rendered with an empty one.
        U::attachBeforeInsertRecord(m, db, "FBFX:BQItem", &beforeInsert);
        U::attachAfterDeleteRecord(m, db, "FBFX:BQItem", &afterDelete, "deleted");
        U::attachBeforeMoveRecord(m, db, "FBFX:BQItem", &beforeMove);
    }

    // The rendering is one text with a line per binding. Dropping empty parts makes an empty text
    // an empty list, where a plain split would give a list holding one empty string.
    static QStringList render(const VelModel& m) {
        return zortest::renderBindings(m).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // What attachAll should leave in a model. An entry's position is the number that the detach
    // cases use, so a change of order here has to be made there and in attachAll too. The handler
    // names include the namespace, so renaming it changes these texts.
    const QStringList allBound = {
        "after-update BusinessDB Summary.Amount trigger_utils_test::AfterUpdate 'plain'",
        "after-update delayed BusinessDB Summary.Amount trigger_utils_test::AfterUpdate 'delayed'",
        "before-update BusinessDB Summary.Code trigger_utils_test::BeforeUpdate 'before'",
        "after-insert BusinessDB FBFX:BQItem trigger_utils_test::AfterInsert 'inserted'",
        "before-insert BusinessDB FBFX:BQItem trigger_utils_test::BeforeInsert ''",
        "after-delete BusinessDB FBFX:BQItem trigger_utils_test::AfterDelete 'deleted'",
        "before-move BusinessDB FBFX:BQItem trigger_utils_test::BeforeMove ''",
    };

    // Bindings are made and removed by the address of the handler, so attaching and detaching must
    // use the same members. The fixture owns them, and they outlive the models, which are local to
    // the tests that use them.
    AfterUpdate afterUpdate;
    BeforeUpdate beforeUpdate;
    AfterInsert afterInsert;
    BeforeInsert beforeInsert;
    AfterDelete afterDelete;
    BeforeMove beforeMove;
};

TEST_F(ZorShareTriggerUtilsTest, EachAttachMakesItsOwnKindOfBinding) {
    const VelModel model = VelModel::create();
    attachAll(model);
    EXPECT_EQ(render(model), allBound);
}

// Each detach removes its own binding and no other: the plain and delayed after-update bindings
// share database, table, field and handler, and differ only in kind.
TEST_F(ZorShareTriggerUtilsTest, EachDetachRemovesOnlyItsOwnBinding) {
    // Each case pairs a position in allBound with the call that should remove the binding there.
    // The functions capture the fixture by reference and run within this test.
    const std::vector<std::pair<int, std::function<void(const VelModel&)>>> cases = {
        {0,
         [&](const VelModel& m) {
             U::detachAfterFieldUpdate(m, db, "Summary", "Amount", &afterUpdate);
         }},
        {1,
         [&](const VelModel& m) {
             U::detachAfterFieldUpdate_DelayCalc(m, db, "Summary", "Amount", &afterUpdate);
         }},
        {2,
         [&](const VelModel& m) {
             U::detachBeforeFieldUpdate(m, db, "Summary", "Code", &beforeUpdate);
         }},
        {3,
         [&](const VelModel& m) {
             U::detachAfterInsertRecord(m, db, "FBFX:BQItem", &afterInsert);
         }},
        {4,
         [&](const VelModel& m) {
             U::detachBeforeInsertRecord(m, db, "FBFX:BQItem", &beforeInsert);
         }},
        {5,
         [&](const VelModel& m) {
             U::detachAfterDeleteRecord(m, db, "FBFX:BQItem", &afterDelete);
         }},
        {6,
         [&](const VelModel& m) { U::detachBeforeMoveRecord(m, db, "FBFX:BQItem", &beforeMove); }},
    };
    for (const auto& [removed, detach] : cases) {
        // Each case starts with a fresh, fully bound model, so what an earlier case removed cannot
        // hide a fault in this one.
        const VelModel model = VelModel::create();
        attachAll(model);
        detach(model);
        QStringList expected = allBound;
        // The remaining list is compared in full. For case 0 the delayed after-update binding must
        // still be there, and for case 1 the plain one.
        expected.removeAt(removed);
        EXPECT_EQ(render(model), expected) << "detaching binding " << removed;
    }
}

TEST_F(ZorShareTriggerUtilsTest, AnEmptyModelBindsNothingAndDoesNotFail) {
    // A default-constructed model, unlike one from VelModel::create(), holds nothing to bind to.
    // All seven attach and all seven detach operations have to accept it.
    const VelModel empty;
    EXPECT_NO_THROW({
        attachAll(empty);
        U::detachAfterFieldUpdate(empty, db, "Summary", "Amount", &afterUpdate);
        U::detachAfterFieldUpdate_DelayCalc(empty, db, "Summary", "Amount", &afterUpdate);
        U::detachBeforeFieldUpdate(empty, db, "Summary", "Code", &beforeUpdate);
        U::detachAfterInsertRecord(empty, db, "FBFX:BQItem", &afterInsert);
        U::detachBeforeInsertRecord(empty, db, "FBFX:BQItem", &beforeInsert);
        U::detachAfterDeleteRecord(empty, db, "FBFX:BQItem", &afterDelete);
        U::detachBeforeMoveRecord(empty, db, "FBFX:BQItem", &beforeMove);
    });
    EXPECT_TRUE(render(empty).isEmpty());
}

// A plain binding takes effect as a plain one: it runs at once inside an update, where a delayed
// one waits for the update's end.
TEST_F(ZorShareTriggerUtilsTest, PlainAndDelayedBindingsRunWhenTheirKindSays) {
    // Counts its calls, so one write shows when each kind of binding is run.
    struct Counting : VelAfterUpdateFieldImpl {
        int calls = 0;
        void doAfterUpdateField(const VelField&, bool) override { ++calls; }
    };
    VelModel model = VelModel::create();
    VelTableDef def;
    def.name = "Summary";
    def.fields = {zortest::fieldDef("Amount", VelDataType::Float)};
    VelTable table = model.addDatabase(db).addTable(def);
    VelRecord row = table.newRecord();
    table.append(row);

    Counting plain;
    Counting delayed;
    U::attachAfterFieldUpdate(model, db, "Summary", "Amount", &plain, QString());
    U::attachAfterFieldUpdate_DelayCalc(model, db, "Summary", "Amount", &delayed, QString());
    // The single write falls between beginUpdate and endUpdate. Inside the update the counts are 1
    // for the plain handler and 0 for the delayed one; the delayed count moves to 1 only when the
    // update ends.
    model.beginUpdate();
    row.setAsFloat("Amount", 5);
    EXPECT_EQ(plain.calls, 1);
    EXPECT_EQ(delayed.calls, 0);
    model.endUpdate();
    EXPECT_EQ(delayed.calls, 1);
}

}  // namespace trigger_utils_test
