// The expression engine.
//
// Grammar (letter case ignored in keywords, names and function names):
//   expr    := or
//   or      := and { ("or" | "||") and }
//   and     := not { ("and" | "&&") not }
//   not     := ("not" | "!") not | compare
//   compare := sum [ ("=" | "==" | "<>" | "!=" | "<" | "<=" | ">" | ">=") sum ]
//   sum     := product { ("+" | "-" | "&") product }
//   product := power { ("*" | "/") power }
//   power   := unary [ "^" power ]                     (right-associative)
//   unary   := ("-" | "+") unary | primary
//   primary := number | string | name | name "(" [ expr { "," expr } ] ")" | "(" expr ")"
// A number is digits with an optional fraction and exponent; a string is quoted with " or ',
// and its own quote written twice stands for itself ('It''s'); a name starts with a letter, "_"
// or a non-ASCII letter and goes on with those, digits and dots ("PrecisionOption.GrossRate"
// is one name). "and", "or" and "not" are keywords, never names. Blank text is an empty
// expression. Positions in messages count characters from 1.
//
// Semantics: a number that is not finite (infinite, or not a number) is no value, and an
// expression that makes one anywhere in its evaluation has none: it evaluates to null, whether
// the number is its result or an operand on the way (a literal, a name's value, the result of an
// operator, of any step of a chain or of a function, an operand of a comparison, an argument of
// Max or Min, the condition or the taken branch of If). So 1e308*10, 0^-1, (-1)^0.5,
// Max(5,(-1)^0.5), Min(4,(-1)^0.5) and If(1<=(-1)^0.5,7,8) are all null, as division by zero and
// Sqrt(-1) have no value (they throw). Only what is evaluated counts: the branch that If does not
// take, and the operands of "and" and "or" after the result is known, are never evaluated and
// take nothing away. A function is only ever given finite numbers.
//
// Arithmetic reads its operands as numbers (null as 0); "+" of two operands of which one is a
// text that is not a number, and "&" always, concatenate texts; comparisons compare numbers when
// both sides read as numbers, else texts (letter case counts); logic reads booleans and stops as
// soon as the result is known, and If/IIf evaluate only the branch they return. Division by zero
// and unknown names or functions throw UlmException with the position; so does a function that
// throws UlmException with position 0 (the call's position is filled in).
//
// Names resolve first through the caller's scope (for an expression on a record: its fields),
// then through the names registered on the engine. Built-in functions: FRound(x, digits) (half
// away from zero), Round (the same), RMBNum(x) (an amount in Chinese capital-figure words),
// If(c, a, b), IIf (the same), Abs, Int (truncation), Ceil, Floor, Sqrt, Min, Max (one or more
// arguments).
//
// Nesting: a formula may nest 500 levels (parentheses, calls, unary operators; a chain of
// binary operators of one precedence is one level however long). Evaluations nested in one
// another share one budget of frames per thread (ulm::UlmFrames).
//
// Threads: an engine is read-only once its names are registered; registration and evaluation
// happen on the editing thread.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ulm/UlmData.h"
#include "ulm/UlmException.h"

class UlmEngine;

// Where names resolve for one evaluation. Callers derive it to give names their values.
class UlmScope {
  public:
    virtual ~UlmScope() = default;
    // Sets value and returns true when the scope knows the name (letter case ignored).
    virtual bool resolve(const QString& name, UlmData& value) const = 0;
};

// What a function or registered name sees of the evaluation that calls it.
struct UlmCall {
    const UlmEngine& engine;
    const UlmScope* scope;  // may be null
};

using UlmFunction = std::function<UlmData(const UlmCall& call, const std::vector<UlmData>& args)>;
using UlmNameGetter = std::function<UlmData(const UlmCall& call)>;

namespace ulm_detail {
struct Node;
}

// A parsed expression; cheap to copy and to evaluate many times.
class UlmExpression {
  public:
    UlmExpression() = default;
    bool isEmpty() const { return !root_; }
    const QString& text() const { return text_; }
    // Evaluates against the engine's names and the scope (may be null). An empty expression,
    // and one that makes a number that is not finite, gives null. Throws UlmException.
    UlmData evaluate(const UlmEngine& engine, const UlmScope* scope) const;

  private:
    friend class UlmEngine;
    std::shared_ptr<const ulm_detail::Node> root_;
    QString text_;
};

// The parser object of the host interface: set an expression, evaluate it, read the result.
class UlmParser {
  public:
    explicit UlmParser(const UlmEngine& engine) : engine_(&engine) {}
    // Parses the text; throws UlmException on a syntax error. An empty text parses to an empty
    // expression, whose result is null.
    void setExpression(const QString& text);
    // Evaluates the expression set last, with no scope unless one is given. Throws UlmException.
    void evaluate(const UlmScope* scope = nullptr);
    const UlmData& result() const { return result_; }

