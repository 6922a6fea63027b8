// The model-level target: the input decodes into a short edit sequence on the sample project
// with every trigger attached, now and then with a common-core routine made to fail. After each
// edit the platform's invariants hold, and a refused or failed edit leaves the model as it was;
// after the last, detaching leaves no binding. The sample project is consistent, and the rules
// keep it so after every edit they are meant to follow (support/ConsistencyOracle.h). A broken
// property prints the edit script that shows it, replayable with `zorhost run
// examples/sample-project.json EDITS.json`.
#include <dlfcn.h>

#include <QFile>

#include "FuzzTarget.h"
#include "input/JsonInput.h"
#include "support/ConsistencyOracle.h"
#include "support/ModelHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The plug-in stays loaded for the whole run: libFuzzer keeps counting coverage in it
    // between inputs, while each session loads and unloads it as a host does.
    static void* const resident = dlopen(ZOR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!resident) zorfuzz::broken(QStringLiteral("cannot load the plug-in: ") + dlerror());
    static const QJsonValue project =
        zorhost::readJsonRoot(QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-project.json"));
    static const std::vector<QJsonObject> pool = zorfuzz::sampleEdits();
    zorfuzz::ByteChoices choices(data, size);
    zorfuzz::EditSession session(QStringLiteral(ZOR_PLUGIN_PATH), project);
    zorfuzz::ConsistencyOracle oracle;
    std::vector<QJsonObject> edits;
    for (int i = 0; i < 12 && !choices.exhausted(); ++i) {
        edits.push_back(zorfuzz::randomEdit(session.model(), choices, pool));
        const int okBefore = session.ok();
        QString problem = session.apply(edits.back(), i + 1);
        if (problem.isEmpty()) problem = oracle.afterEdit(session, edits.back(), i + 1, okBefore);
        if (!problem.isEmpty())
            zorfuzz::broken(problem + QStringLiteral("\nedits:\n") +
                            QString::fromUtf8(zorfuzz::editScriptText(edits)));
    }
    const QString problem = session.finish();
    if (!problem.isEmpty())
        zorfuzz::broken(problem + QStringLiteral("\nedits:\n") +
                        QString::fromUtf8(zorfuzz::editScriptText(edits)));
    return 0;
}
