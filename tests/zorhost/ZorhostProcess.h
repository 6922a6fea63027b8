// Running the built zorhost as a separate process, the way a person or a script does, and the
// temporary files those runs read and write.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zorhosttest {

struct ZorhostResult {
    int code = -1;  // -1: did not start or crashed; -2: killed after the time allowed
    QString out;
    QString err;
};

struct ZorhostRun {
    QStringList arguments;
    QByteArray input;  // standard input, closed after it
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDir;  // empty: this process's
    QString program = QStringLiteral(ZORHOST_PROGRAM);
    int timeoutMs = 60000;
};

// Runs the program to its end, or kills it once the time allowed has passed.
inline ZorhostResult runZorhost(const ZorhostRun& run) {
    QProcess process;
    process.setProcessEnvironment(run.environment);
    if (!run.workingDir.isEmpty()) process.setWorkingDirectory(run.workingDir);
    process.start(run.program, run.arguments);
    if (!process.waitForStarted()) return {};
    process.write(run.input);
    process.closeWriteChannel();
    if (!process.waitForFinished(run.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-2, QString(), QStringLiteral("timed out")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The same with standard input and the environment given, in this process's folder.
inline ZorhostResult runZorhost(
    const QStringList& arguments, const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    ZorhostRun run;
    run.arguments = arguments;
    run.input = input;
    run.environment = environment;
    return runZorhost(run);
}

// A test with a temporary folder for the files its runs read and write.
class TempFiles : public ::testing::Test {
  protected:
    // Writes the file (making its folders) and returns its path.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A project that the common-core trigger binds to (its summary rows spell out base amounts in
// their remarks), with a bid structure whose single works must keep distinct names, and any
// further tables given (JSON objects, each after a comma).
inline QByteArray bidAndSummaryProject(const char* moreTables = "") {
    return QByteArray(R"({"tables": [
  {"name": "BidNode", "fields": [{"name": "NodeName", "type": "string"}, {"name": "NodeType", "type": "int"},
                                 {"name": "PID", "type": "int", "link": "BidNode"}],
   "records": [{"$id": 1, "NodeName": "P", "NodeType": 0}, {"$id": 2, "NodeName": "A", "NodeType": 1, "PID": 1},
               {"$id": 3, "NodeName": "B", "NodeType": 1, "PID": 1}]},
  {"name": "Summary", "fields": [{"name": "CostCode", "type": "string"}, {"name": "Description", "type": "string"},
                                 {"name": "BaseAmount", "type": "float", "kind": "expression"},
                                 {"name": "Remark", "type": "string"},
                                 {"name": "Double", "type": "float", "kind": "calculated", "expr": "BaseAmount*2"}],
   "records": [{"$id": 1, "CostCode": "F1", "Description": "分部分项", "BaseAmount": "100"},
               {"$id": 2, "CostCode": "F2", "Description": "措施项目", "BaseAmount": "20"},
               {"$id": 3, "CostCode": "F3", "Description": "合计", "BaseAmount": "F1"}]})") +
           moreTables + "]}";
}

}  // namespace zorhosttest
