// Market rates, tax ratios and price sources carried across a group of evaluation materials.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorUpdateDetailResourceRateTrigger.h"

using namespace materialstest;

namespace {

// Changes a rate or tax ratio of one resource and checks how market rate, tax ratio and price
// source reach the other resources of the same evaluation material. A carried rate is the changed
// resource's market rate times its own unit factor, divided by the factor of the receiving row.
// RateProject supplies two groups that share resource 2, preset() gives resource 1 values of its
// own, and rates() prints the outcome. Later tests cover rounding, absent tables and fields,
// exceptions, a calculated field, a single handler and two projects edited in turn.
const QVariant kNull;

// Material 7 groups resources 1 (unit factor f1), 2 (f2) and 3 (1); material 8 groups
// resources 2 and 4, so that a write into resource 2 would reach 4 if it were carried further.
struct RateProject {
    explicit RateProject(const Without& without = Without(), double f1 = 1, double f2 = 1000)
        : model(makeModel(without)) {
        // The resources start out equal, so a value that differs later was either set by the test
        // or carried by the trigger. Resource 9 gets no detail row and so belongs to no group.
        for (int id : {1, 2, 3, 4, 9})
            add(model, ptnResource, id,
                {{pfn_MarketRate, 1}, {pfnTaxRatio, 0.03}, {pfnPriceSource, "旧"}});
        // With no detail table there are no group rows to add. The trigger is still attached, both
        // to test it on such a project and to match the detach in the destructor.
        if (without.tables.contains(ptnEvaluationDetailResource)) {
            trigger.attach(model);
            return;
        }
        add(model, ptnEvaluationDetailResource, 1,
            {{pfnMaterialForEvaluationID, 7}, {pfnResID, 1}, {pfnUnitFactor, f1}});
        add(model, ptnEvaluationDetailResource, 2,
            {{pfnMaterialForEvaluationID, 7}, {pfnResID, 2}, {pfnUnitFactor, f2}});
        add(model, ptnEvaluationDetailResource, 3,
            {{pfnMaterialForEvaluationID, 7}, {pfnResID, 3}, {pfnUnitFactor, 1}});
        add(model, ptnEvaluationDetailResource, 4,
            {{pfnMaterialForEvaluationID, 8}, {pfnResID, 2}, {pfnUnitFactor, 1}});
        add(model, ptnEvaluationDetailResource, 5,
            {{pfnMaterialForEvaluationID, 8}, {pfnResID, 4}, {pfnUnitFactor, 1}});
        // Attached last, so the rows above are added without any propagation.
        trigger.attach(model);
    }
    // The trigger member is destroyed before the model, so it is detached here while both exist.
    ~RateProject() { trigger.detach(model); }
    VelRecord resource(int id) const { return find(model, ptnResource, id); }
    // Resource 1 takes the market rate, tax ratio and price source given, unseen by the rules.
    void preset(double rate, double ratio, const char* source) {
        // With the trigger off, the three values stay on resource 1 while 2 and 3 keep their old
        // ones. The next single edit then shows which of them the trigger carries. The trigger
        // must be attached when this is called, and it is attached again on return.
        trigger.detach(model);
        resource(1).setAsFloat(pfn_MarketRate, rate);
        resource(1).setAsFloat(pfnTaxRatio, ratio);
        resource(1).setAsString(pfnPriceSource, QString::fromUtf8(source));
        trigger.attach(model);
    }
    QString rates() const {
        return render(model, ptnResource, {pfn_MarketRate, pfnTaxRatio, pfnPriceSource});
    }
    VelModel model;
    ZorUpdateDetailResourceRateTrigger trigger;
};

// With factors 1 and 1000, a rate of 5 reaches resource 2 as 5 × 1 ÷ 1000 = 0.005. With an own
// factor of 10 it becomes 5 × 10 ÷ 1000 = 0.05 there and 5 × 10 ÷ 1 = 50 on resource 3. Resource 4
// keeps rate 1 in each case, because a value written into resource 2 is not carried on into
// material 8.
TEST(UpdateDetailResourceRateTriggerTest, AChangeIsCarriedAcrossTheGroup) {
    struct Case {
        const char* name;
        Without without;
        double f1, f2;
        bool locked2;
        QString field;  // of resource 1
        QVariant value;
        const char* expected;
    } cases[] = {
        {"a market rate scaled by the unit factors", Without(), 1, 1000, false, pfn_MarketRate, 5,
         "1{_MarketRate=5,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=0.005,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=5,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        {"the changed resource's own factor scales the others", Without(), 10, 1000, false,
         pfn_MarketRate, 5,
         "1{_MarketRate=5,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=0.05,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=50,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        {"without unit factors every rate is the same",
         Without{{}, {"EvaluationDetailResource.UnitFactor"}, {}}, 1, 1000, false, pfn_MarketRate,
         5,
         "1{_MarketRate=5,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=5,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=5,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        {"a locked rate stays but takes tax ratio and price source", Without(), 1, 1000, true,
         pfn_MarketRate, 5,
         "1{_MarketRate=5,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=1,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=5,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        {"a budget rate carries the market rate, not itself", Without(), 1, 1000, false,
         pfn_BudgetRate, 77,
         "1{_MarketRate=2,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=0.002,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=2,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        {"a tax ratio carries all three", Without(), 1, 1000, false, pfnTaxRatio, 0.13,
         "1{_MarketRate=2,TaxRatio=0.13,PriceSource=新} 2{_MarketRate=0.002,TaxRatio=0.13,"
         "PriceSource=新} 3{_MarketRate=2,TaxRatio=0.13,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        // A factor of 0 gives no usable rate: no market rate goes through it, the rest does.
        {"the changed resource's factor 0 carries no market rate", Without(), 0, 1000, false,
         pfn_MarketRate, 5,
         "1{_MarketRate=5,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=1,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=1,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
        {"another row's factor 0 keeps that resource's rate", Without(), 1, 0, false,
         pfn_MarketRate, 5,
         "1{_MarketRate=5,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=1,TaxRatio=0.09,"
         "PriceSource=新} 3{_MarketRate=5,TaxRatio=0.09,PriceSource=新} "
         "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
         "PriceSource=旧}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RateProject project(c.without, c.f1, c.f2);
        // The market rate 2 set here is what the budget rate and tax ratio cases carry: resource 2
        // gets 2 × 1 ÷ 1000 = 0.002, and the 77 written as budget rate appears nowhere in the
        // result.
        project.preset(2, 0.09, "新");
        // The lock protects the market rate only: resource 2 stays at 1 but still takes tax ratio
        // 0.09 and the new price source.
        if (c.locked2) project.resource(2).setAsBoolean(pfnMarketRateLocked, true);
        project.resource(1).setValue(c.field, c.value);
        EXPECT_EQ(project.rates(), QString::fromUtf8(c.expected));
    }
}

// The rate was multiplied by the ratio of the factors, rounded on its own: 5 × (1 ÷ 3) is one unit
// in the last place below 5/3.
TEST(UpdateDetailResourceRateTriggerTest, TheUnitFactorRateRoundsOnceNotTwice) {
    // A factor of 3 is chosen because 1 ÷ 3 has no exact binary value, which makes the order of
    // the operations visible in the last digit.
    RateProject project(Without(), 1, 3);
    project.resource(1).setAsFloat(pfn_MarketRate, 5);
    const double ownFactor = 1, rowFactor = 3;
    // Evaluated from left to right, 5 × 1 is exact and only the division rounds. EXPECT_EQ
    // compares doubles exactly, so a difference of one unit in the last place fails the test.
    EXPECT_EQ(project.resource(2).asFloat(pfn_MarketRate), 5 * ownFactor / rowFactor);
}

// The edit itself must succeed in each case, with no other resource touched. The detail rows exist
// in the last case, but without the index on the material the group is not followed.
TEST(UpdateDetailResourceRateTriggerTest, NothingIsCarriedOutsideAGroupOrWithoutItsTables) {
    struct Case {
        const char* name;
        Without without;
        int changed;
    } cases[] = {
        {"a resource in no group", Without(), 9},
        {"no general detail table", Without{{ptnEvaluationDetailResource}, {}, {}}, 1},
        {"no index on the material",
         Without{{}, {}, {"EvaluationDetailResource.MaterialForEvaluationID"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RateProject project(c.without);
        const QString before = project.rates();
        // Resource rates start at 1, so this write changes nothing and must leave the rates as
        // they were.
        project.resource(c.changed).setAsFloat(pfn_MarketRate, 1);  // unchanged: no event
        project.resource(c.changed).setAsFloat(pfn_MarketRate, 5);
        QString expected = before;
        // The expected text is the earlier one with only the changed resource's rate replaced. The
        // ids have one digit, so a pattern such as 1{ cannot match the end of a longer id.
        expected.replace(QStringLiteral("%1{_MarketRate=1").arg(c.changed),
                         QStringLiteral("%1{_MarketRate=5").arg(c.changed));
        EXPECT_EQ(project.rates(), expected);
    }
}

TEST(UpdateDetailResourceRateTriggerTest, OtherEstimateTypesBindNothingAndKeepResourcesApart) {
    RateProject project;
    project.trigger.detach(project.model);
    // The option is changed between detach and attach, so that attach meets the other estimate
    // type.
    setOptions(project.model, {{pfnEstiType, 2}});
    project.trigger.attach(project.model);
    // A count of 0 shows that attach bound no handler, and also that the detach before it left
    // none behind.
    EXPECT_EQ(project.model.bindingCount(), 0);
    project.resource(1).setAsFloat(pfn_MarketRate, 5);
    // Resource 3 has the same unit factor as resource 1, so under the usual estimate type it would
    // now hold 5.
    EXPECT_EQ(cell(project.resource(3), pfn_MarketRate), "1");
}

// A test handler after the market rate throws while resource 2 takes its rate.
TEST(UpdateDetailResourceRateTriggerTest, AnExceptionMidwayClearsTheFlagSoTheNextChangePropagates) {
    RateProject project;
    bool seenSet = false;
    ActionAfterUpdate thrower([&](const VelField& field) {
        // Overwritten on each call. The call for resource 2 is the last one, since it throws, so
        // the test sees the flag as it stood in the middle of the propagation.
        seenSet = ZorUpdateDetailResourceRateTrigger::propagating();
        if (field.record().id() == 2) throwHostFailure();
    });
    project.model.bindAfterUpdate(pdnBusinessDB, ptnResource, pfn_MarketRate, &thrower, QString(),
                                  false);
    EXPECT_THROW(project.resource(1).setAsFloat(pfn_MarketRate, 5), TeskException);
    EXPECT_TRUE(seenSet);
    // The flag is asked of the class, not of this project's trigger. Left set after the exception,
    // it would keep later changes from being carried.
    EXPECT_FALSE(ZorUpdateDetailResourceRateTrigger::propagating());

    // Left bound, the handler would throw again as soon as the second edit reached resource 2.
    project.model.unbindAfterUpdate(pdnBusinessDB, ptnResource, pfn_MarketRate, &thrower, false);
    // 7 differs from both the starting 1 and the 5 of the failed edit, so it counts as a change
    // whichever of them was left. Resource 2 gets 7 × 1 ÷ 1000 = 0.007.
    project.resource(1).setAsFloat(pfn_MarketRate, 7);
    EXPECT_EQ(render(project.model, ptnResource, {pfn_MarketRate}),
              "1{_MarketRate=7} 2{_MarketRate=0.007} 3{_MarketRate=7} 4{_MarketRate=1} "
              "9{_MarketRate=1}");
}

}  // namespace

namespace {

// A grouped resource whose price source is calculated keeps it; the rest still goes across.
// The platform stores an empty text as null: an empty price source carried onto resources that
// hold an empty text (the changed one among them) nulls them, as any write of that text does.
TEST(UpdateDetailResourceRateTriggerTest, AnEmptyPriceSourceIsCarriedOntoAnEmptyOne) {
    RateProject project;
    project.preset(2, 0.09, "");
    project.trigger.detach(project.model);
    // Written with the trigger detached, so that resources 2 and 3 already hold an empty text when
    // the propagation writes to them.
    for (int id : {2, 3}) project.resource(id).setAsString(pfnPriceSource, QString::fromUtf8(""));
    const QString before = project.rates();
    project.trigger.attach(project.model);
    project.resource(1).setAsFloat(pfn_MarketRate, 5);
    // Joining the state before and after into one text checks both at once. Resources 1, 2 and 3
    // go from an empty price source to null, while 4 and 9, outside the group, keep theirs.
    EXPECT_EQ(before + QLatin1Char('\n') + project.rates(),
              QString::fromUtf8("1{_MarketRate=2,TaxRatio=0.09,PriceSource=} "
                                "2{_MarketRate=1,TaxRatio=0.03,PriceSource=} "
                                "3{_MarketRate=1,TaxRatio=0.03,PriceSource=} "
                                "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} "
                                "9{_MarketRate=1,TaxRatio=0.03,PriceSource=旧}\n"
                                "1{_MarketRate=5,TaxRatio=0.09,PriceSource=null} "
                                "2{_MarketRate=0.005,TaxRatio=0.09,PriceSource=null} "
                                "3{_MarketRate=5,TaxRatio=0.09,PriceSource=null} "
                                "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} "
                                "9{_MarketRate=1,TaxRatio=0.03,PriceSource=旧}"));
}

// Needs tables of its own, because the price source here is calculated from Code. It reads C1 and
// C2, so a price source carried from resource 1 would show up on resource 2.
TEST(UpdateDetailResourceRateTriggerTest, ACalculatedPriceSourceIsNotWritten) {
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    db.addTable(
        VelTableDef{ptnResource,
                    {field(pfnCode, VelDataType::String), field(pfn_MarketRate, VelDataType::Float),
                     field(pfnTaxRatio, VelDataType::Float),
                     VelFieldDef{pfnPriceSource, VelDataType::String, vfkCalculated, QString(),
                                 QStringLiteral("Code")}}});
    // The index on the material is what lets the trigger find the group. There is no UnitFactor
    // field, so a rate would be carried unscaled.
    db.addTable(VelTableDef{ptnEvaluationDetailResource,
                            {field(pfnMaterialForEvaluationID, VelDataType::Integer),
                             field(pfnResID, VelDataType::Integer, ptnResource)},
                            {VelIndexDef{pfnMaterialForEvaluationID, pfnMaterialForEvaluationID}}});
    // The resources are added before the detail rows, whose ResID refers to them.
    for (int id : {1, 2}) add(model, ptnResource, id, {{pfnCode, QStringLiteral("C%1").arg(id)}});
    for (int id : {1, 2})
        add(model, ptnEvaluationDetailResource, id,
            {{pfnMaterialForEvaluationID, 7}, {pfnResID, id}});
    ZorUpdateDetailResourceRateTrigger trigger;
    trigger.attach(model);
    // The tax ratio reaches resource 2 even though its price source cannot be written. The market
    // rates were never set and stay null on both.
    find(model, ptnResource, 1).setAsFloat(pfnTaxRatio, 0.13);
    EXPECT_EQ(render(model, ptnResource, {pfn_MarketRate, pfnTaxRatio, pfnPriceSource}),
              "1{_MarketRate=null,TaxRatio=0.13,PriceSource=C1} "
              "2{_MarketRate=null,TaxRatio=0.13,PriceSource=C2}");
    trigger.detach(model);
}

}  // namespace

namespace {

// The tax-ratio handler alone carries the tax ratio and nothing else.
TEST(UpdateDetailResourceRateTriggerTest, TheTaxRatioHandlerCarriesOnlyTheTaxRatio) {
    RateProject project;
    project.preset(2, 0.09, "新");
    // The full trigger would also carry the market rate and price source, so it is taken off to
    // leave the single handler on its own.
    project.trigger.detach(project.model);
    ZorAfterTaxRatioUpdateEvent handler;
    project.model.bindAfterUpdate(pdnBusinessDB, ptnResource, pfnTaxRatio, &handler, QString(),
                                  false);
    project.resource(1).setAsFloat(pfnTaxRatio, 0.13);
    // Resources 2 and 3 take 0.13 but keep rate 1 and the old price source, although resource 1
    // holds 2 and the new one.
    EXPECT_EQ(project.rates(),
              "1{_MarketRate=2,TaxRatio=0.13,PriceSource=新} 2{_MarketRate=1,TaxRatio=0.13,"
              "PriceSource=旧} 3{_MarketRate=1,TaxRatio=0.13,PriceSource=旧} "
              "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
              "PriceSource=旧}");
    // The handler is a local declared after the project and is destroyed first, so it is unbound
    // here. Attaching the trigger again matches the detach in the project's destructor.
    project.model.unbindAfterUpdate(pdnBusinessDB, ptnResource, pfnTaxRatio, &handler, false);
    project.trigger.attach(project.model);
}

}  // namespace

namespace {

// The rule keeps the positions of the fields it reads per table structure. Two projects whose
// resource and detail tables lack different fields (so that the fields they share lie at other
// positions) are edited in turn: each must be read and written by its own positions.
TEST(UpdateDetailResourceRateTriggerTest, FieldPositionsFollowEachProjectWhenEditsAlternate) {
    RateProject full;
    RateProject partial(
        Without{{}, {"Resource.TaxRatio", "EvaluationDetailResource.UnitFactor"}, {}});
    full.preset(2, 0.09, "新");
    // preset() also writes the tax ratio, which this project lacks, so its price source is set by
    // hand with the trigger off in the same way.
    partial.trigger.detach(partial.model);
    partial.resource(1).setAsString(pfnPriceSource, QString::fromUtf8("新"));
    partial.trigger.attach(partial.model);
    // Adds a field that is read as well as written: if the lock were looked up at the other
    // project's position, resource 2 would not keep its rate of 1.
    full.resource(2).setAsBoolean(pfnMarketRateLocked, true);
    full.resource(1).setAsFloat(pfn_MarketRate, 5);
    partial.resource(1).setAsFloat(pfn_MarketRate, 5);
    // The second edit of the full project comes after one in the partial project, so it also
    // checks the way back. Resource 3 must follow to 6, while the partial project, having no unit
    // factors, keeps 5 throughout its group.
    full.resource(1).setAsFloat(pfn_MarketRate, 6);
    EXPECT_EQ(full.rates() + " | " + partial.rates(),
              QString::fromUtf8(
                  "1{_MarketRate=6,TaxRatio=0.09,PriceSource=新} 2{_MarketRate=1,TaxRatio=0.09,"
                  "PriceSource=新} 3{_MarketRate=6,TaxRatio=0.09,PriceSource=新} "
                  "4{_MarketRate=1,TaxRatio=0.03,PriceSource=旧} 9{_MarketRate=1,TaxRatio=0.03,"
                  "PriceSource=旧} | "
                  "1{_MarketRate=5,TaxRatio=absent,PriceSource=新} 2{_MarketRate=5,"
                  "TaxRatio=absent,PriceSource=新} 3{_MarketRate=5,TaxRatio=absent,PriceSource=新} "
                  "4{_MarketRate=1,TaxRatio=absent,PriceSource=旧} 9{_MarketRate=1,"
                  "TaxRatio=absent,PriceSource=旧}"));
}

}  // namespace
