#include "input/ProjectStream.h"

#include <rapidjson/reader.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/RunnerError.h"
#include "input/JsonInput.h"
#include "input/Records.h"
#include "pax/PaxException.h"
#include "vel/VelRecord.h"
#include "vel/VelSchema.h"

namespace zorhost {

namespace {

// Thrown where the text is not one this reader takes; the reading gives up.
struct NotTaken {};

[[noreturn]] void giveUp() {
    throw NotTaken();
}

// Deeper than any project nests, and well inside the document reader's bound.
constexpr int kMaxDepth = 1000;

// Strings and numbers as the text gives them, numbers read as the document reader reads them.
constexpr unsigned kFlags =
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;

// A scalar value of the text. Strings are the reader's decoded UTF-8, valid during the event.
struct Scalar {
    enum Kind { Null, Bool, Whole, Real, Text } kind = Null;
    bool boolean = false;
    qint64 whole = 0;
    double real = 0;
    std::string_view text;
};

// A number as the document reader reads it: a whole number written without fraction or
// exponent as a 64-bit integer where it fits, any other as a double (past 64 bits keeping its
// spelling for messages). One it refuses or reads otherwise (past the range of a double, or so
// small that it is no longer a normal double) is not taken.
Scalar numberOf(const char* start, size_t size) {
    Scalar number;
    const char* end = start + size;
    const std::string_view token(start, size);
    if (token.find_first_of(".eE") == std::string_view::npos) {
        const auto [stop, error] = std::from_chars(start, end, number.whole);
        if (error == std::errc() && stop == end) {
            number.kind = Scalar::Whole;
            return number;
        }
        rememberNumberSpelling(QByteArray(start, static_cast<int>(size)));
    }
    const auto [stop, error] = std::from_chars(start, end, number.real);
    if (stop != end) giveUp();
    if (error == std::errc::result_out_of_range) {
        // Too small for a double: the document reader reads it as 0 (keeping its sign).
        const std::string copy(token);
        number.real = std::strtod(copy.c_str(), nullptr);
        if (number.real != 0) giveUp();
    } else if (error != std::errc()) {
        giveUp();
    }
    if (!std::isfinite(number.real) || (number.real != 0 && !std::isnormal(number.real))) giveUp();
    number.kind = Scalar::Real;
    return number;
}

// A decoded string as the document reader reads it. A lone surrogate (which an escape can
// spell) the UTF-8 decoder would read otherwise: not taken.
QString textOf(std::string_view text) {
    for (size_t i = text.find('\xED'); i != std::string_view::npos; i = text.find('\xED', i + 1))
        if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) giveUp();
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QJsonValue jsonOf(const Scalar& value) {
    switch (value.kind) {
        case Scalar::Null:
            return QJsonValue(QJsonValue::Null);
        case Scalar::Bool:
            return QJsonValue(value.boolean);
        case Scalar::Whole:
            return QJsonValue(value.whole);
        case Scalar::Real:
            return QJsonValue(value.real);
        case Scalar::Text:
            break;
    }
    return QJsonValue(textOf(value.text));
}

// The id a record's "$id" gives, from 1 to 2^31-1; any other is not taken.
int idOf(const Scalar& value) {
    if (value.kind == Scalar::Whole && value.whole >= 1 && value.whole <= INT_MAX)
        return static_cast<int>(value.whole);
    if (value.kind == Scalar::Real && value.real >= 1 && value.real <= INT_MAX &&
        std::trunc(value.real) == value.real)
        return static_cast<int>(value.real);
    giveUp();
}

// A data field's value, converted as fieldValueFromJson converts it; a mismatch is not taken.
QVariant dataOf(VelDataType type, const Scalar& value) {
    if (value.kind == Scalar::Null) return QVariant();
    switch (type) {
        case VelDataType::Boolean:
            if (value.kind == Scalar::Bool) return value.boolean;
            break;
        case VelDataType::Integer:
            if (value.kind == Scalar::Whole) return static_cast<qlonglong>(value.whole);
            if (value.kind == Scalar::Real && std::trunc(value.real) == value.real &&
                std::fabs(value.real) < 9223372036854775808.0)
                return static_cast<qlonglong>(value.real);
            break;
        case VelDataType::Float:
            if (value.kind == Scalar::Whole) return static_cast<double>(value.whole);
            if (value.kind == Scalar::Real) return value.real;
            break;
        case VelDataType::String:
            if (value.kind == Scalar::Text) return textOf(value.text);
            break;
    }
    giveUp();
}

bool isIdKey(std::string_view key) {
    return key == "$id";
}

// The events of the reader, each scalar made one Scalar; a handler gives the rest.
template <typename Derived>
class Events {
  public:
    bool Null() { return self().scalar(Scalar()); }
    bool Bool(bool b) {
        Scalar value;
        value.kind = Scalar::Bool;
        value.boolean = b;
        return self().scalar(value);
    }
    bool RawNumber(const char* text, rapidjson::SizeType size, bool /*copy*/) {
        return self().scalar(numberOf(text, size));
    }
    bool String(const char* text, rapidjson::SizeType size, bool /*copy*/) {
        Scalar value;
        value.kind = Scalar::Text;
        value.text = std::string_view(text, size);
        return self().scalar(value);
    }
    // Numbers come as raw text only.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

