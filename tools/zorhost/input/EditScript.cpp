#include "input/EditScript.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace zorhost {

namespace {

struct OpForm {
    EditOp op;
    QStringList required;
    QStringList optional;
};

const std::vector<std::pair<QString, OpForm>>& opForms() {
    static const std::vector<std::pair<QString, OpForm>> forms = {
        {QStringLiteral("set"),
         {EditOp::Set,
          {QStringLiteral("table"), QStringLiteral("id"), QStringLiteral("field"),
           QStringLiteral("value")},
          {QStringLiteral("flag")}}},
        {QStringLiteral("setExpr"),
         {EditOp::SetExpr,
          {QStringLiteral("table"), QStringLiteral("id"), QStringLiteral("field"),
           QStringLiteral("value")},
          {QStringLiteral("flag")}}},
        {QStringLiteral("insert"),
         {EditOp::Insert,
          {QStringLiteral("table")},
          {QStringLiteral("values"), QStringLiteral("at")}}},
        {QStringLiteral("delete"),
         {EditOp::Delete, {QStringLiteral("table"), QStringLiteral("id")}, {}}},
        {QStringLiteral("move"),
         {EditOp::Move,
          {QStringLiteral("table"), QStringLiteral("from"), QStringLiteral("to")},
          {}}},
        {QStringLiteral("commandMode"), {EditOp::CommandMode, {QStringLiteral("value")}, {}}},
        {QStringLiteral("tableTag"),
         {EditOp::TableTag, {QStringLiteral("table"), QStringLiteral("value")}, {}}},
        {QStringLiteral("beginUpdate"), {EditOp::BeginUpdate, {}, {}}},
        {QStringLiteral("endUpdate"), {EditOp::EndUpdate, {}, {}}},
        {QStringLiteral("cancelUpdate"), {EditOp::CancelUpdate, {}, {}}},
    };
    return forms;
}

// The keys an edit may have, each a slot of the one pass over the edit's keys.
enum Key {
    kOp,
    kDatabase,
    kFailRoutine,
    kExpect,
    kComment,
    kTable,
    kId,
    kField,
    kValue,
    kFlag,
    kValues,
    kAt,
    kFrom,
    kTo,
    kKeyCount
};

// The keys' names, by slot.
const QLatin1String kKeyNames[kKeyCount] = {
    QLatin1String("op"),     QLatin1String("database"), QLatin1String("failRoutine"),
    QLatin1String("expect"), QLatin1String("comment"),  QLatin1String("table"),
    QLatin1String("id"),     QLatin1String("field"),    QLatin1String("value"),
    QLatin1String("flag"),   QLatin1String("values"),   QLatin1String("at"),
    QLatin1String("from"),   QLatin1String("to")};

// The slot of a key's name (a QString or a QLatin1String), or -1 for a key no edit has.
template <typename Name>
int keyOf(const Name& name) {
    for (int key = 0; key < kKeyCount; ++key)
        if (name == kKeyNames[key]) return key;
    return -1;
}

unsigned maskOf(const QStringList& keys) {
    unsigned mask = 0;
    for (const QString& key : keys) mask |= 1u << keyOf(key);
    return mask;
}

// The keys every edit may have.
constexpr unsigned kCommonKeys =
    (1u << kOp) | (1u << kDatabase) | (1u << kFailRoutine) | (1u << kExpect) | (1u << kComment);

// An op's form as masks of key slots: the keys it needs, and all it takes.
struct FormMasks {
    unsigned required = 0;
    unsigned allowed = 0;
};

const std::vector<FormMasks>& formMasks() {
    static const std::vector<FormMasks> masks = [] {
        std::vector<FormMasks> all;
        for (const auto& entry : opForms())
            all.push_back({maskOf(entry.second.required), kCommonKeys |
                                                              maskOf(entry.second.required) |
                                                              maskOf(entry.second.optional)});
        return all;
    }();
    return masks;
}

// An edit's values by key, read in one pass; texts for messages are built only on error. A
// string read straight from a script's text is kept as a text, and made a JSON value only where
// one is needed.
struct EditKeys {
    QJsonValue values[kKeyCount];
    QString texts[kKeyCount];
    RecordValues recordValues;  // an insert's "values" read straight from the text
    unsigned present = 0;
    unsigned textual = 0;  // the keys whose string is in texts
    bool hasRecordValues = false;
    bool has(Key key) const { return present & (1u << key); }
    // The value, undefined when the key is absent.
    QJsonValue operator[](Key key) const {
        if (key == kValues && hasRecordValues) return QJsonValue(recordValues.toObject());
        if (textual & (1u << key)) return QJsonValue(texts[key]);
        return has(key) ? values[key] : QJsonValue(QJsonValue::Undefined);
    }
    bool isString(Key key) const { return textual & (1u << key) || values[key].isString(); }
    // The string, or "" for a value that is not one.
    QString string(Key key) const {
        return textual & (1u << key) ? texts[key] : values[key].toString();
    }
    void set(int key, QJsonValue value) {
        values[key] = std::move(value);
        present |= 1u << key;
    }
    void setRecordValues(RecordValues values) {
        recordValues = std::move(values);
        hasRecordValues = true;
        present |= 1u << kValues;
    }
    void setText(int key, QString text) {
        texts[key] = std::move(text);
        present |= 1u << key;
        textual |= 1u << key;
    }
};

int readInt(const QJsonValue& value, const QString& key, int minimum, const JsonSource& source,
            const JsonPlace& place, const QString& what) {
    if (!isWholeNumber(value) || value.toDouble() < minimum || value.toDouble() > INT_MAX)
        source.fail(place.key(key),
                    QStringLiteral("%1 must be a whole number from %2 to %3, not %4")
                        .arg(what)
                        .arg(minimum)
                        .arg(INT_MAX)
                        .arg(jsonText(value)));
    return static_cast<int>(value.toDouble());
}

QString readString(const EditKeys& keys, Key slot, const QString& key, const JsonSource& source,
                   const JsonPlace& place, const QString& what) {
    QString text = keys.string(slot);
    if (!keys.isString(slot) || text.isEmpty())
        source.fail(place.key(key), QStringLiteral("%1 must be a non-empty string, not %2")
                                        .arg(what, jsonText(keys[slot])));
    return text;
}

// What stays the same from one edit of a script to the next: where the script is, and the
// last table address read (scripts name the same table edit after edit).
struct ScriptReader {
    const JsonSource& source;
    QString scriptPlace;  // the array's JSON path
    QString lastTableText;
    TableAddress lastTable;
};

// Reads an edit from its keys. The object is the edit as parsed, for the message naming a key
// that is not known or that the op does not take (anyUnknown: a key not known is among them).
Edit readEditKeys(EditKeys& keys, bool anyUnknown, const QJsonObject& object, ScriptReader& script,
                  const JsonPlace& place, int index) {
    const JsonSource& source = script.source;
    if (!keys.has(kOp)) source.fail(place, QStringLiteral("the edit has no \"op\""));
    const OpForm* form = nullptr;
    FormMasks masks;
    const QString opName = keys.string(kOp);
    if (keys.isString(kOp)) {
        for (size_t i = 0; i < opForms().size(); ++i) {
            if (opName == opForms()[i].first) {
                form = &opForms()[i].second;
                masks = formMasks()[i];
                break;
            }
        }
    }
    if (!form) {
        QStringList names;
        for (const auto& entry : opForms()) names << entry.first;
        source.fail(place.key(QStringLiteral("op")),
                    QStringLiteral("unknown op %1 (expected %2)")
                        .arg(jsonText(keys[kOp]), names.join(QStringLiteral(", "))));
    }

    Edit edit;
    edit.op = form->op;
    edit.place = EditPlace(script.scriptPlace, index);
    edit.source = source.name();
    if ((keys.present & masks.required) != masks.required) {
        for (const QString& key : form->required)
            if (!(keys.present & (1u << keyOf(key))))
                source.fail(place, QStringLiteral("a %1 edit needs \"%2\"").arg(opName, key));
    }
    if (anyUnknown || (keys.present & ~masks.allowed)) {
        QString unknown;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const int slot = keyOf(it.key());
            if (slot < 0 || !(masks.allowed & (1u << slot))) {
                unknown = it.key();
                break;
            }
        }
        QStringList allowed = form->required + form->optional;
        allowed << QStringLiteral("database") << QStringLiteral("failRoutine")
                << QStringLiteral("comment");
        source.fail(place.key(unknown), QStringLiteral("a %1 edit has no key %2 (it takes %3)")
                                            .arg(opName, jsonText(QJsonValue(unknown)),
                                                 allowed.join(QStringLiteral(", "))));
    }

