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
// zeroed from the system. Those that fill their huge pages (2 MiB each) nearly
// whole ask for them: a fault for each 2 MiB instead of one for each 4 KiB.
// The others keep small pages, since a huge page is resident whole once
// touched: a 3 MiB screen in two huge pages would hold 4 MiB.
constexpr std::size_t HugeBlockBytes = std::size_t(2) << 20;
constexpr std::size_t PageBytes = std::size_t(4) << 10;

// Whether bytes, rounded up to huge pages, leave at most an eighth unused.
bool FillsHugePages(std::size_t bytes) {
    const std::size_t rounded = (bytes + HugeBlockBytes - 1) / HugeBlockBytes * HugeBlockBytes;
    return rounded - bytes <= bytes / 8;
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
        const bool huge = FillsHugePages(bytes);
        const std::size_t grain = huge ? HugeBlockBytes : PageBytes;
        const std::size_t rounded = (bytes + grain - 1) / grain * grain;
        void* block = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) {
            if (huge) ::madvise(block, rounded, MADV_HUGEPAGE);
            pool.Mapped.emplace(block, rounded);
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
