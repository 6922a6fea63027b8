// Evaluation of a parsed expression: a recursive walk, one level per level of the tree (chains
// of operators are loops), that allocates only for the argument lists of function calls, for
// power chains and for the texts it builds. Every level takes a frame of the thread's budget.
#include <cmath>

#include "UlmNode.h"

namespace ulm_detail {
namespace {

using BuiltinPointer = UlmData (*)(const UlmCall&, const std::vector<UlmData>&);

QString at(int position) {
    return QStringLiteral(" at position %1").arg(position);
}

// Every value the evaluation makes passes here: a number that is not finite ends it, so that no
// consumer (a comparison, Max, a condition) can turn it into a number.
const UlmData& finite(const UlmData& value) {
    if (value.isNumber() && !std::isfinite(value.asFloat())) throw NoValue{};
    return value;
}

// A text counts as a number when textToNumber accepts it; every other kind converts through
// asFloat and cannot fail here.
bool readsAsNumber(const UlmData& data, double& value) {
    if (data.isText()) return textToNumber(data.asString(), value);
    value = data.asFloat();
    return true;
}

// Decides whether Add joins or adds: a text such as "2" is still a number here, while "2x" is not.
bool isTextNotNumber(const UlmData& data) {
    double ignored;
    return data.isText() && !textToNumber(data.asString(), ignored);
}

// Numbers are tried first, so the texts "10" and "9" compare as 10 > 9. If either side does not
// read as a number, both are compared as texts, and "10" comes before "9a" because '1' sorts
// before '9'. The parser leaves the six comparisons to this function, so the default case below
// stands for GreaterEqual.
bool compare(Op op, const UlmData& a, const UlmData& b) {
    double x = 0;
    double y = 0;
    int order;
    if (readsAsNumber(a, x) && readsAsNumber(b, y)) {
        if (op == Op::Equal) return x == y;
        if (op == Op::NotEqual) return x != y;
        order = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        order = QString::compare(a.asString(), b.asString(), Qt::CaseSensitive);
    }
    switch (op) {
        case Op::Equal:
            return order == 0;
        case Op::NotEqual:
            return order != 0;
        case Op::Less:
            return order < 0;
        case Op::LessEqual:
            return order <= 0;
        case Op::Greater:
            return order > 0;
        default:
            return order >= 0;
    }
}

QString plural(int n) {
    return n == 1 ? QStringLiteral("1 argument") : QStringLiteral("%1 arguments").arg(n);
}

// The wording fits after "takes" in the count error; a negative maxArgs means no upper limit.
// Limits 1 and -1 give "at least 1 argument", 2 and 2 give "2 arguments", 1 and 3 give "1 to 3
// arguments".
QString expectedCount(const UlmEngine::FunctionEntry& entry) {
    if (entry.maxArgs < 0) return QStringLiteral("at least %1").arg(plural(entry.minArgs));
    if (entry.minArgs == entry.maxArgs) return plural(entry.minArgs);
    return QStringLiteral("%1 to %2 arguments").arg(entry.minArgs).arg(entry.maxArgs);
}

// The scope is asked first, with the name as written, so it can hide an engine name; the engine is
// asked with the lower-case key.
UlmData evaluateName(const Node& node, const UlmCall& call) {
    UlmData value;
    if (call.scope && call.scope->resolve(node.name, value)) return value;
    if (const UlmNameGetter* getter = call.engine.findName(node.key)) return (*getter)(call);
    throw UlmException(QStringLiteral("Unknown name \"%1\"").arg(node.name) + at(node.position),
                       node.position);
}

UlmData evaluateCall(const Node& node, const UlmCall& call) {
    const UlmEngine::FunctionEntry* entry = call.engine.findFunction(node.key);
    if (!entry) {
        throw UlmException(
            QStringLiteral("Unknown function \"%1\"").arg(node.name) + at(node.position),
            node.position);
    }
    // The count is checked before any argument is evaluated, so a wrong count is reported even
    // when an argument would fail too.
    const int count = static_cast<int>(node.args.size());
    if (count < entry->minArgs || (entry->maxArgs >= 0 && count > entry->maxArgs)) {
        throw UlmException(QStringLiteral("Function \"%1\" takes %2, not %3")
                                   .arg(node.name, expectedCount(*entry))
                                   .arg(count) +
                               at(node.position),
                           node.position);
    }
    // The built-in If, unless a registration has replaced it, evaluates one branch only, so
    // that If(Qty = 0, 0, Amount / Qty) does not divide by zero.
    if (const BuiltinPointer* target = entry->function.target<BuiltinPointer>();
        target && *target == &builtinIf) {
        // The test above matches while the entry holds the plain pointer to builtinIf; wrapped in
        // a lambda, If would evaluate both branches. The indexes reach args[2], so If has to be
        // registered with at least three arguments.
        return evaluate(node.args[evaluate(node.args[0], call).asBoolean() ? 1 : 2], call);
    }
    std::vector<UlmData> args;
    args.reserve(node.args.size());
    for (const Node& arg : node.args) args.push_back(evaluate(arg, call));
    try {
        return entry->function(call, args);
    } catch (const UlmException& error) {
        // Positions start at 1, so 0 marks an error raised without a place: it gets the function's
        // name and position. An error that already has a place passes unchanged. Errors from the
        // arguments do not come here, since they are evaluated before the try.
        if (error.position() != 0) throw;
        throw UlmException(
            QStringLiteral("%1 in \"%2\"").arg(error.message(), node.name) + at(node.position),
            node.position);
    }
}

UlmData apply(Op op, int position, const UlmData& a, const UlmData& b) {
    switch (op) {
        case Op::Add:
            // "2" + "3" is 5, but "2" + "x" is "2x": one operand that is not a number turns the
            // addition into a join.
            if (isTextNotNumber(a) || isTextNotNumber(b)) {
                return UlmData::text(a.asString() + b.asString());
            }
            return UlmData::number(a.asFloat() + b.asFloat());
        case Op::Concat:
            return UlmData::text(a.asString() + b.asString());
        case Op::Subtract:
            return UlmData::number(a.asFloat() - b.asFloat());
        case Op::Multiply:
            return UlmData::number(a.asFloat() * b.asFloat());
        case Op::Divide: {
            const double divisor = b.asFloat();
            // Without this test the quotient would be infinite or NaN, and finite() would end the
            // expression with no value instead of an error that points at the operator.
            if (divisor == 0) {
                throw UlmException(QStringLiteral("Division by zero") + at(position), position);
            }
            return UlmData::number(a.asFloat() / divisor);
        }
        default:
            return UlmData();
    }
}

// Operands are evaluated left to right, as everywhere, and combined from the right.
UlmData power(const Node& node, const UlmCall& call) {
    std::vector<double> operands;
    operands.reserve(node.args.size());
    for (const Node& arg : node.args) operands.push_back(evaluate(arg, call).asFloat());
    UlmData result = UlmData::number(operands.back());
    // Runs from the last but one operand down to the first: 2 ^ 3 ^ 2 holds {2, 3, 2}, then makes
    // 3 ^ 2 = 9 and 2 ^ 9 = 512. Each stage is checked, because a later one can hide an overflow:
    // 0.5 raised to infinity is 0.
    for (size_t i = operands.size() - 1; i-- > 0;)
        result = finite(UlmData::number(std::pow(operands[i], result.asFloat())));
    return result;
}

// Operands are indexed without a check of their number; the parser gives prefix operators one,
// comparisons two and chains at least two.
UlmData evaluateNode(const Node& node, const UlmCall& call) {
    switch (node.op) {
        case Op::Literal:
            return node.value;
        case Op::Name:
            return evaluateName(node, call);
        case Op::Call:
            return evaluateCall(node, call);
        case Op::Negate:
            return UlmData::number(-evaluate(node.args[0], call).asFloat());
        case Op::Positive:
            return UlmData::number(evaluate(node.args[0], call).asFloat());
        case Op::Not:
            return UlmData::boolean(!evaluate(node.args[0], call).asBoolean());
        case Op::Or:
            // Operands after the deciding one are not evaluated, so an unknown name or a division
            // by zero in them goes unreported.
            for (const Node& arg : node.args)
                if (evaluate(arg, call).asBoolean()) return UlmData::boolean(true);
            return UlmData::boolean(false);
        case Op::And:
            for (const Node& arg : node.args)
                if (!evaluate(arg, call).asBoolean()) return UlmData::boolean(false);
            return UlmData::boolean(true);
        case Op::Sum:
        case Op::Product: {
            UlmData result = evaluate(node.args[0], call);
            for (size_t i = 1; i < node.args.size(); ++i) {
                const Step& step = node.steps[i - 1];
                // 10 - 4 - 3 holds {10, 4, 3} with two Subtract steps and gives 6, then 3. The
                // check belongs inside the loop: a following Concat would turn an infinite number
                // into text, which the check in evaluate lets through.
                result =
                    finite(apply(step.op, step.position, result, evaluate(node.args[i], call)));
            }
            return result;
        }
        case Op::Power:
            return power(node, call);
        default:
            break;
    }
    const UlmData a = evaluate(node.args[0], call);
    const UlmData b = evaluate(node.args[1], call);
    return UlmData::boolean(compare(node.op, a, b));
}

}  // namespace

// Every recursive step comes back through here, which is how each level is counted and each value
// checked. The frame is a named local so that it lives until evaluateNode has returned.
UlmData evaluate(const Node& node, const UlmCall& call) {
    // A call runs through one more function of its own, with its arguments.
    const ulm::UlmFrames frame(node.op == Op::Call ? 2 : 1, node.position);
    return finite(evaluateNode(node, call));
}

}  // namespace ulm_detail
