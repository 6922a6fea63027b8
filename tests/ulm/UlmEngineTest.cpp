#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <cmath>
#include <functional>
#include <limits>

#include "pax/PaxUtils.h"
#include "ulm/UlmEngine.h"

namespace {

// Puts the type in front of the value, so the number 3 and the text "3" cannot pass for each other
// in a comparison. Numbers go through pax::floatToStr, which gives the short form such as 2.68.
std::string render(const UlmData& data) {
    switch (data.type()) {
        case UlmData::Type::Null:
            return "null";
        case UlmData::Type::Boolean:
            return data.asBoolean() ? "boolean true" : "boolean false";
        case UlmData::Type::Number:
            return "number " + pax::floatToStr(data.asFloat()).toStdString();
        case UlmData::Type::Text:
            return "text \"" + data.asString().toStdString() + "\"";
    }
    return "?";
}

// A record's fields, found whatever the letter case; remembers what it was asked.
class MapScope : public UlmScope {
  public:
    // Stores under the lower-case name, so setting "Qty" and then "qty" overwrites one entry.
    // Returning the scope itself allows several calls to be chained.
    MapScope& set(const QString& name, const UlmData& value) {
        values_.insert(name.toLower(), value);
        return *this;
    }
    bool resolve(const QString& name, UlmData& value) const override {
        // Noted before the lookup and in the caller's spelling, so names that are not found are
        // recorded too. A test relies on this to see that the scope was asked for a name that only
        // the engine knows.
        asked.append(name);
        const auto found = values_.constFind(name.toLower());
        // Leaves value untouched; returning false is what lets the engine go on to its own
        // registered names.
        if (found == values_.constEnd()) return false;
        value = found.value();
        return true;
    }
    // Mutable because resolve() is const and still has to add to the list.
    mutable QStringList asked;

