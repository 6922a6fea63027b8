// Reading the runner's JSON inputs: the size limit, streams read in chunks, and keys given twice.
#include "input/JsonInput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

using namespace zorhost;

namespace {

QString readError(const QString& fileName, qint64 limit) {
    try {
        readJsonFile(fileName, limit);
    } catch (const RunnerError& e) {
        return e.message();
    }
    return QString();
}

QString parseError(const QByteArray& json) {
    try {
        parseJson(json, QStringLiteral("d.json"));
    } catch (const RunnerError& e) {
        return e.message();
    }
    return QString();
}

TEST(JsonInput, DuplicateKeysThatTheParserWouldDropAreRefused) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"$id": 1, "$id": 2})", "d.json: $.$id: the key \"$id\" is given twice"},
        {R"({"tables": [{"name": "T"}, {"name": "U", "records": [{"A": 1, "B": 2, "A": 3}]}]})",
         "d.json: $.tables[1].records[0].A: the key \"A\" is given twice"},
        // Keys compare by their text, whatever escapes spell them.
        {R"({"A": 1, "\u0041": 2})", "d.json: $.A: the key \"A\" is given twice"},
        {R"([{"a.b": {"x": [], "x": {}}}])",
         "d.json: $[0][\"a.b\"].x: the key \"x\" is given twice"},
        // The same key in different objects, and keys that only look alike, are fine.
        {R"({"A": {"A": 1}, "B": [{"A": 1}, {"A": 2}], "a": "A\"A", "A\\": 0})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parseError(c.json).toStdString(), c.message) << c.json;
    // Many keys in one object still meet.
    QByteArray many = "{";
    for (int i = 0; i < 100; ++i) many += QStringLiteral("\"k%1\": %1, ").arg(i).toUtf8();
    EXPECT_EQ(parseError(many + "\"k7\": 0}").toStdString(),
              "d.json: $.k7: the key \"k7\" is given twice");
}

TEST(JsonInput, AFileOverTheLimitIsRefusedBeforeItIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[1, 2, 3]");
    file.close();
    EXPECT_EQ(
        readError(path, 8).toStdString(),
        (path + QStringLiteral(": the input is larger than 8 bytes, the limit of an input file"))
            .toStdString());
    EXPECT_EQ(readError(path, 9), QString());
}

TEST(JsonInput, AStreamIsReadInChunksAndStoppedAtTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A writer that would go on far past the limit: the reader stops, and the writer sees the
    // pipe close (as an error, not as a signal that ends the test).
    const auto previous = signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        QFile pipe(path);
        if (!pipe.open(QIODevice::WriteOnly)) return;
        pipe.write("[");
        const QByteArray items(1 << 16, ' ');
        for (int i = 0; i < 256 && pipe.write(items) == items.size(); ++i) {
        }
    });
    const QString error = readError(path, 3 << 20);
    writer.join();
    signal(SIGPIPE, previous);
    EXPECT_EQ(error.toStdString(),
              (path + QStringLiteral(
                          ": the input is larger than 3145728 bytes, the limit of an input file"))
                  .toStdString());
}

TEST(JsonInput, ADeviceOfZerosStopsAtTheFirstNul) {
    EXPECT_EQ(readError(QStringLiteral("/dev/zero"), kInputLimit).toStdString(),
              "/dev/zero: line 1, column 1: a NUL byte, which no JSON text holds");
}

}  // namespace
