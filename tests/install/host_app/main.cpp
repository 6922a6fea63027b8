// A host of the installed plug-in: loads it with dlopen, attaches it to a model of its own,
// sees the zero-quantity rule work and a rule refuse a change, detaches it and unloads it. Prints
// each check that does not hold and exits 1; exits 0 when all hold. The plug-in's path comes from
// the build (the package's ZorTriggers_PLUGIN, or pkg-config's plugin variable), or from the first
// argument.
#include <dlfcn.h>

#include <vel/vel.h>
#include <zorshare/ZorNames.h>
#include <zortriggers/ZorEntryPoints.h>
#include <cstdio>

namespace {

int failures = 0;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "host_app: check failed: %s\n", what);
    ++failures;
}

// The model is built before attaching, as a host loads a project: no rule sees the loading.
VelModel makeProject() {
    VelModel model = VelModel::create();
    VelTable items =
        model.addDatabase(pdnBusinessDB)
            .addTable(
                VelTableDef(ptnFBFXBQItem, {VelFieldDef(pfnQuantity, VelDataType::Float),
                                            VelFieldDef(pfnQuantityIsZero, VelDataType::Boolean)}));
    VelRecord item = items.newRecord();
    item.setAsFloat(pfnQuantity, 2.5);
    item.setAsBoolean(pfnQuantityIsZero, false);
    items.append(item);

    // A project (type 0) with two single works (type 1).
    VelTable nodes =
        model.findDatabase(pdnBusinessDB)
            .addTable(VelTableDef(
                ptnBidNode, {VelFieldDef(pfnNodeName, VelDataType::String),
                             VelFieldDef(pfnNodeType, VelDataType::Integer),
                             VelFieldDef(pfnPID, VelDataType::Integer, vfkData, ptnBidNode)}));
    const struct {
        const char* name;
        int type;
        int parent;
    } tree[] = {{"P", 0, 0}, {"A", 1, 1}, {"B", 1, 1}};
    for (const auto& row : tree) {
        VelRecord node = nodes.newRecord();
        node.setAsString(pfnNodeName, QString::fromLatin1(row.name));
        node.setAsInteger(pfnNodeType, row.type);
        node.setAsInteger(pfnPID, row.parent);
        nodes.append(node);
    }
    return model;
}

// Renames single works B to A's name (letter case aside): the rule refuses with a message for the
// user, which reaches the host as a PaxException, the base of every exception of the plug-in.
void checkRefusal(const VelModel& model) {
    VelRecord node = model.findTable(pdnBusinessDB, ptnBidNode).findByID(3);
    try {
        node.setAsString(pfnNodeName, QStringLiteral("a"));
        check(false, "renaming a single works to a sibling's name throws");
    } catch (const PaxException& e) {
        check(e.message() == QStringLiteral("项目 P 下已存在同名的单项工程"),
              "the refusal's message names the project");
        check(e.code() == -1, "the refusal's code is -1");
    }
    check(node.asString(pfnNodeName) == QStringLiteral("B"), "the refused name was not stored");
}

void useThePlugin(const ZorAttachTriggersFn attach, const ZorDetachTriggersFn detach,
                  const ZorInitEngineFn initEngine) {
    initEngine(QString());
    VelModel model = makeProject();
    VelRecord item = model.findTable(pdnBusinessDB, ptnFBFXBQItem)[0];

    attach(model);
    check(!model.bindings().empty(), "attaching the triggers made bindings");
    item.setAsFloat(pfnQuantity, 0);
    check(item.asBoolean(pfnQuantityIsZero), "a quantity of 0 sets the zero-quantity flag");
    item.setAsFloat(pfnQuantity, 0.001);
    check(!item.asBoolean(pfnQuantityIsZero), "a quantity of 0.001 clears the flag");
    checkRefusal(model);

    detach(model);
    check(model.bindings().empty(), "detaching the triggers removed every binding");
    item.setAsFloat(pfnQuantity, 0);
    check(!item.asBoolean(pfnQuantityIsZero), "once detached, no rule sets the flag");
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : ZOR_PLUGIN;
    void* plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "host_app: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    auto attach = reinterpret_cast<ZorAttachTriggersFn>(dlsym(plugin, "attachTriggers"));
    auto detach = reinterpret_cast<ZorDetachTriggersFn>(dlsym(plugin, "detachTriggers"));
    auto initEngine = reinterpret_cast<ZorInitEngineFn>(dlsym(plugin, "initEngine"));
    check(attach && detach && initEngine, "the plug-in exports its three entry points");
    // Every model the plug-in touched is gone before it is unloaded.
    if (attach && detach && initEngine) useThePlugin(attach, detach, initEngine);
    dlclose(plugin);
    if (failures == 0) std::printf("host_app: %s works\n", path);
    return failures == 0 ? 0 : 1;
}
