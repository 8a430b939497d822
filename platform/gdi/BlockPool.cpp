#include "platform/gdi/BlockPool.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform::gdi {
namespace {

// Blocks of this size and more are mapped on their own, in pages that come
// zeroed from the system, as many huge pages (2 MiB each) as they fill whole:
// a fault for each 2 MiB instead of one for each 4 KiB. What is left over
// past the last whole huge page keeps small pages, made present at once (one
// call, not a fault a page), since a huge page is resident whole once touched:
// a 3 MiB screen in two huge pages would hold 4 MiB. A block that nearly
// fills its last huge page takes it whole.
constexpr std::size_t HugeBlockBytes = std::size_t(2) << 20;
constexpr std::size_t PageBytes = std::size_t(4) << 10;

std::size_t RoundUp(std::size_t bytes, std::size_t grain) { return (bytes + grain - 1) / grain * grain; }

// Whether bytes, rounded up to huge pages, leave at most an eighth unused.
bool FillsHugePages(std::size_t bytes) { return RoundUp(bytes, HugeBlockBytes) - bytes <= bytes / 8; }

// A zeroed mapping of at least bytes, starting on a huge page, and its size;
// null when the system has no memory for it.
void* MapBlock(std::size_t bytes, std::size_t* mappedBytes) {
    const std::size_t size = FillsHugePages(bytes) ? RoundUp(bytes, HugeBlockBytes) : RoundUp(bytes, PageBytes);
    // Room to start on a huge page; the slack on either side is given back.
    const std::size_t reserved = size + HugeBlockBytes;
    void* region = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = RoundUp(start, HugeBlockBytes);
    if (aligned > start) ::munmap(region, aligned - start);
    const std::uintptr_t end = aligned + size;
    if (start + reserved > end) ::munmap(reinterpret_cast<void*>(end), start + reserved - end);
    auto* block = reinterpret_cast<std::uint8_t*>(aligned);
    const std::size_t huge = size / HugeBlockBytes * HugeBlockBytes;
    ::madvise(block, huge, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    if (size > huge) ::madvise(block + huge, size - huge, MADV_POPULATE_WRITE);
#endif
    *mappedBytes = size;
    return block;
}

struct Kept {
    void* Block;
    std::size_t Bytes;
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
            auto* block = static_cast<std::uint8_t*>(pool.Blocks[best].Block);
            pool.Bytes -= pool.Blocks[best].Bytes;
            pool.Blocks.erase(pool.Blocks.begin() + std::ptrdiff_t(best));
            if (fill == BlockFill::Zeroed) std::memset(block, 0, bytes);
            return block;
        }
    }
    if (bytes >= HugeBlockBytes) {
        std::size_t mappedBytes = 0;
        if (void* block = MapBlock(bytes, &mappedBytes)) {
            pool.Mapped.emplace(block, mappedBytes);
            return static_cast<std::uint8_t*>(block);  // zeroed by the system
        }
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
    while (!pool.Blocks.empty() && (pool.Bytes + bytes > PoolMaxBytes || pool.Blocks.size() >= PoolMaxBlocks)) {
        Release(pool, pool.Blocks.front().Block);
        pool.Bytes -= pool.Blocks.front().Bytes;
        pool.Blocks.erase(pool.Blocks.begin());
    }
    pool.Blocks.push_back(Kept{block, bytes});
    pool.Bytes += bytes;
}

}  // namespace platform::gdi