  private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

// Parses the value at offset of text (to its end with whole, else the one value there) with the
// handler; false when the text is not JSON or the handler stopped.
template <typename Handler>
bool parse(const QByteArray& text, size_t offset, Handler& handler, bool whole) {
    rapidjson::StringStream stream(text.constData() + offset);
    handler.stream = &stream;
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        whole ? reader.Parse<kFlags>(stream, handler)
              : reader.Parse<kFlags | rapidjson::kParseStopWhenDoneFlag>(stream, handler);
    // A NUL byte ends the reader's text early: what follows it must be read too.
    return !result.IsError() && (!whole || offset + stream.Tell() == size_t(text.size()));
}

// The ids of the records of an array: its elements must be objects, each with at most one
// "$id".
class IdScan : public Events<IdScan> {
  public:
    rapidjson::StringStream* stream = nullptr;
    std::vector<int> ids;

    bool StartObject() { return open(); }
    bool StartArray() {
        if (depth_ == 0) {
            ++depth_;
            return true;
        }
        return open();
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
    bool Key(const char* text, rapidjson::SizeType size, bool) {
        if (depth_ != 2) return true;
        idNext_ = isIdKey(std::string_view(text, size));
        if (idNext_ && idSeen_) giveUp();
        idSeen_ = idSeen_ || idNext_;
        return true;
    }
    bool scalar(const Scalar& value) {
        if (depth_ == 1) giveUp();  // a record that is no object
        if (depth_ == 2 && idNext_) ids.back() = idOf(value);
        idNext_ = false;
        return true;
    }

  private:
    bool open() {
        if (depth_ == 1) {
            ids.push_back(0);
            idSeen_ = false;
        } else if (depth_ == 2 && idNext_) {
            giveUp();  // an id that is an object or an array
        }
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        idNext_ = false;
        return true;
    }
    int depth_ = 0;
    bool idNext_ = false;
    bool idSeen_ = false;
};

// The field positions of a table by the keys of its records as the text spells them: a record
// mostly gives its keys in the order the one before it did, so each position remembers its
// last key.
class KeyFields {
  public:
    static constexpr int kId = -2;
    explicit KeyFields(const VelTableSchema& schema) : fields_(schema.fieldSchemas()) {
        for (int i = 0; i < fields_.count(); ++i) {
            kinds_.push_back(fields_[i].fieldKind());
            types_.push_back(fields_[i].dataType());
            names_.push_back(fields_[i].name());
        }
        seen_.assign(kinds_.size(), 0);
    }
    // The field a key names (kId for "$id"); a key that names none, or one that an earlier key
    // of the record named, is not taken.
    int find(std::string_view key, size_t position) {
        if (position < last_.size() && last_[position].first == key)
            return mark(last_[position].second);
        auto it = byKey_.find(std::string(key));
        int index = 0;
        if (it != byKey_.end()) {
            index = it->second;
        } else {
            index = isIdKey(key) ? kId : fields_.indexOf(textOf(key));
            byKey_.emplace(std::string(key), index);
        }
        if (position >= last_.size()) last_.resize(position + 1);
        last_[position] = {std::string(key), index};
        return mark(index);
    }
    void beginRecord() { ++record_; }
    int kind(int index) const { return kinds_[static_cast<size_t>(index)]; }
    VelDataType type(int index) const { return types_[static_cast<size_t>(index)]; }
    const QString& name(int index) const { return names_[static_cast<size_t>(index)]; }