  private:
    QHash<QString, UlmData> values_;
};

struct ErrorSeen {
    std::string message;
    // Stays -1 when nothing was thrown; reported positions count from 1, so the two cannot be
    // confused.
    int position = -1;
};

// The error that evaluating text raises, or an empty message when it raises none.
ErrorSeen errorOf(const UlmEngine& engine, const QString& text, const UlmScope* scope = nullptr) {
    // Catches only UlmException. Any other exception leaves this helper and fails the calling
    // test.
    try {
        engine.evaluate(text, scope);
    } catch (const UlmException& error) {
        return {error.message().toStdString(), error.position()};
    }
    return {};
}

TEST(UlmEngineTest, EvaluatesTheGrammar) {
    const UlmEngine engine;
    struct Case {
        const char* text;
        const char* expected;
    };
    // Several rows are chosen so that a wrong precedence changes the result. "2^3^2" groups from
    // the right as 2^9 = 512, where grouping from the left would give 64. In "2^-1^2" the minus
    // belongs to the 1, so it is 2^((-1)^2) = 2. "1 or 0 and 0" is true only if "and" is applied
    // first. "+" adds two texts when both read as numbers ('1'+'2' is 3) and joins them otherwise,
    // whereas "&" joins even two numbers.
    const Case cases[] = {
        // Precedence and associativity.
        {"1+2*3", "number 7"},
        {"(1+2)*3", "number 9"},
        {"10-4-3", "number 3"},
        {"12/4/3", "number 1"},
        {"2^3^2", "number 512"},
        {"2*3^2", "number 18"},
        {"-2^2", "number 4"},  // unary minus binds tighter than ^
        {"2^-1", "number 0.5"},
        {"2^-1^2", "number 2"},
        {"(2^3)^2", "number 64"},
        {"(1-2)-(3-4)", "number 0"},
        {"2*(3+4)*5", "number 70"},
        {"--3", "number 3"},
        {"-(1+2)", "number -3"},
        {"+'4'", "number 4"},
        {"1+2 & 3", "text \"33\""},
        // Numbers.
        {"1e3+.5", "number 1000.5"},
        {"2.5E-1", "number 0.25"},
        {"1.", "number 1"},
        // Comparison.
        {"1+2=3", "boolean true"},
        {"1==1.0", "boolean true"},
        {"1<>1", "boolean false"},
        {"1!=2", "boolean true"},
        {"2<=2", "boolean true"},
        {"3>=4", "boolean false"},
        {"'10'<'9'", "boolean false"},  // both read as numbers
        {"'10'<'9x'", "boolean true"},  // text order
        {"'b'>'a'", "boolean true"},
        {"'abc'='ABC'", "boolean false"},
        {"'' = ''", "boolean true"},
        // Logic: "not" binds looser than comparison, "and" tighter than "or".
        {"not 1=2", "boolean true"},
        {"!0", "boolean true"},
        {"NOT not 1", "boolean true"},
        {"1 && 0 || 1", "boolean true"},
        {"1 or 0 and 0", "boolean true"},
        {"2*3>=6 AND 1<>1", "boolean false"},
        {"1 and not 0 or 0", "boolean true"},
        {"not 1 = 2 and 1", "boolean true"},
        {"not (1 = 2) = (1 = 1)", "boolean true"},
        {"1<2 or 1/0=1", "boolean true"},  // stops at the known result
        {"1>2 and 1/0=1", "boolean false"},
        // Texts: both quote kinds, a doubled quote, "+" and "&".
        {"\"It's\"", "text \"It's\""},
        {"'It''s'", "text \"It's\""},
        {"\"say \"\"hi\"\"\"", "text \"say \"hi\"\""},
        {"'单价'", "text \"单价\""},
        {"'a'+'b'", "text \"ab\""},
        {"'a'+1", "text \"a1\""},
        {"1+'a'", "text \"1a\""},
        {"'1'+'2'", "number 3"},
        {"' 1.5 '+1", "number 2.5"},
        {"1&2", "text \"12\""},
        {"1.5&''", "text \"1.5\""},
        {"(1<2)&''", "text \"true\""},
        // Built-ins, letter case ignored.
        {"Abs(-3)", "number 3"},
        {"aBS(-3)", "number 3"},
        {"Int(-2.7)", "number -2"},
        {"Ceil(2.1)", "number 3"},
        {"Floor(-2.1)", "number -3"},
        {"Sqrt(16)", "number 4"},
        {"Min(3,1,2)", "number 1"},
        {"Max(3)", "number 3"},
        {"MAX(1, 5, 2)", "number 5"},
        {"FRound(2.675,2)", "number 2.68"},
        {"Round(-2.5,0)", "number -3"},
        {"fround(1234.5,-2)", "number 1200"},
        {"RMBNum(25000)", "text \"贰万伍仟元整\""},
        {"rmbnum(1.05)", "text \"壹元零伍分\""},
        {"If(1>2,'yes','no')", "text \"no\""},
        {"IIf(1,2,3)", "number 2"},
        {"if(0, 1/0, 5)", "number 5"},  // only the chosen branch
        {"IIF(1, 5, Nowhere)", "number 5"},
        {"Abs( -1 ) + Max( 2 , 3 )", "number 4"},
        // Blank text.
        {"", "null"},
        {" \t ", "null"},
    };
    for (const Case& c : cases) {
        // The expressions hold Chinese text as UTF-8 bytes, so they need fromUtf8; a Latin-1
        // conversion would break each of those characters into several.
        EXPECT_EQ(render(engine.evaluate(QString::fromUtf8(c.text))), c.expected) << c.text;
    }
}

TEST(UlmEngineTest, ErrorsNameWhatIsWrongAndWhere) {
    const UlmEngine engine;
    struct Case {
        const char* text;
        const char* message;
        int position;
    };
    // Positions start at 1 and point at the cause. An unclosed bracket or string is reported where
    // it opens, so "2*((1+2)" gives 3, the outer bracket. An operand missing at the end is
    // reported one past the last character, so "1+" gives 3. Division by zero points at the slash,
    // and a wrong argument count at the function name. In "'It''" the doubled quote is part of the
    // string, which therefore never closes. "1/'x'" divides by zero because 'x' reads as 0.
    const Case cases[] = {
        {"1 + #", "Unexpected character \"#\" at position 5", 5},
        {"a | b", "Unexpected character \"|\" at position 3", 3},
        {"1 ; 2", "Unexpected character \";\" at position 3", 3},
        {"(1+2", "Unclosed parenthesis at position 1", 1},
        {"2*((1+2)", "Unclosed parenthesis at position 3", 3},
        {"Abs(1", "Unclosed parenthesis at position 4", 4},
        {"'abc", "Unclosed string at position 1", 1},
        {"1 & \"a'", "Unclosed string at position 5", 5},
        {"'It''", "Unclosed string at position 1", 1},
        {"1 2", "Unexpected \"2\" after the end of the expression at position 3", 3},
        {"1)", "Unexpected \")\" after the end of the expression at position 2", 2},
        {"1<2<3", "Unexpected \"<\" after the end of the expression at position 4", 4},
        {"(1 2)", "Unexpected \"2\", expected \")\" at position 4", 4},
        {"Max(1 2)", "Unexpected \"2\", expected \",\" or \")\" at position 7", 7},
        {"1+", "Missing operand at position 3", 3},
        {"1+*2", "Missing operand at position 3", 3},
        {"()", "Missing operand at position 2", 2},
        {"Max(1,)", "Missing operand at position 7", 7},
        {"not", "Missing operand at position 4", 4},
        {"1 and or 2", "Missing operand at position 7", 7},
        {"1 + not 2", "Missing operand at position 5", 5},
        {"-not 1", "Missing operand at position 2", 2},
        {"1 = not 2", "Missing operand at position 5", 5},
        {"not 1 = 2 = 3", "Unexpected \"=\" after the end of the expression at position 11", 11},
        {"Foo + 1", "Unknown name \"Foo\" at position 1", 1},
        {"1 + Foo(2)", "Unknown function \"Foo\" at position 5", 5},
        {"Abs(1,2)", "Function \"Abs\" takes 1 argument, not 2 at position 1", 1},
        {"2*If(1,2)", "Function \"If\" takes 3 arguments, not 2 at position 3", 3},
        {"Min()", "Function \"Min\" takes at least 1 argument, not 0 at position 1", 1},
        {"3/(1-1)", "Division by zero at position 2", 2},
        {"1/'x'", "Division by zero at position 2", 2},
        {"Sqrt(-4)", "Square root of a negative number in \"Sqrt\" at position 1", 1},
        // Positions count characters: a Chinese name, one outside the basic plane.
        {"单价 + #", "Unexpected character \"#\" at position 6", 6},
        {"𠀀 + #", "Unexpected character \"#\" at position 5", 5},
        {"数量*单价", "Unknown name \"数量\" at position 1", 1},
    };
    for (const Case& c : cases) {
        const ErrorSeen seen = errorOf(engine, QString::fromUtf8(c.text));
        EXPECT_EQ(seen.message, c.message) << c.text;
        // The position is also part of the message, but callers can read it separately, so both
        // are compared. In the row with the character outside the basic plane, counting UTF-16
        // units would give 6 instead of 5.
        EXPECT_EQ(seen.position, c.position) << c.text;
    }
}

TEST(UlmEngineTest, SyntaxErrorsComeFromParseAndNameErrorsFromEvaluation) {
    const UlmEngine engine;
    // No evaluation takes place here, so the missing operand must be found by parse() itself.
    EXPECT_THROW(engine.parse(QStringLiteral("1+")), UlmException);
    // Names and functions are looked up when the expression runs, so parsing succeeds.
    const UlmExpression expression = engine.parse(QStringLiteral("Later(Unknown)"));
    EXPECT_FALSE(expression.isEmpty());
    EXPECT_EQ(expression.text(), QStringLiteral("Later(Unknown)"));
    // Neither the function nor the name is registered and there is no scope, so the lookup fails
    // now. The engine is handed in at this point, since that is where the expression finds its
    // functions and names.
    EXPECT_THROW(expression.evaluate(engine, nullptr), UlmException);
}

TEST(UlmEngineTest, NestingHasALimitButNotARealisticOne) {
    const UlmEngine engine;
    // Wraps a single 1 in the given number of opening and closing pieces. An empty close suits the
    // minus sign, and it also builds the rows with 100000 brackets that are never closed.
    auto nested = [](int levels, const char* open, const char* close) {
        return QString(QLatin1String(open)).repeated(levels) + QStringLiteral("1") +
               QString(QLatin1String(close)).repeated(levels);
    };
    struct Case {
        QString text;
        const char* expected;  // a result, or the start of the error
    };
    // The limit is tested from both sides: 500 brackets pass and 501 fail, 499 minus signs pass
    // and 500 fail. An odd count of minus signs leaves -1. The rows with 100000 levels must stop
    // with the nesting error before the parser reaches the end of the text, where it would
    // otherwise complain about an unclosed bracket.
    const Case cases[] = {
        {nested(500, "(", ")"), "number 1"},
        {nested(499, "Abs(", ")"), "number 1"},
        {nested(499, "-", ""), "number -1"},
        {nested(501, "(", ")"), "Expression nested too deeply"},
        {nested(501, "Abs(", ")"), "Expression nested too deeply"},
        {nested(500, "-", ""), "Expression nested too deeply"},
        {nested(100000, "(", ""), "Expression nested too deeply"},
        {nested(100000, "-", ""), "Expression nested too deeply"},
    };
    for (const Case& c : cases) {
        std::string seen;
        try {
            seen = render(engine.evaluate(c.text));
        } catch (const UlmException& error) {
            seen = error.message().toStdString();
        }
        // True when seen starts with expected, which leaves the position at the end of the nesting
        // error out of the comparison. The text is cut to 12 characters in the failure output
        // because some rows are 100000 characters long.
        EXPECT_EQ(seen.rfind(c.expected, 0), 0u)
            << seen << " for " << c.text.left(12).toStdString();
    }
}

// A chain of one operator was parsed as nesting: a sum of more than 500 terms, as the quantity
// details of a long bill item make, evaluated to an error instead of its total.
TEST(UlmEngineTest, LongOperatorChainsAreNoNesting) {
    const UlmEngine engine;
    // Joins term(1) to term(terms) with the operator between them, so a chain of n terms holds n -
    // 1 operators.
    auto chain = [](int terms, const QString& op, const std::function<QString(int)>& term) {
        QStringList parts;
        for (int i = 1; i <= terms; ++i) parts << term(i);
        return parts.join(op);
    };
    auto bracketed = [](int i) { return QStringLiteral("(%1)").arg(i); };
    auto one = [](int) { return QStringLiteral("1"); };
    struct Case {
        QString text;
        const char* expected;
    };
    // The sums follow n(n+1)/2: 10000 terms give 50005000 and 600 give 180300. In the subtraction
    // row mid(1) drops the first 1, leaving 9999 times "-1" behind 100000, hence 90001. In the
    // "or" row only term 9999 is true, so evaluation has to run almost to the end of the chain. In
    // the last row 499 outer brackets and the one around each term add up to 500, the deepest
    // nesting allowed.
    const Case cases[] = {
        {chain(10000, QStringLiteral("+"), bracketed), "number 50005000"},
        {chain(600, QStringLiteral("+"), bracketed), "number 180300"},
        {QStringLiteral("100000") + chain(10000, QStringLiteral("-"), one).mid(1), "number 90001"},
        {chain(10000, QStringLiteral("*"), one) + QStringLiteral("/4"), "number 0.25"},
        {chain(10000, QStringLiteral(" or "), [](int i) { return QString::number(i == 9999); }),
         "boolean true"},
        {chain(10000, QStringLiteral(" and "), one), "boolean true"},
        {chain(10000, QStringLiteral("^"), one), "number 1"},
        // Inside the deepest nesting that is allowed, a long chain adds none.
        {QString(499, QLatin1Char('(')) + chain(10000, QStringLiteral("+"), bracketed) +
             QString(499, QLatin1Char(')')),
         "number 50005000"},
    };
    for (const Case& c : cases) {
        // Caught inside the loop so that one failing chain is reported with its text and the
        // remaining rows still run.
        try {
            EXPECT_EQ(render(engine.evaluate(c.text)), c.expected) << c.text.left(24).toStdString();
        } catch (const UlmException& error) {
            ADD_FAILURE() << error.message().toStdString() << " for "
                          << c.text.left(24).toStdString();
        }
    }
    EXPECT_EQ(engine.evaluate(chain(10000, QStringLiteral("&"), one)).asString(),
              QString(10000, QLatin1Char('1')));
    // Division by zero deep in a chain still names its own operator.
    const QString divided = chain(1000, QStringLiteral("/"), one) + QStringLiteral("/0");
    // 1000 ones with 999 slashes take 1999 characters, and "/0" makes 2001. The last slash is
    // therefore character 2000, counted from 1, which is size() - 1.
    EXPECT_EQ(errorOf(engine, divided).position, divided.size() - 1);
}

// Infinity and not-a-number are no value: fields and files would show them as null while they
// were held as numbers.
TEST(UlmEngineTest, ANonFiniteResultIsNull) {
    const UlmEngine engine;
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"1e308*10", "null"},
        {"-1e308*10", "null"},
        {"0^-1", "null"},
        {"1e308*10-1e308*10", "null"},
        // An operand on the way counts as the result does; so does a literal too large.
        {"1/(1e308*10)", "null"},
        {"1e308*10 > 1", "null"},
        {"1e999 > 1", "null"},
        {"1e308", "number 1e+308"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(engine.evaluate(QString::fromUtf8(c.text))), c.expected) << c.text;
}

