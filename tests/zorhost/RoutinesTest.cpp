// The routines that the runner accepts for injected failures are those the common-core
// stand-in reports: the list is compared with the stand-in's sources, so a routine added there
// cannot be refused here.
#include "run/Routines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace zorhost;

namespace {

// "Family::routine" of every journal call in the sources ("ZorShareCall call(kFamily, "x"...").
QStringList reportedRoutines() {
    QStringList found;
    const QDir dir(QStringLiteral(ZOR_SOURCE_DIR "/host/zorshare/src"));
    const QRegularExpression familyConstant(
        QStringLiteral(R"re(const char\* const kFamily = "(\w+)")re"));
    const QRegularExpression call(
        QStringLiteral(R"re(ZorShareCall\s+\w+\s*\(\s*(kFamily|"(\w+)")\s*,\s*"(\w+)")re"));
    for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString family = familyConstant.match(text).captured(1);
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            found << (m.captured(1) == QLatin1String("kFamily") ? family : m.captured(2)) +
                         QStringLiteral("::") + m.captured(3);
        }
    }
    found.removeDuplicates();
    found.sort();
    return found;
}

TEST(Routines, TheAcceptedListIsWhatTheStandInReports) {
    const QStringList reported = reportedRoutines();
    ASSERT_FALSE(reported.isEmpty());
    QStringList known = knownRoutines();
    known.sort();
    EXPECT_EQ(known.join(QLatin1Char('\n')).toStdString(),
              reported.join(QLatin1Char('\n')).toStdString());
}

}  // namespace
