// The engine: the process-wide expression engine, initialisation and record scopes.
#include <algorithm>
#include <atomic>

#include "VelImpl.h"

namespace {
// Atomic, so that initEngine may change it while other threads read it.
std::atomic<int> defaultMaxDepth{1000};
}

UlmEngine& VelEngine::defaultUlmEngine() const {
    static UlmEngine engine;  // created on first use, thread-safely
    return engine;
}

VelEngine velEngine(const QString&) {
    return VelEngine();
}

int velDefaultMaxEventDepth() {
    return defaultMaxDepth.load();
}

namespace vel {
// Settings are split at semicolons and line breaks, and unknown names are skipped. The result
// lists what took effect: "Other=1;MaxEventDepth=50" gives "MaxEventDepth=50" if the limit is at
// least 50.
QString initEngine(const QString& text) {
    QStringList applied;
    const QStringList settings =
        QString(text).replace(QLatin1Char('\n'), QLatin1Char(';')).split(QLatin1Char(';'));
    for (const QString& setting : settings) {
        const int eq = setting.indexOf(QLatin1Char('='));
        // Skips pieces without an equals sign and those with nothing before it.
        if (eq <= 0) continue;
        const QString name = setting.left(eq).trimmed();
        const QString value = setting.mid(eq + 1).trimmed();
        if (name.compare(QLatin1String("MaxEventDepth"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int depth = value.toInt(&ok);
            if (ok && depth > 0) {
                // A larger depth is cut to the limit, and the text reports the value stored. When
                // the name is repeated, the last valid one wins.
                defaultMaxDepth = std::min(depth, velMaxEventDepthLimit);
                applied << QStringLiteral("MaxEventDepth=%1").arg(defaultMaxDepth.load());
            }
        }
    }
    return applied.join(QLatin1Char(';'));
}
}  // namespace vel

bool VelRecordScope::resolve(const QString& name, UlmData& value) const {
    const VelField field = record_.findField(name);
    if (field.isEmpty() || field.fieldKind() == vfkTable) return false;
    QVariant input;
    // Values pending in setExpressions come before stored ones; a field that reaches itself throws
    // here.
    if (vel_detail::expressionInput(*vel_detail::Access::impl(record_), field.index(), input)) {
        value = UlmData::fromVariant(input);
        return true;
    }
    value = UlmData::fromVariant(field.asVariant());
    return true;
}
