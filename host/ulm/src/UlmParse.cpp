// Lexer and recursive-descent parser of the expression grammar.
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

[[noreturn]] void fail(const QString& what, int position) {
    throw UlmException(what + at(position), position);
}

bool isAsciiDigit(uint c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(uint c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
using ulm::isNamePart;
using ulm::isNameStart;

class Lexer {
  public:
    explicit Lexer(const QVector<uint>& chars) : c_(chars) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        const int n = c_.size();
        while (i_ < n) {
            const uint ch = c_[i_];
            if (QChar::isSpace(ch)) {
                ++i_;
                continue;
            }
            const int start = i_;
            Token token;
            if (isAsciiDigit(ch) || (ch == '.' && i_ + 1 < n && isAsciiDigit(c_[i_ + 1]))) {
                lexNumber(token);
            } else if (ch == '"' || ch == '\'') {
                lexText(token);
            } else if (isNameStart(ch)) {
                lexName(token);
            } else {
                token.kind = lexOperator();
            }
            token.position = start + 1;
            token.length = i_ - start;
            tokens.push_back(std::move(token));
        }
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
        const int open = i_ + 1;
        const int n = c_.size();
        ++i_;
        QVector<uint> content;
        for (;;) {
            if (i_ >= n) fail(QStringLiteral("Unclosed string"), open);
            if (c_[i_] == quote) {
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
        fail(QStringLiteral("Unexpected character \"%1\"").arg(QString::fromUcs4(&ch, 1)), i_ + 1);
    }

    const QVector<uint>& c_;
    int i_ = 0;
};

class Parser {
  public:
    Parser(const QVector<uint>& chars, std::vector<Token> tokens)
        : c_(chars), t_(std::move(tokens)) {}

    Node run() {
        Node root = parseOr();
        if (peek().kind != Tok::End) {
            fail(
                QStringLiteral("Unexpected %1 after the end of the expression").arg(quoted(peek())),
                peek().position);
        }
        return root;
    }

  private:
    // Counts the parser's own recursion, which nested parentheses deepen without deepening the
    // tree; the tree's depth is checked where nodes are built.
    struct DepthGuard {
        DepthGuard(int& depth, int position) : depth_(depth) {
            if (++depth_ > kMaxDepth) {
                --depth_;
                fail(QStringLiteral("Expression nested too deeply"), position);
            }
        }
        ~DepthGuard() { --depth_; }
        int& depth_;
    };

    const Token& peek() const { return t_[i_]; }
    const Token& take() { return t_[i_++]; }
    bool accept(Tok kind) {
        if (peek().kind != kind) return false;
        ++i_;
        return true;
    }

    QString quoted(const Token& token) const {
        return QLatin1Char('"') +
               QString::fromUcs4(c_.constData() + token.position - 1, token.length) +
               QLatin1Char('"');
    }

    Node make(Op op, int position, Node a) {
        Node node;
        node.op = op;
        node.position = position;
        node.args.reserve(1);
        node.args.push_back(std::move(a));
        measure(node);
        return node;
    }
    Node make(Op op, int position, Node a, Node b) {
        Node node;
        node.op = op;
        node.position = position;
        node.args.reserve(2);
        node.args.push_back(std::move(a));
        node.args.push_back(std::move(b));
        measure(node);
        return node;
    }

    // Evaluation recurses once per level of the tree, so the tree's depth is bounded too.
    static void measure(Node& node) {
        for (const Node& arg : node.args) node.depth = std::max(node.depth, arg.depth + 1);
        if (node.depth > kMaxDepth)
            fail(QStringLiteral("Expression nested too deeply"), node.position);
    }

    // A chain of one operator kind: its operands at one level of the tree, in order.
    static Node chain(Op op, Node first) {
        Node node;
        node.op = op;
        node.position = first.position;
        node.args.push_back(std::move(first));
        return node;
    }
    // The chain, or its one operand alone when no operator followed it.
    static Node finish(Node node) {
        if (node.args.size() == 1) return std::move(node.args.front());
        measure(node);
        return node;
    }

    Node parseOr() {
        Node node = chain(Op::Or, parseAnd());
        while (peek().kind == Tok::Or) {
            take();
            node.args.push_back(parseAnd());
        }
        return finish(std::move(node));
    }

    Node parseAnd() {
        Node node = chain(Op::And, parseNot());
        while (peek().kind == Tok::And) {
            take();
            node.args.push_back(parseNot());
        }
        return finish(std::move(node));
    }

    Node parseNot() {
        if (peek().kind == Tok::Not) {
            const int position = take().position;
            DepthGuard guard(depth_, position);
            return make(Op::Not, position, parseNot());
        }
        return parseCompare();
    }

    Node parseCompare() {
        Node left = parseSum();
        Op op;
        switch (peek().kind) {
            case Tok::Equal:
                op = Op::Equal;
                break;
            case Tok::NotEqual:
                op = Op::NotEqual;
                break;
            case Tok::Less:
                op = Op::Less;
                break;
            case Tok::LessEqual:
                op = Op::LessEqual;
                break;
            case Tok::Greater:
                op = Op::Greater;
                break;
            case Tok::GreaterEqual:
                op = Op::GreaterEqual;
                break;
            default:
                return left;
        }
        const int position = take().position;
        return make(op, position, std::move(left), parseSum());
    }

    Node parseSum() {
        Node node = chain(Op::Sum, parseProduct());
        for (;;) {
            Op op;
            switch (peek().kind) {
                case Tok::Plus:
                    op = Op::Add;
                    break;
                case Tok::Minus:
                    op = Op::Subtract;
                    break;
                case Tok::Amp:
                    op = Op::Concat;
                    break;
                default:
                    return finish(std::move(node));
            }
            node.steps.push_back(Step{op, take().position});
            node.args.push_back(parseProduct());
        }
    }

    Node parseProduct() {
        Node node = chain(Op::Product, parsePower());
        for (;;) {
            Op op;
            switch (peek().kind) {
                case Tok::Star:
                    op = Op::Multiply;
                    break;
                case Tok::Slash:
                    op = Op::Divide;
                    break;
                default:
                    return finish(std::move(node));
            }
            node.steps.push_back(Step{op, take().position});
            node.args.push_back(parsePower());
        }
    }

    Node parsePower() {
        Node node = chain(Op::Power, parseUnary());
        while (peek().kind == Tok::Caret) {
            take();
            node.args.push_back(parseUnary());
        }
        return finish(std::move(node));
    }

    Node parseUnary() {
        const Tok kind = peek().kind;
        if (kind == Tok::Minus || kind == Tok::Plus) {
            const int position = take().position;
            DepthGuard guard(depth_, position);
            return make(kind == Tok::Minus ? Op::Negate : Op::Positive, position, parseUnary());
        }
        return parsePrimary();
    }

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
                node = parseOr();
                close(open, QStringLiteral("\")\""));
                return node;
            }
            default:
                fail(QStringLiteral("Missing operand"), token.position);
        }
    }

    void parseArguments(Node& call) {
        const int open = take().position;
        DepthGuard guard(depth_, open);
        if (accept(Tok::RParen)) return;
        for (;;) {
            call.args.push_back(parseOr());
            if (accept(Tok::Comma)) continue;
            close(open, QStringLiteral("\",\" or \")\""));
            return;
        }
    }

    void close(int open, const QString& expected) {
        if (accept(Tok::RParen)) return;
        if (peek().kind == Tok::End) fail(QStringLiteral("Unclosed parenthesis"), open);
        fail(QStringLiteral("Unexpected %1, expected %2").arg(quoted(peek()), expected),
             peek().position);
    }

    const QVector<uint>& c_;
    std::vector<Token> t_;
    size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace

std::shared_ptr<const Node> parse(const QString& text) {
    const QVector<uint> chars = text.toUcs4();
    std::vector<Token> tokens = Lexer(chars).run();
    if (tokens.size() == 1) return nullptr;  // blank
    Parser parser(chars, std::move(tokens));
    return std::make_shared<const Node>(parser.run());
}

}  // namespace ulm_detail

namespace ulm {
bool isNameStart(uint c) {
    using ulm_detail::isAsciiLetter;
    return isAsciiLetter(c) || c == '_' || (c > 127 && QChar::isLetter(c));
}
bool isNamePart(uint c) {
    using ulm_detail::isAsciiDigit;
    using ulm_detail::isAsciiLetter;
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '.' ||
           (c > 127 && (QChar::isLetterOrNumber(c) || QChar::isMark(c)));
}
}  // namespace ulm
