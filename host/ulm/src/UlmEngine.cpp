#include "ulm/UlmEngine.h"

#include "pax/PaxUtils.h"

#include <algorithm>
#include <cmath>

#include "UlmNode.h"

namespace {

// The cache holds the texts of one editing session; texts built from changing values (codes
// replaced by amounts) would otherwise grow it without end. Cleared whole when full.
constexpr int kCacheLimit = 4096;
// Texts met once are only remembered by hash, in a table of this many slots: a text that comes
// once (each record's own expression, as a project is read) costs no place in the cache.
constexpr size_t kSeenSlots = 4096;

using Args = std::vector<UlmData>;

UlmData number(double value) {
    return UlmData::number(value);
}

// Negative digits round to the left of the point: FRound(1234, -2) gives 1200.
UlmData roundTo(const UlmCall&, const Args& args) {
    return number(ulm::fround(args[0].asFloat(), args[1].asInteger()));
}
UlmData amountInWords(const UlmCall&, const Args& args) {
    return UlmData::text(ulm::rmbNum(args[0].asFloat()));
}
UlmData absoluteOf(const UlmCall&, const Args& args) {
    return number(std::fabs(args[0].asFloat()));
}
// Cuts towards zero, unlike Floor: for -2.5 this gives -2 and Floor gives -3.
UlmData truncated(const UlmCall&, const Args& args) {
    return number(std::trunc(args[0].asFloat()));
}
UlmData ceilingOf(const UlmCall&, const Args& args) {
    return number(std::ceil(args[0].asFloat()));
}
UlmData floorOf(const UlmCall&, const Args& args) {
    return number(std::floor(args[0].asFloat()));
}
UlmData squareRootOf(const UlmCall&, const Args& args) {
    const double x = args[0].asFloat();
    // Position 0, since a function does not know where it was called; evaluateCall catches the
    // error and adds the name and position.
    if (x < 0) throw UlmException(QStringLiteral("Square root of a negative number"), 0);
    return number(std::sqrt(x));
}
UlmData minimumOf(const UlmCall&, const Args& args) {
    // Starting from the first argument needs at least one, which the registration demands.
    double result = args[0].asFloat();
    for (const UlmData& arg : args) result = std::min(result, arg.asFloat());
    return number(result);
}
UlmData maximumOf(const UlmCall&, const Args& args) {
    double result = args[0].asFloat();
    for (const UlmData& arg : args) result = std::max(result, arg.asFloat());
    return number(result);
}

}  // namespace

namespace ulm_detail {

// Its address is what evaluateCall looks for in order to evaluate one branch only. Called as a
// plain function, it picks between values already computed.
UlmData builtinIf(const UlmCall&, const std::vector<UlmData>& args) {
    return args[args[0].asBoolean() ? 1 : 2];
}

}  // namespace ulm_detail

namespace {
// One count per thread, so evaluations started from inside a function or a name getter add to
// those already running.
thread_local int framesInUse = 0;
}

namespace ulm {
UlmFrames::UlmFrames(int count, int position) : count_(count) {
    // Checked before the count is raised: a constructor that throws gets no destructor call, so
    // nothing would give the frames back.
    if (framesInUse + count > kEvaluationFrames) {
        QString message = QStringLiteral("Expression evaluation nested deeper than %1 frames")
                              .arg(kEvaluationFrames);
        if (position > 0) message += QStringLiteral(" at position %1").arg(position);
        throw UlmNestingException(message, position);
    }
    framesInUse += count;
}
UlmFrames::~UlmFrames() {
    framesInUse -= count_;
}
int evaluationFramesInUse() {
    return framesInUse;
}
}  // namespace ulm

UlmData UlmExpression::evaluate(const UlmEngine& engine, const UlmScope* scope) const {
    if (!root_) return UlmData();
    const UlmCall call{engine, scope};
    try {
        return ulm_detail::evaluate(*root_, call);
    } catch (const ulm_detail::NoValue&) {
        // Infinity and not-a-number, wherever they arise, are no value a field can hold or a
        // file can keep, and no operand that gives another a value.
        return UlmData();
    }
}

