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

// Keys that every edit may have.
const QStringList& commonKeys() {
    static const QStringList keys = {QStringLiteral("op"), QStringLiteral("database"),
                                     QStringLiteral("failRoutine"), QStringLiteral("expect"),
                                     QStringLiteral("comment")};
    return keys;
}

int readInt(const QJsonObject& object, const QString& key, int minimum, const JsonSource& source,
            const JsonPlace& place, const QString& what) {
    const QJsonValue value = object.value(key);
    if (!isWholeNumber(value) || value.toDouble() < minimum || value.toDouble() > INT_MAX)
        source.fail(place.key(key),
                    QStringLiteral("%1 must be a whole number from %2 to %3, not %4")
                        .arg(what)
                        .arg(minimum)
                        .arg(INT_MAX)
                        .arg(jsonText(value)));
    return static_cast<int>(value.toDouble());
}

QString readString(const QJsonObject& object, const QString& key, const JsonSource& source,
                   const JsonPlace& place, const QString& what) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        source.fail(
            place.key(key),
            QStringLiteral("%1 must be a non-empty string, not %2").arg(what, jsonText(value)));
    return value.toString();
}

Edit readEdit(const QJsonValue& value, const JsonSource& source, const JsonPlace& place) {
    if (!value.isObject())
        source.fail(place,
                    QStringLiteral("an edit must be an object, not %1").arg(jsonTypeName(value)));
    const QJsonObject object = value.toObject();
    const QJsonValue opValue = object.value(QStringLiteral("op"));
    if (opValue.isUndefined()) source.fail(place, QStringLiteral("the edit has no \"op\""));
    QStringList names;
    const OpForm* form = nullptr;
    for (const auto& [name, candidate] : opForms()) {
        names << name;
        if (opValue.isString() && opValue.toString() == name) form = &candidate;
    }
    if (!form)
        source.fail(place.key(QStringLiteral("op")),
                    QStringLiteral("unknown op %1 (expected %2)")
                        .arg(jsonText(opValue), names.join(QStringLiteral(", "))));

    Edit edit;
    edit.op = form->op;
    edit.place = place.toString();
    edit.source = source.name();
    const QString opName = opValue.toString();
    for (const QString& key : form->required)
        if (!object.contains(key))
            source.fail(place, QStringLiteral("a %1 edit needs \"%2\"").arg(opName, key));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!commonKeys().contains(it.key()) && !form->required.contains(it.key()) &&
            !form->optional.contains(it.key())) {
            QStringList allowed = form->required + form->optional;
            allowed << QStringLiteral("database") << QStringLiteral("failRoutine")
                    << QStringLiteral("comment");
            source.fail(place.key(it.key()), QStringLiteral("a %1 edit has no key %2 (it takes %3)")
                                                 .arg(opName, jsonText(QJsonValue(it.key())),
                                                      allowed.join(QStringLiteral(", "))));
        }
    }

    if (object.contains(QStringLiteral("database")))
        edit.database = readString(object, QStringLiteral("database"), source, place,
                                   QStringLiteral("\"database\""));
    if (object.contains(QStringLiteral("failRoutine"))) {
        edit.failRoutine = readString(object, QStringLiteral("failRoutine"), source, place,
                                      QStringLiteral("\"failRoutine\""));
        if (!edit.failRoutine.contains(QLatin1String("::")))
            source.fail(place.key(QStringLiteral("failRoutine")),
                        QStringLiteral("a routine is named as \"Family::routine\", not %1")
                            .arg(jsonText(QJsonValue(edit.failRoutine))));
    }
    if (object.contains(QStringLiteral("comment")) &&
        !object.value(QStringLiteral("comment")).isString())
        source.fail(place.key(QStringLiteral("comment")),
                    QStringLiteral("a comment must be a string"));
    edit.expect = object.value(QStringLiteral("expect"));

    if (object.contains(QStringLiteral("table"))) {
        const QString text =
            readString(object, QStringLiteral("table"), source, place, QStringLiteral("\"table\""));
        QString error;
        edit.table = TableAddress::parse(text, error);
        if (edit.table.isEmpty()) source.fail(place.key(QStringLiteral("table")), error);
    }
    if (object.contains(QStringLiteral("id")))
        edit.id =
            readInt(object, QStringLiteral("id"), 1, source, place, QStringLiteral("a record id"));
    if (object.contains(QStringLiteral("field")))
        edit.field =
            readString(object, QStringLiteral("field"), source, place, QStringLiteral("\"field\""));
    if (object.contains(QStringLiteral("flag"))) {
        const QJsonValue flag = object.value(QStringLiteral("flag"));
        if (!flag.isBool())
            source.fail(
                place.key(QStringLiteral("flag")),
                QStringLiteral("\"flag\" must be true or false, not %1").arg(jsonText(flag)));
        edit.flag = flag.toBool();
    }

    const QJsonValue v = object.value(QStringLiteral("value"));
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
            const QJsonValue values = object.value(QStringLiteral("values"));
            if (!values.isUndefined() && !values.isObject())
                source.fail(place.key(QStringLiteral("values")),
                            QStringLiteral("\"values\" must be an object of field values, not %1")
                                .arg(jsonTypeName(values)));
            edit.values = values.toObject();
            if (object.contains(QStringLiteral("at")))
                edit.at = readInt(object, QStringLiteral("at"), 0, source, place,
                                  QStringLiteral("a position"));
            break;
        }
        case EditOp::Move:
            edit.from = readInt(object, QStringLiteral("from"), 0, source, place,
                                QStringLiteral("a position"));
            edit.to = readInt(object, QStringLiteral("to"), 0, source, place,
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
