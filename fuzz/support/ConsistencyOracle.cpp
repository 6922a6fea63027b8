#include "support/ConsistencyOracle.h"

#include <QJsonDocument>
#include <QStringList>
#include <cmath>

#include <QJsonArray>

#include "checks/Consistency.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "views/ProjectWriter.h"

namespace zorfuzz {

namespace {

// A whole number beyond 32 bits: record identifiers are 32-bit, so as an identifier it names no
// record, and the rules read such a field as a 32-bit number.
bool beyondIdentifiers(const QJsonValue& value) {
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    return number == std::floor(number) && std::abs(number) > 2147483647.0;
}

// The violation lines of a report, without the counts.
QString violationLines(const std::vector<zorcheck::CheckResult>& results) {
    QStringList lines;
    for (const zorcheck::CheckResult& result : results)
        for (const zorcheck::Violation& violation : result.violations)
            lines << QStringLiteral("  %1 (%2): %3, the rule keeps %4")
                         .arg(zorcheck::violationAddress(violation),
                              QLatin1String(result.check->trigger),
                              QString::fromUtf8(QJsonDocument(QJsonObject{{"v", violation.found}})
                                                    .toJson(QJsonDocument::Compact)),
                              QString::fromUtf8(QJsonDocument(QJsonObject{{"v", violation.kept}})
                                                    .toJson(QJsonDocument::Compact)));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString ConsistencyOracle::afterEdit(const EditSession& session, const QJsonObject& edit,
                                     int number, int okBefore) {
    if (!judging_) return QString();
    const VelModel& model = session.model();
    const bool ok = session.ok() > okBefore;
    const bool excused =
        model.doCommandMode() != 0 ||
        edit.value(QLatin1String("op")).toString() == QLatin1String("commandMode") ||
        (ok &&
         (zorcheck::isHandEdit(edit) || edit.contains(QLatin1String("failRoutine")) ||
          session.lastRefusedByTest() || beyondIdentifiers(edit.value(QLatin1String("value")))));
    excusedInBatch_ |= excused;
    // Inside a host batch the delayed rules have not run yet: judged when it ends.
    if (model.inUpdate()) return QString();
    const bool judged = !excusedInBatch_;
    excusedInBatch_ = false;
    const std::vector<zorcheck::CheckResult> results = zorcheck::checkModel(model);
    const bool consistent = zorcheck::violationCount(results) == 0;
    if (!judged) {
        // What the edit left inconsistent was left so by hand: the rest is not judged.
        if (!consistent) judging_ = false;
        return QString();
    }
    ++judged_;
    if (consistent) return QString();
    return QStringLiteral("after edit %1 the rules leave the model inconsistent:\n%2")
        .arg(number)
        .arg(violationLines(results));
}

QJsonValue consistentProject(const QString& pluginPath, const QJsonValue& project,
                             QString& problem) {
    zorhost::PluginSession session(pluginPath, QString());
    session.open(zorhost::readProject(project, zorhost::JsonSource(QStringLiteral("project")),
                                      zorhost::JsonPlace()));
    // Without violations there is nothing to repair: the project is used as it came.
    if (zorcheck::violationCount(zorcheck::checkModel(session.model())) == 0) return project;
    zorhost::Trace trace(false);
    zorhost::Runner runner(session.model(), trace);
    session.attach(&trace, &trace);
    int applied = 0;
    const std::vector<zorcheck::CheckResult> results = zorcheck::repairModel(
        session.model(),
        [&](const QJsonObject& edit) {
            runner.apply(zorhost::readEdits(QJsonArray{edit},
                                            zorhost::JsonSource(QStringLiteral("repair")),
                                            zorhost::JsonPlace())
                             .front());
        },
        applied);
    session.detach();
    if (zorcheck::violationCount(results) > 0) {
        problem = QStringLiteral("the repair leaves:\n") + violationLines(results);
        return project;
    }
    const QByteArray text = zorhost::writeProject(session.model());
    return QJsonValue(zorhost::parseJson(text, QStringLiteral("repaired project")).object());
}

}  // namespace zorfuzz
