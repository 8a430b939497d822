#include "platform/gdi/BlockPool.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::gdi {
namespace {

constexpr std::size_t HugeBlockBytes = std::size_t(2) << 20;

struct Kept {
    void* Block;
    std::size_t Bytes;
};

struct Pool {
    std::vector<Kept> Blocks;  // oldest first
    std::size_t Bytes = 0;
};

// Never destroyed: blocks are freed into it until the process ends.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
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
        // Huge pages: a fault per 2 MiB instead of one per 4 KiB.
        const std::size_t rounded = (bytes + HugeBlockBytes - 1) / HugeBlockBytes * HugeBlockBytes;
        if (void* block = std::aligned_alloc(HugeBlockBytes, rounded)) {
            ::madvise(block, rounded, MADV_HUGEPAGE);
            if (fill == BlockFill::Zeroed) std::memset(block, 0, bytes);
            return static_cast<std::uint8_t*>(block);
        }
    }
    return static_cast<std::uint8_t*>(fill == BlockFill::Zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
}

void FreeBlock(void* block) {
    if (block == nullptr) return;
    const std::size_t bytes = ::malloc_usable_size(block);
    if (bytes < PooledMinBytes || bytes > PoolMaxBytes) {
        std::free(block);
        return;
    }
    Pool& pool = ThePool();
    while (!pool.Blocks.empty() && (pool.Bytes + bytes > PoolMaxBytes || pool.Blocks.size() >= PoolMaxBlocks)) {
        std::free(pool.Blocks.front().Block);
        pool.Bytes -= pool.Blocks.front().Bytes;
        pool.Blocks.erase(pool.Blocks.begin());
    }
    pool.Blocks.push_back(Kept{block, bytes});
    pool.Bytes += bytes;
}

}  // namespace platform::gdi
