// The runner's commands, each in a unit of its own, and what they share: the context every
// command is given and the checks of edits, settings and scripts that more than one makes.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

#include "input/EditScript.h"

namespace zorhost {

// What every command is given.
struct Context {
    QString programDir;  // the plug-in and the examples are found from there
    QTextStream& out;
    QTextStream& err;
};

// run and demo (RunCommand.cpp).
int commandRun(const QStringList& arguments, const Context& context);
int commandDemo(const QStringList& arguments, const Context& context);

// scenario (ScenarioCommand.cpp).
int commandScenario(const QStringList& arguments, const Context& context);

// triggers and bindings (TriggerCommands.cpp).
int commandTriggers(const QStringList& arguments, const Context& context);
int commandBindings(const QStringList& arguments, const Context& context);

// why (WhyCommand.cpp).
int commandWhy(const QStringList& arguments, const Context& context);

// What is wrong with an --init text, or "": it holds "Name=Value" settings separated by ";" or
// new lines, and the platform ignores what it does not know, so the runner checks them here.
QString initTextError(const QString& text);

// Refuses an edit's failRoutine that names no routine of the common-core stand-in.
void checkEditRoutines(const std::vector<Edit>& edits);

// "the script ends inside the update that edit 3 began (...)".
QString unclosedUpdateText(const std::vector<int>& openedBy);

}  // namespace zorhost
