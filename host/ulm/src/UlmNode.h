// The parsed form of an expression and the two passes over it, shared by the engine's sources.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "ulm/UlmData.h"
#include "ulm/UlmEngine.h"

namespace ulm_detail {

enum class Op : unsigned char {
    Literal,  // value
    Name,     // name, key
    Call,     // name, key, args
    Negate,
    Positive,
    Not,
    Equal,  // the comparisons: two operands
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    // Chains: two or more operands at one level of the tree, however long the chain, so that
    // only real nesting (parentheses, calls, unary operators) deepens the tree.
    Or,       // args, left to right, stopping at the first true one
    And,      // args, left to right, stopping at the first false one
    Sum,      // args[0], then steps[i - 1] applies args[i]: Add, Subtract or Concat
    Product,  // the same with Multiply or Divide
    Power,    // args, right-associative: a ^ (b ^ c)
    // Operators of a chain's steps.
    Add,
    Subtract,
    Concat,
    Multiply,
    Divide,
};

// One operator of a Sum or Product chain and where it was written.
struct Step {
    Op op;
    int position;
};

// A node owns its operands by value: one allocation per node with operands, none at evaluation.
struct Node {
    Op op = Op::Literal;
    int position = 0;  // 1-based character position of the token that the node stands for
    int depth = 1;     // levels of the tree from this node down
    UlmData value;
    QString name;  // as written, for the scope and for messages
    QString key;   // lower case, for the engine's tables
    std::vector<Node> args;
    std::vector<Step> steps;  // of a Sum or Product: one per operand after the first
};

// Throws UlmException on a syntax error; null for blank text.
std::shared_ptr<const Node> parse(const QString& text);

// Thrown by evaluate when any value it makes is a number that is not finite: the whole
// expression has no value. UlmExpression::evaluate turns it into null; it never leaves the engine.
struct NoValue {};

UlmData evaluate(const Node& node, const UlmCall& call);

// The text as a finite number; false when it spells none.
bool textToNumber(const QString& text, double& value);

// The built-in If: the evaluator recognises it and evaluates only the branch it returns.
UlmData builtinIf(const UlmCall& call, const std::vector<UlmData>& args);

}  // namespace ulm_detail
