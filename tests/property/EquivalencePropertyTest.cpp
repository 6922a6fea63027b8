// Two ways of running a script that must end alike, as a model-based property on seeded random
// projects and edit sequences with every trigger attached:
// - an edit alone ends as the same edit in a batch of its own (beginUpdate, the edit,
//   endUpdate): when a delayed handler runs is the platform's, once the edit's cascade or the
//   outermost update ends;
// - a script run whole ends as the same script split at a save: the model is written out, read
//   back into a fresh session, and the rest of the script runs there; ids, expression values and
//   everything else the rules read come back as they were. The script is split at every edit
//   after which the model can be saved, so that it ends alike split at any of them.
// The edits are random ones, with a share that delete a table's newest record and then insert
// into it, a share that write the fields of tables with delayed bindings, and a few that set an
// option to 0. The models are
// compared as written out after every edit; a failing seed prints the edit where the ways part,
// the first line that differs, and the script up to it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>
#include <memory>

#include "PropertySupport.h"
#include "input/ProjectFile.h"
#include "input/Records.h"
#include "support/ModelHarness.h"
#include "vel/VelModel.h"
#include "views/ProjectWriter.h"

namespace {

using zorproperty::settings;

const QString kPlugin = QStringLiteral(ZOR_PLUGIN_PATH);

bool isBatchEdit(const QJsonObject& edit) {
    const QString op = edit.value(QLatin1String("op")).toString();
    return op == QLatin1String("beginUpdate") || op == QLatin1String("endUpdate") ||
           op == QLatin1String("cancelUpdate");
}

// Whether the edit ends alike in a batch of its own by the rules as they are. One rule asks
// whether an update is open: the gross-rate template rule leaves an item inserted without a
// template inside an update for later, unvalidated and unmirrored, where alone it mirrors it at
// once. An insert into a table with that mirror is therefore not wrapped.
bool endsAlikeInABatch(const QJsonObject& edit, const VelModel& model) {
    if (isBatchEdit(edit)) return false;
    if (edit.value(QLatin1String("op")).toString() != QLatin1String("insert")) return true;
    const VelTable table = model.findTable(QStringLiteral("BusinessDB"),
                                           edit.value(QLatin1String("table")).toString());
    return table.tableSchema().fieldSchemas().indexOf(QStringLiteral("_GrossRateTempletID")) < 0;
}

// A model may be saved and read back with nothing lost: no update is open (its waiting calls
// are no part of the file), and the command mode and table tags, which the file does not keep,
// are as a fresh model has them.
bool savable(const VelModel& model) {
    if (model.inUpdate() || model.doCommandMode() != 0) return false;
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase::Tables tables = model[d].tables();
        for (int t = 0; t < tables.count(); ++t)
            if (tables[t].tag() != 0) return false;
    }
    return true;
}

QJsonValue saved(const VelModel& model) {
    return zorhost::documentRoot(
        zorhost::parseJson(zorhost::writeProject(model), QStringLiteral("saved")));
}

// The model written out, with the fresh identifiers of records (random by the rules) left out.
QByteArray comparable(const VelModel& model) {
    static const QRegularExpression guid(QStringLiteral("\"GUID\": \"[0-9a-f{}-]+\""));
    return QString::fromUtf8(zorhost::writeProject(model))
        .replace(guid, QStringLiteral("\"GUID\": \"…\""))
        .toUtf8();
}

// The first line of the written models that differs, as each has it.
QString firstDifference(const QByteArray& expected, const QByteArray& got) {
    const QList<QByteArray> a = expected.split('\n'), b = got.split('\n');
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("\n  whole: %1\n  other: %2")
                .arg(QString::fromUtf8(a[i].trimmed()), QString::fromUtf8(b[i].trimmed()));
    return QString();
}