    if (keys.has(kDatabase))
        edit.database = readString(keys, kDatabase, QStringLiteral("database"), source, place,
                                   QStringLiteral("\"database\""));
    if (keys.has(kFailRoutine)) {
        edit.failRoutine = readString(keys, kFailRoutine, QStringLiteral("failRoutine"), source,
                                      place, QStringLiteral("\"failRoutine\""));
        if (!edit.failRoutine.contains(QLatin1String("::")))
            source.fail(place.key(QStringLiteral("failRoutine")),
                        QStringLiteral("a routine is named as \"Family::routine\", not %1")
                            .arg(jsonText(QJsonValue(edit.failRoutine))));
    }
    if (keys.has(kComment) && !keys.isString(kComment))
        source.fail(place.key(QStringLiteral("comment")),
                    QStringLiteral("a comment must be a string"));
    edit.expect = keys[kExpect];

    if (keys.has(kTable)) {
        const QString text = readString(keys, kTable, QStringLiteral("table"), source, place,
                                        QStringLiteral("\"table\""));
        if (text != script.lastTableText || script.lastTable.isEmpty()) {
            QString error;
            TableAddress address = TableAddress::parse(text, error);
            if (address.isEmpty()) source.fail(place.key(QStringLiteral("table")), error);
            script.lastTable = std::move(address);
            script.lastTableText = text;
        }
        edit.table = script.lastTable;
    }
    if (keys.has(kId))
        edit.id = readInt(keys[kId], QStringLiteral("id"), 1, source, place,
                          QStringLiteral("a record id"));
    if (keys.has(kField))
        edit.field = readString(keys, kField, QStringLiteral("field"), source, place,
                                QStringLiteral("\"field\""));
    if (keys.has(kFlag)) {
        const QJsonValue& flag = keys[kFlag];
        if (!flag.isBool())
            source.fail(
                place.key(QStringLiteral("flag")),
                QStringLiteral("\"flag\" must be true or false, not %1").arg(jsonText(flag)));
        edit.flag = flag.toBool();
    }

