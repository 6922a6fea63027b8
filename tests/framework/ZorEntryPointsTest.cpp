// The plug-in as a host sees it: loaded with dlopen, three entry points and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <cstdio>

#include "framework/ZorEntryPoints.h"
#include "vel/VelObserver.h"

namespace {

// Runs nm on the built plug-in and returns the names of its exported functions. A line such as
// "0000000000001139 T initEngine" splits into address, type and name, and the name is kept only
// when there are exactly three parts and the type is T. The list is sorted, so callers can compare
// it with a fixed text whatever order nm prints in. If the command cannot be started the list is
// empty, which makes the comparison fail.
QStringList exportedSymbols() {
    QStringList symbols;
    const std::string command = std::string("nm -D --defined-only ") + ZOR_PLUGIN_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return symbols;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        // simplified() also drops the newline that fgets leaves at the end, so the name in
        // parts[2] can be compared as it is.
        const QStringList parts = QString::fromLocal8Bit(line).simplified().split(QLatin1Char(' '));
        // Text symbols only: the loader's own markers (such as _init) are not ours.
        if (parts.size() == 3 && parts[1] == QLatin1String("T")) symbols << parts[2];
    }
    pclose(pipe);
    symbols.sort();
    return symbols;
}

// The expected names stand in alphabetical order because the list is sorted. One more exported
// function of type T lengthens the joined text and fails the test; weak symbols and data have
// other type letters and do not count.
TEST(PluginTest, ExportsExactlyTheThreeEntryPoints) {
    EXPECT_EQ(exportedSymbols().join(QLatin1Char(' ')), "attachTriggers detachTriggers initEngine");
}

struct Notes : VelObserver {
    void onNote(const QString& topic, const QString& text) override {
        // Joining with a space builds a new string, so the notes own their text and can still be
        // read after the plug-in that sent them is unloaded.
        notes << topic + QLatin1Char(' ') + text;
    }
    QStringList notes;
};

// The notes of attaching and detaching every trigger on an empty model, which detach leaves with
// no binding.
QStringList notesOfAttachAndDetach(ZorAttachTriggersFn attach, ZorDetachTriggersFn detach) {
    VelModel model = VelModel::create();
    model.addDatabase(QStringLiteral("BusinessDB"));
    Notes observer;
    model.setObserver(&observer);
    attach(model);
    detach(model);
    // The observer is a local declared after the model and is destroyed before it, so the model
    // must let go of the pointer first.
    model.setObserver(nullptr);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns a list.
    EXPECT_EQ(model.bindingCount(), 0);
    return observer.notes;
}

TEST(PluginTest, LoadsAttachesDetachesAndUnloads) {
    // RTLD_NOW resolves every function symbol while loading, so an unresolved one fails here with
    // a message from dlerror instead of at a later call. RTLD_LOCAL keeps the plug-in's symbols
    // from serving libraries loaded afterwards.
    void* plugin = dlopen(ZOR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto attach = reinterpret_cast<ZorAttachTriggersFn>(dlsym(plugin, "attachTriggers"));
    auto detach = reinterpret_cast<ZorDetachTriggersFn>(dlsym(plugin, "detachTriggers"));
    auto init = reinterpret_cast<ZorInitEngineFn>(dlsym(plugin, "initEngine"));
    // Stops the test before a null pointer could be called.
    ASSERT_TRUE(attach && detach && init);

    init(QStringLiteral("MaxEventDepth=1000"));
    // The model and its observer live inside the helper, so both are gone before dlclose unmaps
    // the code they may have called.
    const QStringList notes = notesOfAttachAndDetach(attach, detach);
    ASSERT_FALSE(notes.isEmpty());
    // Attaching and detaching should give one note for each trigger. With 38 triggers there are 76
    // notes and half is 38: notes[37] is the last attach and notes[38] the first detach. Detaching
    // is expected in the same order as attaching, not in reverse.
    const int half = notes.size() / 2;
    EXPECT_EQ(notes.first(), "attach ZorBQRateLockedTrigger");
    EXPECT_EQ(notes[half - 1], "attach ZorBaseAmountRemarkTrigger");
    EXPECT_EQ(notes[half], "detach ZorBQRateLockedTrigger");
    EXPECT_EQ(notes.last(), "detach ZorBaseAmountRemarkTrigger");
    EXPECT_EQ(dlclose(plugin), 0);
}

// The 38 triggers attach in the registry's order: the groups 1 to 23 in turn, each group's
// triggers in the order it registers them (group 1 registers the over-height filter before the
// corrected rate it is constructed after).
TEST(PluginTest, AttachesEveryTriggerInTheRegistrysOrder) {
    void* plugin = dlopen(ZOR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto attach = reinterpret_cast<ZorAttachTriggersFn>(dlsym(plugin, "attachTriggers"));
    auto detach = reinterpret_cast<ZorDetachTriggersFn>(dlsym(plugin, "detachTriggers"));
    ASSERT_TRUE(attach && detach);
    const QStringList expected = {
        "attach ZorBQRateLockedTrigger",
        "attach ZorBQItemForceCodeTrigger",
        "attach ZorBQOverHighTrigger",
        "attach ZorRateCorrectedTrigger",
        "attach ZorBidTrigger",
        "attach ZorDayWorkTrigger",
        "attach ZorDynCostTrigger",
        "attach ZorExtraExpenseTriggers",
        "attach ZorFormboardIndexTrigger",
        "attach ZorGrossRateTrigger",
        "attach ZorLMMDetailTrigger",
        "attach ZorMFEResourceIsReferedTrigger",
        "attach ZorMFEDetailResourceTrigger",
        "attach ZorUpdateDetailResourceRateTrigger",
        "attach ZorMeasureItemTriggers",
        "attach ZorAutoTempletContentTrigger",
        "attach ZorAutoSummaryContentTrigger",
        "attach ZorNormItemTypeTrigger",
        "attach ZorNormItemCoupleTrigger",
        "attach ZorNormItemTrigger",
        "attach ZorOSMResourceTriggers",
        "attach ZorOptionTrigger",
        "attach ZorOverHighTrigger",
        "attach ZorResourceIsReferedTrigger",
        "attach ZorResourceForProvisionalTrigger",
        "attach ZorProvisionalTrigger",
        "attach ZorQuantityIsZeroTrigger",
        "attach ZorQuantityExprTriger",
        "attach ZorQuantityDetailTrigger",
        "attach ZorInnerMarketPriceFieldUpdateTrigger",
        "attach ZorSupplyTypeTrigger",
        "attach ZorResourceDescriptionTrigger",
        "attach ZorResourcePriceSourceTrigger",
        "attach ZorSetGUIDBeforeInsertTrigger",
        "attach ZorNormItemSubLettingTrigger",
        "attach ZorSummaryBeforeAdjustTrigger",
        "attach ZorTradeSummaryFieldUpdateTrigger",
        "attach ZorBaseAmountRemarkTrigger",
    };
    // The helper returns the attach notes followed by the detach notes, so mid() keeps the first
    // 38. Joined with newlines, a mismatch is shown line by line.
    EXPECT_EQ(notesOfAttachAndDetach(attach, detach)
                  .mid(0, expected.size())
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(dlclose(plugin), 0);
}

}  // namespace