// Now and then the newest record of a table is deleted and a record inserted into that table
// next, so that a fresh id after a deleted one is often asked for; otherwise a random edit.
class EditChooser {
  public:
    EditChooser(zorfuzz::Choices& choices, const std::vector<QJsonObject>& pool)
        : choices_(choices), pool_(pool) {}
    QJsonObject next(const VelModel& model) {
        if (!followUp_.isEmpty()) {
            QJsonObject edit = followUp_;
            followUp_ = QJsonObject();
            return edit;
        }
        const VelDatabase database = model.findDatabase(QStringLiteral("BusinessDB"));
        const VelTable table = database.tables()[choices_.below(database.tables().count())];
        if (choices_.chance(10) && table.recordCount() > 0) {
            int newest = 0;
            for (int r = 0; r < table.recordCount(); ++r) newest = std::max(newest, table[r].id());
            followUp_ = QJsonObject{
                {"op", "insert"}, {"table", table.fullName()}, {"values", QJsonObject()}};
            return QJsonObject{{"op", "delete"}, {"table", table.fullName()}, {"id", newest}};
        }
        if (choices_.chance(4)) {
            const QJsonObject edit = optionOff(model);
            if (!edit.isEmpty()) return edit;
        }
        if (choices_.chance(20)) {
            const QJsonObject edit = delayedFieldEdit(model);
            if (!edit.isEmpty()) return edit;
        }
        return zorfuzz::randomEdit(model, choices_, pool_);
    }

  private:
    // An option of the project (an integer field of the options record) set to 0, which the
    // random projects never change and many rules read.
    QJsonObject optionOff(const VelModel& model) {
        const VelTable options =
            model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option"));
        if (options.recordCount() == 0) return QJsonObject();
        const VelRecord record = options[0];
        const VelField field = record.field(choices_.below(record.fieldCount()));
        if (field.fieldKind() != vfkData || field.dataType() != VelDataType::Integer)
            return QJsonObject();
        return QJsonObject{{"op", "set"},
                           {"table", options.fullName()},
                           {"id", record.id()},
                           {"field", field.fieldName()},
                           {"value", 0}};
    }

    // A write of a field that a delayed handler is bound to, or of another field of its table
    // (whose rules may write the bound one in their cascade), giving a record the value (or the
    // expression) that another record of the table holds.
    QJsonObject delayedFieldEdit(const VelModel& model) {
        std::vector<VelBindingInfo> delayed;
        for (const VelBindingInfo& binding : model.bindings())
            if (binding.delayed && model.findTable(binding.database, binding.table).recordCount())
                delayed.push_back(binding);
        if (delayed.empty()) return QJsonObject();
        const VelBindingInfo& binding = delayed[choices_.below(static_cast<int>(delayed.size()))];
        const VelTable table = model.findTable(binding.database, binding.table);
        const VelRecord record = table[choices_.below(table.recordCount())];
        const VelRecord other = table[choices_.below(table.recordCount())];
        VelField source = other.findField(binding.field);
        if (choices_.chance(50)) source = other.field(choices_.below(other.fieldCount()));
        if (source.isEmpty() || source.fieldKind() == vfkTable ||
            source.fieldKind() == vfkCalculated)
            return QJsonObject();
        QJsonObject edit{
            {"table", table.fullName()}, {"id", record.id()}, {"field", source.fieldName()}};
        if (source.fieldKind() == vfkExpression) {
            edit.insert(QStringLiteral("op"), QStringLiteral("setExpr"));
            edit.insert(QStringLiteral("value"), source.expression());
        } else {
            edit.insert(QStringLiteral("op"), QStringLiteral("set"));
            edit.insert(QStringLiteral("value"),
                        zorhost::fieldValueToJson(source.dataType(), source.asVariant()));
        }
        return edit;
    }

    zorfuzz::Choices& choices_;
    const std::vector<QJsonObject>& pool_;
    QJsonObject followUp_;
};

