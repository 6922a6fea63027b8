// What the runner may touch: it writes only the --out file (replacing a regular file by a
// rename, writing a device directly), it loads only the plug-in it is given or the one installed
// beside it, and nothing in a project file or an edit script makes it run a command or open a
// file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include "ZorhostProcess.h"

namespace {

using Result = zorhosttest::ZorhostResult;

// A run that opened one of the bait pipes would wait for a writer: it would not finish, and is
// killed after 30 s.
Result zorhost(const QStringList& arguments, const QString& workingDir,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               const QString& program = QStringLiteral(ZORHOST_PROGRAM)) {
    return zorhosttest::runZorhost({arguments, {}, environment, workingDir, program, 30000});
}

// Every file under the folder, with its size and time of change (folders by name only, since a
// file replaced inside one changes its time): what a run may have touched.
QStringList listing(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        if (S_ISDIR(info.st_mode)) {
            files << QDir(folder).relativeFilePath(path) + QLatin1Char('/');
            continue;
        }
        files << QStringLiteral("%1 %2 %3.%4")
                     .arg(QDir(folder).relativeFilePath(path))
                     .arg(info.st_size)
                     .arg(info.st_mtim.tv_sec)
                     .arg(info.st_mtim.tv_nsec);
    }
    files.sort();
    return files;
}

// A summary table whose total's remark the common-core trigger spells out from its base amount.
const char* const kProject = R"({"tables": [
  {"name": "Summary", "fields": [{"name": "CostCode", "type": "string"}, {"name": "Description", "type": "string"},
                                 {"name": "BaseAmount", "type": "float", "kind": "expression"},
                                 {"name": "Remark", "type": "string"}],
   "records": [{"$id": 1, "CostCode": "F1", "Description": "分部分项", "BaseAmount": "100"},
               {"$id": 2, "CostCode": "F2", "Description": "措施项目", "BaseAmount": "20"},
               {"$id": 3, "CostCode": "F3", "Description": "合计", "BaseAmount": "F1"}]}]})";
const char* const kEdits =
    R"([{"op": "setExpr", "table": "Summary", "id": 3, "field": "BaseAmount", "value": "F1+F2"}])";

class RunnerSafety : public zorhosttest::TempFiles {};

TEST_F(RunnerSafety, WritesOnlyTheOutFileAndReplacesItByARename) {
    const QString project = write(QStringLiteral("in/p.json"), kProject);
    const QString edits = write(QStringLiteral("in/e.json"), kEdits);
    const QString out = write(QStringLiteral("out/final.json"), "old");
    // A second name for the old file: a write in place would change what it holds too.
    ASSERT_EQ(link(QFile::encodeName(out).constData(),
                   QFile::encodeName(path(QStringLiteral("out/kept.json"))).constData()),
              0);
    QStringList before = listing(dir.path());
    const Result run =
        zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"), out}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QStringList after = listing(dir.path());
    // Everything but the out file is as it was, and nothing was added (no temporary is left).
    const QRegularExpression others(QStringLiteral("^(?!out/final\\.json )"));
    before = before.filter(others);
    after = after.filter(others);
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString());
    QFile kept(path(QStringLiteral("out/kept.json")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("分部分项+措施项目"));
}

TEST_F(RunnerSafety, WritesADeviceDirectlyAndLeavesItADevice) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), kEdits);
    const Result run = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--out"),
                                QStringLiteral("/dev/null")},
                               dir.path());
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/null was replaced";
    EXPECT_EQ(listing(dir.path()).size(), 2) << listing(dir.path()).join('\n').toStdString();
}

