// Global memory blocks. Besides the GlobalAlloc calls, the layer can tell
// whether an address lies inside a live block and how many bytes follow it
// there: CreateDIBitmap uses that to bound its reads.
#pragma once

#include <cstddef>

namespace platform::gdi {

// The bytes from address to the end of the live global block holding it;
// false when no live block holds the address.
bool BytesLeftInGlobalBlock(const void* address, std::size_t* bytes);

// Blocks larger than this are refused outright.
constexpr std::size_t MaxGlobalBytes = std::size_t(1) << 31;

}  // namespace platform::gdi
