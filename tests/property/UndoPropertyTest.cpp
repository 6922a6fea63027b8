// Undo and redo as a model-based property on seeded random projects and sessions with every
// trigger attached: random edits (the host batch edits, refused and failed ones among them)
// mixed with taking the last edit back and making it again, as the shell does, through the
// platform's records of the edits. After every step the model is the one that building it again
// from the project and replaying the session's edits gives: the model written out, whether an
// update is open, the command mode and the table tags; at the end both close their open updates,
// so that the delayed calls that wait in them must end alike too. A failing seed prints the step
// where they part, the first line that differs, and the session up to it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <memory>

#include "PropertySupport.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "support/ModelHarness.h"
#include "vel/VelModel.h"
#include "views/ProjectWriter.h"

namespace {

using zorproperty::settings;

const QString kPlugin = QStringLiteral(ZOR_PLUGIN_PATH);

// A session whose edits can be taken back and made again, as the shell keeps them: each ok edit
// with its record and the runner's open updates around it.
class UndoSession {
  public:
    explicit UndoSession(const QJsonValue& project) : plugin_(kPlugin, QString()) {
        plugin_.open(zorhost::readProject(project, zorhost::JsonSource(QStringLiteral("project")),
                                          zorhost::JsonPlace()));
        runner_ = std::make_unique<zorhost::Runner>(plugin_.model(), trace_);
        runner_->keepEditRecords(true);
        plugin_.attach(&trace_, &trace_);
    }
    ~UndoSession() { plugin_.detach(); }
    UndoSession(const UndoSession&) = delete;
    UndoSession& operator=(const UndoSession&) = delete;

    const VelModel& model() const { return plugin_.model(); }

    void apply(const QJsonObject& json) {
        zorhost::Edit edit =
            zorhost::readEdits(QJsonArray{json}, zorhost::JsonSource("edits"), zorhost::JsonPlace())
                .front();
        edit.number = static_cast<int>(done_.size()) + 1;
        undone_.clear();
        std::vector<int> before = runner_->openUpdates();
        const bool ok = runner_->apply(edit).kind == zorhost::EditOutcome::Kind::Ok;
        done_.push_back(
            {json, ok, runner_->takeEditRecord(), std::move(before), runner_->openUpdates()});
    }
    bool undo() {
        if (done_.empty()) return false;
        Step& last = done_.back();
        if (last.ok) {
            ++changesUndone;
            VelModel(model()).undoEdit(last.change);
            runner_->setOpenUpdates(last.openBefore);
        }
        undone_.push_back(std::move(last));
        done_.pop_back();
        return true;
    }
    bool redo() {
        if (undone_.empty()) return false;
        Step& next = undone_.back();
        if (next.ok) {
            ++changesRedone;
            VelModel(model()).redoEdit(next.change);
            runner_->setOpenUpdates(next.openAfter);
        }
        done_.push_back(std::move(next));
        undone_.pop_back();
        return true;
    }
    // The edits of the session now: those made, without those taken back.
    std::vector<QJsonObject> edits() const {
        std::vector<QJsonObject> edits;
        for (const Step& step : done_) edits.push_back(step.json);
        return edits;
    }

    int changesUndone = 0;  // ok edits taken back
    int changesRedone = 0;

  private:
    struct Step {
        QJsonObject json;
        bool ok;
        VelEditRecord change;
        std::vector<int> openBefore, openAfter;
    };
    zorhost::PluginSession plugin_;
    zorhost::Trace trace_;  // after the session: destroyed before it
    std::unique_ptr<zorhost::Runner> runner_;
    std::vector<Step> done_, undone_;
};

// The model as the property compares it: written out, with the fresh identifiers of records
// (random by the rules) left out, and what a file does not keep.
QString rendered(const VelModel& model) {
    static const QRegularExpression guid(QStringLiteral("\"GUID\": \"[0-9a-f{}-]+\""));
    QString text = QString::fromUtf8(zorhost::writeProject(model))
                       .replace(guid, QStringLiteral("\"GUID\": \"…\""));
    text += QStringLiteral("update open: %1, command mode: %2, table tags:")
                .arg(model.inUpdate())
                .arg(model.doCommandMode());
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase::Tables tables = model[d].tables();
        for (int t = 0; t < tables.count(); ++t)
            if (tables[t].tag() != 0)
                text += QStringLiteral(" %1=%2").arg(tables[t].fullName()).arg(tables[t].tag());
    }
    return text;
}

