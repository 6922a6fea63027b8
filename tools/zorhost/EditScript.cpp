#include "EditScript.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <climits>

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

int keyOf(const QString& name) {
    static const QHash<QString, int> keys = {{QStringLiteral("op"), kOp},
                                             {QStringLiteral("database"), kDatabase},
                                             {QStringLiteral("failRoutine"), kFailRoutine},
                                             {QStringLiteral("expect"), kExpect},
                                             {QStringLiteral("comment"), kComment},
                                             {QStringLiteral("table"), kTable},
                                             {QStringLiteral("id"), kId},
                                             {QStringLiteral("field"), kField},
                                             {QStringLiteral("value"), kValue},
                                             {QStringLiteral("flag"), kFlag},
                                             {QStringLiteral("values"), kValues},
                                             {QStringLiteral("at"), kAt},
                                             {QStringLiteral("from"), kFrom},
                                             {QStringLiteral("to"), kTo}};
    return keys.value(name, -1);
}

// The keys that an op's form takes, beside those every edit may have.
unsigned formKeys(const OpForm& form) {
    unsigned mask = 0;
    for (const QString& key : form.required) mask |= 1u << keyOf(key);
    for (const QString& key : form.optional) mask |= 1u << keyOf(key);
    return mask;
}

// An edit's values by key, read in one pass; texts for messages are built only on error.
struct EditKeys {
    EditKeys() {
        for (QJsonValue& value : values) value = QJsonValue(QJsonValue::Undefined);  // as absent
    }
    QJsonValue values[kKeyCount];
    unsigned present = 0;
    bool has(Key key) const { return present & (1u << key); }
    const QJsonValue& operator[](Key key) const { return values[key]; }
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

QString readString(const QJsonValue& value, const QString& key, const JsonSource& source,
                   const JsonPlace& place, const QString& what) {
    QString text = value.toString();
    if (!value.isString() || text.isEmpty())
        source.fail(
            place.key(key),
            QStringLiteral("%1 must be a non-empty string, not %2").arg(what, jsonText(value)));
    return text;
}

Edit readEdit(const QJsonValue& value, const JsonSource& source, const JsonPlace& place) {
    if (!value.isObject())
        source.fail(place,
                    QStringLiteral("an edit must be an object, not %1").arg(jsonTypeName(value)));
    const QJsonObject object = value.toObject();
    const QJsonValue opValue = object.value(QStringLiteral("op"));
    if (opValue.isUndefined()) source.fail(place, QStringLiteral("the edit has no \"op\""));
    static const std::vector<unsigned> formMasks = [] {
        std::vector<unsigned> masks;
        for (const auto& entry : opForms()) masks.push_back(formKeys(entry.second));
        return masks;
    }();
    const OpForm* form = nullptr;
    unsigned allowedMask = 0;
    const QString opName = opValue.toString();
    if (opValue.isString()) {
        for (size_t i = 0; i < opForms().size(); ++i) {
            if (opName == opForms()[i].first) {
                form = &opForms()[i].second;
                allowedMask = formMasks[i];
                break;
            }
        }
    }
    if (!form) {
        QStringList names;
        for (const auto& entry : opForms()) names << entry.first;
        source.fail(place.key(QStringLiteral("op")),
                    QStringLiteral("unknown op %1 (expected %2)")
                        .arg(jsonText(opValue), names.join(QStringLiteral(", "))));
    }
    allowedMask |=
        (1u << kOp) | (1u << kDatabase) | (1u << kFailRoutine) | (1u << kExpect) | (1u << kComment);

    // One pass over the keys: each known one into its slot, the first the form does not take
    // remembered for its message.
    EditKeys keys;
    QString unknown;
    bool anyUnknown = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const int slot = keyOf(key);
        if (slot < 0 || !(allowedMask & (1u << slot))) {
            if (!anyUnknown) {
                anyUnknown = true;
                unknown = key;
            }
            continue;
        }
        keys.values[slot] = it.value();
        keys.present |= 1u << slot;
    }

    Edit edit;
    edit.op = form->op;
    edit.place = place.toString();
    edit.source = source.name();
    for (const QString& key : form->required)
        if (!(keys.present & (1u << keyOf(key))))
            source.fail(place, QStringLiteral("a %1 edit needs \"%2\"").arg(opName, key));
    if (anyUnknown) {
        QStringList allowed = form->required + form->optional;
        allowed << QStringLiteral("database") << QStringLiteral("failRoutine")
                << QStringLiteral("comment");
        source.fail(place.key(unknown), QStringLiteral("a %1 edit has no key %2 (it takes %3)")
                                            .arg(opName, jsonText(QJsonValue(unknown)),
                                                 allowed.join(QStringLiteral(", "))));
    }

    if (keys.has(kDatabase))
        edit.database = readString(keys[kDatabase], QStringLiteral("database"), source, place,
                                   QStringLiteral("\"database\""));
    if (keys.has(kFailRoutine)) {
        edit.failRoutine = readString(keys[kFailRoutine], QStringLiteral("failRoutine"), source,
                                      place, QStringLiteral("\"failRoutine\""));
        if (!edit.failRoutine.contains(QLatin1String("::")))
            source.fail(place.key(QStringLiteral("failRoutine")),
                        QStringLiteral("a routine is named as \"Family::routine\", not %1")
                            .arg(jsonText(QJsonValue(edit.failRoutine))));
    }
    if (keys.has(kComment) && !keys[kComment].isString())
        source.fail(place.key(QStringLiteral("comment")),
                    QStringLiteral("a comment must be a string"));
    edit.expect = keys[kExpect];

    if (keys.has(kTable)) {
        const QString text = readString(keys[kTable], QStringLiteral("table"), source, place,
                                        QStringLiteral("\"table\""));
        QString error;
        edit.table = TableAddress::parse(text, error);
        if (edit.table.isEmpty()) source.fail(place.key(QStringLiteral("table")), error);
    }
    if (keys.has(kId))
        edit.id = readInt(keys[kId], QStringLiteral("id"), 1, source, place,
                          QStringLiteral("a record id"));
    if (keys.has(kField))
        edit.field = readString(keys[kField], QStringLiteral("field"), source, place,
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
        case EditOp::TableTag:
            if (!isWholeNumber(v))
                source.fail(
                    place.key(QStringLiteral("value")),
                    QStringLiteral("the value must be a whole number, not %1").arg(jsonText(v)));
            edit.number64 = static_cast<qint64>(v.toDouble());
            break;
        case EditOp::Insert: {
            const QJsonValue& values = keys[kValues];
            if (!values.isUndefined() && !values.isObject())
                source.fail(place.key(QStringLiteral("values")),
                            QStringLiteral("\"values\" must be an object of field values, not %1")
                                .arg(jsonTypeName(values)));
            edit.values = values.toObject();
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

}  // namespace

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
    for (int i = 0; i < array.size(); ++i) {
        edits.push_back(readEdit(array[i], source, place.index(i)));
        edits.back().number = i + 1;
    }
    return edits;
}

std::vector<Edit> loadEditFile(const QString& fileName) {
    return readEdits(readJsonRoot(fileName), JsonSource(displayName(fileName)), JsonPlace());
}

}  // namespace zorhost
