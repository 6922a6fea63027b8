// Reading the runner's JSON inputs: the place of a value in a document, the reading of a file
// (or standard input) into a document, and the checks every reader makes. A bad input throws
// RunnerError (exit code 2) naming the file, the place in it and what is wrong.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/RunnerError.h"

namespace zorhost {

// The place of a value in a document, written as a path: "$", "$.tables[2].records[0].Code".
// Places chain to their parent on the stack, so that naming every value costs nothing until a
// message needs the text; a place must not outlive its parent.
class JsonPlace {
  public:
    JsonPlace() = default;  // the document's root, "$"
    // A root that stands for a place already written out ("$[3].values").
    explicit JsonPlace(QString rootText) : key_(std::move(rootText)) {}
    // A root that stands for an element of an array written out ("$" and 3: "$[3]"), its text
    // written only when a message needs it; rootIndex -1 stands for the array's place itself.
    JsonPlace(QString rootText, int rootIndex) : key_(std::move(rootText)), index_(rootIndex) {}
    JsonPlace key(const QString& name) const { return JsonPlace(this, name, -1); }
    JsonPlace index(int position) const { return JsonPlace(this, QString(), position); }
    QString toString() const;

  private:
    JsonPlace(const JsonPlace* parent, QString key, int index)
        : parent_(parent), key_(std::move(key)), index_(index) {}
    const JsonPlace* parent_ = nullptr;
    QString key_;
    int index_ = -1;
};

// The file a document came from, for messages.
class JsonSource {
  public:
    explicit JsonSource(QString displayName) : name_(std::move(displayName)) {}
    const QString& name() const { return name_; }
    // Throws RunnerError "NAME: PLACE: WHAT".
    [[noreturn]] void fail(const JsonPlace& place, const QString& what) const;

  private:
    QString name_;
};

// The name that messages give a file: "<stdin>" for "-".
QString displayName(const QString& fileName);

// The most an input file may hold: 1 GiB. A larger file is refused before it is read; a stream
// (a pipe, a device, standard input) is read in bounded chunks and refused once it passes this.
constexpr qint64 kInputLimit = qint64(1) << 30;

// Reads and parses a JSON file ("-": standard input), of at most limit bytes. Throws RunnerError
// naming the file and, for a syntax error, the line and column.
QJsonDocument readJsonFile(const QString& fileName, qint64 limit = kInputLimit);

// Reads a file ("-": standard input) whole, as readJsonFile does before it parses: at most
// limit bytes, and no NUL byte. Throws RunnerError.
QByteArray readInputFile(const QString& fileName, qint64 limit = kInputLimit);

// Parses JSON text; a syntax error names the line and column, a key given twice in one object
// its place. Throws RunnerError.
QJsonDocument parseJson(const QByteArray& text, const QString& displayName);

// Keeps the spelling of a whole number past the range of 64 bits, which a reader reads as a
// double, so that jsonText writes that double as the input wrote it.
void rememberNumberSpelling(const QByteArray& text);

// The top value of a document: its object or its array.
QJsonValue documentRoot(const QJsonDocument& document);

// The top value of a JSON file, read as readJsonFile does.
QJsonValue readJsonRoot(const QString& fileName);

// Checks that an object has only allowed keys: throws "unknown key (expected A, B)" at the first
// other one.
void checkKeys(const QJsonObject& object, const QStringList& allowed, const JsonSource& source,
               const JsonPlace& place);

// The value as an object (array), or throws "WHAT must be an object (array), not TYPE".
QJsonObject requireObject(const QJsonValue& value, const JsonSource& source, const JsonPlace& place,
                          const QString& what);
QJsonArray requireArray(const QJsonValue& value, const JsonSource& source, const JsonPlace& place,
                        const QString& what);

// The JSON type of a value in words, for messages: "a string", "an array", "null".
QString jsonTypeName(const QJsonValue& value);

// True for a number that holds a whole value within the range of a 64-bit integer.
bool isWholeNumber(const QJsonValue& value);

// The whole number a value holds exactly, or nothing: the parser keeps a whole number written
// without fraction or exponent as a 64-bit integer where it fits (9007199254740993 stays
// itself), and a number past that range as a double, which is no whole number here.
std::optional<qint64> wholeNumber(const QJsonValue& value);

// The JSON text of one value, compact ("2.5", "\"a\"", "null"); a whole number exactly, and
// one past the range of 64 bits as the input wrote it (10000000000000000000), for messages.
QString jsonText(const QJsonValue& value);

}  // namespace zorhost
