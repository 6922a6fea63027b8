/*
 * Applies edits one at a time, each in its own model transaction, and turns whatever happens into
 * an EditOutcome. apply clears the trace, opens the transaction and lets perform make the change:
 * true leads to a commit, false to a rollback and a refusal, an exception to a rollback and then a
 * choice between refused and failed. That choice rests on the trace, which notes whether the
 * exception left a before-handler. Injected failures live in the journal, shared by the whole
 * program, so they are set and restored around an edit.
 */
#include "run/Runner.h"

#include <climits>

#include "base/PrintableText.h"
#include "base/RunnerError.h"
#include "framework/ZorException.h"
#include "input/Address.h"
#include "input/Records.h"
#include "pax/PaxException.h"
#include "run/Interruption.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"
#include "zorshare/ZorShareJournal.h"

namespace zorhost {

namespace {

// An edit that cannot be carried out as written (it names something missing).
[[noreturn]] void failEdit(const QString& message) {
    throw RunnerError(message, kExitFailed);
}

// Nothing recorded while the runner fills a new record: those writes are the edit itself.
class SuspendTrace {
  public:
    // The destructor switches recording on again also when filling throws. It sets false rather
    // than the former state, so two of these must not be nested.
    explicit SuspendTrace(Trace& trace) : trace_(trace) { trace_.setSuspended(true); }
    ~SuspendTrace() { trace_.setSuspended(false); }
    SuspendTrace(const SuspendTrace&) = delete;
    SuspendTrace& operator=(const SuspendTrace&) = delete;