  private:
    int mark(int index) {
        if (index == kId) return index;
        if (index < 0 || seen_[static_cast<size_t>(index)] == record_) giveUp();
        seen_[static_cast<size_t>(index)] = record_;
        return index;
    }
    VelFieldSchemas fields_;
    std::vector<int> kinds_;
    std::vector<VelDataType> types_;
    std::vector<QString> names_;
    std::unordered_map<std::string, int> byKey_;
    std::vector<std::pair<std::string, int>> last_;
    std::vector<quint64> seen_;  // per field, the last record that named it
    quint64 record_ = 0;
};

void fillRecords(const QByteArray& text, const VelTable& table, size_t offset,
                 const std::vector<int>& explicitIds);

// Fills the records of one array, made already with their ids, from the text: the values of a
// record as fillRecordValues sets them, then the record is appended, then its nested records
// are read, as readRecords does.
class RecordFill : public Events<RecordFill> {
  public:
    rapidjson::StringStream* stream = nullptr;

    RecordFill(const QByteArray& text, size_t offset, VelTable table, std::vector<VelRecord> made)
        : text_(text),
          offset_(offset),
          table_(std::move(table)),
          made_(std::move(made)),
          fields_(table_.tableSchema()) {}

    bool StartObject() {
        if (skip_ || depth_ >= 2) return nested(true);
        if (depth_ != 1) giveUp();
        ++depth_;
        fields_.beginRecord();
        position_ = 0;
        return true;
    }
    bool StartArray() {
        if (skip_ || depth_ >= 2) return nested(false);
        if (depth_ != 0) giveUp();
        ++depth_;
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType size, bool) {
        const std::string_view key(text, size);
        if (skip_) return true;
        if (depth_ == 3) {  // a saved expression's own keys
            if (key == "expr" && !(saved_ & kSavedExpr)) {
                savedKey_ = kSavedExpr;
            } else if (key == "value" && !(saved_ & kSavedValue)) {
                savedKey_ = kSavedValue;
            } else {
                giveUp();
            }
            return true;
        }
        field_ = fields_.find(key, position_++);
        return true;
    }
    bool scalar(const Scalar& value) {
        if (skip_) return true;
        if (depth_ == 3) return savedScalar(value);
        if (depth_ != 2) giveUp();  // a record that is no object
        if (field_ == KeyFields::kId) return true;
        const VelRecord& record = made_[record_];
        switch (fields_.kind(field_)) {
            case vfkCalculated:
                return true;
            case vfkTable:
                if (value.kind != Scalar::Null) giveUp();
                return true;
            case vfkExpression:
                if (value.kind == Scalar::Null) return true;
                if (value.kind != Scalar::Text) giveUp();
                expressions_.emplace_back(fields_.name(field_), textOf(value.text));
                return true;
            default: {
                const QVariant data = dataOf(fields_.type(field_), value);
                if (data.isValid()) record.field(field_).setValue(data);
                return true;
            }
        }
    }
    bool EndObject(rapidjson::SizeType) {
        if (skip_) return unnest();
        if (depth_ == 3) return endSaved();
        --depth_;
        endRecord();
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        if (skip_) return unnest();
        --depth_;
        return true;
    }

  private:
    static constexpr unsigned kSavedExpr = 1;
    static constexpr unsigned kSavedValue = 2;