// (-1)^0.5 had no value alone, but Max, Min, If and the comparisons made a number of it:
// Max(5,(-1)^0.5) gave 5 and 1<=(-1)^0.5 was true. Every function and operator is fed a number
// that is not finite, "$" standing for not-a-number and for infinity in turn.
TEST(UlmEngineTest, ANumberThatIsNotFiniteInsideAnyFunctionOrOperatorLeavesNoValue) {
    const UlmEngine engine;
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // As the issue found them.
        {"Max(5,(-1)^0.5)", "null"},
        {"If(1<=(-1)^0.5,7,8)", "null"},
        {"Min(4,(-1)^0.5)", "null"},
        {"Max((-1)^0.5,9)", "null"},
        // Every function, in every argument.
        {"Abs($)", "null"},
        {"Int($)", "null"},
        {"Ceil($)", "null"},
        {"Floor($)", "null"},
        {"Sqrt($)", "null"},
        {"Min($)", "null"},
        {"Min(1,$,2)", "null"},
        {"Max(1,2,$)", "null"},
        {"FRound($,2)", "null"},
        {"FRound(2.5,$)", "null"},
        {"Round($,0)", "null"},
        {"RMBNum($)", "null"},
        {"If($,1,2)", "null"},
        {"If(1,$,2)", "null"},
        {"If(0,1,$)", "null"},
        {"IIf($,1,2)", "null"},
        {"IIf(0,1,$)", "null"},
        // The branch If does not take is not evaluated.
        {"If(0,$,2)", "number 2"},
        {"IIf(1,1,$)", "number 1"},
        // Every operator, on either side; pow(1, NaN) and pow(NaN, 0) are 1 in arithmetic.
        {"$+1", "null"},
        {"1+$", "null"},
        {"1-$", "null"},
        {"$*0", "null"},
        {"0*$", "null"},
        {"1/$", "null"},
        {"$/1", "null"},
        {"1^$", "null"},
        {"$^0", "null"},
        {"0.5^$", "null"},
        {"-$", "null"},
        {"+$", "null"},
        {"not $", "null"},
        {"$&''", "null"},
        {"'a'+$", "null"},
        {"$=$", "null"},
        {"$<>1", "null"},
        {"1<$", "null"},
        {"$<=1", "null"},
        {"$>1", "null"},
        {"1>=$", "null"},
        {"$ and 1", "null"},
        {"1 and $", "null"},
        {"$ or 1", "null"},
        {"0 or $", "null"},
        // Logic that knows its result does not evaluate the rest.
        {"1 or $", "boolean true"},
        {"0 and $", "boolean false"},
        // A step inside a chain, though the chain's end would be a number or a text.
        {"0.5^2^2000", "null"},
        {"1e308+1e308&'x'", "null"},
        {"1e308*10/(1e308*10)*0+1", "null"},
        // Deep inside, the whole expression goes.
        {"1+Abs(Max(1,If(1,Min(2,$),3)))", "null"},
    };
    for (const char* value : {"((-1)^0.5)", "(1e308*10)"}) {
        for (const Case& c : cases) {
            const QString text =
                QString::fromUtf8(c.text).replace(QLatin1Char('$'), QLatin1String(value));
            EXPECT_EQ(render(engine.evaluate(text)), c.expected) << text.toStdString();
        }
    }
    EXPECT_EQ(ulm::evaluationFramesInUse(), 0);  // given back on the way out
}

