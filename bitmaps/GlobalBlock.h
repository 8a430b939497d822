// Scoped helpers for global memory blocks: a lock that is released on every
// path, and an owned block that is freed unless it is handed on.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/wingdi.h"

// Locks a block for the guard's lifetime; Data() is null when the lock failed.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL block) : Block(block), Address(block ? GlobalLock(block) : nullptr) {}
    ~GlobalLockGuard() { Unlock(); }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    void* Data() const { return Address; }
    std::size_t Bytes() const { return Address ? GlobalSize(Block) : 0; }
    void Unlock() {
        if (Address) GlobalUnlock(Block);
        Address = nullptr;
    }

private:
    HGLOBAL Block;
    void* Address;
};

// Owns a block until Release hands it on.
class OwnedGlobal {
public:
    OwnedGlobal() = default;
    explicit OwnedGlobal(HGLOBAL block) : Block(block) {}
    ~OwnedGlobal() { Reset(); }
    OwnedGlobal(const OwnedGlobal&) = delete;
    OwnedGlobal& operator=(const OwnedGlobal&) = delete;
    OwnedGlobal(OwnedGlobal&& other) noexcept : Block(std::exchange(other.Block, nullptr)) {}
    OwnedGlobal& operator=(OwnedGlobal&& other) noexcept {
        if (this != &other) {
            Reset();
            Block = std::exchange(other.Block, nullptr);
        }
        return *this;
    }

    HGLOBAL Get() const { return Block; }
    HGLOBAL Release() { return std::exchange(Block, nullptr); }
    void Reset() {
        if (Block) GlobalFree(Block);
        Block = nullptr;
    }

private:
    HGLOBAL Block = nullptr;
};
