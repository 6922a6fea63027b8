// The edit-script reader: any bytes either read as edits or are refused with a message that
// names the input; every edit read has its number and an op.
#include <QByteArray>

#include "EditScript.h"
#include "FuzzTarget.h"
#include "JsonInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        const QJsonValue root =
            zorhost::documentRoot(zorhost::parseJson(text, QStringLiteral("input")));
        const std::vector<zorhost::Edit> edits = zorhost::readEdits(
            root, zorhost::JsonSource(QStringLiteral("input")), zorhost::JsonPlace());
        for (size_t i = 0; i < edits.size(); ++i) {
            if (edits[i].number != static_cast<int>(i + 1))
                zorfuzz::broken(
                    QStringLiteral("edit %1 is numbered %2").arg(i + 1).arg(edits[i].number));
            if (zorhost::editOpName(edits[i].op).isEmpty())
                zorfuzz::broken(QStringLiteral("an edit without op"));
        }
    } catch (const zorhost::RunnerError& e) {
        if (!e.message().startsWith(QLatin1String("input"))) zorfuzz::broken(e.message());
    }
    return 0;
}