void UlmParser::setExpression(const QString& text) {
    // Cleared first, so that a text that fails to parse leaves an empty expression and not the
    // previous one.
    expression_ = UlmExpression();
    result_ = UlmData();
    expression_ = engine_->parse(text);
}

void UlmParser::evaluate(const UlmScope* scope) {
    // Likewise, an evaluation that throws leaves a null result, not a stale one.
    result_ = UlmData();
    result_ = expression_.evaluate(*engine_, scope);
}

UlmEngine::UlmEngine() {
    registerFunction(QStringLiteral("FRound"), 2, 2, roundTo);
    registerFunction(QStringLiteral("Round"), 2, 2, roundTo);
    registerFunction(QStringLiteral("RMBNum"), 1, 1, amountInWords);
    // Registered as the bare function pointer: wrapped in a lambda, it would no longer be
    // recognised and both branches would be evaluated.
    registerFunction(QStringLiteral("If"), 3, 3, ulm_detail::builtinIf);
    registerFunction(QStringLiteral("IIf"), 3, 3, ulm_detail::builtinIf);
    registerFunction(QStringLiteral("Abs"), 1, 1, absoluteOf);
    registerFunction(QStringLiteral("Int"), 1, 1, truncated);
    registerFunction(QStringLiteral("Ceil"), 1, 1, ceilingOf);
    registerFunction(QStringLiteral("Floor"), 1, 1, floorOf);
    registerFunction(QStringLiteral("Sqrt"), 1, 1, squareRootOf);
    // A negative maximum means no upper limit.
    registerFunction(QStringLiteral("Min"), 1, -1, minimumOf);
    registerFunction(QStringLiteral("Max"), 1, -1, maximumOf);
}

UlmEngine::~UlmEngine() = default;

void UlmEngine::registerFunction(const QString& name, int minArgs, int maxArgs,
                                 UlmFunction function) {
    // A later registration under the same name, in whatever case, replaces the earlier one,
    // built-ins included.
    functions_.insert(name.toLower(),
                      FunctionEntry{std::max(minArgs, 0), maxArgs, std::move(function)});
}

void UlmEngine::registerName(const QString& name, UlmNameGetter getter) {
    names_.insert(name.toLower(), getter);
}

UlmExpression UlmEngine::parse(const QString& text) const {
    const auto cached = cache_.constFind(text);
    if (cached != cache_.constEnd()) return cached.value();
    // The engine outlives the libraries that hand it texts: keep characters of its own.
    const QString owned = pax::ownedCopy(text);
    UlmExpression expression;
    expression.root_ = ulm_detail::parse(owned);  // throws before anything is cached
    expression.text_ = owned;
    // A hash is marked odd, so that an empty slot (0) matches no text.
    const uint mark = qHash(owned) | 1u;
    if (seenOnce_.empty()) seenOnce_.assign(kSeenSlots, 0);
    uint& seen = seenOnce_[(mark >> 1) % kSeenSlots];
    if (seen != mark) {
        seen = mark;
        return expression;
    }
    if (cache_.size() >= kCacheLimit) cache_.clear();
    cache_.insert(owned, expression);
    return expression;
}

UlmData UlmEngine::evaluate(const QString& text, const UlmScope* scope) const {
    return parse(text).evaluate(*this, scope);
}

const UlmEngine::FunctionEntry* UlmEngine::findFunction(const QString& name) const {
    // toLower shares the text when it is lower case already, as evaluation passes it.
    const auto found = functions_.constFind(name.toLower());
    // The pointer leads into the table, so use it before any registration changes the table.
    return found == functions_.constEnd() ? nullptr : &found.value();
}

const UlmNameGetter* UlmEngine::findName(const QString& name) const {
    const auto found = names_.constFind(name.toLower());
    return found == names_.constEnd() ? nullptr : &found.value();
}
