// Working texts follow the automatic ones, in projects of estimate type 2.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/measure_items/ZorAutoSummaryContentTrigger.h"
#include "triggers/measure_items/ZorAutoTempletContentTrigger.h"

using namespace normtest;

namespace {

class ContentWorld {
  public:
    explicit ContentWorld(int estimateType, bool workingFields = true) {
        addOptions(db, estimateType, 1);
        std::vector<VelFieldDef> optionEx = {textField(pfnAutoSummaryContent)};
        std::vector<VelFieldDef> summary = {textField(pfnAutoTempletContent)};
        if (workingFields) {
            optionEx.push_back(textField(pfnSummaryContent));
            summary.push_back(textField(pfnTempletContent));
        }
        optionsEx = db.addTable(VelTableDef(ptnOptionEx, optionEx));
        summaries = db.addTable(VelTableDef(ptnTradeSummary, summary));
        const auto work = [workingFields](const char* text) {
            return workingFields ? QVariant(text) : QVariant();
        };
        add(optionsEx, 1, {{pfnAutoSummaryContent, "A"}, {pfnSummaryContent, work("Work")}});
        add(summaries, 1, {{pfnAutoTempletContent, "A"}, {pfnTempletContent, work("Work")}});
        add(summaries, 2, {{pfnAutoTempletContent, "A"}, {pfnTempletContent, work("Other")}});
    }
    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable optionsEx, summaries;
};

// Holds both triggers, because they follow the same rule on different tables and the tests run
// them side by side.
class AutoContentTest : public ::testing::Test {
  protected:
    // The expected binding list depends on this order, with the trade summary rule before the
    // OptionEx rule.
    void attach(const VelModel& model) {
        templet.attach(model);
        summary.attach(model);
    }
    void detach(const VelModel& model) {
        templet.detach(model);
        summary.detach(model);
    }
    ZorAutoTempletContentTrigger templet;
    ZorAutoSummaryContentTrigger summary;
};

TEST_F(AutoContentTest, OnlyEstimateTypeTwoIsBoundAndDetachRemovesIt) {
    const struct {
        int estimateType;
        const char* expected;
    } cases[] = {
        {2,
         "after-update TradeSummary.AutoTempletContent ZorAfterAutoTempletContentChangeEvent\n"
         "after-update OptionEx.AutoSummaryContent ZorAfterAutoSummaryContentChangeEvent"},
        {1, ""},
        {3, ""},
    };
    for (const auto& c : cases) {
        ContentWorld w(c.estimateType);
        attach(w.model);
        EXPECT_EQ(bindings(w.model), c.expected) << c.estimateType;
        // After this write a type 2 project no longer looks like one, yet detach must still remove
        // both bindings.
        w.db.findTable(ptnOption)[0].setAsInteger(pfnEstiType, 1);
        detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0) << c.estimateType;
    }
}

// The automatic text is copied unless it equals the working text apart from letter case. "WORK"
// against "Work" leaves "Work" as it was, while an emptied automatic text empties the working one
// too.
TEST_F(AutoContentTest, TheWorkingTextFollowsUnlessItAgreesIgnoringLetterCase) {
    struct Case {
        const char* name;
        QVariant automatic;
        const char* expected;
        // Whether writes to the working texts are expected. Comparing values alone could not tell
        // a skipped write from one that repeats "Work".
        bool written;
    } cases[] = {
        {"a new text", "New", "New", true},
        {"the same text in other letters", "WORK", "Work", false},
        {"the same text", "Work", "Work", false},
        {"an emptied text", QVariant(), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentWorld w(2);
        attach(w.model);
        // Created after the world is filled and attached, so that the setup rows are not among the
        // recorded changes.
        Changes changes(w.model);
        w.optionsEx[0].setValue(pfnAutoSummaryContent, c.automatic);
        w.summaries[0].setValue(pfnAutoTempletContent, c.automatic);
        EXPECT_EQ(w.optionsEx[0].asString(pfnSummaryContent), c.expected);
        EXPECT_EQ(w.summaries[0].asString(pfnTempletContent), c.expected);
        EXPECT_EQ(changes.text().contains("OptionEx#1.SummaryContent=") &&
                      changes.text().contains("TradeSummary#1.TempletContent="),
                  c.written)
            << changes.text().toStdString();
        // Each trade summary follows its own automatic text.
        EXPECT_EQ(w.summaries[1].asString(pfnTempletContent), "Other");
        detach(w.model);
    }
}

// Three reasons for doing nothing, each in a world of its own: an estimate type without bindings,
// a model without the working column, and command mode.
TEST_F(AutoContentTest, OtherProjectsRecordsWithoutTheWorkingFieldAndCommandModeAreLeftAlone) {
    ContentWorld other(1);
    attach(other.model);
    other.optionsEx[0].setAsString(pfnAutoSummaryContent, "New");
    other.summaries[0].setAsString(pfnAutoTempletContent, "New");
    EXPECT_EQ(other.optionsEx[0].asString(pfnSummaryContent), "Work");
    EXPECT_EQ(other.summaries[0].asString(pfnTempletContent), "Work");
    detach(other.model);

    // Type 2, so the rules are bound and do run here; they have to cope with a record that has no
    // working field.
    ContentWorld bare(2, false);
    attach(bare.model);
    EXPECT_NO_THROW(bare.optionsEx[0].setAsString(pfnAutoSummaryContent, "New"));
    EXPECT_NO_THROW(bare.summaries[0].setAsString(pfnAutoTempletContent, "New"));
    detach(bare.model);

    ContentWorld command(2);
    attach(command.model);
    // Switched on after attach, so that the mode and not a lack of bindings keeps the working
    // texts unchanged.
    command.model.setCommandMode(1);
    command.optionsEx[0].setAsString(pfnAutoSummaryContent, "New");
    command.summaries[0].setAsString(pfnAutoTempletContent, "New");
    EXPECT_EQ(command.optionsEx[0].asString(pfnSummaryContent), "Work");
    EXPECT_EQ(command.summaries[0].asString(pfnTempletContent), "Work");
    detach(command.model);
}

}  // namespace
