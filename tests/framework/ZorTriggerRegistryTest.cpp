// The trigger registry, registrar enrolments, the attach and detach walks, ZorException and the
// command-mode guard.
#include <gtest/gtest.h>

#include <QStringList>

#include "framework/ZorCommandMode.h"
#include "framework/ZorException.h"
#include "framework/ZorTriggerRegistry.h"
#include "support/ModelBuilder.h"
#include "vel/VelObserver.h"
#include "zorshare/ZorShareTriggerUtils.h"

namespace {

// The log shared by the fake triggers and the observer, so that one joined text shows the order
// across all of them. It outlives each test, which is why the fixture clears it.
QStringList calls;

// Each N makes a distinct class. The registry tells triggers apart by class, so FakeTrigger<1> and
// FakeTrigger<2> can be registered together, while two objects of FakeTrigger<1> are duplicates.
template <int N>
class FakeTrigger : public ZorBaseTrigger {
  public:
    void attach(VelModel) override { calls << QStringLiteral("attach %1").arg(N); }
    void detach(VelModel) override { calls << QStringLiteral("detach %1").arg(N); }
};

class ThrowingTrigger : public ZorBaseTrigger {
  public:
    void attach(VelModel) override { throw ZorException(QStringLiteral("attach failed"), 7); }
    void detach(VelModel) override { calls << QStringLiteral("detach throwing"); }
};

// Registers one more trigger while the registry is being walked.
class GrowingTrigger : public ZorBaseTrigger {
  public:
    explicit GrowingTrigger(ZorTriggerRegistry& registry) : registry_(registry) {}
    void attach(VelModel) override {
        calls << QStringLiteral("attach growing");
        // The test starts with two triggers, so the first attach adds late_ and brings the count
        // to 3. The limit keeps another attach from registering late_ again, which would be
        // refused as a duplicate.
        if (registry_.count() < 3) registry_.registerTrigger(late_);
    }
    void detach(VelModel) override {}

  private:
    ZorTriggerRegistry& registry_;
    FakeTrigger<9> late_;
};

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    ZorTriggerRegistry registry;
};