    const QJsonValue& v = keys[kValue];
    switch (edit.op) {
        case EditOp::Set:
            if (v.isArray() || v.isObject())
                source.fail(
                    place.key(QStringLiteral("value")),
                    QStringLiteral("a value is null, a boolean, a number or a string, not %1")
                        .arg(jsonTypeName(v)));
            edit.value = v;
            break;
        case EditOp::SetExpr:
            if (!v.isString())
                source.fail(
                    place.key(QStringLiteral("value")),
                    QStringLiteral("an expression is a string, not %1").arg(jsonTypeName(v)));
            edit.value = v;
            break;
        case EditOp::CommandMode:
        case EditOp::TableTag: {
            const std::optional<qint64> whole = wholeNumber(v);
            if (!whole)
                source.fail(
                    place.key(QStringLiteral("value")),
                    QStringLiteral("the value must be a whole number, not %1").arg(jsonText(v)));
            edit.number64 = *whole;
            break;
        }
        case EditOp::Insert: {
            if (keys.hasRecordValues) {
                edit.values = std::move(keys.recordValues);
            } else {
                const QJsonValue& values = keys[kValues];
                if (!values.isUndefined() && !values.isObject())
                    source.fail(
                        place.key(QStringLiteral("values")),
                        QStringLiteral("\"values\" must be an object of field values, not %1")
                            .arg(jsonTypeName(values)));
                edit.values = RecordValues::fromObject(values.toObject());
            }
            if (keys.has(kAt))
                edit.at = readInt(keys[kAt], QStringLiteral("at"), 0, source, place,
                                  QStringLiteral("a position"));
            break;
        }
        case EditOp::Move:
            edit.from = readInt(keys[kFrom], QStringLiteral("from"), 0, source, place,
                                QStringLiteral("a position"));
            edit.to = readInt(keys[kTo], QStringLiteral("to"), 0, source, place,
                              QStringLiteral("a position"));
            break;
        default:
            break;
    }
    if (edit.op == EditOp::CommandMode && (edit.number64 < INT_MIN || edit.number64 > INT_MAX))
        source.fail(place.key(QStringLiteral("value")),
                    QStringLiteral("the command mode must fit 32 bits"));
    return edit;
}

