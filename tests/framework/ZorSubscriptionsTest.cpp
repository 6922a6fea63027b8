// The subscription list: each kind of entry becomes its own kind of binding, attach passes the
// descriptions, and detach removes every binding that attach could have made, whatever the gates
// say by then.
#include <gtest/gtest.h>

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "support/Render.h"
#include "zorshare/ZorNames.h"

namespace subscriptions_test {

// The handlers in this file have empty bodies because only the bindings are examined, not what a
// change triggers. Their qualified names are part of the expected texts below, so renaming a class
// or the enclosing namespace means changing those texts too.
class AfterUpdate : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField&, bool) override {}
};
class BeforeUpdate : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField&, const QVariant&, bool, bool&) override {}
};
class AfterInsert : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord&) override {}
};
class BeforeInsert : public VelBeforeInsertRecordImpl {
  protected:
    void doBeforeInsertRecord(int, const VelRecord&, bool&) override {}
};
class AfterDelete : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord&) override {}
};
class BeforeMove : public VelBeforeMoveRecordImpl {
  protected:
    void doBeforeMoveRecord(const VelTable&, int, int, bool&) override {}
};

// One entry of every kind; all but the first two behind a gate that the test opens and closes.
class EveryKindTrigger : public ZorSubscribingTrigger {
  public:
    // Read afresh each time subscribe runs, so a test can change it between attach and detach.
    bool gateOpen = true;

  protected:
    // States the entries once, in the order in which the bindings are expected to appear. The
    // condition goes through list.gate() instead of a plain test of gateOpen, which leaves the
    // answer to the list: detaching has to reach the gated entries even when gateOpen is false by
    // then.
    void subscribe(const VelModel&, ZorSubscriptionList& list) const override {
        AfterUpdate* after = afterUpdate_.get();
        list.afterFieldUpdate(QStringLiteral("T"), QStringLiteral("A"), after,
                              QStringLiteral("plain"));
        // The same handler on the same field as the entry before, differing only in delay and
        // description. The two must stay separate bindings, and detach has to remove both.
        list.afterFieldUpdateDelayCalc(QStringLiteral("T"), QStringLiteral("A"), after,
                                       QStringLiteral("delayed"));
        if (list.gate(gateOpen)) {
            // No description is passed here; the expected text shows that as ''.
            list.beforeFieldUpdate(QStringLiteral("T"), QStringLiteral("B"), beforeUpdate_.get());
            list.afterInsertRecord(QStringLiteral("T"), afterInsert_.get(),
                                   QStringLiteral("inserted"));
            list.beforeInsertRecord(QStringLiteral("U"), beforeInsert_.get());
            list.afterDeleteRecord(QStringLiteral("U"), afterDelete_.get());
            list.beforeMoveRecord(QStringLiteral("U"), beforeMove_.get());
        }
    }

  private:
    // The trigger owns its handlers and hands out raw pointers, so it has to outlive the bindings
    // made with them. The tests declare the trigger before the model, which destroys the model
    // first.
    std::unique_ptr<AfterUpdate> afterUpdate_ = std::make_unique<AfterUpdate>();
    std::unique_ptr<BeforeUpdate> beforeUpdate_ = std::make_unique<BeforeUpdate>();
    std::unique_ptr<AfterInsert> afterInsert_ = std::make_unique<AfterInsert>();
    std::unique_ptr<BeforeInsert> beforeInsert_ = std::make_unique<BeforeInsert>();
    std::unique_ptr<AfterDelete> afterDelete_ = std::make_unique<AfterDelete>();
    std::unique_ptr<BeforeMove> beforeMove_ = std::make_unique<BeforeMove>();
};

// What remains bound when the gate is closed at attach. The constant has no newline at its end, so
// the tests put one between it and kGated.
const char* const kUngated =
    "after-update BusinessDB T.A subscriptions_test::AfterUpdate 'plain'\n"
    "after-update delayed BusinessDB T.A subscriptions_test::AfterUpdate 'delayed'";
const char* const kGated =
    "before-update BusinessDB T.B subscriptions_test::BeforeUpdate ''\n"
    "after-insert BusinessDB T subscriptions_test::AfterInsert 'inserted'\n"
    "before-insert BusinessDB U subscriptions_test::BeforeInsert ''\n"
    "after-delete BusinessDB U subscriptions_test::AfterDelete ''\n"
    "before-move BusinessDB U subscriptions_test::BeforeMove ''";

TEST(ZorSubscriptionsTest, EachEntryBindsItsKindInOrderOnTheBusinessDatabase) {
    EveryKindTrigger trigger;
    const VelModel model = VelModel::create();
    trigger.attach(model);
    // The comparison covers order as well as content: the two ungated entries, then the five gated
    // ones, just as subscribe lists them.
    EXPECT_EQ(zortest::renderBindings(model), QString::fromLatin1(kUngated) + '\n' + kGated);
    trigger.detach(model);
    EXPECT_EQ(zortest::renderBindings(model), QString());
}

TEST(ZorSubscriptionsTest, DetachRemovesWhatAttachBoundWhateverTheGateSaysThen) {
    struct Case {
        const char* name;
        bool atAttach;
        bool atDetach;
        // The bindings expected after attach; null stands for the full set, ungated and gated
        // together.
        const char* attached;
    } cases[] = {
        {"open, then closed", true, false, nullptr},
        {"closed, then open", false, true, kUngated},
        {"closed both times", false, false, kUngated},
    };
    for (const Case& c : cases) {
        // Trigger and model are new for each case, so a binding left behind by one case cannot
        // affect the next.
        EveryKindTrigger trigger;
        const VelModel model = VelModel::create();
        trigger.gateOpen = c.atAttach;
        trigger.attach(model);
        const QString expected = c.attached ? QString::fromLatin1(c.attached)
                                            : QString::fromLatin1(kUngated) + '\n' + kGated;
        EXPECT_EQ(zortest::renderBindings(model), expected) << c.name;
        // Changing the gate here is the point of the test. In "open, then closed", seven bindings
        // exist and five belong to the gated part, yet detach must leave none.
        trigger.gateOpen = c.atDetach;
        trigger.detach(model);
        EXPECT_EQ(zortest::renderBindings(model), QString()) << c.name;
    }
}

// Both models hold bindings to the very same handler objects, so detach has to select by model and
// not by handler alone.
TEST(ZorSubscriptionsTest, DetachingFromOneModelLeavesTheOtherBound) {
    EveryKindTrigger trigger;
    const VelModel first = VelModel::create();
    const VelModel second = VelModel::create();
    trigger.attach(first);
    trigger.attach(second);
    trigger.detach(first);
    EXPECT_EQ(first.bindingCount(), 0);
    EXPECT_EQ(zortest::renderBindings(second), QString::fromLatin1(kUngated) + '\n' + kGated);
    trigger.detach(second);
}

}  // namespace subscriptions_test
