// The bindings table, tests/triggers/TriggerBindings.txt: one block per trigger, in registry
// order, each headed by the trigger's class name on a line of its own. It is the one list of the
// plug-in's triggers that tests compare with; a new trigger adds its block there and nowhere else.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace zortest {

// The table without its "#" comment lines, trimmed; a note naming the file when it cannot be
// read, which compares equal to nothing the plug-in gives.
inline QString bindingsTableText() {
    QFile file(QStringLiteral(ZOR_SOURCE_DIR "/tests/triggers/TriggerBindings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot read %1)").arg(file.fileName());
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('#'))) lines << line;
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

// The trigger classes of the table, in the order of their blocks.
inline QStringList bindingsTableTriggers() {
    QStringList triggers;
    for (const QString& line : bindingsTableText().split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.front().isSpace()) triggers << line;
    }
    return triggers;
}

}  // namespace zortest
