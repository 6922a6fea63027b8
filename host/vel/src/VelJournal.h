// The journal of changes that a cancelled update or a rolled-back edit undoes. Internal to the
// platform.
//
// Entries lie in chunks of a fixed size that never move: a large edit's journal grows without
// copying the entries it holds, and without asking for memory twice its size as a doubling
// array does (a transaction of a million writes took twice as long a write as a million
// transactions of one). Emptied chunks stay for the next edit.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vel_detail {

template <typename Entry>
class ChunkedJournal {
  public:
    ChunkedJournal() = default;
    ChunkedJournal(const ChunkedJournal&) = delete;
    ChunkedJournal& operator=(const ChunkedJournal&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void push_back(Entry entry) {
        const size_t chunk = size_ / kChunk;
        if (chunk == chunks_.size()) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);
        }
        chunks_[chunk].push_back(std::move(entry));
        ++size_;
    }
    Entry& back() { return (*this)[size_ - 1]; }
    void pop_back() {
        chunks_[(size_ - 1) / kChunk].pop_back();
        --size_;
    }
    Entry& operator[](size_t position) { return chunks_[position / kChunk][position % kChunk]; }
    const Entry& operator[](size_t position) const {
        return chunks_[position / kChunk][position % kChunk];
    }
    void clear() {
        for (std::vector<Entry>& chunk : chunks_) chunk.clear();
        size_ = 0;
    }
    // Drops the entries from position on.
    void truncate(size_t position) {
        while (size_ > position) pop_back();
    }
    void append(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) push_back(entry);
    }
    void append(std::vector<Entry>&& entries) {
        for (Entry& entry : entries) push_back(std::move(entry));
        entries.clear();
    }
    // Adds the entries from position on to out, moved out of the journal or copied.
    void copyTail(size_t position, std::vector<Entry>& out) const {
        out.reserve(out.size() + size_ - position);
        for (size_t i = position; i < size_; ++i) out.push_back((*this)[i]);
    }
    void moveTail(size_t position, std::vector<Entry>& out) {
        out.reserve(out.size() + size_ - position);
        for (size_t i = position; i < size_; ++i) out.push_back(std::move((*this)[i]));
        truncate(position);
    }

  private:
    static constexpr size_t kChunk = 4096;
    std::vector<std::vector<Entry>> chunks_;
    size_t size_ = 0;
};

}  // namespace vel_detail
