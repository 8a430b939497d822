// Large memory blocks of bitmaps and global memory, kept when freed and handed
// out again. Fresh memory from the system costs a page fault for every 4 KiB
// on first touch, more than drawing into it: a toolbar made again (its
// window, its composed background, its wallpaper) would pay that for every
// megabyte each time. Blocks of at least PooledMinBytes are kept, at most
// PoolMaxBytes in all and PoolMaxBlocks of them, the oldest let go first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gdi {

constexpr std::size_t PooledMinBytes = std::size_t(128) << 10;
constexpr std::size_t PoolMaxBytes = std::size_t(16) << 20;
constexpr std::size_t PoolMaxBlocks = 16;

enum class BlockFill { Zeroed, Undefined };
// A block of at least bytes bytes, to be freed with FreeBlock only; null when
// memory runs out. Blocks of at least PooledMinBytes are mapped on their own,
// starting on a page; those of 2 MiB and more in huge pages made present at
// once, what the last one holds past the block kept as a free block.
std::uint8_t* AllocateBlock(std::size_t bytes, BlockFill fill);
// Frees a block from AllocateBlock or malloc, keeping it when it is large.
void FreeBlock(void* block);

}  // namespace platform::gdi
