// Delayed calls: the queue of after-update calls that wait for the model to settle, its rounds,
// and the cascade of an edit that runs them when it ends.
#include <algorithm>
#include <vector>

#include "VelImpl.h"

using namespace vel_detail;

namespace vel_detail {

void ModelImpl::enqueue(RecordImpl& target, int field, const Binding& binding, bool flag) {
    const auto [position, added] =
        queued.emplace(DelayedKey(&target, field, binding.handler), queue.size());
    if (added) {
        queue.push_back(DelayedCall{target.shared_from_this(), field, binding.handler,
                                    binding.handlerClass, flag, nextCallSeq++});
        return;
    }
    // One call per record, field and handler: it carries the flag of the last write.
    DelayedCall& call = queue[position];
    if (call.flag == flag) return;
    JournalEntry entry{JournalEntry::DelayedFlag, call.record, nullptr, field, {}, 0, 0,
                       call.flag ? 1 : 0};
    entry.tag2 = call.seq;
    entry.handler = call.handler;
    record(std::move(entry));
    call.flag = flag;
}

void ModelImpl::truncateQueue(size_t size) {
    if (queue.size() <= size) return;
    if (size < txQueueSize) saveTxQueue();
    for (size_t i = size; i < queue.size(); ++i)
        queued.erase(DelayedKey(queue[i].record.get(), queue[i].field, queue[i].handler));
    queue.resize(size);
}

void ModelImpl::rebuildQueued() {
    queued.clear();
    for (size_t i = 0; i < queue.size(); ++i)
        queued.emplace(DelayedKey(queue[i].record.get(), queue[i].field, queue[i].handler), i);
}

void ModelImpl::flushQueue() {
    if (!queue.empty() && updates.empty()) saveTxQueue();
    while (!queue.empty() && updates.empty()) {
        // The round runs from a buffer kept between rounds, and the queue takes the buffer of
        // the last round: a settled edit allocates no queue of its own.
        std::vector<DelayedCall> calls = std::move(spareCalls);
        calls.clear();
        calls.swap(queue);
        queued.clear();
        for (size_t i = 0; i < calls.size(); ++i) {
            DelayedCall& call = calls[i];
            // A binding removed since the call was queued no longer runs: its handler may be gone.
            if (!stillBound(*call.record->table, call.field, call.handler)) continue;
            if (!updates.empty()) {
                // A handler opened an update: the rest waits for it, in order, each call once
                // (with the flag of its last write).
                for (size_t j = i; j < calls.size(); ++j) {
                    const DelayedKey key(calls[j].record.get(), calls[j].field, calls[j].handler);
                    if (const size_t* found = queued.find(key)) {
                        queue[*found].flag = calls[j].flag;
                        continue;
                    }
                    queued.emplace(key, queue.size());
                    queue.push_back(std::move(calls[j]));
                }
                return;
            }
            callAfterUpdate(call.handlerClass, call.handler, *call.record, call.field, call.flag,
                            true);
        }
        calls.clear();
        spareCalls = std::move(calls);
    }
}

void ModelImpl::settle() {
    if (cascade > 0 || !updates.empty() || queue.empty()) return;
    // The delayed calls and what they set off are one cascade: writes they make queue their
    // own delayed calls for this round, not a round of their own each.
    ++cascade;
    try {
        flushQueue();
    } catch (...) {
        --cascade;
        if (updates.empty()) truncateQueue(0);
        throw;
    }
    --cascade;
}

ModelImpl::Cascade::Cascade(ModelImpl* model) : model_(model) {
    if (!model_) return;
    // A handler may drop the last handle of the model: the edit holds it until it ends.
    if (model_->cascade == 0 && model_->depth == 0) keep_ = model_->shared_from_this();
    ++model_->cascade;
}

ModelImpl::Cascade::~Cascade() {
    if (!model_ || ended_) return;
    // The edit failed: outside an update, the calls it queued go with it (the queue was empty
    // when it began, since a settled model has run them all).
    if (--model_->cascade == 0 && model_->updates.empty()) model_->truncateQueue(0);
}

void ModelImpl::Cascade::end() {
    if (!model_) return;
    ended_ = true;
    if (--model_->cascade == 0) model_->settle();
}

}  // namespace vel_detail
