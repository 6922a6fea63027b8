// The library's own trigger: a summary row's remark spells out its base-amount expression with
// the descriptions of the rows whose cost codes it names.
#include <gtest/gtest.h>

#include <vector>

#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "vel/vel.h"
#include "zorshare/ZorBaseAmountRemarkTrigger.h"
#include "zorshare/ZorNames.h"

namespace {

using zortest::fieldDef;
using zortest::renderBindings;

// Defines the summary table with the four fields the trigger needs. An expression base amount is a
// Float field, and one of another kind is a String field that holds the text itself. The second
// parameter names a field to leave out; with none given, all four stay, in this order.
VelTableDef summaryDef(int baseAmountKind = vfkExpression, const QString& without = QString()) {
    VelTableDef def;
    def.name = ptnSummary;
    const std::vector<VelFieldDef> fields = {
        fieldDef(pfnCostCode, VelDataType::String),
        fieldDef(pfnDescription, VelDataType::String),
        fieldDef(pfnBaseAmount,
                 baseAmountKind == vfkExpression ? VelDataType::Float : VelDataType::String,
                 baseAmountKind),
        fieldDef("Remark", VelDataType::String),
    };
    for (const VelFieldDef& field : fields) {
        if (field.name != without) def.fields.push_back(field);
    }
    return def;
}

class ZorBaseAmountRemarkTriggerTest : public ::testing::Test {
  protected:
    // Rows F1, F2 and the total; the total's base amount is what the tests edit.
    void build(const VelTableDef& def) {
        // Tests call build before attaching the trigger, so filling the rows happens with no
        // handler bound.
        summary = zortest::addTable(model, def);
        addRow("F1", "分部分项");
        addRow("F2", "措施项目");
        total = addRow("ZJ", "合计");
    }
    // Base amount and remark stay unset. The returned record must still refer to the row in the
    // table, since the tests edit the total through it and read back the remark the trigger wrote.
    VelRecord addRow(const QString& code, const QString& description) {
        VelRecord row = summary.newRecord();
        row.setAsString(pfnCostCode, code);
        row.setAsString(pfnDescription, description);
        summary.append(row);
        return row;
    }

    VelModel model = zortest::makeModel();
    VelTable summary;
    VelRecord total;
    ZorBaseAmountRemarkTrigger trigger;
};

TEST_F(ZorBaseAmountRemarkTriggerTest, TheRemarkSpellsOutTheBaseAmount) {
    build(summaryDef());
    trigger.attach(model);
    // The base amount is the one field bound, so a remark is worked out when that field is
    // written, not when a code or description changes.
    const QString expected =
        "after-update BusinessDB Summary.BaseAmount ZorBaseAmountRemarkTrigger::Handler ''";
    EXPECT_EQ(renderBindings(model), expected);

    struct Case {
        QString expression;
        QString remark;
    };
    // The cases run one after another on the same row, so each remark must replace the last, and
    // the empty expression must clear "合计". F10 shows that a code is matched whole: it does not
    // become the description of F1 followed by 0.
    const std::vector<Case> cases = {
        {"F1+F2", "分部分项+措施项目"},
        {"(F1+F2)*0.5", "(分部分项+措施项目)*0.5"},
        {"f1-F10", "分部分项-F10"},  // letter case ignored; F10 is no row's code
        {"ZJ", "合计"},              // the row's own code is one of the codes
        {"", ""},
    };
    for (const Case& c : cases) {
        total.setExpression(pfnBaseAmount, c.expression);
        EXPECT_EQ(total.asString("Remark"), c.remark) << c.expression.toStdString();
    }
}

// With the vfkData kind the field has no expression, so the formula is written with setAsString
// and the handler has to take it from the value.
TEST_F(ZorBaseAmountRemarkTriggerTest, ABaseAmountOfPlainTextIsReadAsItsText) {
    build(summaryDef(vfkData));
    trigger.attach(model);
    total.setAsString(pfnBaseAmount, "F1*2");
    EXPECT_EQ(total.asString("Remark"), "分部分项*2");
}

TEST_F(ZorBaseAmountRemarkTriggerTest, NothingChangesInCommandModeOrAfterDetach) {
    build(summaryDef());
    trigger.attach(model);
    total.setExpression(pfnBaseAmount, "F1");
    // The starting point for the checks below: "unchanged" means something only once the trigger
    // is known to have written this remark.
    ASSERT_EQ(total.asString("Remark"), "分部分项");

    model.setCommandMode(1);
    total.setExpression(pfnBaseAmount, "F2");
    EXPECT_EQ(total.asString("Remark"), "分部分项");

    // Command mode is switched off before detaching, so that the last check depends on the detach
    // alone.
    model.setCommandMode(0);
    trigger.detach(model);
    EXPECT_TRUE(renderBindings(model).isEmpty());
    total.setExpression(pfnBaseAmount, "F1+F2");
    EXPECT_EQ(total.asString("Remark"), "分部分项");
}

// Without the summary table or any one of its four fields the trigger binds nothing, and
// detaching such a model does nothing.
TEST(ZorBaseAmountRemarkTriggerGateTest, BindsOnlyWhenTheSummaryTableHasItsFields) {
    // A single trigger object serves all the models in turn, so an attach that binds nothing must
    // not hinder the next one.
    ZorBaseAmountRemarkTrigger trigger;
    for (const QString& missing : {pfnCostCode, pfnDescription, pfnBaseAmount, QString("Remark")}) {
        VelModel model = zortest::makeModel({summaryDef(vfkExpression, missing)});
        trigger.attach(model);
        EXPECT_TRUE(renderBindings(model).isEmpty()) << missing.toStdString();
        EXPECT_NO_THROW(trigger.detach(model));
    }
    VelModel withoutTable = zortest::makeModel();
    trigger.attach(withoutTable);
    EXPECT_TRUE(renderBindings(withoutTable).isEmpty());

    // The table is complete here but sits in another database, which must not count as the summary
    // table of BusinessDB.
    VelModel elsewhere = VelModel::create();
    elsewhere.addDatabase("OtherDB").addTable(summaryDef());
    trigger.attach(elsewhere);
    EXPECT_TRUE(renderBindings(elsewhere).isEmpty());

    // A default-constructed model has no databases at all, and both calls must accept it.
    EXPECT_NO_THROW(trigger.attach(VelModel()));
    EXPECT_NO_THROW(trigger.detach(VelModel()));
}

}  // namespace
