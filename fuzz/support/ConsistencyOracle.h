// The consistency checks of derived data as the oracle of random edits: a project that starts
// consistent stays so after every edit. Shared by the rollback property test and the model-edits
// fuzz target.
//
// An edit that no rule is meant to follow is not judged: one made in a command mode other than 0
// (the rules stand still), a hand edit of what a rule derives (zorcheck::isHandEdit), or an
// edit that went through while a common-core routine was made to fail or an event was refused
// by the test's refuser (a rule that drops such a failure leaves its write undone), or a write
// of a whole number beyond 32 bits (the rules read identifiers as 32-bit numbers). When the
// model is inconsistent after one, the rest of the script is not judged either: the rules
// follow changes from a consistent model. Inside an open host batch nothing is judged: the
// delayed rules follow when it ends, and the batch is judged as its edits are.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "support/ModelHarness.h"

namespace zorfuzz {

class ConsistencyOracle {
  public:
    // After session applied the edit (numbered from 1); okBefore is session.ok() before it.
    // Gives the violations the rules left, "" when there are none or the edit is not judged.
    QString afterEdit(const EditSession& session, const QJsonObject& edit, int number,
                      int okBefore);
    bool judging() const { return judging_; }
    // The edits judged so far.
    int judged() const { return judged_; }

  private:
    bool judging_ = true;
    bool excusedInBatch_ = false;
    int judged_ = 0;
};

// The project made consistent through the rules: opened with every trigger attached, repaired
// (zorcheck::repairModel), and written out; a project without violations as it came. Sets
// problem (and gives the project as it came) when the repair leaves violations.
QJsonValue consistentProject(const QString& pluginPath, const QJsonValue& project,
                             QString& problem);

}  // namespace zorfuzz
