#include "platform/gdi/BlockPool.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace platform::gdi {
namespace {

// Blocks of this size and more are mapped on their own, in huge pages (2 MiB
// each) made present at once and zeroed by the system: one call instead of a
// fault for each 4 KiB. What the last huge page holds past the block is kept
// as a free block of its own, present and zeroed, for the next block of its
// size (a 3 MiB screen leaves 1 MiB, which a toolbar's 1 MiB window takes);
// too small a rest is unmapped, which splits that page and gives the memory
// back.
constexpr std::size_t HugeBlockBytes = std::size_t(2) << 20;
constexpr std::size_t PageBytes = std::size_t(4) << 10;

std::uintptr_t RoundUp(std::uintptr_t bytes, std::uintptr_t grain) { return (bytes + grain - 1) / grain * grain; }

struct Kept {
    void* Block;
    std::size_t Bytes;
    bool Zeroed;  // never handed out since the system zeroed it
};

struct Pool {
    std::vector<Kept> Blocks;  // oldest first
    std::size_t Bytes = 0;
    std::unordered_map<void*, std::size_t> Mapped;  // the mapped blocks, kept or in use, by their size
};

// Never destroyed: blocks are freed into it until the process ends.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

void Release(Pool& pool, void* block) {
    const auto mapped = pool.Mapped.find(block);
    if (mapped == pool.Mapped.end()) {
        std::free(block);
        return;
    }
    ::munmap(block, mapped->second);
    pool.Mapped.erase(mapped);
}

// Keeps a free block, letting the oldest go while the pool would hold too much.
void Keep(Pool& pool, void* block, std::size_t bytes, bool zeroed) {
    while (!pool.Blocks.empty() && (pool.Bytes + bytes > PoolMaxBytes || pool.Blocks.size() >= PoolMaxBlocks)) {
        Release(pool, pool.Blocks.front().Block);
        pool.Bytes -= pool.Blocks.front().Bytes;
        pool.Blocks.erase(pool.Blocks.begin());
    }
    pool.Blocks.push_back(Kept{block, bytes, zeroed});
    pool.Bytes += bytes;
}

// A zeroed mapping of at least bytes in small pages; null when the system has
// no memory for it. Mapped rather than taken from the heap, every large block
// starts on a page, so the rows of two bitmaps lie alike against the cache
// lines and a copy from one to the other runs at its full speed.
std::uint8_t* MapPages(Pool& pool, std::size_t bytes) {
    const std::size_t size = RoundUp(bytes, PageBytes);
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    try {
        pool.Mapped.emplace(block, size);
    } catch (const std::bad_alloc&) {
        ::munmap(block, size);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(block);
}

// A zeroed mapping of at least bytes, starting on a huge page; null when the
// system has no memory for it.
std::uint8_t* MapBlock(Pool& pool, std::size_t bytes) {
    const std::size_t size = RoundUp(bytes, PageBytes);
    const std::size_t span = RoundUp(size, HugeBlockBytes);
    // Room to start on a huge page; the slack on either side is given back.
    const std::size_t reserved = span + HugeBlockBytes;
    void* region = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = RoundUp(start, HugeBlockBytes);
    if (aligned > start) ::munmap(region, aligned - start);
    if (start + reserved > aligned + span) ::munmap(reinterpret_cast<void*>(aligned + span), start + reserved - aligned - span);
    auto* block = reinterpret_cast<std::uint8_t*>(aligned);
    ::madvise(block, span, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Where the system cannot make the pages present at once, they come at
    // first touch as they would have.
    ::madvise(block, span, MADV_POPULATE_WRITE);
#endif
    try {
        pool.Mapped.emplace(block, size);
        const std::size_t rest = span - size;
        if (rest >= PooledMinBytes && rest <= PoolMaxBytes) {
            pool.Mapped.emplace(block + size, rest);
            Keep(pool, block + size, rest, true);
        } else if (rest > 0) {
            ::munmap(block + size, rest);
        }
    } catch (const std::bad_alloc&) {
        pool.Mapped.erase(block);
        pool.Mapped.erase(block + size);
        ::munmap(block, span);
        return nullptr;
    }
    return block;
}

}  // namespace

std::uint8_t* AllocateBlock(std::size_t bytes, BlockFill fill) {
    Pool& pool = ThePool();
    if (bytes >= PooledMinBytes) {
        // The smallest kept block that holds bytes, if it wastes less than a quarter.
        std::size_t best = pool.Blocks.size();
        for (std::size_t i = 0; i < pool.Blocks.size(); ++i) {
            const std::size_t size = pool.Blocks[i].Bytes;
            const bool fits = size >= bytes && size - bytes <= bytes / 4;
            if (fits && (best == pool.Blocks.size() || size < pool.Blocks[best].Bytes)) best = i;
        }
        if (best != pool.Blocks.size()) {
            const Kept kept = pool.Blocks[best];
            auto* block = static_cast<std::uint8_t*>(kept.Block);
            pool.Bytes -= kept.Bytes;
            pool.Blocks.erase(pool.Blocks.begin() + std::ptrdiff_t(best));
            if (fill == BlockFill::Zeroed && !kept.Zeroed) std::memset(block, 0, bytes);
            return block;
        }
    }
    if (bytes >= HugeBlockBytes) {
        if (std::uint8_t* block = MapBlock(pool, bytes)) return block;  // zeroed by the system
    } else if (bytes >= PooledMinBytes) {
        if (std::uint8_t* block = MapPages(pool, bytes)) return block;  // zeroed by the system
    }
    return static_cast<std::uint8_t*>(fill == BlockFill::Zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
}

void FreeBlock(void* block) {
    if (block == nullptr) return;
    Pool& pool = ThePool();
    const auto mapped = pool.Mapped.find(block);
    const std::size_t bytes = mapped != pool.Mapped.end() ? mapped->second : ::malloc_usable_size(block);
    if (bytes < PooledMinBytes || bytes > PoolMaxBytes) {
        Release(pool, block);
        return;
    }
    Keep(pool, block, bytes, false);
}

}  // namespace platform::gdi