QString firstDifference(const QString& expected, const QString& got) {
    const QStringList a = expected.split('\n'), b = got.split('\n');
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("\n  rebuilt: %1\n  undo:    %2")
                .arg(a[i].trimmed(), b[i].trimmed());
    return QStringLiteral("\n  (one is longer)");
}

// The rebuild: the project read again and the session's edits replayed. Its model after each
// edit is kept, so that a session that takes edits back and makes them again is compared with
// what replaying that many edits gave; replaying starts again only where the session's edits
// part from those replayed.
class Rebuild {
  public:
    explicit Rebuild(QJsonValue project) : project_(std::move(project)) { restart(); }
    QString modelAfter(const std::vector<QJsonObject>& edits) {
        size_t common = 0;
        while (common < edits.size() && common < replayed_.size() &&
               edits[common] == replayed_[common])
            ++common;
        if (common == edits.size()) return models_[common];
        if (common < replayed_.size()) {
            restart();
            for (size_t i = 0; i < common; ++i) replay(edits[i]);
        }
        for (size_t i = common; i < edits.size(); ++i) replay(edits[i]);
        return models_.back();
    }

  private:
    void restart() {
        session_ = std::make_unique<zorfuzz::EditSession>(kPlugin, project_);
        replayed_.clear();
        models_ = {rendered(session_->model())};
    }
    void replay(const QJsonObject& edit) {
        replayed_.push_back(edit);
        session_->apply(edit, static_cast<int>(replayed_.size()));
        models_.push_back(rendered(session_->model()));
    }
    QJsonValue project_;
    std::unique_ptr<zorfuzz::EditSession> session_;
    std::vector<QJsonObject> replayed_;
    std::vector<QString> models_;  // after each number of edits replayed, from none
};

struct SeedRun {
    QString failure;  // the first step where undo and the rebuild part, or ""
    int undone = 0, redone = 0;
};

SeedRun runSeed(std::uint64_t seed) {
    const QJsonValue project = zorproperty::randomProject(seed);
    static const std::vector<QJsonObject> pool = zorfuzz::sampleEdits();
    zorfuzz::SeededChoices choices(seed * 15485863 + 7);
    UndoSession session(project);
    Rebuild rebuild(project);
    QStringList steps;
    for (int i = 0; i < settings.edits; ++i) {
        const int choice = choices.below(100);
        if (choice < 25 && session.undo()) {
            steps << QStringLiteral(".undo");
        } else if (choice < 40 && session.redo()) {
            steps << QStringLiteral(".redo");
        } else {
            const QJsonObject edit = zorfuzz::randomEdit(session.model(), choices, pool);
            steps << QString::fromUtf8(QJsonDocument(edit).toJson(QJsonDocument::Compact));
            session.apply(edit);
        }
        const bool last = i + 1 == settings.edits;
        if (last)
            while (session.model().inUpdate()) session.apply(QJsonObject{{"op", "endUpdate"}});
        const QString expected = rebuild.modelAfter(session.edits());
        const QString got = rendered(session.model());
        if (got != expected)
            return {QStringLiteral("seed %1, step %2: undo and redo give another model than the "
                                   "rebuild%3\n%4")
                        .arg(seed)
                        .arg(i + 1)
                        .arg(firstDifference(expected, got), steps.join(QLatin1Char('\n'))),
                    session.changesUndone, session.changesRedone};
    }
    return {QString(), session.changesUndone, session.changesRedone};
}

// Two sessions a seed and a replay after most edits made after an undo: a fifth of the seeds of
// the rollback property, which a longer run (--seeds) raises alike.
TEST(UndoProperty, UndoAndRedoGiveTheModelThatRebuildingAndReplayingGives) {
    QStringList failures;
    int undone = 0, redone = 0;
    const int seeds = std::max(1, settings.seeds / 5);
    for (int s = 0; s < seeds && failures.size() < 3; ++s) {
        const SeedRun run = runSeed(settings.firstSeed + static_cast<std::uint64_t>(s));
        if (!run.failure.isEmpty()) failures << run.failure;
        undone += run.undone;
        redone += run.redone;
    }
    EXPECT_EQ(failures.join(QLatin1String("\n\n")), QString());
    // The sessions take changes back and make them again, so that both are exercised at all.
    EXPECT_GT(undone, 0);
    EXPECT_GT(redone, 0);
}

}  // namespace