// Evaluations nested in one another share the frames of one budget: a name whose value is
// evaluated from another formula is charged for both.
TEST(UlmEngineTest, NestedEvaluationsShareOneBudgetOfFrames) {
    UlmEngine engine;
    // Next sits inside 200 nested calls, so each evaluation of this text has used nearly all of
    // its frames by the time the getter runs and starts the next one.
    const QString formula = QStringLiteral("Abs(").repeated(200) + QStringLiteral("Next") +
                            QString(200, QLatin1Char(')'));
    int levels = 0;
    int reached = 0;
    engine.registerName(QStringLiteral("Next"), [&](const UlmCall& call) {
        // Ends the recursion with a plain number once levels is used up. With levels at 3 the
        // formula is evaluated four times in all, which takes 4 * 401 = 1604 frames and stays
        // within the budget.
        if (levels-- <= 0) return UlmData::number(7);
        ++reached;
        return call.engine.evaluate(formula, call.scope);
    });
    levels = 3;
    EXPECT_EQ(render(engine.evaluate(formula)), "number 7");
    // A count left above zero here would shrink the budget of later evaluations, including the one
    // below.
    EXPECT_EQ(ulm::evaluationFramesInUse(), 0);
    // Far more levels than the budget allows, so the frame limit has to end the recursion and not
    // the counter. The reset of reached drops what the first run counted.
    levels = 1000;
    reached = 0;
    try {
        engine.evaluate(formula);
        FAIL() << "no error";
    } catch (const UlmNestingException& error) {
        EXPECT_EQ(error.message().toStdString().rfind(
                      "Expression evaluation nested deeper than 2000 frames at position", 0),
                  0u);
    }
    // Each level takes 401 frames: two for each call and one for the name.
    EXPECT_EQ(reached, ulm::kEvaluationFrames / 401);
    EXPECT_EQ(ulm::evaluationFramesInUse(), 0);  // given back on the way out
}

