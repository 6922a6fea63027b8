// Expression fields: a text is evaluated on the other values of its record; a text that reaches
// its own field is a cycle; several texts set together are evaluated in the order they read one
// another; a saved state is restored as it was, without evaluating again.
#include "VelTestSupport.h"

using namespace veltest;

namespace {

// A table "X" with a number A, expression fields E, E1, E2 and calculated fields C = E*10 and
// D = E2*10, holding one record with A = 5.
class VelExpressionFieldsTest : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        table_ = db.addTable(
            VelTableDef{QStringLiteral("X"),
                        {VelFieldDef{QStringLiteral("A"), VelDataType::Float},
                         VelFieldDef{QStringLiteral("E"), VelDataType::Float, vfkExpression},
                         VelFieldDef{QStringLiteral("E1"), VelDataType::Float, vfkExpression},
                         VelFieldDef{QStringLiteral("E2"), VelDataType::Float, vfkExpression},
                         VelFieldDef{QStringLiteral("C"),
                                     VelDataType::Float,
                                     vfkCalculated,
                                     {},
                                     QStringLiteral("E*10")},
                         VelFieldDef{QStringLiteral("D"),
                                     VelDataType::Float,
                                     vfkCalculated,
                                     {},
                                     QStringLiteral("E2*10")}}});
        record_ = table_.newRecord();
        record_.setAsFloat(QStringLiteral("A"), 5);
        ASSERT_TRUE(table_.append(record_));
    }
    // The outcome of setting texts together: the fields' values and texts, or the error.
    QString setTogether(const std::vector<std::pair<QString, QString>>& texts) {
        try {
            record_.setExpressions(texts);
        } catch (const VelException& e) {
            return e.message() + QStringLiteral(" | ") + dump(table_);
        }
        return dump(table_);
    }
    VelTable table_;
    VelRecord record_;
};

// Regression: an expression that read its own field took its current value, so "E+1" set twice
// gave 3, then 4, and a saved model read back otherwise.
TEST_F(VelExpressionFieldsTest, ATextThatReachesItsOwnFieldIsACycleNamedInTheError) {
    record_.setExpression(QStringLiteral("E"), QStringLiteral("2"));
    // Each outcome is the value or the error, then the text the field holds afterwards: a cycle
    // writes nothing.
    const char* const cycle =
        "expression field X.E depends on itself: its expression reaches it again [2]";
    const struct {
        const char* text;
        const char* outcome;
    } cases[] = {
        {"E+1", cycle},
        {"e*2", cycle},
        {"C+1", cycle},                          // through a calculated field that reads it
        {"If(A>9, E, 3)", "3 [If(A>9, E, 3)]"},  // only reaching itself on these values is one
        {"A+1", "6 [A+1]"},
    };
    QStringList got, expected;
    for (const auto& c : cases) {
        QString outcome;
        try {
            record_.setExpression(QStringLiteral("E"), QLatin1String(c.text));
            outcome = record_.asString(QStringLiteral("E"));
        } catch (const VelException& e) {
            outcome = e.message();
        }
        got << QStringLiteral("%1: %2 [%3]")
                   .arg(QLatin1String(c.text), outcome, record_.expression(QStringLiteral("E")));
        expected << QStringLiteral("%1: %2").arg(QLatin1String(c.text), QLatin1String(c.outcome));
        record_.setExpression(QStringLiteral("E"), QStringLiteral("2"));
    }
    EXPECT_EQ(got.join('\n'), expected.join('\n'));
    // A plain field may take a value computed from its own: it keeps no text to evaluate again.
    record_.setExpression(QStringLiteral("A"), QStringLiteral("A*2"));
    EXPECT_EQ(record_.asFloat(QStringLiteral("A")), 10);
}

// Regression: texts read from a file were evaluated in the order of its keys, so "E1 = E2+1"
// before "E2 = 5" gave 1.
TEST_F(VelExpressionFieldsTest, TextsSetTogetherAreEvaluatedInTheOrderTheyReadOneAnother) {
    const QString e1 = QStringLiteral("E1"), e2 = QStringLiteral("E2"), e = QStringLiteral("E");
    const struct {
        const char* name;
        std::vector<std::pair<QString, QString>> texts;
        const char* state;
    } cases[] = {
        {"a text read by one before it",
         {{e1, "E2+1"}, {e2, "5"}},
         "tag=0 1#0{A=5,E=null,E1=6[E2+1],E2=5[5]}"},
        {"through a calculated field",
         {{e, "D+1"}, {e2, "A*2"}},
         "tag=0 1#0{A=5,E=101[D+1],E1=null,E2=10[A*2]}"},
        {"in a circle",
         {{e1, "E2+1"}, {e2, "E1+1"}},
         "expression field X.E1 depends on itself: its expression reaches it again | "
         "tag=0 1#0{A=5,E=null,E1=null,E2=null}"},
    };
    QStringList got, expected;
    for (const auto& c : cases) {
        for (const QString& field : {e, e1, e2}) record_.setIsNull(field);
        got << QStringLiteral("%1: %2").arg(QLatin1String(c.name), setTogether(c.texts));
        expected << QStringLiteral("%1: %2").arg(QLatin1String(c.name), QLatin1String(c.state));
    }
    EXPECT_EQ(got.join('\n'), expected.join('\n'));
}

// A saved state comes back as it was saved: the value is not the text evaluated on the values of
// today, and the events are those of any write.
TEST_F(VelExpressionFieldsTest, ARestoredStateIsNotEvaluatedAgain) {
    Trace seen;
    AfterUpdate after(seen, QStringLiteral("after"));
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("X"), QStringLiteral("E"),
                          &after, QString(), false);
    EXPECT_TRUE(record_.fieldByName(QStringLiteral("E"))
                    .restore(VelFieldValue{2.0, QStringLiteral("A+1")}));
    EXPECT_EQ(dump(table_).toStdString(), "tag=0 1#0{A=5,E=2[A+1],E1=null,E2=null}");
    EXPECT_EQ(record_.asFloat(QStringLiteral("C")), 20);
    EXPECT_EQ(seen.join('\n').toStdString(), "after:after 1.E=2");
}

}  // namespace
