// The edit-script reader: any bytes either read as edits or are refused with a message that
// names the input; every edit read has its number and an op. The text is read both ways a script
// can be, straight from the text and through its parsed document, and both give the same edits
// (values of the same type and bits) or the same message.
#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>
#include <cstring>

#include "FuzzTarget.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"

namespace {

QString valueText(const QJsonValue& value) {
    const double number = value.toDouble();
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return QStringLiteral("%1/%2/%3")
        .arg(value.type())
        .arg(bits, 0, 16)
        .arg(zorhost::jsonText(value));
}

// An insert's values in the order a record is filled from them.
QString valuesText(const zorhost::RecordValues& values) {
    QStringList entries;
    for (auto it = values.begin(); it != values.end(); ++it)
        entries << it.key() + QLatin1Char('=') + valueText(it.value());
    return entries.join(QLatin1Char(','));
}

// Everything the edits carry, or the message they were refused with.
QString outcome(const std::function<std::vector<zorhost::Edit>()>& read) {
    try {
        QStringList lines;
        for (const zorhost::Edit& e : read()) {
            lines << QStringList{QString::number(e.number),
                                 zorhost::editOpName(e.op),
                                 e.place,
                                 e.source,
                                 e.database,
                                 e.table.toString(),
                                 QString::number(e.id),
                                 e.field,
                                 valueText(e.value),
                                 QString::number(e.flag),
                                 valuesText(e.values),
                                 QStringLiteral("%1 %2 %3 %4")
                                     .arg(e.at)
                                     .arg(e.from)
                                     .arg(e.to)
                                     .arg(e.number64),
                                 e.failRoutine,
                                 valueText(e.expect)}
                         .join(QLatin1Char('|'));
        }
        return lines.join(QLatin1Char('\n'));
    } catch (const zorhost::RunnerError& e) {
        if (!e.message().startsWith(QLatin1String("input"))) zorfuzz::broken(e.message());
        return QStringLiteral("error: ") + e.message();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const zorhost::JsonSource source(QStringLiteral("input"));
    std::vector<zorhost::Edit> edits;
    const QString document = outcome([&] {
        edits = zorhost::readEdits(
            zorhost::documentRoot(zorhost::parseJson(text, QStringLiteral("input"))), source,
            zorhost::JsonPlace());
        return edits;
    });
    for (size_t i = 0; i < edits.size(); ++i) {
        if (edits[i].number != static_cast<int>(i + 1))
            zorfuzz::broken(
                QStringLiteral("edit %1 is numbered %2").arg(i + 1).arg(edits[i].number));
        if (zorhost::editOpName(edits[i].op).isEmpty())
            zorfuzz::broken(QStringLiteral("an edit without op"));
    }
    const QString straight = outcome([&] { return zorhost::readEditText(text, source); });
    if (straight != document)
        zorfuzz::broken(QStringLiteral("read from the text:\n%1\nread from the document:\n%2")
                            .arg(straight, document));
    return 0;
}