TEST_F(RegistryTest, ASecondInstanceOfAClassIsRefusedByName) {
    FakeTrigger<1> first, second;
    FakeTrigger<2> other;
    registry.registerTrigger(first);
    registry.registerTrigger(other);
    try {
        registry.registerTrigger(second);
        FAIL() << "no exception";
    } catch (const ZorException& e) {
        // The message begins with the readable class name, including the anonymous namespace, so
        // moving or renaming FakeTrigger changes this text.
        EXPECT_EQ(e.message(), "(anonymous namespace)::FakeTrigger<1>重复注册!");
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_EQ(registry.count(), 2);
    // The question is asked of the class, so the answer is true for the refused object as well:
    // first is registered and has the same class.
    EXPECT_TRUE(registry.isTriggerTypeRegistered(second));
}

TEST_F(RegistryTest, UnregisteringRemovesOnlyThatInstance) {
    FakeTrigger<1> registered, twin;
    FakeTrigger<2> stranger;
    registry.registerTrigger(registered);
    registry.unregisterTrigger(twin);      // its class is registered, the instance is not
    registry.unregisterTrigger(stranger);  // its class is not registered at all
    EXPECT_EQ(registry.count(), 1);
    registry.unregisterTrigger(registered);
    EXPECT_EQ(registry.count(), 0);
    // With the registered instance gone its class is free again, as the query through its twin
    // shows.
    EXPECT_FALSE(registry.isTriggerTypeRegistered(twin));
}

// The triggers are registered as 2, then 1, so the expected order can only come from registration,
// not from the numbers.
TEST_F(RegistryTest, AttachAndDetachWalkInRegistryOrderAndTellTheObserver) {
    struct Notes : VelObserver {
        void onNote(const QString& topic, const QString& text) override {
            calls << topic + QLatin1Char(' ') + text;
        }
    } notes;
    FakeTrigger<1> one;
    FakeTrigger<2> two;
    registry.registerTrigger(two);
    registry.registerTrigger(one);
    VelModel model = VelModel::create();
    zorAttachAll(registry, model);
    // Set only after attaching, so the attach walk adds just the triggers' own entries. In the
    // detach walk each note comes before the trigger's own entry, which shows that the observer is
    // told first.
    model.setObserver(&notes);
    zorDetachAll(registry, model);
    EXPECT_EQ(calls.join(QLatin1Char('|')),
              "attach 2|attach 1|detach (anonymous namespace)::FakeTrigger<2>|detach 2|"
              "detach (anonymous namespace)::FakeTrigger<1>|detach 1");
}

TEST_F(RegistryTest, AnEmptyRegistryDoesNothingAndReleasesTheModel) {
    VelModel model = VelModel::create();
    std::weak_ptr<int> probe;
    zorAttachAll(registry, model);
    zorDetachAll(registry, model);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(model.bindingCount(), 0);
}

// The walk starts with two entries. Attaching the first registers FakeTrigger<9> as the third,
// then 1 is attached, then 9. A length read once at the start would end the walk after 1.
TEST_F(RegistryTest, TheWalkRereadsTheLengthEachStep) {
    GrowingTrigger growing(registry);
    FakeTrigger<1> one;
    registry.registerTrigger(growing);
    registry.registerTrigger(one);
    zorAttachAll(registry, VelModel::create());
    EXPECT_EQ(calls.join(QLatin1Char('|')), "attach growing|attach 1|attach 9");
}

TEST_F(RegistryTest, AnExceptionOfOneTriggerLeavesTheWalk) {
    FakeTrigger<1> one;
    ThrowingTrigger throwing;
    FakeTrigger<2> two;
    // The element type is spelled out because the three pointers have different types, from which
    // no common list type can be deduced.
    for (ZorBaseTrigger* t : std::initializer_list<ZorBaseTrigger*>{&one, &throwing, &two})
        registry.registerTrigger(*t);
    EXPECT_THROW(zorAttachAll(registry, VelModel::create()), ZorException);
    // The trigger before the throwing one stays attached, as nothing is rolled back, and the one
    // after it is not reached.
    EXPECT_EQ(calls.join(QLatin1Char('|')), "attach 1");
}

TEST_F(RegistryTest, AnEnrolmentRegistersInItsOrderAndUnregistersBeforeItsTriggersGo) {
    struct Group {
        // The list names b before a, and that order, not the order of the members, decides the
        // registration: "attach 2" comes first.
        explicit Group(ZorTriggerRegistry& r) : enrolment(r, {&b, &a}) {}
        FakeTrigger<1> a;
        FakeTrigger<2> b;
        // Must stay the last member. Members are built in order of declaration and destroyed in
        // reverse, so the enrolment finds both triggers built and unregisters them while they
        // still exist.
        ZorEnrolment enrolment;
    };
    {
        // The inner block ends the group's life, so the count after it shows what its destruction
        // left in the registry.
        Group group(registry);
        zorAttachAll(registry, VelModel::create());
        EXPECT_EQ(calls.join(QLatin1Char('|')), "attach 2|attach 1");
    }
    EXPECT_EQ(registry.count(), 0);
}

TEST_F(RegistryTest, ARefusedEnrolmentLeavesNoEntryBehind) {
    FakeTrigger<1> already;
    registry.registerTrigger(already);
    FakeTrigger<2> fresh;
    FakeTrigger<1> duplicate;
    // fresh is accepted before duplicate is refused. An object whose constructor throws never has
    // its destructor run, so the constructor itself has to take fresh out again; only already
    // remains, and the count is 1.
    EXPECT_THROW(ZorEnrolment(registry, {&fresh, &duplicate}), ZorException);
    EXPECT_EQ(registry.count(), 1);
    EXPECT_FALSE(registry.isTriggerTypeRegistered(fresh));
}

// The text for the user is carried by message(), while what() stays empty, so a handler that knows
// only std::exception gets no text. The casts check that both host exception types are bases of
// the one thrown.
TEST(ZorExceptionTest, IsCaughtAsEveryHostExceptionWithAnEmptyStandardText) {
    try {
        throw ZorException(QStringLiteral("项目 P 下已存在同名的单项工程"), -1);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "");
        const auto* pax = dynamic_cast<const PaxException*>(&e);
        ASSERT_NE(pax, nullptr);
        EXPECT_NE(dynamic_cast<const TeskException*>(&e), nullptr);
        EXPECT_EQ(pax->message(), "项目 P 下已存在同名的单项工程");
        EXPECT_EQ(pax->code(), -1);
    }
}