  private:
    Trace& trace_;
};

// Replaces the journal's whole set of failures; an empty list just clears it.
void setFailures(const QStringList& routines) {
    ZorShareJournal::clearFailures();
    for (const QString& routine : routines) ZorShareJournal::failOn(routine);
}

}  // namespace

QString EditOutcome::kindText() const {
    switch (kind) {
        case Kind::Ok:
            return QStringLiteral("ok");
        case Kind::Refused:
            return QStringLiteral("refused");
        case Kind::Failed:
            break;
    }
    return QStringLiteral("failed");
}

// Only a refusal by exception has a code, so a plain refusal ends after its kind. The test is
// whether a code is present, not its value: code 0 is printed too.
QString EditOutcome::line(int number) const {
    QString text = QStringLiteral("edit %1: %2").arg(number).arg(kindText());
    if (kind == Kind::Refused && code)
        return text + QStringLiteral(": %1 (code %2)").arg(printableName(message)).arg(*code);
    // A message may hold names and values as they stand: it is one line, whatever it holds.
    if (kind == Kind::Failed) return text + QStringLiteral(": ") + printableName(message);
    return text;
}

Runner::Runner(VelModel model, Trace& trace) : model_(std::move(model)), trace_(trace) {}

// The list is kept so that apply can restore it after an edit that added a failure of its own.
void Runner::setStandingFailures(const QStringList& routines) {
    standingFailures_ = routines;
    setFailures(standingFailures_);
}

// A nested table neither uses nor replaces the kept one. Edits on T, T, U, T look up three times:
// only the second finds its table kept.
VelTable Runner::tableOf(const Edit& edit) {
    if (!edit.table.steps.empty()) return resolveTable(model_, edit.database, edit.table);
    if (lastTable_.isEmpty() || edit.table.table != lastTableName_ ||
        edit.database != lastDatabase_) {
        lastTable_ = resolveTable(model_, edit.database, edit.table);
        lastTableName_ = edit.table.table;
        lastDatabase_ = edit.database;
    }
    return lastTable_;
}

// Makes the change inside the transaction apply has opened. False means that the model declined
// it; anything wrong with the edit itself is thrown, so apply can tell the two apart.
bool Runner::perform(const Edit& edit) {
    switch (edit.op) {
        case EditOp::Set:
        case EditOp::SetExpr: {
            const VelTable table = tableOf(edit);
            VelField field = resolveField(resolveRecord(table, edit.id), edit.field);
            if (field.fieldKind() == vfkTable)
                failEdit(
                    QStringLiteral("field %1 of table %2 is a table field: edit its records as %3")
                        .arg(field.fieldName(), tableAddress(table),
                             fieldAddress(tableAddress(table), edit.id, field.fieldName())));
            if (edit.op == EditOp::SetExpr)
                return field.setExpression(edit.value.toString(), edit.flag);
            // Null is handled before the conversion, as it fits no particular data type.
            if (edit.value.isNull()) return field.setIsNull(true, edit.flag);
            QString error;
            const QVariant data = fieldValueFromJson(field.dataType(), edit.value, error);
            if (!error.isEmpty())
                failEdit(QStringLiteral("field %1 of table %2 %3")
                             .arg(field.fieldName(), tableAddress(table), error));
            return field.setValue(data, edit.flag);
        }
        case EditOp::Insert: {
            VelTable table = tableOf(edit);
            // A position equal to the count passes and means the end: with 3 records, 3 is
            // accepted and 4 fails. A negative one passes as well and appends below.
            if (edit.at > table.recordCount())
                failEdit(QStringLiteral("position %1 is past the end of table %2 (%3 records)")
                             .arg(edit.at)
                             .arg(tableAddress(table))
                             .arg(table.recordCount()));
            VelRecord record = table.newRecord();
            QString idError;
            // Negative is an error, with its text in idError; zero leaves the id as newRecord made
            // it.
            const int value = recordIdFromJson(edit.values, idError);
            if (value < 0) failEdit(idError);
            if (value > 0) {
                if (!table.findByID(value).isEmpty())
                    failEdit(QStringLiteral("table %1 already has a record %2")
                                 .arg(tableAddress(table))
                                 .arg(value));
                record.setId(value);
            }
            const JsonSource source(edit.source);
            const JsonPlace place = edit.place.jsonPlace();
            const JsonPlace values = place.key(QStringLiteral("values"));
            {
                // The scope ends before the insert, so that the insert and the handlers it sets
                // off are traced.
                SuspendTrace quiet(trace_);
                fillRecordValues(record, edit.values, source, values, &lookups_);
            }
            const bool inserted =
                edit.at < 0 ? table.append(record) : table.insert(edit.at, record);
            if (!inserted) return false;
            // Nested records come after their owner is in the table. The callback silences the
            // trace while the fields are being filled and lets it record again afterwards.
            fillNestedRecords(
                record, edit.values, source, values,
                [this](bool filling) { trace_.setSuspended(filling); }, &lookups_);
            return true;
        }
        case EditOp::Delete: {
            VelTable table = tableOf(edit);
            // A missing record throws in resolveRecord, before anything is removed.
            table.remove(resolveRecord(table, edit.id));
            return true;
        }
        case EditOp::Move: {
            VelTable table = tableOf(edit);
            const int count = table.recordCount();
            // Positions count from 0, so with 6 records the highest accepted is 5.
            if (edit.from >= count || edit.to >= count)
                failEdit(QStringLiteral("table %1 has %2 records: it cannot move %3 to %4")
                             .arg(tableAddress(table))
                             .arg(count)
                             .arg(edit.from)
                             .arg(edit.to));
            return table.move(edit.from, edit.to);
        }
        case EditOp::CommandMode:
            model_.setCommandMode(static_cast<int>(edit.number64));
            return true;
        case EditOp::TableTag:
            tableOf(edit).setTag(edit.number64);
            return true;
        case EditOp::BeginUpdate:
            model_.beginUpdate();
            return true;
        case EditOp::EndUpdate:
            model_.endUpdate();
            return true;
        case EditOp::CancelUpdate:
            model_.cancelUpdate();
            return true;
    }
    return true;
}

// The order matters: the trace and the kept record are reset before anything can fail, so an edit
// that is not ok leaves no record of an earlier one.
EditOutcome Runner::apply(const Edit& edit) {
    trace_.beginEdit();
    lastRecord_ = VelEditRecord();
    if (!edit.failRoutine.isEmpty()) ZorShareJournal::failOn(edit.failRoutine);
    EditOutcome outcome;
    auto rollback = [this] {
        try {
            model_.rollbackTransaction();
        } catch (...) {
            // The outcome is already a failure; the platform's own undo cannot add to it.
        }
    };
    auto fail = [&](const QString& message) {
        outcome.kind = EditOutcome::Kind::Failed;
        outcome.message =
            message.isEmpty() ? QStringLiteral("an exception without a message") : message;
    };
    try {
        model_.beginTransaction();
        if (perform(edit)) {
            // This must stand before the commit. EditInterrupted is a std::exception, so it ends
            // in that handler below as a failed edit.
            stopIfInterrupted();  // Ctrl-C while the edit ran takes it back
            if (keepRecords_)
                lastRecord_ = model_.commitTransactionKept();
            else
                model_.commitTransaction();
        } else {
            rollback();
            outcome.kind = EditOutcome::Kind::Refused;
        }
    } catch (const PaxException& e) {
        rollback();
        // A rule that refuses tells the user why with a ZorException; any other exception, a
        // failed host routine among them, is a failure wherever it came from.
        if (trace_.exceptionLeftBeforeHandler() && dynamic_cast<const ZorException*>(&e)) {
            outcome.kind = EditOutcome::Kind::Refused;
            outcome.message = e.message();
            outcome.code = e.code();
        } else {
            fail(e.message());
        }
    } catch (const RunnerError& e) {
        rollback();
        fail(e.message());
    } catch (const std::exception& e) {
        rollback();
        fail(QString::fromStdString(e.what()));
    } catch (...) {
        rollback();
        fail(QStringLiteral("an exception of unknown type"));
    }
    // Resetting the whole set also keeps a standing failure that has the same name as the edit's
    // own.
    if (!edit.failRoutine.isEmpty()) setFailures(standingFailures_);
    // A refused or failed edit is rolled back with the updates it opened or closed.
    if (outcome.kind == EditOutcome::Kind::Ok) {
        // Works as a stack: after beginUpdate in edits 2 and 5, an endUpdate removes 5 and leaves
        // 2 open.
        if (edit.op == EditOp::BeginUpdate) openUpdates_.push_back(edit.number);
        if ((edit.op == EditOp::EndUpdate || edit.op == EditOp::CancelUpdate) &&
            !openUpdates_.empty())
            openUpdates_.pop_back();
    }
    return outcome;
}

}  // namespace zorhost
