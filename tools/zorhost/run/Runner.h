// Replaying edits on a model, one edit transaction each.
//
// Every edit runs inside an edit transaction of the platform. It is committed when the edit is
// ok; when the edit is refused or fails, the transaction is rolled back, so that the model is
// exactly as it was before the edit, and the next edit runs on that. Host batches (beginUpdate,
// endUpdate, cancelUpdate) open and close the model's update across edits; each of them is an
// edit with its own transaction too.
//
// Outcomes:
// - ok: the change was made (or, for a set, needed no change);
// - refused: a before-handler refused the change (the platform's write, insert or move said no);
// - refused with a message and code: the plug-in's ZorException, or a class derived from it,
//   left a before-handler while the change was being made: the way a rule tells the user why;
// - failed: any other exception (one of the host libraries, an injected failure of a host
//   routine, also from a before-handler), including an edit that names a table, record or
//   field that does not exist.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "input/EditScript.h"
#include "input/Records.h"
#include "run/Trace.h"
#include "vel/VelModel.h"

namespace zorhost {

struct EditOutcome {
    enum class Kind { Ok, Refused, Failed };
    Kind kind = Kind::Ok;
    QString message;          // refused with a message, or failed
    std::optional<int> code;  // refused with a message

    // "edit N: ok", "edit N: refused", "edit N: refused: MESSAGE (code C)", "edit N: failed:
    // MESSAGE".
    QString line(int number) const;
    // "ok", "refused" or "failed".
    QString kindText() const;
};

class Runner {
  public:
    // The trace must be the model's observer and the journal's sink while edits run (both
    // belong to the caller).
    Runner(VelModel model, Trace& trace);

    // Routines made to fail for the whole run ("Family::routine"); an edit's own failRoutine is
    // added for that edit only.
    void setStandingFailures(const QStringList& routines);

    // Applies one edit and reports how it went. Never throws.
    EditOutcome apply(const Edit& edit);

    // The numbers of the edits whose beginUpdate is still open, outermost first: a script that
    // ends with one is a failure, since the model holds a half-applied batch.
    const std::vector<int>& openUpdates() const { return openUpdates_; }
    // Sets them, as an edit taken back or made again leaves them.
    void setOpenUpdates(std::vector<int> numbers) { openUpdates_ = std::move(numbers); }

    // With records kept, each ok edit's transaction is committed with its record, which
    // takeEditRecord gives (empty after an edit that was not ok), for VelModel::undoEdit.
    void keepEditRecords(bool keep) { keepRecords_ = keep; }
    VelEditRecord takeEditRecord() { return std::move(lastRecord_); }

  private:
    bool perform(const Edit& edit);
    // The table an edit names. Scripts name the same table edit after edit: the last top-level
    // table found is kept by its name and database, since a model's tables stay as they are
    // while the runner runs; a nested table is found anew, as its owner record may go.
    VelTable tableOf(const Edit& edit);

    VelModel model_;
    Trace& trace_;
    QStringList standingFailures_;
    bool keepRecords_ = false;
    VelEditRecord lastRecord_;
    std::vector<int> openUpdates_;
    FieldLookups lookups_;  // the model's schemas do not change while the runner runs
    QString lastDatabase_, lastTableName_;
    VelTable lastTable_;
};

}  // namespace zorhost
