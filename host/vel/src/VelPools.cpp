// The pools of a table's records and their value slots.
#include "VelImpl.h"

// Blocks of a pool that are not handed out are poisoned for the address sanitizer, so that a
// read of a record's values after the record has gone is caught as it would be without a pool.
#if defined(__SANITIZE_ADDRESS__)
#define VEL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_POOL_ASAN 1
#endif
#endif
#ifdef VEL_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vel_detail {

// ---- BlockPool ----

namespace {
// Marks a block as out of bounds for the address sanitizer, or back in bounds.
void setPoisoned(void* block, size_t bytes, bool poisoned) {
#ifdef VEL_POOL_ASAN
    if (poisoned)
        ASAN_POISON_MEMORY_REGION(block, bytes);
    else
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block, (void)bytes, (void)poisoned;
#endif
}
}  // namespace

BlockPool::~BlockPool() {
    for (const auto& chunk : chunks_) setPoisoned(chunk.first.get(), chunk.second, false);
}

void* BlockPool::allocate(size_t bytes) {
    if (size_ == 0) size_ = std::max(sizeof(void*), (bytes + 7) & ~size_t(7));
    Q_ASSERT(bytes <= size_);
    void* block = nullptr;
    if (free_) {
        block = free_;
        setPoisoned(block, size_, false);
        free_ = *static_cast<void**>(block);
        return block;
    }
    if (next_ == end_) {
        const size_t chunk = size_ * chunkBlocks_;
        chunks_.emplace_back(std::unique_ptr<char[]>(new char[chunk]), chunk);
        next_ = chunks_.back().first.get();
        end_ = next_ + chunk;
        setPoisoned(next_, chunk, true);
        if (chunk < kChunkBytes) chunkBlocks_ *= 2;
    }
    block = next_;
    next_ += size_;
    setPoisoned(block, size_, false);
    return block;
}

void BlockPool::deallocate(void* block) {
    *static_cast<void**>(block) = free_;
    free_ = block;
    setPoisoned(block, size_, true);
}

// ---- RecordPool ----

void* RecordPool::allocate(size_t bytes) {
    if (size_ == 0) size_ = bytes;
    if (bytes != size_) return ::operator new(bytes);
    ++live_;
    return blocks_.allocate(bytes);
}

void RecordPool::deallocate(void* block, size_t bytes) {
    if (bytes != size_) {
        ::operator delete(block);
        return;
    }
    blocks_.deallocate(block);
    if (--live_ == 0 && released_) delete this;  // NOLINT(cppcoreguidelines-owning-memory)
}

void RecordPool::release() {
    released_ = true;
    if (live_ == 0) delete this;  // NOLINT(cppcoreguidelines-owning-memory)
}

}  // namespace vel_detail
