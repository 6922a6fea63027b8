// Fresh identifiers for records inserted into the main item tables.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "framework/ZorException.h"
#include "framework/ZorTriggerRegistry.h"
#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "triggers/bill_items/ZorSetGUIDBeforeInsertTrigger.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::addRecord;

// Checks that a trigger writes a new 32-digit hexadecimal identifier into records as they are
// inserted, and that it binds and unbinds the right tables. Each test builds a small in-memory
// model, attaches the trigger, inserts records or lists the bindings, and detaches again. The
// estimate type must be in the option table before attach, because it decides which bill tables
// are bound. Registration is global and refuses a second live instance, so each test keeps a
// single trigger at a time.
VelTableDef guidTable(const QString& name, bool withGUID = true) {
    VelTableDef def{name, {zortest::fieldDef(pfnCode, VelDataType::String)}, {}, {}};
    // Without this field the table can still be bound by name, but a record in it has no place for
    // an identifier.
    if (withGUID) def.fields.push_back(zortest::fieldDef(pfnGUID, VelDataType::String));
    return def;
}

// A model with an option table that sets the estimate type, and the trade summary table in one
// of four shapes.
enum class TradeSummaryShape { Absent, WithoutDetail, DetailAsData, DetailAsTable };

VelModel makeModel(int estiType, TradeSummaryShape shape = TradeSummaryShape::DetailAsTable) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable options = db.addTable(
        VelTableDef{ptnOption, {zortest::fieldDef(pfnEstiType, VelDataType::Integer)}, {}, {}});
    addRecord(options, {{pfnEstiType, estiType}});
    for (const QString& name :
         {ptnFBFXBQItem, ptnFBFXBQItemTitle, ptnFBFXNormItem, ptnFBFXNormItemTitle,
          ptnCSXMMeasureItem, ptnResource, ptnSummary}) {
        db.addTable(guidTable(name));
    }
    VelTableDef trade{ptnTradeSummary, {zortest::fieldDef(pfnCode, VelDataType::String)}, {}, {}};
    if (shape == TradeSummaryShape::DetailAsData) {
        trade.fields.push_back(zortest::fieldDef(pfnSummaryDetail, VelDataType::String));
    } else if (shape == TradeSummaryShape::DetailAsTable) {
        VelFieldDef detail = zortest::fieldDef(pfnSummaryDetail, VelDataType::String, vfkTable);
        detail.fields = guidTable(ptnSummaryDetail).fields;
        trade.fields.push_back(detail);
    }
    if (shape != TradeSummaryShape::Absent) db.addTable(trade);
    return model;
}

// These bindings are expected for every estimate type. Four of the tables, such as OtherItem, are
// not created by makeModel, so the trigger is expected to bind by table name even where the model
// has no such table.
const char* const kAlwaysBound =
    "before-insert BusinessDB CSXM:MeasureItem ZorSetGUIDBeforeInsertTrigger ''\n"
    "before-insert BusinessDB CSXM:MeasureItemTitle ZorSetGUIDBeforeInsertTrigger ''\n"
    "before-insert BusinessDB CSXM:NormItem ZorSetGUIDBeforeInsertTrigger ''\n"
    "before-insert BusinessDB OtherItem ZorSetGUIDBeforeInsertTrigger ''\n"
    "before-insert BusinessDB OtherItemTitle ZorSetGUIDBeforeInsertTrigger ''\n"
    "before-insert BusinessDB Resource ZorSetGUIDBeforeInsertTrigger ''\n"
    "before-insert BusinessDB Summary ZorSetGUIDBeforeInsertTrigger ''";

TEST(SetGUIDBeforeInsertTrigger, RegistersItselfForItsLifetime) {
    // The count is taken first, so the test holds whatever else is already registered. A new
    // trigger goes at the end, which makes the old count its index: with 3 registered before, it
    // is found at 3 and the count becomes 4.
    const int before = zorTriggerRegistry().count();
    {
        ZorSetGUIDBeforeInsertTrigger trigger;
        ASSERT_EQ(zorTriggerRegistry().count(), before + 1);
        EXPECT_EQ(&zorTriggerRegistry().at(before), static_cast<ZorBaseTrigger*>(&trigger));
        // The second constructor has to throw. A destructor does not run for an object whose
        // constructor threw, so the count checked afterwards also shows that the failed attempt
        // left no entry behind and did not remove the first one.
        try {
            ZorSetGUIDBeforeInsertTrigger second;
            ADD_FAILURE() << "a second instance registered";
        } catch (const ZorException& e) {
            EXPECT_EQ(e.message(), "ZorSetGUIDBeforeInsertTrigger重复注册!");
            EXPECT_EQ(e.code(), -1);
        }
        EXPECT_EQ(zorTriggerRegistry().count(), before + 1);
    }
    EXPECT_EQ(zorTriggerRegistry().count(), before);
}