TEST(CommandModeTest, TheGuardReachesTheModelFromFieldRecordOrTable) {
    VelModel model = zortest::makeModel();
    VelTable table = zortest::addTable(
        model, VelTableDef{QStringLiteral("T"), {VelFieldDef{QStringLiteral("A")}}});
    VelRecord record = table.newRecord();
    table.append(record);
    VelField field = record.fieldByName(QStringLiteral("A"));
    EXPECT_FALSE(zorInCommandMode(field));
    model.setCommandMode(1);
    EXPECT_TRUE(zorInCommandMode(field));
    EXPECT_TRUE(zorInCommandMode(record));
    EXPECT_TRUE(zorInCommandMode(table));
    EXPECT_FALSE(zorInCommandMode(VelField()));
}

// A trigger with one handler, attached to two models at once.
class CountingHandler : public VelAfterUpdateFieldImpl {
  public:
    // Hides the file's log of the same name within this class, so the handler counts only its own
    // calls.
    int calls = 0;

  protected:
    void doAfterUpdateField(const VelField&, bool) override { ++calls; }
};

// Attach and detach name the same database, table, field and handler. The binding is removed by
// these values, so a change to one of the two methods has to be made in the other. The handler is
// a member passed by address, so the trigger keeps ownership.
class SharedTrigger : public ZorBaseTrigger {
  public:
    void attach(VelModel model) override {
        ZorShareTriggerUtils::attachAfterFieldUpdate(model, QStringLiteral("BusinessDB"),
                                                     QStringLiteral("T"), QStringLiteral("A"),
                                                     &handler, QString());
    }
    void detach(VelModel model) override {
        ZorShareTriggerUtils::detachAfterFieldUpdate(model, QStringLiteral("BusinessDB"),
                                                     QStringLiteral("T"), QStringLiteral("A"),
                                                     &handler);
    }
    CountingHandler handler;
};

TEST(SharedTriggerTest, OneTriggerServesTwoModelsAndDetachesFromEachAlone) {
    auto makeModel = [] {
        VelModel model = zortest::makeModel();
        VelTable t = zortest::addTable(
            model, VelTableDef{QStringLiteral("T"), {VelFieldDef{QStringLiteral("A")}}});
        t.append(t.newRecord());
        return model;
    };
    VelModel m1 = makeModel(), m2 = makeModel();
    SharedTrigger trigger;
    trigger.attach(m1);
    trigger.attach(m2);
    trigger.detach(m1);
    m1.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"))[0].setAsString(
        QStringLiteral("A"), QStringLiteral("x"));
    m2.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"))[0].setAsString(
        QStringLiteral("A"), QStringLiteral("y"));
    EXPECT_EQ(trigger.handler.calls, 1);
    EXPECT_EQ(m1.bindingCount(), 0);
    EXPECT_EQ(m2.bindingCount(), 1);
    // The platform's reference counting never frees a handler.
    EXPECT_EQ(trigger.handler.AddRef(), -1);
    EXPECT_EQ(trigger.handler.Release(), -1);
    EXPECT_EQ(trigger.handler.Release(), -1);
}

}  // namespace
