// Lexer and parser of the expression grammar: operators are gathered on a stack by how tightly
// they bind, so that only parentheses and calls recurse.
#include <QByteArray>
#include <QChar>
#include <QVector>
#include <algorithm>

#include "UlmNode.h"

namespace ulm_detail {
namespace {

// Deep enough for any formula a person writes; shallow enough that parsing, evaluating and
// destroying the tree stay well inside the stack.
constexpr int kMaxDepth = 500;

// Different spellings share a kind, so the parser does not see which was used: "or" and "||",
// "and" and "&&", "not" and "!", "=" and "==", "<>" and "!=". Plus and Minus stand for both the
// prefix and the binary operator; the parser tells them apart by where they occur.
enum class Tok : unsigned char {
    End,
    Number,
    Text,
    Name,
    LParen,
    RParen,
    Comma,
    Or,
    And,
    Not,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Plus,
    Minus,
    Amp,
    Star,
    Slash,
    Caret,
};

// Position and length describe the source, not the text field: 'it''s' has length 7 while its text
// has 4 characters. Parser::quoted relies on this to cut the token out of the source.
struct Token {
    Tok kind = Tok::End;
    int position = 0;  // 1-based, in characters
    int length = 0;    // in characters
    double number = 0;
    QString text;  // a string's content or a name as written
};

QString at(int position) {
    return QStringLiteral(" at position %1").arg(position);
}

// Being noreturn, it can end functions that return a value, such as lexOperator and parsePrimary,
// without a return after it.
[[noreturn]] void fail(const QString& what, int position) {
    throw UlmException(what + at(position), position);
}

// Restricted to ASCII because lexNumber narrows each digit to a char; digits of other scripts
// would not survive that.
bool isAsciiDigit(uint c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(uint c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
using ulm::isNamePart;
using ulm::isNameStart;

// Turns the characters into tokens in one pass. i_ is the next unread character: each lex method
// starts with it on the token's first character and leaves it just past the last. The characters
// are held by reference and must outlive the lexer.
class Lexer {
  public:
    explicit Lexer(const QVector<uint>& chars) : c_(chars) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        const int n = c_.size();
        tokens.reserve(static_cast<size_t>(n) + 1);  // at most a token a character, and the end
        while (i_ < n) {
            const uint ch = c_[i_];
            if (QChar::isSpace(ch)) {
                ++i_;
                continue;
            }
            const int start = i_;
            Token token;
            // A point starts a number only when a digit follows, so ".5" is a number while a lone
            // "." goes to lexOperator and is refused there.
            if (isAsciiDigit(ch) || (ch == '.' && i_ + 1 < n && isAsciiDigit(c_[i_ + 1]))) {
                lexNumber(token);
            } else if (ch == '"' || ch == '\'') {
                lexText(token);
            } else if (isNameStart(ch)) {
                lexName(token);
            } else {
                token.kind = lexOperator();
            }
            // Set after the token is read, since the length is the distance that i_ has moved; the
            // + 1 makes the position 1-based.
            token.position = start + 1;
            token.length = i_ - start;
            tokens.push_back(std::move(token));
        }
        // The closing End token lets the parser peek without a bounds check, because it does not
        // step past End. Its position is one past the last character, where a missing operand at
        // the end is reported.
        Token end;
        end.position = n + 1;
        tokens.push_back(end);
        return tokens;
    }

  private:
    bool next(uint ch) const { return i_ + 1 < c_.size() && c_[i_ + 1] == ch; }

    void lexNumber(Token& token) {
        const int n = c_.size();
        QByteArray digits;
        auto takeDigits = [&] {
            while (i_ < n && isAsciiDigit(c_[i_])) digits += static_cast<char>(c_[i_++]);
        };
        takeDigits();
        if (i_ < n && c_[i_] == '.') {
            digits += '.';
            ++i_;
            takeDigits();
        }
        // An exponent only when digits follow; "2e" stays a number and a name.
        if (i_ < n && (c_[i_] == 'e' || c_[i_] == 'E')) {
            // j looks ahead while i_ stays, so nothing is consumed unless a digit turns up. In
            // "2e-3" j passes "e-" and finds 3, giving 0.002; in "2e-x" i_ stays on the "e", which
            // becomes a name.
            int j = i_ + 1;
            if (j < n && (c_[j] == '+' || c_[j] == '-')) ++j;
            if (j < n && isAsciiDigit(c_[j])) {
                while (i_ < j) digits += static_cast<char>(c_[i_++]);
                takeDigits();
            }
        }
        token.kind = Tok::Number;
        token.number = digits.toDouble();
    }

    void lexText(Token& token) {
        const uint quote = c_[i_];
        // The 1-based position of the opening quote, kept so that an unclosed string is reported
        // where it starts rather than at the end of the text.
        const int open = i_ + 1;
        const int n = c_.size();
        ++i_;
        QVector<uint> content;
        for (;;) {
            if (i_ >= n) fail(QStringLiteral("Unclosed string"), open);
            if (c_[i_] == quote) {
                // At a doubled quote the first is skipped and the second appended as content;
                // otherwise the loop ends with i_ on the closing quote, which is stepped over
                // below. The other kind of quote is ordinary content.
                if (!next(quote)) break;
                ++i_;  // a doubled quote stands for one
            }
            content.append(c_[i_++]);
        }
        ++i_;
        token.kind = Tok::Text;
        token.text = QString::fromUcs4(content.constData(), content.size());
    }

    void lexName(Token& token) {
        const int start = i_;
        while (i_ < c_.size() && isNamePart(c_[i_])) ++i_;
        token.text = QString::fromUcs4(c_.constData() + start, i_ - start);
        // The whole name is compared, in any case: "OR" is an operator and "order" a name. These
        // three words therefore cannot name a value or a function, and not(x) is the prefix
        // operator before a parenthesis.
        if (token.text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0) {
            token.kind = Tok::Or;
        } else if (token.text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0) {
            token.kind = Tok::And;
        } else if (token.text.compare(QLatin1String("not"), Qt::CaseInsensitive) == 0) {
            token.kind = Tok::Not;
        } else {
            token.kind = Tok::Name;
        }
    }

    Tok lexOperator() {
        const uint ch = c_[i_];
        // Takes the longer operator when the second character matches, so ">=" does not become ">"
        // and "=". Either way i_ moves past what was taken.
        auto two = [&](uint second, Tok both, Tok one) {
            if (next(second)) {
                i_ += 2;
                return both;
            }
            ++i_;
            return one;
        };
        switch (ch) {
            case '(':
                ++i_;
                return Tok::LParen;
            case ')':
                ++i_;
                return Tok::RParen;
            case ',':
                ++i_;
                return Tok::Comma;
            case '+':
                ++i_;
                return Tok::Plus;
            case '-':
                ++i_;
                return Tok::Minus;
            case '*':
                ++i_;
                return Tok::Star;
            case '/':
                ++i_;
                return Tok::Slash;
            case '^':
                ++i_;
                return Tok::Caret;
            case '&':
                return two('&', Tok::And, Tok::Amp);
            case '=':
                return two('=', Tok::Equal, Tok::Equal);
            case '!':
                return two('=', Tok::NotEqual, Tok::Not);
            case '>':
                return two('=', Tok::GreaterEqual, Tok::Greater);
            case '<':
                // Tested before two(), which can try just one second character, and "<" has two
                // possible ones.
                if (next('>')) {
                    i_ += 2;
                    return Tok::NotEqual;
                }
                return two('=', Tok::LessEqual, Tok::Less);
            case '|':
                if (next('|')) {
                    i_ += 2;
                    return Tok::Or;
                }
                break;
            default:
                break;
        }
        // A single "|" ends here as well. i_ has not moved, so i_ + 1 is the position of the
        // character itself.
        fail(QStringLiteral("Unexpected character \"%1\"").arg(QString::fromUcs4(&ch, 1)), i_ + 1);
    }

    const QVector<uint>& c_;
    int i_ = 0;
};

// Builds the tree bottom-up by operator precedence, with one stack of operands and one of waiting
// operators for each parenthesis or argument. The source characters are needed just to quote
// tokens in messages, but are held by reference and must outlive the parser.
class Parser {
  public:
    Parser(const QVector<uint>& chars, std::vector<Token> tokens)
        : c_(chars), t_(std::move(tokens)) {}

    Node run() {
        Node root = parseExpression();
        // parseExpression stops without complaint at a token it cannot use, so leftovers are
        // caught here: "1 2" is refused at the 2, and "a = b = c" at the second "=".
        if (peek().kind != Tok::End) {
            fail(
                QStringLiteral("Unexpected %1 after the end of the expression").arg(quoted(peek())),
                peek().position);
        }
        return root;
    }

  private:
    // Counts the parser's own recursion (parentheses and calls; prefix operators are counted
    // where they wait), which parentheses deepen without deepening the tree; the tree's depth is
    // checked where nodes are built. A text parsed while other expressions evaluate (a function
    // that evaluates a text it is given) also draws its recursion from the thread's budget.
    struct DepthGuard {
        // The frame is taken before the depth is counted, so a throw from it leaves depth_ alone.
        // When the limit throws from this constructor, the destructor does not run, so the count
        // is taken back by hand.
        DepthGuard(int& depth, int position) : depth_(depth), frames_(1, position) {
            if (++depth_ > kMaxDepth) {
                --depth_;
                fail(QStringLiteral("Expression nested too deeply"), position);
            }
        }
        ~DepthGuard() { --depth_; }
        int& depth_;
        ulm::UlmFrames frames_;
    };

    const Token& peek() const { return t_[i_]; }
    const Token& take() { return t_[i_++]; }
    bool accept(Tok kind) {
        if (peek().kind != kind) return false;
        ++i_;
        return true;
    }

    // Shows the token as it was written, a string with its quotes included; the - 1 turns the
    // 1-based position back into an index.
    QString quoted(const Token& token) const {
        return QLatin1Char('"') +
               QString::fromUcs4(c_.constData() + token.position - 1, token.length) +
               QLatin1Char('"');
    }

    // How tightly an operator binds: a higher level binds tighter.
    enum Level { kOr = 1, kAnd, kNot, kCompare, kSum, kProduct, kPower, kUnary };

    // An operator waiting for its right operand: a binary one, or a prefix (not, -, +).
    struct Pending {
        Op op;    // the node it makes
        Op step;  // for Sum and Product, the operator of the step
        int level;
        int position;
        bool prefix;
    };

    // False means that the token is no binary operator and the expression ends before it; op and
    // level are then not set. For Sum and Product, op names the chain and step the single
    // operator, which is how "a - b + c" becomes one Sum. Literal in step means that there is
    // none.
    static bool binaryOperator(Tok kind, Op& op, Op& step, int& level) {
        step = Op::Literal;
        switch (kind) {
            case Tok::Or:
                op = Op::Or, level = kOr;
                return true;
            case Tok::And:
                op = Op::And, level = kAnd;
                return true;
            case Tok::Equal:
                op = Op::Equal, level = kCompare;
                return true;
            case Tok::NotEqual:
                op = Op::NotEqual, level = kCompare;
                return true;
            case Tok::Less:
                op = Op::Less, level = kCompare;
                return true;
            case Tok::LessEqual:
                op = Op::LessEqual, level = kCompare;
                return true;
            case Tok::Greater:
                op = Op::Greater, level = kCompare;
                return true;
            case Tok::GreaterEqual:
                op = Op::GreaterEqual, level = kCompare;
                return true;
            case Tok::Plus:
                op = Op::Sum, step = Op::Add, level = kSum;
                return true;
            case Tok::Minus:
                op = Op::Sum, step = Op::Subtract, level = kSum;
                return true;
            case Tok::Amp:
                // "&" binds exactly as tightly as "+" and "-", so "a" & "1" + "2" groups from the
                // left and gives "a12", not "a3".
                op = Op::Sum, step = Op::Concat, level = kSum;
                return true;
            case Tok::Star:
                op = Op::Product, step = Op::Multiply, level = kProduct;
                return true;
            case Tok::Slash:
                op = Op::Product, step = Op::Divide, level = kProduct;
                return true;
            case Tok::Caret:
                op = Op::Power, level = kPower;
                return true;
            default:
                return false;
        }
    }

    // Evaluation recurses once per level of the tree, so the tree's depth is bounded too.
    static void measure(Node& node) {
        // Operands are complete before their parent is made, so looking one level down is enough:
        // operands of depths 1 and 3 give 4.
        for (const Node& arg : node.args) node.depth = std::max(node.depth, arg.depth + 1);
        if (node.depth > kMaxDepth)
            fail(QStringLiteral("Expression nested too deeply"), node.position);
    }
    static void append(Node& chain, Node operand) {
        // Compares with the new operand alone, so a long chain is not scanned again for each
        // operand added.
        chain.depth = std::max(chain.depth, operand.depth + 1);
        if (chain.depth > kMaxDepth)
            fail(QStringLiteral("Expression nested too deeply"), chain.position);
        chain.args.push_back(std::move(operand));
    }
    static Node node(Op op, int position, std::vector<Node> args) {
        Node made;
        made.op = op;
        made.position = position;
        made.args = std::move(args);
        measure(made);
        return made;
    }

    // Applies the operator on top of the stack to the operands it takes. A chain operator joins
    // its left operand when that is a chain of the same operator (all of them group to the
    // left, so (a+b)+c is a+b+c); a run of powers, which group to the right, becomes one chain.
    void reduce(std::vector<Node>& operands, std::vector<Pending>& pending) {
        // A copy, because the entry is popped while its fields are still needed.
        const Pending top = pending.back();
        if (top.prefix) {
            pending.pop_back();
            // Gives back the level that parseExpression counted when it put the prefix on the
            // stack.
            --depth_;
            Node operand = std::move(operands.back());
            operands.pop_back();
            // Filled by moving, since an initializer list would copy the whole subtree.
            std::vector<Node> args;
            args.reserve(1);
            args.push_back(std::move(operand));
            operands.push_back(node(top.op, top.position, std::move(args)));
            return;
        }
        if (top.op == Op::Power) {
            // A run of powers takes one operand more than it has operators: 2 ^ 3 ^ 2 has a run of
            // 2 and takes three. A waiting operator of another kind ends the run. A power in
            // parentheses is already a finished operand and stays a node of its own, so (a ^ b) ^
            // c keeps its grouping.
            size_t run = 0;
            while (run < pending.size() && pending[pending.size() - 1 - run].op == Op::Power) ++run;
            pending.resize(pending.size() - run);
            std::vector<Node> args(
                std::make_move_iterator(operands.end() - static_cast<std::ptrdiff_t>(run + 1)),
                std::make_move_iterator(operands.end()));
            operands.resize(operands.size() - (run + 1));
            const int position = args.front().position;
            operands.push_back(node(Op::Power, position, std::move(args)));
            return;
        }
        pending.pop_back();
        Node right = std::move(operands.back());
        operands.pop_back();
        Node& left = operands.back();
        const bool chained =
            top.op == Op::Or || top.op == Op::And || top.op == Op::Sum || top.op == Op::Product;
        // Just the left operand is tested: 1 - (2 - 3) keeps its right side as a separate node,
        // since joining it would change 2 into -4. The step and the operand are added together,
        // which keeps steps[i - 1] matched with args[i].
        if (chained && left.op == top.op) {
            if (top.op == Op::Sum || top.op == Op::Product)
                left.steps.push_back(Step{top.step, top.position});
            append(left, std::move(right));
            return;
        }
        // A chain holds several operators, each with its position in its step, so the node itself
        // takes the place of its first operand. A comparison has one operator and takes that one's
        // place.
        const int position = chained ? left.position : top.position;
        std::vector<Node> args;
        args.reserve(2);
        args.push_back(std::move(left));
        args.push_back(std::move(right));
        Node made = node(top.op, position, std::move(args));
        if (top.op == Op::Sum || top.op == Op::Product)
            made.steps.push_back(Step{top.step, top.position});
        operands.back() = std::move(made);
    }

    // An expression, up to the first token that cannot go on with it. Operators wait on a stack
    // until one that binds less tightly comes, so chains of operators, however long, are loops;
    // only parentheses and calls recurse.
    Node parseExpression() {
        // In 1 + 2 * 3 - 4 the "*" waits above the "+"; the "-" then reduces first 2 * 3 and next
        // the sum, and at the end 4 joins that sum as its third operand. Both stacks are local, so
        // an expression in parentheses cannot reduce operators waiting outside it.
        std::vector<Node> operands;
        operands.reserve(2);  // most expressions are one operator's two operands
        std::vector<Pending> pending;
        // It stays true after a "not", so "not not a" is accepted, but a sign or a comparison
        // clears it: "a = not b" fails with a missing operand.
        bool andOperand = true;  // "not" may start an operand of "and", "or" and "not" only
        for (;;) {
            for (;;) {
                const Tok kind = peek().kind;
                Op op;
                int level;
                if (kind == Tok::Not && andOperand) {
                    op = Op::Not, level = kNot;
                } else if (kind == Tok::Minus || kind == Tok::Plus) {
                    // A sign binds tighter than "^", so -2 ^ 2 is (-2) ^ 2, which is 4, and 2 ^ -3
                    // needs no parentheses.
                    op = kind == Tok::Minus ? Op::Negate : Op::Positive, level = kUnary;
                    andOperand = false;
                } else {
                    break;
                }
                const int position = take().position;
                // Waiting prefixes become nested nodes, so a long row of them is stopped here,
                // before the tree is built.
                if (++depth_ > kMaxDepth)
                    fail(QStringLiteral("Expression nested too deeply"), position);
                pending.push_back(Pending{op, Op::Literal, level, position, true});
            }
            operands.push_back(parsePrimary());

            Op op;
            Op step;
            int level;
            // The token that ends the expression is left unread for the caller: run expects End
            // there, and close a parenthesis.
            if (!binaryOperator(peek().kind, op, step, level)) break;
            // Finishes waiting operators that bind tighter than the new one, and equally tight
            // ones so that they group to the left. Equal powers keep waiting because they group to
            // the right. Since "not" is looser than a comparison, "not a = b" leaves it waiting
            // and becomes not (a = b).
            while (!pending.empty() &&
                   (pending.back().level > level ||
                    (pending.back().level == level && level != kPower && level != kCompare)))
                reduce(operands, pending);
            // One comparison per operand of "and": a second one ends the expression here.
            if (level == kCompare && !pending.empty() && pending.back().level == kCompare) break;
            // The operator is taken only here, after the comparison check, so a refused second
            // comparison is still the current token and gets named in the error.
            pending.push_back(Pending{op, step, level, take().position, false});
            andOperand = level == kOr || level == kAnd;
        }
        while (!pending.empty()) reduce(operands, pending);
        // Every binary operator has used up one operand, so a single one is left. The move
        // matters: returning the element itself would copy the tree.
        return std::move(operands.back());
    }

    // Parentheses make no node: the inner expression replaces the one prepared here, with its own
    // position. The token reference stays valid after take(), since the token list does not change
    // during parsing.
    Node parsePrimary() {
        const Token& token = peek();
        Node node;
        node.position = token.position;
        switch (token.kind) {
            case Tok::Number:
                node.value = UlmData::number(take().number);
                return node;
            case Tok::Text:
                node.value = UlmData::text(take().text);
                return node;
            case Tok::Name:
                node.name = take().text;
                node.key = node.name.toLower();
                // Spaces are gone by now, so "f (x)" is a call as well. The depth is measured once
                // the arguments are in place.
                if (peek().kind == Tok::LParen) {
                    node.op = Op::Call;
                    parseArguments(node);
                    measure(node);
                } else {
                    node.op = Op::Name;
                }
                return node;
            case Tok::LParen: {
                const int open = take().position;
                DepthGuard guard(depth_, open);
                node = parseExpression();
                close(open, QStringLiteral("\")\""));
                return node;
            }
            default:
                fail(QStringLiteral("Missing operand"), token.position);
        }
    }

    // The guard covers the whole list, so many arguments side by side count as one level. "f()"
    // gives no arguments, while "f(1,)" fails with a missing operand, because a comma must be
    // followed by an expression.
    void parseArguments(Node& call) {
        const int open = take().position;
        DepthGuard guard(depth_, open);
        if (accept(Tok::RParen)) return;
        for (;;) {
            call.args.push_back(parseExpression());
            if (accept(Tok::Comma)) continue;
            close(open, QStringLiteral("\",\" or \")\""));
            return;
        }
    }

    void close(int open, const QString& expected) {
        if (accept(Tok::RParen)) return;
        // When the text runs out there is no token to quote, so the error points at the
        // parenthesis that was opened.
        if (peek().kind == Tok::End) fail(QStringLiteral("Unclosed parenthesis"), open);
        fail(QStringLiteral("Unexpected %1, expected %2").arg(quoted(peek()), expected),
             peek().position);
    }

    const QVector<uint>& c_;
    std::vector<Token> t_;
    size_t i_ = 0;
    // Shared by the guards and the waiting prefixes, so parentheses, calls and signs nested in one
    // another count towards a single limit.
    int depth_ = 0;
};

}  // namespace

// Full code points are used, so a character outside the basic plane counts as one in positions.
// The lexer and the parser both refer to chars, which therefore has to stay alive until run
// returns; the finished tree does not need it.
std::shared_ptr<const Node> parse(const QString& text) {
    const QVector<uint> chars = text.toUcs4();
    std::vector<Token> tokens = Lexer(chars).run();
    // The lexer adds End to every list, so a single token means that there was nothing but space.
    if (tokens.size() == 1) return nullptr;  // blank
    Parser parser(chars, std::move(tokens));
    return std::make_shared<const Node>(parser.run());
}

}  // namespace ulm_detail

namespace ulm {
// Digits and the point are left out, which is how the lexer tells a number from a name by its
// first character.
bool isNameStart(uint c) {
    using ulm_detail::isAsciiLetter;
    return isAsciiLetter(c) || c == '_' || (c > 127 && QChar::isLetter(c));
}
// A point belongs to the name, so "a.b" is one name. Marks are accepted so that a letter followed
// by a separate combining accent is not split.
bool isNamePart(uint c) {
    using ulm_detail::isAsciiDigit;
    using ulm_detail::isAsciiLetter;
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '.' ||
           (c > 127 && (QChar::isLetterOrNumber(c) || QChar::isMark(c)));
}
}  // namespace ulm
