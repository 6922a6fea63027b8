// Loading and unloading the plug-in many times in one process, attached to several models at
// once, detached in every order, and a model released while still attached. Run in the
// sanitizer build, LeakSanitizer reports anything that a load, an attach or an unload leaks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginLoader.h"
#include "vel/vel.h"
#include "views/ProjectWriter.h"

namespace {

const QString kPlugin = QStringLiteral(ZOR_PLUGIN_PATH);

VelModel sampleModel() {
    static const QJsonValue project =
        zorhost::readJsonRoot(QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-project.json"));
    return zorhost::readProject(project, zorhost::JsonSource(QStringLiteral("sample")),
                                zorhost::JsonPlace());
}

// A rename that the bid triggers carry into the summary row: shows that the triggers are
// attached (and, once detached, that they are not).
QString renameAndRead(VelModel& model, const QString& name) {
    VelTable nodes = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
    VelTable summary = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    nodes.findByID(2).setAsString(QStringLiteral("NodeName"), name);
    QStringList descriptions;
    for (int i = 0; i < summary.recordCount(); ++i)
        descriptions << summary[i].asString(QStringLiteral("Description"));
    return descriptions.join(QLatin1Char('|'));
}

TEST(LoadUnload, ManyLoadsEachWithSeveralModelsDetachedInEveryOrder) {
    const VelModel reference = sampleModel();
    int unloaded = 0;
    // 24 rounds: every order of detaching four models, one of them released while attached.
    std::vector<int> order = {0, 1, 2, 3};
    for (int round = 0; round < 24; ++round) {
        std::vector<VelModel> models;
        {
            zorhost::Plugin plugin(kPlugin);
            plugin.initEngine(QString());
            for (int m = 0; m < 4; ++m) {
                models.push_back(sampleModel());
                plugin.attach(models.back());
            }
            for (int m = 0; m < 4; ++m)
                EXPECT_TRUE(renameAndRead(models[m], QStringLiteral("楼%1").arg(m))
                                .contains(QStringLiteral("楼%1").arg(m)))
                    << "round " << round << ", model " << m
                    << ": the rename did not reach the summary";
            const int released = round % 4;  // let go while attached, as a host that crashed
            models[static_cast<size_t>(released)] = VelModel();
            for (int m : order) {
                if (m == released) continue;
                plugin.detach(models[static_cast<size_t>(m)]);
                EXPECT_EQ(models[static_cast<size_t>(m)].bindingCount(), 0)
                    << "round " << round << ", model " << m;
            }
            // Detached models keep working without the triggers.
            for (int m : order) {
                if (m == released) continue;
                EXPECT_FALSE(renameAndRead(models[static_cast<size_t>(m)], QStringLiteral("后"))
                                 .contains(QStringLiteral("后")));
            }
            models.clear();  // the models go before the plug-in, as a host lets them go
        }
        if (!dlopen(kPlugin.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD)) ++unloaded;
        std::next_permutation(order.begin(), order.end());
    }
    // The library really went each time, so that every round constructed and destroyed the
    // registry afresh.
    EXPECT_EQ(unloaded, 24);
    // Unloading left nothing in a model that never saw the plug-in.
    EXPECT_EQ(zorhost::writeProject(reference), zorhost::writeProject(sampleModel()));
}

// Two loads at once share one library: the second unload, not the first, ends it, and models
// attached through either are served until then.
TEST(LoadUnload, NestedLoadsShareTheLibraryUntilTheLastUnload) {
    VelModel model = sampleModel();
    auto outer = std::make_unique<zorhost::Plugin>(kPlugin);
    {
        zorhost::Plugin inner(kPlugin);
        inner.attach(model);
    }
    EXPECT_TRUE(renameAndRead(model, QStringLiteral("仍在")).contains(QStringLiteral("仍在")));
    outer->detach(model);
    EXPECT_EQ(model.bindingCount(), 0);
    model = VelModel();
    outer.reset();
    EXPECT_EQ(dlopen(kPlugin.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
