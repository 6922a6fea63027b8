// The records of committed edits: kept at commit, taken back as the edit's rollback would have
// been, and made again from the inverses that the undo found.
#include "VelImpl.h"

using namespace vel_detail;

VelEditRecord::VelEditRecord() = default;
VelEditRecord::~VelEditRecord() = default;
VelEditRecord::VelEditRecord(VelEditRecord&& other) noexcept = default;
VelEditRecord& VelEditRecord::operator=(VelEditRecord&& other) noexcept = default;

bool VelEditRecord::isUndone() const {
    return impl_ && impl_->undone;
}

int VelEditRecord::changeCount() const {
    return impl_ ? static_cast<int>(impl_->entries.size()) : 0;
}

VelEditRecord VelModel::commitTransactionKept() {
    VelEditRecord kept;
    if (!impl_ || !impl_->inTransaction) return kept;
    ModelImpl& m = *impl_;
    auto record = std::make_unique<EditRecordImpl>();
    record->model = impl_;
    record->stampBefore = m.txStamp;
    record->journalStart = m.txJournal;
    record->olderUndone = std::move(m.txUndone);
    record->queueSize = m.txQueueSize;
    record->queueSaved = m.txQueueSaved;
    if (m.txQueueSaved) record->queueBefore = std::move(m.txQueue);
    record->updatesBefore = m.txUpdates;
    record->pauseBefore = m.txPause;
    record->updatesAfter = m.updates;
    record->pauseAfter = m.pauseCount;
    if (m.updates.empty()) {
        // The model drops its journal once no update is open: the record takes all of it.
        m.journal.moveTail(m.txJournal, record->entries);
        m.journal.moveTail(0, record->prefix);
    } else {
        m.journal.copyTail(m.txJournal, record->entries);
    }
    commitTransaction();
    record->stampAfter = m.stamp;
    kept.impl_ = std::move(record);
    return kept;
}

namespace {

// The record, when the model may take its edit back (undo) or make it again.
EditRecordImpl& checkedRecord(ModelImpl* model, EditRecordImpl* impl, bool undo) {
    const QString what = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    if (!impl) throw VelException(QStringLiteral("%1: the edit record is empty").arg(what));
    if (impl->model.lock().get() != model)
        throw VelException(QStringLiteral("%1: the edit record is of another model").arg(what));
    if (model->inTransaction)
        throw VelException(QStringLiteral("%1: an edit transaction is open").arg(what));
    if (impl->undone == undo)
        throw VelException(undo ? QStringLiteral("undo: the edit is taken back already")
                                : QStringLiteral("redo: the edit is not taken back"));
    if (model->stamp != (undo ? impl->stampAfter : impl->stampBefore))
        throw VelException(
            undo ? QStringLiteral("undo: the edit is not the model's last one")
                 : QStringLiteral("redo: the model has changed since the edit was taken back"));
    return *impl;
}

}  // namespace

void VelModel::undoEdit(VelEditRecord& record) {
    if (!impl_) return;
    ModelImpl& m = *impl_;
    EditRecordImpl& r = checkedRecord(impl_.get(), record.impl_.get(), true);
    // What the edit left, for making it again: the delayed calls it added to those waiting
    // (all of them when it took some away).
    const auto kept =
        m.queue.begin() +
        static_cast<std::ptrdiff_t>(r.queueSaved ? 0 : std::min(r.queueSize, m.queue.size()));
    r.queueAfter.assign(kept, m.queue.end());
    // The journal as the edit's transaction left it, which is then rolled back as the
    // transaction would have been.
    if (r.updatesAfter.empty()) {
        m.journal.append(std::move(r.prefix));
        m.journal.append(r.entries);
    }
    m.inTransaction = true;
    m.txJournal = r.journalStart;
    m.txQueueSize = r.queueSize;
    m.txQueueSaved = r.queueSaved;
    m.txQueue = r.queueBefore;
    m.txUndone = r.olderUndone;
    m.txUpdates = r.updatesBefore;
    m.txPause = r.pauseBefore;
    m.txStamp = r.stampBefore;
    r.inverses.clear();
    m.rollBack(&r.inverses);
    r.undone = true;
}

void VelModel::redoEdit(VelEditRecord& record) {
    if (!impl_) return;
    ModelImpl& m = *impl_;
    EditRecordImpl& r = checkedRecord(impl_.get(), record.impl_.get(), false);
    // The older changes that the edit's cancelled update took back lie on top of the journal
    // again: they go first, as they went in the edit.
    m.undoTo(r.journalStart);
    // Then the edit's own changes, in the order they were made; the delayed calls it queued are
    // not waiting yet, so that only the flags of those waiting before change, and the calls come
    // back below with the flags they had.
    for (auto it = r.inverses.rbegin(); it != r.inverses.rend(); ++it) m.undo(*it);
    if (r.queueSaved) {
        m.queue = r.queueAfter;
        m.rebuildQueued();
    } else {
        for (const DelayedCall& call : r.queueAfter) {
            m.queued.emplace(DelayedKey(call.record.get(), call.field, call.handler),
                             m.queue.size());
            m.queue.push_back(call);
        }
    }
    r.queueAfter.clear();
    m.updates = r.updatesAfter;
    m.pauseCount = r.pauseAfter;
    m.depth = 0;
    if (m.updates.empty())
        m.journal.moveTail(0, r.prefix);
    else
        m.journal.append(r.entries);
    m.stamp = r.stampAfter;
    r.undone = false;
}
