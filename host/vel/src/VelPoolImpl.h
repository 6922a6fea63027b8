// The pools a table makes its records and their value slots in: blocks of one size carved from
// chunks, so that a table's records lie together and carry no allocator's header each.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vel_detail {

// Blocks of one size carved from chunks, for one table's records or their value slots: no
// allocator's header on each block, and records made one after another lie together. A block
// given back goes to the next record; the chunks go with the pool.
class BlockPool {
  public:
    BlockPool() = default;
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    void* allocate(size_t bytes);  // every call on one pool asks the same size
    void deallocate(void* block);

  private:
    size_t size_ = 0;
    size_t chunkBlocks_ = 2;  // of the next chunk: doubles up to a chunk of kChunkBytes
    static constexpr size_t kChunkBytes = size_t(64) * 1024;
    std::vector<std::pair<std::unique_ptr<char[]>, size_t>> chunks_;  // and their bytes
    char* next_ = nullptr;  // the first block of the newest chunk never handed out
    char* end_ = nullptr;
    void* free_ = nullptr;  // blocks given back, each holding the next one's address
};

// The blocks that one table's records are made in (each with its shared pointer's counts). A
// record's block goes back after the record has gone, and with it maybe its table: the pool
// lives on while a block is out, and goes with the last one once its table has let it go.
class RecordPool {
  public:
    void* allocate(size_t bytes);
    void deallocate(void* block, size_t bytes);
    void release();  // by the table; deletes the pool now or with the last block back

  private:
    BlockPool blocks_;
    size_t size_ = 0;  // of the blocks: the first size asked; any other is the allocator's
    size_t live_ = 0;
    bool released_ = false;
};

// Makes records in their table's pool.
template <class T>
struct RecordAllocator {
    using value_type = T;
    explicit RecordAllocator(RecordPool* p) : pool(p) {}
    template <class U>
    RecordAllocator(const RecordAllocator<U>& other) : pool(other.pool) {}  // NOLINT
    T* allocate(size_t n) { return static_cast<T*>(pool->allocate(n * sizeof(T))); }
    void deallocate(T* block, size_t n) { pool->deallocate(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecordAllocator<U>& other) const {
        return pool == other.pool;
    }
    template <class U>
    bool operator!=(const RecordAllocator<U>& other) const {
        return pool != other.pool;
    }
    RecordPool* pool;
};

}  // namespace vel_detail