// GoogleTest builds a new fixture object for each test, so functions and names registered in one
// test, and fields set on its record, do not carry over to the next.
class UlmEngineNamesTest : public ::testing::Test {
  protected:
    UlmEngine engine;
    MapScope record;
};

TEST_F(UlmEngineNamesTest, NamesResolveInTheScopeFirstThenOnTheEngine) {
    engine.registerName(QStringLiteral("Rate"), [](const UlmCall&) { return UlmData::number(3); });
    engine.registerName(QStringLiteral("Qty"), [](const UlmCall&) { return UlmData::number(100); });
    record.set(QStringLiteral("Qty"), UlmData::number(2));
    // Qty exists in both places and the record's 2 wins over the engine's 100, while Rate is
    // missing from the record and comes from the engine: 2 * 3 = 6. Without a scope the next line
    // gets 100 * 3 = 300 and adds nothing to record.asked.
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("Qty*Rate"), &record)), "number 6");
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("Qty*Rate"))), "number 300");
    // The scope is asked first, with the name as written.
    EXPECT_EQ(record.asked, QStringList({QStringLiteral("Qty"), QStringLiteral("Rate")}));
}

TEST_F(UlmEngineNamesTest, NamesIgnoreLetterCaseAndTakeDotsAndChineseLetters) {
    engine.registerName(QStringLiteral("PrecisionOption.GrossRate"),
                        [](const UlmCall&) { return UlmData::number(2); });
    record.set(QStringLiteral("单价"), UlmData::number(12.5))
        .set(QStringLiteral("数量"), UlmData::text(QStringLiteral("4")))
        .set(QStringLiteral("Amount"), UlmData::number(25000))
        .set(QStringLiteral("_x1"), UlmData::number(1));
    struct Case {
        const char* text;
        const char* expected;
    };
    // The stored text "4" acts as a number in the product, 12.5 * 4 = 50, and as a text after "&",
    // giving "12.54". The other rows look names up in a different letter case than they were
    // registered or set with.
    const Case cases[] = {
        {"precisionoption.grossRATE", "number 2"},
        {"单价*数量", "number 50"},
        {"单价&数量", "text \"12.54\""},
        {"RMBNum(AMOUNT)", "text \"贰万伍仟元整\""},
        {"_X1+1", "number 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(engine.evaluate(QString::fromUtf8(c.text), &record)), c.expected)
            << c.text;
    }
}

TEST_F(UlmEngineNamesTest, FunctionsAndGettersSeeTheEngineAndTheScope) {
    const UlmEngine* engineSeen = nullptr;
    const UlmScope* scopeSeen = nullptr;
    // The two numbers are the least and the most arguments accepted. The lambda keeps references
    // to local variables, so the function may only run while this test is still on the stack.
    engine.registerFunction(QStringLiteral("Twice"), 1, 1,
                            [&](const UlmCall& call, const std::vector<UlmData>& args) {
                                engineSeen = &call.engine;
                                scopeSeen = call.scope;
                                return UlmData::number(2 * args[0].asFloat());
                            });
    // A getter may evaluate further expressions through the engine and the caller's scope.
    engine.registerName(QStringLiteral("Base"), [](const UlmCall& call) {
        // Passing call.scope on is essential: Qty exists only in the record, so evaluating without
        // the scope would end in an unknown name error.
        return call.engine.evaluate(QStringLiteral("Qty + 1"), call.scope);
    });
    record.set(QStringLiteral("Qty"), UlmData::number(4));
    // Base becomes 4 + 1 = 5 through the record and the function doubles it to 10. This only works
    // if the getter and the function both receive the scope given to the outer evaluate().
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("twice(Base)"), &record)), "number 10");
    EXPECT_EQ(engineSeen, &engine);
    EXPECT_EQ(scopeSeen, &record);
    engine.evaluate(QStringLiteral("Twice(1)"));
    // The previous evaluation left the record's address here, so a null pointer proves that this
    // call ran and was given no scope.
    EXPECT_EQ(scopeSeen, nullptr);
}

