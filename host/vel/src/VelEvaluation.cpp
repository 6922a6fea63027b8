// The evaluation of calculated and expression fields: a calculated field's formula, an
// expression field's text, the cycles either can form, and setExpressions, which evaluates
// every text of a record before it writes any.
#include <algorithm>
#include <map>
#include <utility>

#include "VelImpl.h"

using namespace vel_detail;

namespace vel_detail {

namespace {

// The platform's own calls between a formula that names a calculated field and that field's
// formula (the scope, the field, the read), charged to the evaluation budget with each field.
constexpr int kCalculatedFieldFrames = 3;

// The calculated fields that reads on this thread are evaluating now, and the values found
// since the outermost of them began: a field being evaluated that is read again is a cycle, and
// a field that one read reaches along several paths (a diamond) is evaluated once. Nothing
// writes while a formula is evaluated, so the values hold until the outermost read ends.
using CalculatedKey = std::pair<const RecordImpl*, int>;
struct CalculatedReads {
    std::vector<CalculatedKey> evaluating;
    std::map<CalculatedKey, VelFieldValue> known;
};
thread_local CalculatedReads calculatedReads;

class Evaluating {
  public:
    explicit Evaluating(const CalculatedKey& key) { calculatedReads.evaluating.push_back(key); }
    ~Evaluating() {
        calculatedReads.evaluating.pop_back();
        if (calculatedReads.evaluating.empty()) calculatedReads.known.clear();
    }
    Evaluating(const Evaluating&) = delete;
    Evaluating& operator=(const Evaluating&) = delete;
};

// The expression fields whose texts are being evaluated on this thread, and the texts that
// setExpressions holds for one record until each is evaluated. An expression field's value is
// its text evaluated on the other values of its record: a text that reaches its own field
// (directly, through calculated fields, or through another text being evaluated) is a cycle.
struct PendingText {
    int field;
    QString text;
    bool done;
    QVariant value;
};
struct ExpressionReads {
    std::vector<CalculatedKey> evaluating;
    const RecordImpl* record = nullptr;
    std::vector<PendingText>* pending = nullptr;
};
thread_local ExpressionReads expressionReads;

}  // namespace

// The value of a text evaluated for a field of a record, as the field's type holds it: null when
// it does not evaluate or gives what the type cannot hold.
QVariant evaluateText(const RecordImpl& record, int field, const QString& text) {
    if (text.trimmed().isEmpty()) return QVariant();
    ExpressionReads& reads = expressionReads;
    const bool ownValue = record.fieldSchema(field).kind == vfkExpression;
    if (ownValue) reads.evaluating.emplace_back(&record, field);
    struct Pop {
        bool active;
        ~Pop() {
            if (active) expressionReads.evaluating.pop_back();
        }
    } pop{ownValue};
    try {
        VelRecordScope scope(
            Access::record(std::const_pointer_cast<RecordImpl>(record.shared_from_this())));
        const UlmData data = velEngine().defaultUlmEngine().evaluate(text, &scope);
        bool ok = true;
        QVariant value = convertTo(record.fieldSchema(field).type, data.toVariant(), ok);
        return ok ? value : QVariant();
    } catch (const VelException&) {
        throw;  // a field it reads depends on itself or nests past the budget
    } catch (const PaxException&) {
        return QVariant();  // an expression that does not evaluate leaves the value null
    }
}

bool expressionInput(const RecordImpl& record, int field, QVariant& value) {
    ExpressionReads& reads = expressionReads;
    if (reads.evaluating.empty()) return false;
    const CalculatedKey key(&record, field);
    if (std::find(reads.evaluating.begin(), reads.evaluating.end(), key) != reads.evaluating.end())
        throw VelException(QStringLiteral("expression field %1.%2 depends on itself: its "
                                          "expression reaches it again")
                               .arg(record.table->fullName, record.fieldSchema(field).name));
    if (!reads.pending || reads.record != &record) return false;
    for (PendingText& pending : *reads.pending) {
        if (pending.field != field) continue;
        if (!pending.done) {
            pending.value = evaluateText(record, field, pending.text);
            pending.done = true;
        }
        value = pending.value;
        return true;
    }
    return false;
}

VelFieldValue RecordImpl::read(int field) const {
    const FieldSchemaImpl& schema = fieldSchema(field);
    if (schema.kind != vfkCalculated) return stored(field);
    const CalculatedKey key(this, field);
    CalculatedReads& reads = calculatedReads;
    const auto known = reads.known.find(key);
    if (known != reads.known.end()) return known->second;
    if (std::find(reads.evaluating.begin(), reads.evaluating.end(), key) != reads.evaluating.end())
        throw VelException(QStringLiteral("calculated field %1.%2 depends on itself: its formula "
                                          "reaches it again")
                               .arg(table->fullName, schema.name));
    const Evaluating evaluating(key);
    VelFieldValue result;
    try {
        const ulm::UlmFrames frames(kCalculatedFieldFrames);
        VelRecordScope scope(
            Access::record(std::const_pointer_cast<RecordImpl>(shared_from_this())));
        const UlmData data = schema.formula.evaluate(velEngine().defaultUlmEngine(), &scope);
        bool ok = true;
        result.data = convertTo(schema.type, data.toVariant(), ok);
        if (!ok) result.data = QVariant();
    } catch (const VelException&) {
        throw;  // a field further in that depends on itself or ran out of budget
    } catch (const UlmNestingException&) {
        throw VelException(
            QStringLiteral("calculated field %1.%2: formulas nested past the evaluation budget "
                           "of %3 frames")
                .arg(table->fullName, schema.name)
                .arg(ulm::kEvaluationFrames));
    } catch (const PaxException&) {
        result.data = QVariant();  // a formula that does not evaluate on these values
    }
    reads.known.emplace(key, result);
    return result;
}

}  // namespace vel_detail

void VelRecord::setExpressions(const std::vector<std::pair<QString, QString>>& texts, bool flag) {
    if (!impl_) return;
    std::vector<PendingText> pending;
    pending.reserve(texts.size());
    for (const auto& [name, text] : texts)
        pending.push_back(PendingText{impl_->requireField(name), text, false, QVariant()});
    {
        // Every text is evaluated before any is written, so that no handler runs in between.
        ExpressionReads& reads = expressionReads;
        struct Hold {
            ExpressionReads& reads;
            const RecordImpl* record;
            std::vector<PendingText>* pending;
            ~Hold() {
                reads.record = record;
                reads.pending = pending;
            }
        } hold{reads, reads.record, reads.pending};
        reads.record = impl_.get();
        reads.pending = &pending;
        for (PendingText& text : pending) {
            if (text.done) continue;
            text.value = evaluateText(*impl_, text.field, text.text);
            text.done = true;
        }
    }
    for (const PendingText& text : pending)
        writeField(*impl_, text.field, VelFieldValue{text.value, text.text}, flag, text.text);
}