    // An object or an array as a record's value, or inside one.
    bool nested(bool isObject) {
        if (skip_) {
            ++skip_;
            return true;
        }
        if (depth_ == 3) giveUp();  // a saved expression's value is a scalar
        if (field_ == KeyFields::kId) giveUp();
        const int kind = fields_.kind(field_);
        if (kind == vfkExpression && isObject) {
            ++depth_;
            saved_ = 0;
            savedText_.clear();
            savedData_ = QVariant();
            return true;
        }
        if (kind == vfkTable && !isObject) {
            nested_.emplace_back(field_, offset_ + stream->Tell() - 1);
        } else if (kind != vfkCalculated) {
            giveUp();
        }
        skip_ = 1;
        return true;
    }
    bool unnest() {
        --skip_;
        return true;
    }
    bool savedScalar(const Scalar& value) {
        if (savedKey_ == kSavedExpr) {
            if (value.kind != Scalar::Text) giveUp();
            savedText_ = textOf(value.text);
        } else {
            savedData_ = dataOf(fields_.type(field_), value);
        }
        saved_ |= savedKey_;
        return true;
    }
    bool endSaved() {
        if (saved_ != (kSavedExpr | kSavedValue)) giveUp();
        --depth_;
        made_[record_].field(field_).restore(VelFieldValue{savedData_, savedText_});
        return true;
    }
    void endRecord() {
        VelRecord& record = made_[record_];
        if (!expressions_.empty()) record.setExpressions(expressions_);
        expressions_.clear();
        table_.append(record);
        // Nested records in the order of their fields, as readRecords reads them.
        std::sort(nested_.begin(), nested_.end());
        for (const auto& [index, at] : nested_) {
            IdScan scan;
            if (!parse(text_, at, scan, false)) giveUp();
            fillRecords(text_, record.field(index).asTable(), at, scan.ids);
        }
        nested_.clear();
        ++record_;
    }

    const QByteArray& text_;
    size_t offset_;
    VelTable table_;
    std::vector<VelRecord> made_;
    KeyFields fields_;
    size_t record_ = 0;
    int depth_ = 0;  // 1 in the array, 2 in a record, 3 in a saved expression
    int skip_ = 0;   // the depth inside a value that is not read here
    int field_ = 0;
    size_t position_ = 0;  // of the next key in its record
    unsigned saved_ = 0;
    unsigned savedKey_ = 0;
    QString savedText_;
    QVariant savedData_;
    std::vector<std::pair<QString, QString>> expressions_;
    std::vector<std::pair<int, size_t>> nested_;  // field, offset of its array
};

// Throws RunnerError where assigning the ids does: duplicates, or no id left. Either is not
// taken here.
void fillRecords(const QByteArray& text, const VelTable& table, size_t offset,
                 const std::vector<int>& explicitIds) {
    const JsonSource source{QString()};
    const std::vector<int> ids = assignRecordIds(
        table, static_cast<int>(explicitIds.size()),
        [&](int i) { return explicitIds[static_cast<size_t>(i)]; }, source, JsonPlace());
    RecordFill fill(text, offset, table, makeRecords(table, ids));
    if (!parse(text, offset, fill, false)) giveUp();
}

}  // namespace

// The first pass: the whole text checked, its schema built as a document, its records' ids.
class ProjectScan : public Events<ProjectScan> {
  public:
    rapidjson::StringStream* stream = nullptr;
    explicit ProjectScan(ProjectStream& result) : result_(result) {}