// Type 1 expects the bill item, its title and the norm item; types 2 and 3 expect the norm item
// and its title. The trade detail line comes last and appears only when the detail field is a
// nested table: a plain data field, a missing field or a missing table gives no binding. The text
// is compared whole, so the order of binding counts too.
TEST(SetGUIDBeforeInsertTrigger, BindsTheTablesOfTheEstimateTypeThenTheRestThenTheTradeDetails) {
    struct Case {
        int estiType;
        TradeSummaryShape shape;
        QString expected;
    } cases[] = {
        {1, TradeSummaryShape::DetailAsTable,
         QStringLiteral(
             "before-insert BusinessDB FBFX:BQItem ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:BQItemTitle ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:NormItem ZorSetGUIDBeforeInsertTrigger ''\n") +
             kAlwaysBound +
             "\nbefore-insert BusinessDB TradeSummary.SummaryDetail ZorSetGUIDBeforeInsertTrigger "
             "''"},
        {2, TradeSummaryShape::DetailAsTable,
         QStringLiteral(
             "before-insert BusinessDB FBFX:NormItem ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:NormItemTitle ZorSetGUIDBeforeInsertTrigger ''\n") +
             kAlwaysBound +
             "\nbefore-insert BusinessDB TradeSummary.SummaryDetail ZorSetGUIDBeforeInsertTrigger "
             "''"},
        {1, TradeSummaryShape::DetailAsData,
         QStringLiteral(
             "before-insert BusinessDB FBFX:BQItem ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:BQItemTitle ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:NormItem ZorSetGUIDBeforeInsertTrigger ''\n") +
             kAlwaysBound},
        {3, TradeSummaryShape::WithoutDetail,
         QStringLiteral(
             "before-insert BusinessDB FBFX:NormItem ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:NormItemTitle ZorSetGUIDBeforeInsertTrigger ''\n") +
             kAlwaysBound},
        {2, TradeSummaryShape::Absent,
         QStringLiteral(
             "before-insert BusinessDB FBFX:NormItem ZorSetGUIDBeforeInsertTrigger ''\n"
             "before-insert BusinessDB FBFX:NormItemTitle ZorSetGUIDBeforeInsertTrigger ''\n") +
             kAlwaysBound},
    };
    // One trigger serves all five models in turn, so anything it kept from an earlier attach would
    // show up in the bindings of the next case.
    ZorSetGUIDBeforeInsertTrigger trigger;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("estimate type %1, shape %2")
                         .arg(c.estiType)
                         .arg(static_cast<int>(c.shape))
                         .toStdString());
        VelModel model = makeModel(c.estiType, c.shape);
        trigger.attach(model);
        EXPECT_EQ(zortest::renderBindings(model), c.expected);
        trigger.detach(model);
        EXPECT_EQ(model.bindingCount(), 0);
    }
}

// Detach used to read the estimate type again, so a type changed while the model was open left
// the bill item bindings in place, and new bill items still got identifiers after detach.
TEST(SetGUIDBeforeInsertTrigger, DetachRemovesTheBindingsOfAnEstimateTypeChangedMeanwhile) {
    // Both directions are needed because each leaves different tables at risk. Going from 1 to 2,
    // a detach that followed the new type would miss the bill item and its title; going from 2 to
    // 1, it would miss the norm item title.
    for (const auto& types : {std::pair<int, int>{1, 2}, std::pair<int, int>{2, 1}}) {
        ZorSetGUIDBeforeInsertTrigger trigger;
        VelModel model = makeModel(types.first, TradeSummaryShape::DetailAsTable);
        trigger.attach(model);
        // The change has to fall between attach and detach, so that the type stored in the model
        // no longer matches the bindings made.
        model.findTable(pdnBusinessDB, ptnOption)[0].setAsInteger(pfnEstiType, types.second);
        trigger.detach(model);
        EXPECT_EQ(zortest::renderBindings(model), QString())
            << types.first << " to " << types.second;
    }
}

// The framework builds a new fixture for each test, so the trigger is registered when a test
// starts and unregistered when it ends. Models are local to the test bodies and are therefore
// destroyed before the trigger.
class SetGUIDTest : public ::testing::Test {
  protected:
    VelTable table(const VelModel& model, const QString& name) {
        return model.findTable(pdnBusinessDB, name);
    }
    ZorSetGUIDBeforeInsertTrigger trigger;
};

