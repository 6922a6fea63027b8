// The record of one committed edit transaction: what it changed (its writes, inserts, deletes,
// moves, tags, command mode and counters of fresh ids, as its journal holds them) and the
// editing state around it (the open updates with their waiting delayed calls, the pause count).
// VelModel::commitTransactionKept makes one; VelModel::undoEdit takes the edit back with it and
// VelModel::redoEdit makes the edit again. Its size and the cost of both follow what the edit
// changed, never the size of the model or the number of edits before it.
#pragma once

#include <memory>

#include "vel/VelFwd.h"

namespace vel_detail {
struct EditRecordImpl;
}

class VelEditRecord {
  public:
    VelEditRecord();
    ~VelEditRecord();
    VelEditRecord(VelEditRecord&& other) noexcept;
    VelEditRecord& operator=(VelEditRecord&& other) noexcept;
    VelEditRecord(const VelEditRecord&) = delete;
    VelEditRecord& operator=(const VelEditRecord&) = delete;

    // Empty: made by default, or by commitTransactionKept without an open transaction.
    bool isEmpty() const { return impl_ == nullptr; }
    // Whether the edit is taken back (undoEdit) and not made again since (redoEdit).
    bool isUndone() const;
    // The changes it holds, one per stored write, insert, delete, move, tag, command mode or
    // counter of fresh ids: what undoing or redoing it costs.
    int changeCount() const;

  private:
    friend class VelModel;
    std::unique_ptr<vel_detail::EditRecordImpl> impl_;
};