    bool StartObject() { return open(roleOf(true), true); }
    bool StartArray() { return open(roleOf(false), false); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
    bool Key(const char* text, rapidjson::SizeType size, bool) {
        Frame& top = frames_.back();
        const std::string_view key(text, size);
        switch (top.role) {
            case Role::Record:
                top.idNext = isIdKey(key);
                if (top.idNext && top.idSeen) giveUp();
                top.idSeen = top.idSeen || top.idNext;
                return true;
            case Role::Skip:
                return skipKey(top, key);
            default:
                top.key = textOf(key);
                if (top.object.contains(top.key)) giveUp();
                return true;
        }
    }
    bool scalar(const Scalar& value) {
        if (frames_.empty()) giveUp();  // a project is an object
        Frame& top = frames_.back();
        switch (top.role) {
            case Role::Records:
                giveUp();  // a record that is no object
            case Role::Record:
                if (top.idNext) top.id = idOf(value);
                top.idNext = false;
                return true;
            case Role::Skip:
                return true;
            default:
                add(top, jsonOf(value));
                return true;
        }
    }

  private:
    // What a value is to the reading: the project, its databases and tables (kept as a
    // document), a table's records (only their ids kept), or anything else.
    enum class Role { Root, Databases, Database, Tables, Table, Records, Record, Skip, Other };
    struct Frame {
        Role role = Role::Other;
        bool isObject = true;
        QJsonObject object;
        QJsonArray array;
        QString key;       // the key being read, in an object kept as a document
        int count = 0;     // the elements read so far, in an array
        int index = 0;     // its position in its array
        int database = 0;  // for a list of tables and a table: the database's position
        // A record's "$id".
        bool idNext = false;
        bool idSeen = false;
        int id = 0;
        std::vector<std::string> keys;  // in an object not kept: its keys, to find one twice
        std::vector<int> ids;           // in a table's records
        size_t offset = 0;              // of a table's records
    };

    Role roleOf(bool isObject) const {
        if (frames_.empty()) {
            if (!isObject) giveUp();  // a project is an object
            return Role::Root;
        }
        const Frame& top = frames_.back();
        const auto key = [&](const char* name) {
            return !isObject && top.key == QLatin1String(name);
        };
        switch (top.role) {
            case Role::Root:
                if (key("tables")) return Role::Tables;
                if (key("databases")) return Role::Databases;
                return Role::Other;
            case Role::Databases:
                return isObject ? Role::Database : Role::Other;
            case Role::Database:
                return key("tables") ? Role::Tables : Role::Other;
            case Role::Tables:
                return isObject ? Role::Table : Role::Other;
            case Role::Table:
                return key("records") ? Role::Records : Role::Other;
            case Role::Records:
                if (!isObject) giveUp();  // a record that is no object
                return Role::Record;
            case Role::Record:
                if (top.idNext) giveUp();  // an id that is an object or an array
                return Role::Skip;
            case Role::Skip:
                return Role::Skip;
            case Role::Other:
                break;
        }
        return Role::Other;
    }

    bool open(Role role, bool isObject) {
        if (frames_.size() >= size_t(kMaxDepth)) giveUp();
        Frame frame;
        frame.role = role;
        frame.isObject = isObject;
        if (!frames_.empty()) {
            const Frame& parent = frames_.back();
            frame.index = parent.count;
            frame.database = parent.role == Role::Database ? parent.index : parent.database;
        }
        if (role == Role::Records) frame.offset = stream->Tell() - 1;
        frames_.push_back(std::move(frame));
        return true;
    }

    bool close() {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (frames_.empty()) {
            result_.schema_ = QJsonValue(done.object);
            return true;
        }
        Frame& parent = frames_.back();
        switch (done.role) {
            case Role::Records:
                // Kept by place: the table's position in its list, in its database.
                result_.records_[{done.database, parent.index}] = {done.offset,
                                                                   std::move(done.ids)};
                add(parent, QJsonValue(QJsonArray()));
                return true;
            case Role::Record:
                parent.ids.push_back(done.id);
                return true;
            case Role::Skip:
                ++parent.count;
                parent.idNext = false;
                return true;
            default:
                add(parent, done.isObject ? QJsonValue(done.object) : QJsonValue(done.array));
                return true;
        }
    }

    static void add(Frame& frame, QJsonValue value) {
        if (!frame.isObject)
            frame.array.append(value);
        else
            frame.object.insert(frame.key, value);
        ++frame.count;
    }

    static bool skipKey(Frame& frame, std::string_view key) {
        if (std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end()) giveUp();
        frame.keys.emplace_back(key);
        return true;
    }

    ProjectStream& result_;
    std::vector<Frame> frames_;
};

std::optional<ProjectStream> ProjectStream::scan(const QByteArray& text) {
    ProjectStream result(text);
    // A byte-order mark, and any other unusual start, is the document reader's to read.
    if (text.startsWith("\xEF\xBB\xBF")) return std::nullopt;
    try {
        ProjectScan scan(result);
        if (!parse(text, 0, scan, true) || !result.schema_.isObject()) return std::nullopt;
    } catch (const NotTaken&) {
        return std::nullopt;
    }
    return result;
}

bool ProjectStream::readRecords(const VelTable& table, int database, int tableIndex) const {
    auto found = records_.find({database, tableIndex});
    if (found == records_.end()) return true;
    try {
        if (!found->second.ids.empty())
            fillRecords(*text_, table, found->second.offset, found->second.ids);
    } catch (const NotTaken&) {
        return false;
    } catch (const RunnerError&) {
        return false;
    } catch (const PaxException&) {
        return false;
    }
    return true;
}

}  // namespace zorhost