  private:
    const UlmEngine* engine_;
    UlmExpression expression_;
    UlmData result_;
};

class UlmEngine {
  public:
    UlmEngine();  // with the built-in functions
    ~UlmEngine();
    UlmEngine(const UlmEngine&) = delete;
    UlmEngine& operator=(const UlmEngine&) = delete;

    // Registers or replaces a function; a call with fewer than minArgs or more than maxArgs
    // arguments (maxArgs -1: no limit) throws at evaluation.
    void registerFunction(const QString& name, int minArgs, int maxArgs, UlmFunction function);
    // Registers or replaces a name whose value the getter gives at each evaluation.
    void registerName(const QString& name, UlmNameGetter getter);

    // Parses text (cached by text). Throws UlmException on a syntax error.
    UlmExpression parse(const QString& text) const;
    // parse(text).evaluate(*this, scope).
    UlmData evaluate(const QString& text, const UlmScope* scope = nullptr) const;
    UlmParser createParser() const { return UlmParser(*this); }

    // Lookups used by evaluation; null when absent.
    struct FunctionEntry {
        int minArgs;
        int maxArgs;
        UlmFunction function;
    };
    const FunctionEntry* findFunction(const QString& name) const;
    const UlmNameGetter* findName(const QString& name) const;

  private:
    QHash<QString, FunctionEntry> functions_;  // keyed by lower-case name
    QHash<QString, UlmNameGetter> names_;      // keyed by lower-case name
    mutable QHash<QString, UlmExpression> cache_;
    // The hashes of texts parsed once and not cached: a text is cached when it comes again.
    mutable std::vector<uint> seenOnce_;
};

namespace ulm {
// The budget of nested evaluation frames of one thread, shared by every expression that
// evaluates inside another (a formula that reads a calculated field whose formula reads
// another): each level of an expression tree being evaluated takes one frame (a function call
// two), each parenthesis or call a text is parsed through takes one, and a caller that starts
// an evaluation inside another takes frames for its own calls in between. One formula nested
// as deeply as the engine allows takes at most 1000. The budget keeps any mix of formulas well
// inside a thread's stack: measured, half a megabyte at most, 1.6 MB under the sanitizers.
constexpr int kEvaluationFrames = 2000;

// Takes count frames of the budget for its lifetime. Throws UlmNestingException, naming the
// position (0: none), when they are not left.
class UlmFrames {
  public:
    explicit UlmFrames(int count, int position = 0);
    ~UlmFrames();
    UlmFrames(const UlmFrames&) = delete;
    UlmFrames& operator=(const UlmFrames&) = delete;

  private:
    int count_;
};
// The frames that evaluations on this thread hold now (0 outside any).
int evaluationFramesInUse();

// How the engine reads names, by code point: a name starts with an ASCII letter, "_" or a
// non-ASCII letter, and goes on with those, digits, "." and non-ASCII marks.
bool isNameStart(uint c);
bool isNamePart(uint c);
// The amount in Chinese capital-figure words, rounded to fen as fround rounds (on its
// shortest decimal), and written from the rounded digits, in the banking form: "整" ends
// an amount without fen (after 元 or 角) and never follows 分; zeros inside the yuan collapse
// to one "零", and a zero jiao before fen is written "零". Below one yuan the 元 is left out
// unless the amount is 0. Negative amounts take the prefix "负".
//   25000 -> "贰万伍仟元整", 10005 -> "壹万零伍元整", 100000 -> "壹拾万元整",
//   1000000001 -> "壹拾亿零壹元整", 1.5 -> "壹元伍角整", 1.05 -> "壹元零伍分",
//   0.5 -> "伍角整", 0.05 -> "伍分", 0 -> "零元整", -1.5 -> "负壹元伍角整".
// Empty text for an amount that is not finite or not below 1e16 in size.
QString rmbNum(double amount);
// x rounded to digits decimals (negative digits: to tens, hundreds...), half away from zero,
// on the decimal x stands for: its shortest decimal, the fewest significant digits that read back
// as x, which is what was typed (2.675 gives 2.68, though its double lies below the half); but
// where that needs more than 15 digits and x lies within two units in its last place of its
// 15-digit decimal, as the result of arithmetic does (1.15 * 3 is 3.4499999999999997), that
// decimal, unless those two units reach a thousandth of the place rounded to (an amount near
// 1e14 keeps its shortest digits at the fen). The result is the double nearest the rounded
// decimal.
double fround(double x, int digits);
}  // namespace ulm
