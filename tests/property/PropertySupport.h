// What the property tests share: the settings of a run (seeds, edits, refusals; read from the
// command line or ZOR_PROPERTY_SEEDS by main) and the seeded random projects they edit.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <cstdint>

#include "input/JsonInput.h"
#include "support/ModelHarness.h"

namespace zorproperty {

struct Settings {
    int seeds = 100;
    std::uint64_t firstSeed = 1;
    int edits = 40;
    int refusals = 8;  // percent of the before-events that the test's refuser refuses
};
inline Settings settings;

// The sample project with about one record in eight dropped and one value in five changed.
inline QJsonValue randomProject(std::uint64_t seed) {
    static const QJsonValue sample =
        zorhost::readJsonRoot(QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-project.json"));
    zorfuzz::SeededChoices choices(seed * 7919 + 3);
    QJsonObject project = sample.toObject();
    QJsonArray databases = project.value(QLatin1String("databases")).toArray();
    const bool single = project.contains(QLatin1String("tables"));
    if (single) databases = QJsonArray{QJsonObject{{"tables", project.value("tables")}}};
    for (int d = 0; d < databases.size(); ++d) {
        QJsonObject database = databases[d].toObject();
        QJsonArray tables = database.value(QLatin1String("tables")).toArray();
        for (int t = 0; t < tables.size(); ++t) {
            QJsonObject table = tables[t].toObject();
            QJsonArray kept;
            for (const QJsonValue& value : table.value(QLatin1String("records")).toArray()) {
                if (choices.chance(12)) continue;
                QJsonObject record = value.toObject();
                for (auto it = record.begin(); it != record.end(); ++it) {
                    if (it.key() == QLatin1String("$id") || !choices.chance(20)) continue;
                    if (it.value().isDouble() &&
                        it.value().toDouble() != std::floor(it.value().toDouble()))
                        it.value() = it.value().toDouble() * (choices.below(5) + 1) / 2.0;
                    else if (it.value().isBool())
                        it.value() = !it.value().toBool();
                    else if (it.value().isString() && choices.chance(50))
                        it.value() = QString();
                }
                kept.append(record);
            }
            table.insert(QStringLiteral("records"), kept);
            tables[t] = table;
        }
        database.insert(QStringLiteral("tables"), tables);
        databases[d] = database;
    }
    if (single)
        project.insert(QStringLiteral("tables"), databases[0].toObject().value("tables"));
    else
        project.insert(QStringLiteral("databases"), databases);
    return project;
}

}  // namespace zorproperty
