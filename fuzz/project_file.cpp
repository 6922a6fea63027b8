// The project-file loader: any bytes either load into a model or are refused with a message
// that names the input; a project that loads writes out as text that loads back and writes out
// as the same bytes; the runner's reading of the text (streaming where it can) gives the same
// model or the same message as the reading through the document.
#include <QByteArray>

#include "FuzzTarget.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "views/ProjectWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QByteArray written;
    try {
        const QJsonValue project =
            zorhost::documentRoot(zorhost::parseJson(text, QStringLiteral("input")));
        written = zorhost::writeProject(zorhost::readProject(
            project, zorhost::JsonSource(QStringLiteral("input")), zorhost::JsonPlace()));
    } catch (const zorhost::RunnerError& e) {
        if (!e.message().startsWith(QLatin1String("input"))) zorfuzz::broken(e.message());
        QString message;
        try {
            zorhost::readProjectText(text, QStringLiteral("input"));
        } catch (const zorhost::RunnerError& again) {
            message = again.message();
        }
        // Empty when the text reads, though its document does not.
        if (message != e.message())
            zorfuzz::broken(QStringLiteral("the text's reading says otherwise: \"%1\", not \"%2\"")
                                .arg(message, e.message()));
        return 0;
    }
    try {
        const QByteArray streamed =
            zorhost::writeProject(zorhost::readProjectText(text, QStringLiteral("input")));
        if (streamed != written)
            zorfuzz::broken(QStringLiteral("the text reads otherwise than its document:\n%1\n%2")
                                .arg(QString::fromUtf8(streamed), QString::fromUtf8(written)));
    } catch (const zorhost::RunnerError& e) {
        zorfuzz::broken(QStringLiteral("the document reads, the text does not: ") + e.message());
    }
    try {
        const QJsonValue again =
            zorhost::documentRoot(zorhost::parseJson(written, QStringLiteral("written")));
        const QByteArray twice = zorhost::writeProject(zorhost::readProject(
            again, zorhost::JsonSource(QStringLiteral("written")), zorhost::JsonPlace()));
        if (twice != written)
            zorfuzz::broken(QStringLiteral("written out again differs:\n%1\n%2")
                                .arg(QString::fromUtf8(written), QString::fromUtf8(twice)));
    } catch (const zorhost::RunnerError& e) {
        zorfuzz::broken(QStringLiteral("what was written does not load: ") + e.message() +
                        QLatin1Char('\n') + QString::fromUtf8(written));
    }
    return 0;
}
