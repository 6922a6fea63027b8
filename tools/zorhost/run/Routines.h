// The common-core routines that report to the journal, and so can be made to fail on purpose
// ("--fail-routine", an edit's "failRoutine", a scenario's "failRoutines").
#pragma once

#include <QString>
#include <QStringList>

namespace zorhost {

// Every "Family::routine" that the common-core stand-in reports, in family order. Kept here
// because the journal names a routine only when it is called; a test compares this list with
// the stand-in's sources.
const QStringList& knownRoutines();

// What is wrong with a routine name, or "" for a known one: "a routine is named as
// \"Family::routine\", not \"calc\"" or "unknown routine \"No::such\" (accepted: ...)".
QString routineNameError(const QString& name);

}  // namespace zorhost
