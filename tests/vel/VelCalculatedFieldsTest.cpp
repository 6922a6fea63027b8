// Calculated fields whose formulas read one another: cycles, shared inputs, deep nesting.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include <QRegularExpression>

#include "VelTestSupport.h"

using namespace veltest;

namespace {

// Calculated fields whose formulas read one another.
class CalculatedFieldsTest : public ModelFixture {
  protected:
    // A table "Calc" with a Quantity and the calculated fields given as name and formula.
    VelRecord recordOf(const std::vector<std::pair<QString, QString>>& formulas,
                       const QString& tableName = QStringLiteral("Calc")) {
        std::vector<VelFieldDef> fields{
            VelFieldDef{QStringLiteral("Quantity"), VelDataType::Float}};
        for (const auto& f : formulas)
            fields.push_back(VelFieldDef{f.first, VelDataType::Float, vfkCalculated, {}, f.second});
        VelTable table = db.addTable(VelTableDef{tableName, fields});
        VelRecord r = table.newRecord();
        r.setAsFloat(QStringLiteral("Quantity"), 1);
        EXPECT_TRUE(table.append(r));
        return r;
    }
    // The error that reading the field raises, or "no error".
    static QString readError(const VelRecord& r, const QString& field) {
        try {
            r.asFloat(field);
        } catch (const VelException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

// A field that reads itself hung the runner: every read evaluated again, twice per level.
TEST_F(CalculatedFieldsTest, AFieldThatReadsItselfIsACycleNamedInTheError) {
    VelRecord r = recordOf({{QStringLiteral("A"), QStringLiteral("A+A")},
                            {QStringLiteral("B"), QStringLiteral("C*2")},
                            {QStringLiteral("C"), QStringLiteral("Quantity+B")},
                            {QStringLiteral("D"), QStringLiteral("If(Quantity>5, D, 3)")},
                            {QStringLiteral("E"), QStringLiteral("B+1")}});
    struct Case {
        const char* field;
        const char* error;
    } cases[] = {
        {"A", "calculated field Calc.A depends on itself"},
        {"B", "calculated field Calc.B depends on itself"},
        {"C", "calculated field Calc.C depends on itself"},
        {"E", "calculated field Calc.B depends on itself"},  // the cycle E leads into
        {"D", "no error"},  // only a formula that reaches itself on these values is a cycle
    };
    for (const Case& c : cases)
        EXPECT_TRUE(readError(r, QLatin1String(c.field)).startsWith(QLatin1String(c.error)))
            << c.field << ": " << readError(r, QLatin1String(c.field)).toStdString();
    EXPECT_EQ(r.asFloat(QStringLiteral("D")), 3);
    // An expression that reads the cycle is told so too, and stores nothing.
    EXPECT_THROW(r.setExpression(QStringLiteral("Quantity"), QStringLiteral("A")), VelException);
    EXPECT_EQ(r.asFloat(QStringLiteral("Quantity")), 1);
}

// 24 fields each doubling the one before took seconds, and each more level doubled that.
TEST_F(CalculatedFieldsTest, ADiamondEvaluatesEachFieldOnceARead) {
    static int counted = 0;
    velEngine().defaultUlmEngine().registerFunction(
        QStringLiteral("VelTestCounted"), 1, 1, [](const UlmCall&, const std::vector<UlmData>& a) {
            ++counted;
            return a[0];
        });
    std::vector<std::pair<QString, QString>> formulas{
        {QStringLiteral("F0"), QStringLiteral("VelTestCounted(Quantity)")}};
    for (int i = 1; i <= 20; ++i)
        formulas.push_back({QStringLiteral("F%1").arg(i), QStringLiteral("F%1+F%1").arg(i - 1)});
    VelRecord r = recordOf(formulas);
    counted = 0;
    EXPECT_EQ(r.asFloat(QStringLiteral("F20")), std::ldexp(1.0, 20));
    EXPECT_EQ(counted, 1);
    // What one read found is not kept for the next.
    r.setAsFloat(QStringLiteral("Quantity"), 2);
    EXPECT_EQ(r.asFloat(QStringLiteral("F20")), std::ldexp(2.0, 20));
    EXPECT_EQ(counted, 2);
}

// 64 fields, each formula nested within the engine's limit, overflowed the stack.
TEST_F(CalculatedFieldsTest, FieldsNestedPastTheEvaluationBudgetFailNamingAField) {
    auto chain = [](int levels) {
        std::vector<std::pair<QString, QString>> formulas;
        for (int i = 0; i < levels; ++i) {
            const QString next =
                i + 1 < levels ? QStringLiteral("F%1").arg(i + 1) : QStringLiteral("Quantity");
            formulas.push_back(
                {QStringLiteral("F%1").arg(i),
                 QStringLiteral("Abs(").repeated(200) + next + QString(200, QLatin1Char(')'))});
        }
        return formulas;
    };
    const VelRecord r = recordOf(chain(64));
    const QString error = readError(r, QStringLiteral("F0"));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^calculated field Calc\\.F\\d+: formulas nested past the "
                                   "evaluation budget of \\d+ frames$"))
                    .match(error)
                    .hasMatch())
        << error.toStdString();
    EXPECT_EQ(ulm::evaluationFramesInUse(), 0);
    EXPECT_EQ(r.asFloat(QStringLiteral("F62")), 1);  // a chain within the budget reads
    // Simple formulas may reach each other far deeper than formulas this nested.
    std::vector<std::pair<QString, QString>> simple;
    for (int i = 0; i < 200; ++i)
        simple.push_back({QStringLiteral("S%1").arg(i),
                          i + 1 < 200 ? QStringLiteral("S%1+1").arg(i + 1) : QStringLiteral("1")});
    EXPECT_EQ(recordOf(simple, QStringLiteral("Simple")).asFloat(QStringLiteral("S0")), 200);
}

}  // namespace