Edit readEdit(const QJsonValue& value, ScriptReader& script, const JsonPlace& place, int index) {
    if (!value.isObject())
        script.source.fail(
            place, QStringLiteral("an edit must be an object, not %1").arg(jsonTypeName(value)));
    const QJsonObject object = value.toObject();
    // One pass over the keys: each known one into its slot; what the op does not take is
    // looked for again only for its message.
    EditKeys keys;
    bool anyUnknown = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const int slot = keyOf(it.key());
        if (slot < 0)
            anyUnknown = true;
        else
            keys.set(slot, it.value());
    }
    return readEditKeys(keys, anyUnknown, object, script, place, index);
}

// Reads the plainest scripts straight from their text, with no document in between: an array
// of objects whose keys are known edit keys, each once, and whose values are ASCII strings
// without escapes, numbers, true, false or null (an insert's "values" an object of such under
// such keys), all in strict JSON with JSON's white space.
// Such a text is one the parser accepts whole, and each value is read as the parser reads it
// (a number without fraction or exponent as a 64-bit integer where it fits). For any other text
// it gives up, as it does for a script whose edits are wrong: then the script is read from its
// document, whose messages are the script's.
class FlatScript {
  public:
    FlatScript(const QByteArray& text, const JsonSource& source)
        : p_(text.constData()), end_(text.constData() + text.size()), source_(source) {}

    // The edits, or false when the text is not of this plainest form or an edit is wrong.
    bool read(std::vector<Edit>& edits) {
        space();
        if (!take('[')) return false;
        ScriptReader script{source_, QStringLiteral("$"), QString(), TableAddress()};
        const JsonPlace root;
        const QJsonObject none;
        // Room for every edit at once, so that none is moved as the list grows: each has one
        // "op", and a count of those is at least the count of edits.
        edits.reserve(occurrences(R"("op")"));
        space();
        if (!take(']')) {
            for (int i = 0;; ++i) {
                EditKeys keys;
                if (!object(keys)) return false;
                try {
                    edits.push_back(readEditKeys(keys, false, none, script, root.index(i), i));
                } catch (const RunnerError&) {
                    return false;
                }
                edits.back().number = i + 1;
                space();
                if (take(']')) break;
                if (!take(',')) return false;
                space();
            }
        }
        space();
        return p_ == end_;
    }

