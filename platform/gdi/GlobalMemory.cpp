// GlobalAlloc and friends: each block is a handle-table object owning its
// bytes. Blocks never move, so a lock is a count and the address stays valid
// until GlobalFree; the registry of addresses serves the DIB conversion.
#include "platform/gdi/GlobalMemory.h"

#include <cstdlib>
#include <map>
#include <new>

#include "platform/gdi/Objects.h"

namespace platform::gdi {

namespace {
// Start address -> bytes, for every live block.
std::map<std::uintptr_t, std::size_t>& Registry() {
    static auto* registry = new std::map<std::uintptr_t, std::size_t>;
    return *registry;
}
}  // namespace

bool BytesLeftInGlobalBlock(const void* address, std::size_t* bytes) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    auto& registry = Registry();
    auto it = registry.upper_bound(a);
    if (it == registry.begin()) return false;
    --it;
    if (a >= it->first + it->second) return false;
    *bytes = it->first + it->second - a;
    return true;
}

}  // namespace platform::gdi

using namespace platform::gdi;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    if (bytes > MaxGlobalBytes) return nullptr;
    try {
        // A block of no bytes still gets an address of its own.
        const std::size_t physical = bytes == 0 ? 1 : bytes;
        auto* data = AllocateBlock(physical, (flags & GMEM_ZEROINIT) ? BlockFill::Zeroed : BlockFill::Undefined);
        if (!data) return nullptr;
        auto block = std::make_unique<GlobalObject>();
        block->Data.reset(data);
        block->Bytes = bytes;
        auto& registry = Registry();
        auto [it, inserted] = registry.emplace(reinterpret_cast<std::uintptr_t>(data), bytes);
        const std::uint32_t value = Handles().Add(std::move(block));
        if (!value) {
            registry.erase(it);
            return nullptr;
        }
        return HGLOBAL(value);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* GlobalLock(HGLOBAL mem) {
    GlobalObject* g = Handles().Get<GlobalObject>(mem.Value);
    if (!g || g->Bytes == 0) return nullptr;
    ++g->LockCount;
    return g->Data.get();
}

BOOL GlobalUnlock(HGLOBAL mem) {
    GlobalObject* g = Handles().Get<GlobalObject>(mem.Value);
    if (!g || g->LockCount == 0) return FALSE;
    // The platform returns non-zero while the block stays locked.
    return --g->LockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    GlobalObject* g = Handles().Get<GlobalObject>(mem.Value);
    if (!g) return mem;
    Registry().erase(reinterpret_cast<std::uintptr_t>(g->Data.get()));
    Handles().Remove(mem.Value, ObjectKind::Global);
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL mem) {
    const GlobalObject* g = Handles().Get<GlobalObject>(mem.Value);
    return g ? g->Bytes : 0;
}