// The first place where the ways part, or "".
QString runSeed(std::uint64_t seed) {
    const QJsonValue project = zorproperty::randomProject(seed);
    static const std::vector<QJsonObject> pool = zorfuzz::sampleEdits();
    zorfuzz::SeededChoices choices(seed * 104729 + 11);
    zorfuzz::EditSession whole(kPlugin, project);
    zorfuzz::EditSession batched(kPlugin, project);
    auto split = std::make_unique<zorfuzz::EditSession>(kPlugin, project);
    EditChooser chooser(choices, pool);
    bool optionsChanged = false;
    QStringList script;
    for (int i = 0; i < settings.edits; ++i) {
        const QJsonObject edit = chooser.next(whole.model());
        script << QString::fromUtf8(QJsonDocument(edit).toJson(QJsonDocument::Compact));
        const int number = i + 1;
        QString problem = whole.apply(edit, number);
        if (endsAlikeInABatch(edit, batched.model()) && !batched.model().inUpdate()) {
            // The batch is one user edit: a routine made to fail for the edit fails for the
            // delayed work at the end of the batch too, and a batch whose end fails is dropped
            // as the failed edit alone is rolled back.
            QJsonObject end{{"op", "endUpdate"}};
            if (edit.contains(QLatin1String("failRoutine")))
                end.insert(QStringLiteral("failRoutine"), edit.value(QLatin1String("failRoutine")));
            batched.apply(QJsonObject{{"op", "beginUpdate"}}, number);
            problem += batched.apply(edit, number);
            const int failedBefore = batched.failed();
            problem += batched.apply(end, number);
            if (batched.failed() != failedBefore)
                batched.apply(QJsonObject{{"op", "cancelUpdate"}}, number);
        } else {
            problem += batched.apply(edit, number);
        }
        problem += split->apply(edit, number);
        // A reload attaches the triggers anew, and their gates read the options then, while an
        // open model keeps the bindings it was attached with: once an option changed, the
        // script is split no more.
        optionsChanged = optionsChanged ||
                         edit.value(QLatin1String("table")).toString() == QLatin1String("Option");
        // Split at every save there can be: the script must end alike split at any of them.
        if (!optionsChanged && savable(split->model()))
            split = std::make_unique<zorfuzz::EditSession>(kPlugin, saved(split->model()));
        const QByteArray expected = comparable(whole.model());
        const QByteArray inBatches = comparable(batched.model());
        if (problem.isEmpty() && inBatches != expected)
            problem = QStringLiteral("each edit in a batch of its own ends otherwise") +
                      firstDifference(expected, inBatches);
        const QByteArray afterSave = comparable(split->model());
        if (problem.isEmpty() && afterSave != expected)
            problem = QStringLiteral("the script split at a save ends otherwise") +
                      firstDifference(expected, afterSave);
        if (!problem.isEmpty())
            return QStringLiteral("seed %1, edit %2: %3\n%4")
                .arg(seed)
                .arg(number)
                .arg(problem, script.join(QLatin1Char('\n')));
    }
    return QString();
}

// Regressions: a delayed handler ran at once on each write outside a batch, but once at its end
// inside one (18 of 1,275 single edits ended otherwise); the file kept no counter of fresh ids
// and expression values were evaluated again on reading (8 of 450 scripts split at a save ended
// otherwise).
TEST(EquivalenceProperty, AnEditEndsAloneAsInItsOwnBatchAndAScriptWholeAsSplitAtASave) {
    QStringList failures;
    // Three sessions a seed, and a reload at nearly every edit: a fifth of the seeds of the
    // rollback property, which a longer run (--seeds) raises alike.
    const int seeds = std::max(1, settings.seeds / 5);
    for (int s = 0; s < seeds && failures.size() < 3; ++s)
        if (const QString failure = runSeed(settings.firstSeed + static_cast<std::uint64_t>(s));
            !failure.isEmpty())
            failures << failure;
    EXPECT_EQ(failures.join(QLatin1String("\n\n")), QString());
}

}  // namespace