TEST_F(UlmEngineNamesTest, EvaluatesTheGrossRateExpressionOfAnItem) {
    engine.registerName(QStringLiteral("PrecisionOption.GrossRate"),
                        [](const UlmCall&) { return UlmData::number(2); });
    engine.registerFunction(
        QStringLiteral("Zor4GrossRateByType"), 2, 2,
        [](const UlmCall&, const std::vector<UlmData>& args) {
            // With the arguments 1 and 2.5 this gives 2.675, which FRound then rounds to the 2
            // digits supplied by PrecisionOption.GrossRate.
            return UlmData::number(args[0].asFloat() * args[1].asFloat() * 1.07);
        });
    record.set(QStringLiteral("RateDetail"), UlmData::number(2.5));
    // 2.675 exactly in decimals; half away from zero.
    EXPECT_EQ(
        render(engine.evaluate(
            QStringLiteral("FRound(Zor4GrossRateByType(1,RateDetail), PrecisionOption.GrossRate)"),
            &record)),
        "number 2.68");
}

// What comes from outside the engine is held to the same rule: a registered function or name,
// or the scope, that gives a number that is not finite leaves the expression no value, and a
// function is never given one.
TEST_F(UlmEngineNamesTest, ANumberThatIsNotFiniteFromOutsideLeavesNoValue) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    int calls = 0;
    engine.registerFunction(
        QStringLiteral("Broken"), 0, 0,
        [&](const UlmCall&, const std::vector<UlmData>&) { return UlmData::number(nan); });
    engine.registerFunction(QStringLiteral("Counted"), 1, 1,
                            [&](const UlmCall&, const std::vector<UlmData>& args) {
                                ++calls;
                                return args[0];
                            });
    engine.registerName(QStringLiteral("Huge"),
                        [&](const UlmCall&) { return UlmData::number(inf); });
    record.set(QStringLiteral("X"), UlmData::number(-inf));
    std::string seen;
    for (const char* text : {"Broken() > 1", "Max(1, Broken())", "If(Huge, 1, 2)", "Min(X, 1)",
                             "Counted(Huge)", "Counted((-1)^0.5)", "Counted(1) + Broken()"})
        seen += std::string(text) + ": " +
                render(engine.evaluate(QString::fromUtf8(text), &record)) + "\n";
    EXPECT_EQ(seen,
              "Broken() > 1: null\n"
              "Max(1, Broken()): null\n"
              "If(Huge, 1, 2): null\n"
              "Min(X, 1): null\n"
              "Counted(Huge): null\n"
              "Counted((-1)^0.5): null\n"
              "Counted(1) + Broken(): null\n");
    EXPECT_EQ(calls, 1);  // only Counted(1)
}

