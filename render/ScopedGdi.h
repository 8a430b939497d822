// Scoped ownership of the graphics objects that painting makes and selects for
// the length of one operation: a memory context deleted at the end of its scope,
// an object selected into a context and selected out again, a pen or brush
// deleted when it is no longer needed. Destruction runs in reverse order of
// construction, so a selection declared after its context is undone before the
// context is deleted.
#pragma once

#include <utility>

#include "platform/wingdi.h"

namespace render {

// A memory context compatible with a caller's context; deleted at scope end.
class MemoryDc {
public:
    explicit MemoryDc(HDC compatibleWith) : Dc(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDc() {
        if (Dc) DeleteDC(Dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC Get() const { return Dc; }
    operator HDC() const { return Dc; }

private:
    HDC Dc;
};

// Selects an object into a context and selects the previous one back at scope
// end. A failed selection (null context or object) leaves nothing to undo.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : Dc(dc), Previous(object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (Previous) SelectObject(Dc, Previous);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC Dc;
    HGDIOBJ Previous;
};

// A GDI object (pen, brush, bitmap, font) deleted at scope end, unless released.
template <class Handle>
class ScopedObject {
public:
    ScopedObject() = default;
    explicit ScopedObject(Handle handle) : Object(handle) {}
    ~ScopedObject() { Reset(); }
    ScopedObject(ScopedObject&& other) noexcept : Object(std::exchange(other.Object, Handle())) {}
    ScopedObject& operator=(ScopedObject&& other) noexcept {
        if (this != &other) {
            Reset();
            Object = std::exchange(other.Object, Handle());
        }
        return *this;
    }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;

    Handle Get() const { return Object; }
    operator Handle() const { return Object; }
    operator HGDIOBJ() const { return Object; }
    explicit operator bool() const { return bool(Object); }
    // Gives the object to the caller, who deletes it.
    Handle Release() { return std::exchange(Object, Handle()); }
    void Reset(Handle handle = Handle()) {
        if (Object) DeleteObject(Object);
        Object = handle;
    }

private:
    Handle Object{};
};

using ScopedBitmap = ScopedObject<HBITMAP>;
using ScopedPen = ScopedObject<HPEN>;
using ScopedBrush = ScopedObject<HBRUSH>;

}  // namespace render