  private:
    size_t occurrences(std::string_view word) const {
        const std::string_view text(p_, static_cast<size_t>(end_ - p_));
        size_t count = 0;
        for (size_t at = text.find(word); at != std::string_view::npos;
             at = text.find(word, at + word.size()))
            ++count;
        return count;
    }
    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool take(char c) {
        if (p_ >= end_ || *p_ != c) return false;
        ++p_;
        return true;
    }
    // At the opening quote: printable ASCII up to the closing one, no escape.
    bool string(std::string_view& text) {
        if (!take('"')) return false;
        const char* start = p_;
        while (p_ < end_ && *p_ != '"') {
            if (*p_ < 0x20 || *p_ > 0x7e || *p_ == '\\') return false;
            ++p_;
        }
        text = std::string_view(start, static_cast<size_t>(p_ - start));
        return take('"');
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // A number in JSON's form.
    bool number(QJsonValue& value) {
        const char* start = p_;
        take('-');
        if (take('0')) {
        } else if (p_ < end_ && digit(*p_) && *p_ != '0') {
            while (p_ < end_ && digit(*p_)) ++p_;
        } else {
            return false;
        }
        bool whole = true;
        if (take('.')) {
            whole = false;
            if (p_ >= end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (!take('+')) take('-');
            if (p_ >= end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (whole) {
            qint64 n = 0;
            const auto [end, error] = std::from_chars(start, p_, n);
            if (error == std::errc() && end == p_) {
                value = QJsonValue(n);
                return true;
            }
            return false;  // past 64 bits: the document's reading keeps its spelling for messages
        }
        double d = 0;
        const auto [end, error] = std::from_chars(start, p_, d);
        if (error != std::errc() || end != p_ || !std::isfinite(d)) return false;
        value = QJsonValue(d);
        return true;
    }
    bool word(const char* text, QJsonValue value, QJsonValue& into) {
        const size_t size = strlen(text);
        if (static_cast<size_t>(end_ - p_) < size || memcmp(p_, text, size) != 0) return false;
        p_ += size;
        into = std::move(value);
        return true;
    }
    // A scalar: a string into textValue (isText set), any other into value. Names (a value
    // that is not data) are shared by all edits that give them.
    bool scalar(QJsonValue& value, QString& textValue, bool& isText, bool data) {
        if (p_ >= end_) return false;
        switch (*p_) {
            case '"': {
                std::string_view text;
                if (!string(text)) return false;
                textValue = data ? latin1(text) : name(text);
                isText = true;
                return true;
            }
            case 't':
                return word("true", QJsonValue(true), value);
            case 'f':
                return word("false", QJsonValue(false), value);
            case 'n':
                return word("null", QJsonValue(QJsonValue::Null), value);
            default:
                return number(value);
        }
    }
    // The members of an object, at its '{': member(key) reads the value after each key.
    template <typename Member>
    bool members(Member member) {
        if (!take('{')) return false;
        space();
        if (take('}')) return true;
        for (;;) {
            std::string_view name;
            if (!string(name)) return false;
            space();
            if (!take(':')) return false;
            space();
            if (!member(name)) return false;
            space();
            if (take('}')) return true;
            if (!take(',')) return false;
            space();
        }
    }
    bool object(EditKeys& keys) {
        return members([&](std::string_view name) {
            const int slot = keyOf(QLatin1String(name.data(), static_cast<int>(name.size())));
            if (slot < 0 || keys.present & (1u << slot)) return false;
            QJsonValue value;
            QString text;
            bool isText = false;
            if (slot == kValues && p_ < end_ && *p_ == '{') {
                RecordValues record;
                if (!values(record)) return false;
                keys.setRecordValues(std::move(record));
                return true;
            }
            if (!scalar(value, text, isText, slot == kValue || slot == kExpect)) {
                return false;
            }
            if (isText)
                keys.setText(slot, std::move(text));
            else
                keys.set(slot, std::move(value));
            return true;
        });
    }
    // An insert's values: an object of such scalars under such keys, each once.
    bool values(RecordValues& into) {
        return members([&](std::string_view name) {
            QJsonValue value;
            QString text;
            bool isText = false;
            QString key = this->name(name);
            if (!scalar(value, text, isText, true)) return false;
            return into.insertAscii(std::move(key), isText ? QJsonValue(text) : std::move(value));
        });
    }

    static QString latin1(std::string_view text) {
        return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    }
    // A name as a text shared with every other place that gives it: scripts give the same
    // few op, table and field names edit after edit. The texts are views into the script.
    QString name(std::string_view text) {
        const auto found = names_.find(text);
        if (found != names_.end()) return found->second;
        QString made = latin1(text);
        if (names_.size() < kMaxNames) names_.emplace(text, made);
        return made;
    }

    static constexpr size_t kMaxNames = 4096;  // past that, names are made anew
    const char* p_;
    const char* end_;
    const JsonSource& source_;
    std::unordered_map<std::string_view, QString> names_;
};

}  // namespace

QString EditPlace::toString() const {
    if (index_ < 0) return script_;
    return script_ + QLatin1Char('[') + QString::number(index_) + QLatin1Char(']');
}

QString editOpName(EditOp op) {
    for (const auto& [name, form] : opForms())
        if (form.op == op) return name;
    return QString();
}

std::vector<Edit> readEdits(const QJsonValue& value, const JsonSource& source,
                            const JsonPlace& place) {
    if (!value.isArray())
        source.fail(
            place,
            QStringLiteral("an edit script is an array of edits, not %1").arg(jsonTypeName(value)));
    const QJsonArray array = value.toArray();
    std::vector<Edit> edits;
    edits.reserve(array.size());
    ScriptReader script{source, place.toString(), QString(), TableAddress()};
    for (int i = 0; i < array.size(); ++i) {
        edits.push_back(readEdit(array[i], script, place.index(i), i));
        edits.back().number = i + 1;
    }
    return edits;
}

std::vector<Edit> readEditText(const QByteArray& text, const JsonSource& source) {
    std::vector<Edit> edits;
    if (FlatScript(text, source).read(edits)) return edits;
    return readEdits(documentRoot(parseJson(text, source.name())), source, JsonPlace());
}

std::vector<Edit> loadEditFile(const QString& fileName) {
    return readEditText(readInputFile(fileName), JsonSource(displayName(fileName)));
}

}  // namespace zorhost