TEST_F(UlmEngineNamesTest, ArgumentLimitsOfRegisteredFunctions) {
    engine.registerFunction(
        QStringLiteral("Pick"), 1, 2,
        [](const UlmCall&, const std::vector<UlmData>& args) { return args.back(); });
    // A maximum of -1 means no upper limit, and a minimum of 0 allows empty brackets. The calls
    // with no arguments and with six below cover both.
    engine.registerFunction(QStringLiteral("Count"), 0, -1,
                            [](const UlmCall&, const std::vector<UlmData>& args) {
                                return UlmData::number(static_cast<double>(args.size()));
                            });
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("Pick(1)"))), "number 1");
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("Pick(1, 'b')"))), "text \"b\"");
    EXPECT_EQ(errorOf(engine, QStringLiteral("Pick(1,2,3)")).message,
              "Function \"Pick\" takes 1 to 2 arguments, not 3 at position 1");
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("Count()"))), "number 0");
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("Count(1,2,3,4,5,6)"))), "number 6");
}

TEST_F(UlmEngineNamesTest, AFunctionsOwnPositionedErrorPassesUnchanged) {
    engine.registerFunction(QStringLiteral("Inner"), 0, 0,
                            [](const UlmCall& call, const std::vector<UlmData>&) {
                                return call.engine.evaluate(QStringLiteral("1/0"));
                            });
    const ErrorSeen seen = errorOf(engine, QStringLiteral("2 + Inner()"));
    // Position 2 is the slash within "1/0", the text evaluated inside the function. In the outer
    // text Inner starts at position 5, so an error positioned again on the way out would show 5.
    EXPECT_EQ(seen.message, "Division by zero at position 2");
    EXPECT_EQ(seen.position, 2);
}

TEST_F(UlmEngineNamesTest, AReplacedIfEvaluatesAllItsArguments) {
    int calls = 0;
    // The replacement returns the third argument even though the condition is 1, so the result 3
    // shows that it ran in place of the built-in, which would have chosen 2.
    engine.registerFunction(QStringLiteral("If"), 3, 3,
                            [&](const UlmCall&, const std::vector<UlmData>& args) {
                                ++calls;
                                return args[2];
                            });
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("If(1, 2, 3)"))), "number 3");
    EXPECT_EQ(calls, 1);
    // A registered function receives finished values, so the division in the third argument is
    // carried out and fails. Its slash is character 11 of the text.
    EXPECT_EQ(errorOf(engine, QStringLiteral("If(1, 2, 1/0)")).position, 11);
    // IIf keeps the built-in.
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("IIf(1, 2, 1/0)"))), "number 2");
}

