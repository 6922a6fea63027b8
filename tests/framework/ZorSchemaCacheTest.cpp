// An answer about a model's structure is worked out again exactly when the structure it was
// worked out for is no longer the one asked about.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>

#include "framework/ZorSchemaCache.h"
#include "vel/vel.h"

namespace {

VelTable addTable(VelModel& model, const QString& name) {
    VelDatabase db = model.findDatabase(QStringLiteral("BusinessDB"));
    if (db.isEmpty()) db = model.addDatabase(QStringLiteral("BusinessDB"));
    return db.addTable(VelTableDef{name, {VelFieldDef{QStringLiteral("Code")}}});
}

TEST(ZorSchemaCacheTest, AnAnswerIsWorkedOutAgainWhenTheStructureIsAnother) {
    VelModel first = VelModel::create();
    VelModel second = VelModel::create();
    VelTable one = addTable(first, QStringLiteral("A"));
    VelTable other = addTable(second, QStringLiteral("A"));
    VelTable gone = addTable(*std::make_unique<VelModel>(VelModel::create()), QStringLiteral("A"));
    ZorSchemaCache<int> cache;
    int computed = 0;
    struct Step {
        const char* what;
        std::function<VelTable()> ask;
        bool computes;
    };
    const Step steps[] = {
        {"first ask", [&] { return one; }, true},
        {"same structure", [&] { return one; }, false},
        {"a write",
         [&] {
             one.newRecord();
             return one;
         },
         false},
        {"a table added",
         [&] {
             addTable(first, QStringLiteral("B"));
             return one;
         },
         true},
        {"another model", [&] { return other; }, true},
        {"back to the first", [&] { return one; }, true},
        {"a model gone", [&] { return gone; }, true},
        {"again gone", [&] { return gone; }, true},
    };
    QStringList wrong;
    for (const Step& step : steps) {
        const VelTable table = step.ask();
        const int before = computed;
        const int answer = cache.get(table, [&] { return ++computed; });
        if ((computed != before) != step.computes || answer != computed)
            wrong << QString::fromLatin1(step.what);
    }
    EXPECT_EQ(wrong.join(QLatin1Char(',')), QString());
}

}  // namespace
