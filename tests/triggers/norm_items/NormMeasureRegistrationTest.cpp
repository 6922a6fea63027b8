// The loaded plug-in attaches the norm item and measure item triggers in their groups' places
// among the groups around them; other groups may come in between.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QStringList>

#include "framework/ZorEntryPoints.h"
#include "support/QtPrinters.h"
#include "vel/vel.h"

namespace {

// Loads the built plug-in as a shared library, lets it attach its triggers to a model that holds
// just a business database, and checks the order in which they report themselves. The observer
// keeps the text of notes on the topic "attach" and ignores other topics. The test reduces these
// names to the ones it knows and compares them with the list, so their relative order counts and
// not their absolute position. It then checks that detaching leaves no binding behind and that the
// library closes without error.
struct AttachNotes : VelObserver {
    void onNote(const QString& topic, const QString& text) override {
        if (topic == QLatin1String("attach")) attached << text;
    }
    QStringList attached;
};

TEST(NormMeasureRegistrationTest, GroupsTenElevenTwelveFifteenAndTwentyAttachInTheirPlaces) {
    // Groups 1, 2, 10, 11, 12, 15, 17, 19, 20 and 23, in registry order.
    const QStringList expected = {"ZorBQRateLockedTrigger",
                                  "ZorBQItemForceCodeTrigger",
                                  "ZorBQOverHighTrigger",
                                  "ZorRateCorrectedTrigger",
                                  "ZorBidTrigger",
                                  "ZorMeasureItemTriggers",
                                  "ZorAutoTempletContentTrigger",
                                  "ZorAutoSummaryContentTrigger",
                                  "ZorNormItemTypeTrigger",
                                  "ZorNormItemCoupleTrigger",
                                  "ZorNormItemTrigger",
                                  "ZorOverHighTrigger",
                                  "ZorQuantityIsZeroTrigger",
                                  "ZorQuantityExprTriger",
                                  "ZorQuantityDetailTrigger",
                                  "ZorSetGUIDBeforeInsertTrigger",
                                  "ZorNormItemSubLettingTrigger",
                                  "ZorBaseAmountRemarkTrigger"};
    // RTLD_NOW resolves the plug-in's symbols at load time, so a missing one fails here with the
    // text of dlerror instead of at some later call.
    void* plugin = dlopen(ZOR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto attach = reinterpret_cast<ZorAttachTriggersFn>(dlsym(plugin, "attachTriggers"));
    auto detach = reinterpret_cast<ZorDetachTriggersFn>(dlsym(plugin, "detachTriggers"));
    ASSERT_TRUE(attach && detach);
    VelModel model = VelModel::create();
    model.addDatabase(QStringLiteral("BusinessDB"));
    AttachNotes notes;
    model.setObserver(&notes);
    attach(model);
    detach(model);
    // The model was given a raw pointer to a local object that is destroyed before the model is,
    // so the pointer is taken back first.
    model.setObserver(nullptr);
    QStringList known;
    for (const QString& name : notes.attached) {
        // A foreign trigger between two expected ones is dropped here, while a missing, repeated
        // or swapped one still makes the lists differ.
        if (expected.contains(name)) known << name;
    }
    EXPECT_EQ(known, expected);
    // The model outlives dlclose, so a binding left here would refer to handler code that is no
    // longer loaded.
    EXPECT_EQ(model.bindingCount(), 0);
    EXPECT_EQ(dlclose(plugin), 0);
}

}  // namespace