TEST_F(UlmEngineNamesTest, CachedExpressionsStayCorrect) {
    record.set(QStringLiteral("X"), UlmData::number(1));
    const QString text = QStringLiteral("X * 10 + F()");
    engine.registerFunction(
        QStringLiteral("F"), 0, 0,
        [](const UlmCall&, const std::vector<UlmData>&) { return UlmData::number(1); });
    EXPECT_EQ(render(engine.evaluate(text, &record)), "number 11");
    // The same text again: values come from this evaluation's scope, not the first one.
    MapScope other;
    other.set(QStringLiteral("x"), UlmData::number(5));
    // 5 * 10 + 1. The field was set as "x" and the expression asks for "X", so the lookup has to
    // ignore case while the parsed text is reused.
    EXPECT_EQ(render(engine.evaluate(text, &other)), "number 51");
    // A function replaced after the text was parsed is the one that runs.
    engine.registerFunction(
        QStringLiteral("f"), 0, 0,
        [](const UlmCall&, const std::vector<UlmData>&) { return UlmData::number(7); });
    // 1 * 10 + 7: registering "f" replaces "F", and an expression parsed earlier must not hold on
    // to the old function.
    EXPECT_EQ(render(engine.evaluate(text, &record)), "number 17");
    // Texts that differ only in letter case are different expressions.
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("'a'"))), "text \"a\"");
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("'A'"))), "text \"A\"");
    // A rejected text is rejected every time.
    EXPECT_THROW(engine.parse(QStringLiteral("1+")), UlmException);
    // The second attempt must fail like the first; remembering the text as already seen without
    // its error would let it through.
    EXPECT_THROW(engine.parse(QStringLiteral("1+")), UlmException);
    // Many distinct texts later, an early one still reads right.
    for (int i = 0; i < 10000; ++i) {
        // ASSERT ends the test at the first mismatch, so a broken cache does not print thousands
        // of failures. Adding 0.5 to these integers is exact in a double, which permits the direct
        // comparison.
        ASSERT_EQ(engine.evaluate(QStringLiteral("%1 + 0.5").arg(i)).asFloat(), i + 0.5);
    }
    // 5 * 10 + 7, with the later function still in force. The following line repeats a text from
    // early in the loop, which must read right whether or not its parsed form was kept.
    EXPECT_EQ(render(engine.evaluate(text, &other)), "number 57");
    EXPECT_EQ(render(engine.evaluate(QStringLiteral("3 + 0.5"))), "number 3.5");
}

TEST_F(UlmEngineNamesTest, ParserSetsEvaluatesAndKeepsTheResult) {
    UlmParser parser = engine.createParser();
    EXPECT_EQ(render(parser.result()), "null");
    parser.setExpression(QStringLiteral("2 * Qty"));
    // Set after setExpression() but before evaluate(), which works because names are looked up
    // only when the expression runs.
    record.set(QStringLiteral("qty"), UlmData::number(21));
    parser.evaluate(&record);
    EXPECT_EQ(render(parser.result()), "number 42");
    parser.setExpression(QStringLiteral("1000+2000"));
    parser.evaluate();
    EXPECT_EQ(render(parser.result()), "number 3000");
    // A blank expression (codes replaced by nothing) gives null, read as 0.
    parser.setExpression(QStringLiteral("  "));
    parser.evaluate();
    EXPECT_EQ(render(parser.result()), "null");
    EXPECT_EQ(parser.result().asFloat(), 0);
    // A rejected expression leaves nothing behind to evaluate.
    parser.setExpression(QStringLiteral("7"));
    parser.evaluate();
    // setExpression() parses at once, so the error appears here and not in evaluate(). The result
    // 7 from before must be gone afterwards, and the evaluate() below must not bring it back from
    // the previous expression.
    EXPECT_THROW(parser.setExpression(QStringLiteral("7 +")), UlmException);
    EXPECT_EQ(render(parser.result()), "null");
    parser.evaluate();
    EXPECT_EQ(render(parser.result()), "null");
}

TEST(UlmExpressionTest, AnEmptyExpressionGivesNull) {
    const UlmEngine engine;
    const UlmExpression empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(render(empty.evaluate(engine, nullptr)), "null");
    // Parsing a null string raises no error and gives the same empty state as a default
    // constructed expression.
    EXPECT_TRUE(engine.parse(QString()).isEmpty());
}

}  // namespace
