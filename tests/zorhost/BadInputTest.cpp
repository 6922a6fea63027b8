// Bad inputs that docs/bad-input.md lists and the other runner tests do not show: numbers past
// the range of a double, documents nested past the parser's depth, keys given twice over an
// array, folders and devices given as files. Each exits with 2, says why on standard error,
// runs no edit and writes nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const char* const kProject =
    R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float"}],
  "records": [{"$id": 1, "A": 1}]}]})";
const char* const kEdits = R"([{"op": "set", "table": "T", "id": 1, "field": "A", "value": 2}])";

struct BadInput {
    const char* name;
    const char* project;  // null: the good project; "DIR": the temporary folder itself
    const char* edits;    // null: the good edits; "DIR" as for project; "/dev/...": that device
    const char* out;      // null: out.json in the folder; "DIR": the folder itself
    const char* message;  // the whole of standard error; PROJECT, EDITS and DIR stand for paths
};

class BadInputs : public ::testing::TestWithParam<BadInput> {
  protected:
    QString file(const char* given, const char* fallback, const QString& name) {
        if (given && QByteArray(given) == "DIR") return dir_.path();
        if (given && QByteArray(given).startsWith("/dev/")) return QString::fromLatin1(given);
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(given ? given : fallback);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_P(BadInputs, ExitWithTwoSayWhyAndWriteNothing) {
    const BadInput& input = GetParam();
    const QString project = file(input.project, kProject, QStringLiteral("p.json"));
    const QString edits = file(input.edits, kEdits, QStringLiteral("e.json"));
    const QString out = input.out ? dir_.path() : dir_.filePath(QStringLiteral("out.json"));
    QProcess process;
    process.start(QStringLiteral(ZORHOST_PROGRAM),
                  {QStringLiteral("run"), project, edits, QStringLiteral("--out"), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString expected = QString::fromUtf8(input.message)
                                 .replace(QStringLiteral("PROJECT"), project)
                                 .replace(QStringLiteral("EDITS"), edits)
                                 .replace(QStringLiteral("DIR"), dir_.path());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).toStdString(),
              expected.toStdString());
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "") << "an edit ran";
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("out.json"))));
}

INSTANTIATE_TEST_SUITE_P(
    Runner, BadInputs,
    ::testing::Values(
        BadInput{"ProjectNumberPastTheRangeOfADouble",
                 R"({"tables": [{"name": "T", "fields": [{"name": "A", "type": "float"}],
  "records": [{"$id": 1, "A": 1e400}]}]})",
                 nullptr, nullptr, "zorhost: PROJECT: line 2, column 36: illegal number\n"},
        BadInput{"EditNumberPastTheRangeOfADouble", nullptr,
                 R"([{"op": "set", "table": "T", "id": 1, "field": "A", "value": -1e400}])",
                 nullptr, "zorhost: EDITS: line 1, column 68: illegal number\n"},
        BadInput{"EditNumberPastTheRangeOfAnInteger", nullptr,
                 R"([{"op": "commandMode", "value": 1e19}])", nullptr,
                 "zorhost: EDITS: $[0].value: the value must be a whole number, not "
                 "10000000000000000000\n"},
        BadInput{"NestedPastTheParsersDepth", nullptr,
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                 "]]",
                 nullptr, "zorhost: EDITS: line 1, column 1026: too deeply nested document\n"},
        // The parser would keep the last and lose the first (and leak it): refused.
        BadInput{"KeyGivenTwiceOverAnArray", nullptr,
                 R"([{"op": "beginUpdate", "comment": [{"a": 1}], "comment": "again"}])", nullptr,
                 "zorhost: EDITS: $[0].comment: the key \"comment\" is given twice\n"},
        BadInput{"FolderAsProject", "DIR", nullptr, nullptr,
                 "zorhost: DIR: cannot read: file to open is a directory\n"},
        BadInput{"EmptyDeviceAsEdits", nullptr, "/dev/null", nullptr,
                 "zorhost: /dev/null: the file is empty\n"},
        BadInput{"FolderAsOut", nullptr, nullptr, "DIR",
                 "zorhost: DIR: cannot write there: Is a directory\n"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
