// Replacing whole names inside expressions.
#include <gtest/gtest.h>

#include <vector>

#include "zorshare/ZorExprReplacer.h"

namespace {

// Runs ZorExprReplacer::replaceVar over a table of expressions and compares each result with the
// expected text. A row pairs names with values by position, so lists of unequal length are a case
// of their own. The rows settle where a name begins and ends, what quoted text and numbers keep
// from being replaced, and how repeated, empty or unmatched list entries are treated. A second
// test does the same for letters that take two UTF-16 units.
struct Case {
    const char* why;
    QString expression;
    QStringList names;
    QStringList values;
    QString expected;
};

TEST(ZorExprReplacerTest, ReplacesWholeNamesOnly) {
    // Many rows put a bare A beside a near miss: AB+A must give AB+x, so a replacer that changes
    // nothing fails just as one that changes too much does.
    const std::vector<Case> cases = {
        {"plain names", "F1+F2", {"F1", "F2"}, {"100", "2.5"}, "100+2.5"},
        {"every occurrence", "A*A-(A)", {"A"}, {"x"}, "x*x-(x)"},
        {"a longer name keeps its prefix", "AB+A", {"A"}, {"x"}, "AB+x"},
        {"a longer name keeps its suffix", "BA+A", {"A"}, {"x"}, "BA+x"},
        {"digits continue a name", "A1+A", {"A"}, {"x"}, "A1+x"},
        {"underscores continue a name", "_A+A_+A", {"A"}, {"x"}, "_A+A_+x"},
        {"a dotted name is one name", "X.A+A.X+A", {"A"}, {"x"}, "X.A+A.X+x"},
        {"a dotted name as a whole",
         "PrecisionOption.GrossRate*2",
         {"precisionoption.grossrate"},
         {"3"},
         "3*2"},
        {"letter case is ignored", "a+A+fee", {"A", "FEE"}, {"x", "y"}, "x+x+y"},
        {"single-quoted text is left alone", "'A'+A", {"A"}, {"x"}, "'A'+x"},
        {"double-quoted text is left alone", "\"A B\"&A", {"A", "B"}, {"x", "y"}, "\"A B\"&x"},
        {"a doubled quote stays inside the text", "'It''s A'+A", {"A"}, {"x"}, "'It''s A'+x"},
        {"the other quote does not close", "'say \"A' + A", {"A"}, {"x"}, "'say \"A' + x"},
        {"an unclosed text runs to the end", "A+'A", {"A"}, {"x"}, "x+'A"},
        {"an exponent belongs to its number", "1E5+2e-3+E5", {"E5", "e"}, {"x", "y"}, "1E5+2e-3+x"},
        {"a number without exponent digits ends before the name", "2e", {"e"}, {"x"}, "2x"},
        {"a fraction belongs to its number", "1.5+.5A", {"A"}, {"x"}, "1.5+.5x"},
        {"non-ASCII letters make names", "甲+甲乙+A甲+甲", {"甲"}, {"x"}, "x+甲乙+A甲+x"},
        {"values are not replaced again", "A+B", {"A", "B"}, {"B", "C"}, "B+C"},
        {"a value may hold quotes and names", "A", {"A"}, {"'A'+A"}, "'A'+A"},
        {"names past the values become nothing", "A+B", {"A", "B"}, {"x"}, "x+"},
        {"the first of two equal names wins", "A", {"A", "a"}, {"1", "2"}, "1"},
        {"an empty name matches nothing", "A", {"", "A"}, {"x", "y"}, "y"},
        {"spaces and operators stay", " A  <> B ", {"A"}, {"x"}, " x  <> B "},
        {"function names are names too", "FRound(A,2)", {"A"}, {"x"}, "FRound(x,2)"},
        {"no names", "A+B", {}, {}, "A+B"},
        {"empty expression", "", {"A"}, {"x"}, ""},
    };
    // EXPECT_EQ lets the loop go on after a failed row, and the row's why text says which rule
    // broke.
    for (const Case& c : cases) {
        EXPECT_EQ(ZorExprReplacer::replaceVar(c.expression, c.names, c.values), c.expected)
            << c.why;
    }
}

// Characters outside the basic plane (surrogate pairs) are letters of names like any other.
TEST(ZorExprReplacerTest, ReadsCharactersOutsideTheBasicPlaneWhole) {
    // One code point becomes two QChars here, so a scanner that judges each QChar alone could end
    // the name after the A.
    const QString wide = QString::fromUcs4(U"\U00020000");  // a CJK letter of plane 2
    const QString name = "A" + wide;
    EXPECT_EQ(ZorExprReplacer::replaceVar(name + "+A", {"A"}, {"x"}), name + "+x");
    // With the wide letter as the name itself, both of its units must go in exchange for a single
    // y.
    EXPECT_EQ(ZorExprReplacer::replaceVar(wide + "+A", {wide}, {"y"}), "y+A");
}

}  // namespace