// A new identifier as this rule stores it: 32 hexadecimal digits, nothing else.
const QRegularExpression kStoredGUID(QStringLiteral("^[0-9A-Fa-f]{32}$"));

// The bill item is served for type 1 and not for type 2, the norm item title is not served for
// type 1, and the norm item is served for both. Resource and Summary stand for the tables bound
// regardless of type.
TEST_F(SetGUIDTest, InsertedRecordsGetAFreshIdentifierWhereTheEstimateTypeServesTheirTable) {
    struct Case {
        int estiType;
        QString table;
        bool served;
    } cases[] = {
        {1, ptnFBFXBQItem, true},   {2, ptnFBFXBQItem, false},        {1, ptnFBFXNormItem, true},
        {2, ptnFBFXNormItem, true}, {1, ptnFBFXNormItemTitle, false}, {2, ptnResource, true},
        {1, ptnSummary, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.estiType).arg(c.table).toStdString());
        VelModel model = makeModel(c.estiType);
        trigger.attach(model);
        // The record is added after attach because the identifier is written by the insert event;
        // the returned record then shows what the handler stored.
        const VelRecord record = addRecord(table(model, c.table), {{pfnCode, "A"}});
        if (c.served) {
            EXPECT_TRUE(kStoredGUID.match(record.asString(pfnGUID)).hasMatch())
                << record.asString(pfnGUID).toStdString();
        } else {
            EXPECT_TRUE(record.isNull(pfnGUID));
        }
        trigger.detach(model);
    }
}

TEST_F(SetGUIDTest, ACopyGetsANewIdentifierAndEveryIdentifierIsDistinct) {
    VelModel model = makeModel(1);
    trigger.attach(model);
    VelTable items = table(model, ptnFBFXBQItem);
    // The caller supplies an identifier of its own. Since "kept" does not match the hexadecimal
    // pattern checked below, the test passes only if the insert replaces it.
    const VelRecord original = addRecord(items, {{pfnCode, "A"}, {pfnGUID, "kept"}});
    VelRecordList copies;
    // The same record is listed twice, so the two copies start from equal values and must still
    // end up with different identifiers.
    copies.add(original);
    copies.add(original);
    items.appendFrom(copies);

    // A wrong count stops the test here, before records are read by index.
    ASSERT_EQ(items.recordCount(), 3);
    QStringList guids;
    for (int i = 0; i < items.recordCount(); ++i) guids << items[i].asString(pfnGUID);
    // Three identifiers remain after this only if no two were equal.
    guids.removeDuplicates();
    EXPECT_EQ(guids.count(), 3);
    for (const QString& guid : guids)
        EXPECT_TRUE(kStoredGUID.match(guid).hasMatch()) << guid.toStdString();
    // The code carried over shows that a copy keeps its other values and only the identifier is
    // renewed.
    EXPECT_EQ(items[1].asString(pfnCode), "A");
    trigger.detach(model);
}

// The detail table is reached through its parent record, so the parent is inserted first. The
// binding is made on the field path TradeSummary.SummaryDetail and must fire for a table that
// belongs to one record.
TEST_F(SetGUIDTest, TradeSummaryDetailsAreServedInTheirNestedTables) {
    VelModel model = makeModel(1);
    trigger.attach(model);
    const VelRecord summary = addRecord(table(model, ptnTradeSummary), {{pfnCode, "T"}});
    const VelRecord detail = addRecord(summary.asTable(pfnSummaryDetail), {{pfnCode, "D"}});
    EXPECT_TRUE(kStoredGUID.match(detail.asString(pfnGUID)).hasMatch());
    trigger.detach(model);
}

TEST_F(SetGUIDTest, ABoundTableWithoutAnIdentifierIsLeftAlone) {
    VelModel model = zortest::makeModel();
    VelTable resources = zortest::addTable(model, guidTable(ptnResource, false));
    trigger.attach(model);
    addRecord(resources, {{pfnCode, "R"}});
    EXPECT_EQ(zortest::renderModel(model), "BusinessDB/Resource tag=0: 1#0{Code=R}");
    trigger.detach(model);
}

TEST_F(SetGUIDTest, InCommandModeNoIdentifierIsWritten) {
    VelModel model = makeModel(1);
    trigger.attach(model);
    // The mode is switched on after attach, so the binding exists and it is the mode that keeps
    // "old" in place. Outside this mode a supplied identifier is replaced, as the copy test shows.
    model.setCommandMode(1);
    const VelRecord record =
        addRecord(table(model, ptnResource), {{pfnCode, "R"}, {pfnGUID, "old"}});
    EXPECT_EQ(record.asString(pfnGUID), "old");
    trigger.detach(model);
}

}  // namespace
