// A shell command: its entry in the command table, and the readers its handlers share for the
// words typed after its name. Internal to the shell's units.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "base/RunnerError.h"
#include "front/Shell.h"
#include "input/Address.h"
#include "input/JsonInput.h"
#include "views/Why.h"

namespace zorhost {

struct ShellCommand {
    const char* name;
    const char* synopsis;  // what follows the name
    const char* summary;
    const char* detail;  // what .help COMMAND adds, or ""
    Shell::Handler run;
    enum class Completes { Nothing, Table, Words } completes;
};

// A command that cannot be carried out as typed.
[[noreturn]] inline void wrong(const QString& command, const QString& message) {
    throw RunnerError(command + QStringLiteral(": ") + message, kExitFailed);
}

inline QStringList words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Splits off the first word: returns it and leaves the rest, trimmed, in rest.
inline QString firstWord(const QString& text, QString& rest) {
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
    rest = trimmed.mid(end).trimmed();
    return trimmed.left(end);
}

// A JSON scalar typed as in a script (2.5, true, null, "text"), read as a script's values are
// (whole numbers exactly, 1e-400 as 0), or undefined when it is not one.
inline QJsonValue jsonScalar(const QString& text) {
    QJsonDocument document;
    try {
        document = parseJson(QStringLiteral("[%1]").arg(text).toUtf8(), QStringLiteral("value"));
    } catch (const RunnerError&) {
        return QJsonValue(QJsonValue::Undefined);
    }
    if (document.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
    const QJsonValue value = document.array().first();
    return value.isArray() || value.isObject() ? QJsonValue(QJsonValue::Undefined) : value;
}

// Reads "T[I].F" as edits and why address a field; the table may be nested ("A[1].B[2].C").
inline FieldTarget readField(const QString& command, const QString& text) {
    if (text.isEmpty()) wrong(command, QStringLiteral("it needs TABLE[ID].FIELD"));
    try {
        return parseFieldTarget(text);
    } catch (const RunnerError& e) {
        wrong(command, e.message());
    }
}

// Reads "T[I]", a record.
inline FieldTarget readRecord(const QString& command, const QString& text) {
    auto bad = [&](const QString& why) {
        wrong(command, QStringLiteral("cannot read record address %1: %2 (expected \"TABLE[ID]\")")
                           .arg(jsonText(QJsonValue(text)), why));
    };
    if (text.isEmpty()) wrong(command, QStringLiteral("it needs TABLE[ID]"));
    const int open = text.lastIndexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0) bad(QStringLiteral("it names no record"));
    FieldTarget record;
    bool ok = false;
    record.id = text.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    if (!ok || record.id < 1)
        bad(QStringLiteral("a record id in brackets must be a positive whole number"));
    if (close + 1 < text.size()) bad(QStringLiteral("nothing may follow \"[ID]\""));
    QString error;
    record.table = TableAddress::parse(text.left(open), error);
    if (record.table.isEmpty()) wrong(command, error);
    return record;
}

inline TableAddress readTable(const QString& command, const QString& text) {
    if (text.isEmpty()) wrong(command, QStringLiteral("it needs a table"));
    QString error;
    TableAddress address = TableAddress::parse(text, error);
    if (address.isEmpty()) wrong(command, error);
    return address;
}

}  // namespace zorhost
