// Random edits on a model with every trigger attached, the platform's invariants checked after
// each one, and the shrinking of a failing edit sequence. Shared by the model-level fuzz target
// (choices decoded from the fuzzer's bytes) and the rollback property test (choices from a
// seed).
//
// Edits are edit-script objects, applied through the runner's own Runner, so that a failing
// sequence written out as a JSON array replays with `zorhost run PROJECT EDITS`.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "vel/VelModel.h"

namespace zorfuzz {

// Where the random choices come from.
class Choices {
  public:
    virtual ~Choices() = default;
    // A whole number from 0 to n-1 (n >= 1).
    virtual int below(int n) = 0;
    bool chance(int percent) { return below(100) < percent; }
};

// Choices from a seed: the same seed gives the same choices.
class SeededChoices : public Choices {
  public:
    explicit SeededChoices(std::uint64_t seed) : random_(seed) {}
    int below(int n) override {
        return n <= 1 ? 0 : static_cast<int>(random_() % static_cast<std::uint64_t>(n));
    }

  private:
    std::mt19937_64 random_;
};

// Choices read from bytes (one byte a choice, two for more than 256 options); 0 once they run
// out, so that every input decodes to something.
class ByteChoices : public Choices {
  public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int below(int n) override;
    bool exhausted() const { return at_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The platform's invariants, checked through its handles only: every record's position is its
// place in its table; findByID, locate, detailRecords and the declared index files agree with a
// scan; a link field's master record is the record of the master table holding that id (or
// empty when none does); no record is in two tables; no transaction or pause is left open.
// Gives one line per violation, "" when they all hold. The index files to check are those the
// project object declares (the platform lists them by name only).
QString checkInvariants(const VelModel& model, const QJsonValue& project = QJsonValue());

// A random edit for the model as it stands: set, setExpr, insert, delete, move, the host batch
// edits, commandMode and tableTag, now and then with values of the wrong type, names of missing
// records, and a common-core routine made to fail ("failRoutine"). Now and then it is one of the
// pool's edits instead (the sample's own, which reach the rules' refusals), with a routine made
// to fail or not.
QJsonObject randomEdit(const VelModel& model, Choices& choices,
                       const std::vector<QJsonObject>& pool = {});

// The edits of the sample edit script, without their comments: the pool of randomEdit.
std::vector<QJsonObject> sampleEdits();

// One model with every trigger attached, the edits applied one by one and checked.
class EditSession {
  public:
    // Loads the plug-in at pluginPath, builds the model from the project object and attaches.
    // With refusalPercent above 0, a refuser of the test's own, bound after the plug-in's
    // handlers to every before-update, before-insert and before-move event of every top-level
    // table, refuses about that share of the events it sees: decided by the edit's text, the
    // salt and the event's place in the edit, so that the same edit is refused the same way in
    // any sequence.
    EditSession(const QString& pluginPath, const QJsonValue& project, int refusalPercent = 0,
                std::uint64_t salt = 0);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    const VelModel& model() const;

    // Applies the edit (numbered from 1) and checks it: a refused or failed edit leaves the
    // model written out exactly as before and the update state as it was; the invariants hold
    // after every edit. Gives what broke, "" when nothing did. Outcome counts are kept.
    QString apply(const QJsonObject& edit, int number);
    // Closes what the edits left open, detaches and checks that no binding is left.
    QString finish();

    // Whether the test's refuser refused an event of the last edit.
    bool lastRefusedByTest() const;

    int ok() const { return ok_; }
    int refused() const { return refused_; }
    int failed() const { return failed_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    int ok_ = 0;
    int refused_ = 0;
    int failed_ = 0;
};

// The first problem a sequence of edits shows on a fresh session: the edit it showed after (from
// 1; 0 for the final detach) and what broke; failedAt -1 when there is none.
struct RunResult {
    int failedAt = -1;
    QString problem;
};
RunResult runSequence(const QString& pluginPath, const QJsonValue& project,
                      const std::vector<QJsonObject>& edits, int refusalPercent = 0,
                      std::uint64_t salt = 0);

// A shortest sequence found (by delta debugging) that still fails the predicate; the predicate
// must hold for the sequence given. Bounded: at most maxTries calls of the predicate.
std::vector<QJsonObject> shrinkSequence(
    std::vector<QJsonObject> edits,
    const std::function<bool(const std::vector<QJsonObject>&)>& fails, int maxTries = 400);

// The edits as an edit script: a JSON array, one edit a line.
QByteArray editScriptText(const std::vector<QJsonObject>& edits);

}  // namespace zorfuzz
