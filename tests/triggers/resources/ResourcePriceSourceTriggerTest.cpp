// The history of a resource's price source.
#include <gtest/gtest.h>

#include "tests/triggers/resources/ResourceMaterialsTestSupport.h"
#include "triggers/resources/ZorResourcePriceSourceTrigger.h"

using namespace materialstest;

namespace {

// Checks how a resource's old price source is kept as a JSON object: first by calling
// recordPriceSource on history texts directly, then by editing a resource with the trigger
// attached and reading PriceSource and LastPriceSource back through render. Both tests expect four
// spaces per level and a closing newline.
const char* const kFresh = "{\n    \"LastPriceSource\": \"信息价\"\n}\n";

// Text that does not hold a JSON object is dropped and a new object takes its place. An object
// keeps its other members in key order: capital L sorts before small letters, so LastPriceSource
// comes ahead of a and b.
TEST(ResourcePriceSourceTriggerTest, TheOldPriceSourceIsRecordedInTheHistoryObject) {
    struct Case {
        const char* name;
        const char* history;
        const char* expected;
    } cases[] = {
        {"empty", "", kFresh},
        {"not JSON", "{\"a\": ", kFresh},
        {"an array", "[1, 2]", kFresh},
        {"a plain text", "\"x\"", kFresh},
        {"other members kept, keys in order", "{\"b\": 1, \"a\": \"x\"}",
         "{\n    \"LastPriceSource\": \"信息价\",\n    \"a\": \"x\",\n    \"b\": 1\n}\n"},
        {"an earlier value replaced", "{\"LastPriceSource\": \"older\"}", kFresh},
        {"nested members indented by level", "{\"z\": {\"k\": [1]}}",
         "{\n    \"LastPriceSource\": \"信息价\",\n    \"z\": {\n        \"k\": [\n            1\n"
         "        ]\n    }\n}\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZorResourcePriceSourceTrigger::recordPriceSource(QString::fromUtf8(c.history),
                                                                   QStringLiteral("信息价")),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST(ResourcePriceSourceTriggerTest, APriceSourceChangeGoesAheadAndKeepsTheOldValue) {
    struct Case {
        const char* name;
        Without without;
        QVariant old;
        const char* expected;
    } cases[] = {
        {"history written", Without(), QStringLiteral("信息价"),
         "1{PriceSource=市场价,LastPriceSource={\n    \"LastPriceSource\": \"信息价\"\n}\n}"},
        {"a null price source is recorded as empty text", Without(), QVariant(),
         "1{PriceSource=市场价,LastPriceSource={\n    \"LastPriceSource\": \"\"\n}\n}"},
        {"no history field", Without{{}, {"Resource.LastPriceSource"}, {}},
         QStringLiteral("信息价"), "1{PriceSource=市场价,LastPriceSource=absent}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VelModel model = makeModel(c.without);
        // The old value goes in before the trigger is attached, so a history can only come from
        // the edit below.
        VelRecord resource = add(model, ptnResource, 1, {{pfnPriceSource, c.old}});
        ZorResourcePriceSourceTrigger trigger;
        trigger.attach(model);
        // True is expected without a history field too: the missing field must not stop the
        // change.
        EXPECT_TRUE(resource.setAsString(pfnPriceSource, QStringLiteral("市场价")));
        EXPECT_EQ(render(model, ptnResource, {pfnPriceSource, pfnLastPriceSource}),
                  QString::fromUtf8(c.expected));
        // Detached while the trigger and the model both still exist.
        trigger.detach(model);
    }
}

}  // namespace