// A plug-in of the same name in the working folder, the project's folder or the library path
// is never taken for the one beside the program; a plain name given with --plugin names the
// file in the working folder, not one found on the library path.
TEST_F(RunnerSafety, LoadsOnlyThePluginGivenOrTheOneBesideTheProgram) {
    const QString project = write(QStringLiteral("p.json"), kProject);
    const QString edits = write(QStringLiteral("e.json"), kEdits);
    const QString decoy = path(QStringLiteral("libs/libzortriggers.so"));
    QDir().mkpath(path(QStringLiteral("libs")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORHOST_FAILING_PLUGIN), decoy));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORHOST_FAILING_PLUGIN), path("libzortriggers.so")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZORHOST_PLUGIN"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       path(QStringLiteral("libs")) + QLatin1Char(':') +
                           environment.value(QStringLiteral("LD_LIBRARY_PATH")));
    const Result beside = zorhost({QStringLiteral("run"), project, edits}, dir.path(), environment);
    EXPECT_EQ(beside.code, 0) << beside.err.toStdString();

    // Given by a plain name from another folder: that folder has none, so none is loaded.
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    const Result plain = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--plugin"),
                                  QStringLiteral("libzortriggers.so")},
                                 path(QStringLiteral("elsewhere")), environment);
    EXPECT_EQ(plain.code, 2) << plain.err.toStdString();
    EXPECT_TRUE(plain.err.startsWith("zorhost: cannot load the plug-in libzortriggers.so: "))
        << plain.err.toStdString();
    // Given by a plain name where it is: that one is loaded (and its attach throws).
    const Result here = zorhost({QStringLiteral("run"), project, edits, QStringLiteral("--plugin"),
                                 QStringLiteral("libzortriggers.so")},
                                dir.path(), environment);
    EXPECT_EQ(here.code, 1) << here.err.toStdString();
    EXPECT_TRUE(here.err.contains("attaching the triggers failed")) << here.err.toStdString();
}

// Paths, commands and file keys in every place a project or a script holds text: none is run
// or opened. Each names a pipe with no writer, which a run that opened it would wait on, and a
// file a command would create.
TEST_F(RunnerSafety, NothingInAProjectOrAScriptRunsACommandOrOpensAFile) {
    const QString bait = path(QStringLiteral("bait"));
    ASSERT_EQ(mkfifo(QFile::encodeName(bait).constData(), 0600), 0);
    const QString made = path(QStringLiteral("made"));
    const QString command = QStringLiteral("$(touch %1)`touch %1`;touch %1|touch %1").arg(made);
    const QByteArray project = QStringLiteral(R"({"description": "%1", "tables": [
  {"name": "Summary", "fields": [{"name": "CostCode", "type": "string"},
                                 {"name": "BaseAmount", "type": "float", "kind": "expression"},
                                 {"name": "Remark", "type": "string"},
                                 {"name": "Calc", "type": "float", "kind": "calculated", "expr": "Remark&'%1'"}],
   "macros": ["%1"],
   "records": [{"$id": 1, "CostCode": "%1", "BaseAmount": "1", "Remark": "file://%1"},
               {"$id": 2, "CostCode": "@%1", "BaseAmount": "2", "Remark": "%2"}]}]})")
                                   .arg(bait, command)
                                   .toUtf8();
    const QByteArray edits = QStringLiteral(R"([
  {"op": "set", "table": "Summary", "id": 1, "field": "Remark", "value": "%1", "comment": "%1"},
  {"op": "setExpr", "table": "Summary", "id": 2, "field": "BaseAmount", "value": "Remark&'%2'"},
  {"op": "insert", "table": "Summary", "values": {"CostCode": "%2", "Remark": "<%1"}},
  {"op": "set", "table": "%1", "id": 1, "field": "Remark", "value": 1},
  {"op": "set", "table": "Summary", "id": 1, "field": "%2", "value": 1},
  {"op": "set", "table": "Summary", "id": 1, "field": "Remark", "value": "x", "failRoutine": "%1"}
])")
                                 .arg(bait, command)
                                 .toUtf8();
    const QString projectFile = write(QStringLiteral("p.json"), project);
    const QString editFile = write(QStringLiteral("e.json"), edits);
    // With the bad routine name the script is refused before it runs; without it, it runs.
    const Result refused = zorhost({QStringLiteral("run"), projectFile, editFile}, dir.path());
    EXPECT_EQ(refused.code, 2) << refused.err.toStdString();
    QByteArray runnable = edits;
    runnable.replace(QStringLiteral(", \"failRoutine\": \"%1\"").arg(bait).toUtf8(), "");
    const Result run =
        zorhost({QStringLiteral("run"), projectFile, write(QStringLiteral("e2.json"), runnable),
                 QStringLiteral("--out"), path(QStringLiteral("out.json"))},
                dir.path());
    EXPECT_EQ(run.code, 1) << run.err.toStdString();  // the edits naming a missing table or field
    EXPECT_FALSE(run.out.contains("timed out"));
    EXPECT_FALSE(QFile::exists(made)) << "a command ran";
    // The texts are kept as they stand.
    QFile out(path(QStringLiteral("out.json")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(out.readAll()).contains(QStringLiteral("<") + bait));
    EXPECT_EQ(listing(dir.path()).filter(QRegularExpression("^(bait|made) ")).size(), 1);
}

}  // namespace
