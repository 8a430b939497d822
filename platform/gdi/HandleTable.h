// The handle table of the graphics layer: every bitmap, brush, pen, font,
// palette, context and global memory block is an object in this table, named
// by a 32-bit handle value that carries its kind and a generation.
//
//   bits 28..31  kind (never 0, so a live handle is never null)
//   bits 20..27  generation of the slot, advanced when the slot is freed
//   bits  0..19  slot index
//
// A stale handle (its slot freed or reused), a null handle and a handle of
// another kind all look up to null, so every call can refuse them cheaply.
// The table is used from the UI thread only, as every call of this layer is.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

enum class ObjectKind : std::uint8_t {
    None = 0,
    Bitmap = 1,
    Brush = 2,
    Pen = 3,
    Font = 4,
    Palette = 5,
    Dc = 6,
    Global = 7,
};

// The common part of every object. SelectCount counts the contexts that hold
// the object selected (or, for a bitmap, also the window contexts drawing into
// it); an object with a non-zero count cannot be deleted.
struct Object {
    explicit Object(ObjectKind kind) : Kind(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectKind Kind;
    int SelectCount = 0;
    bool Stock = false;  // stock objects live for the whole process
};

class HandleTable {
public:
    // Stores the object and returns its handle value; 0 when the table is full
    // or memory runs out (the object is then destroyed).
    std::uint32_t Add(std::unique_ptr<Object> object) noexcept;
    // The live object of that kind behind the value, or null. Every call of
    // the layer looks its handles up, so this is inline and reads the slot
    // alone.
    Object* Find(std::uint32_t value, ObjectKind kind) const noexcept {
        const std::uint32_t index = value & IndexMask;
        if (index >= Slots.size()) return nullptr;
        const Slot& slot = Slots[index];
        if (slot.Kind != kind || (value >> 28) != std::uint32_t(kind)) return nullptr;
        if (((value >> IndexBits) & 0xFF) != slot.Generation) return nullptr;
        return slot.Entry.get();
    }
    // The kind of a live handle, None for anything else.
    ObjectKind KindOf(std::uint32_t value) const noexcept {
        const auto kind = ObjectKind(value >> 28);
        return kind != ObjectKind::None && Find(value, kind) ? kind : ObjectKind::None;
    }
    // Takes the object out of the table; null when the value is not live.
    std::unique_ptr<Object> Remove(std::uint32_t value, ObjectKind kind) noexcept;
    std::size_t LiveCount() const noexcept { return Live; }

    template <class T>
    T* Get(std::uint32_t value) const noexcept {
        return static_cast<T*>(Find(value, T::KindOf));
    }

private:
    struct Slot {
        std::unique_ptr<Object> Entry;
        ObjectKind Kind = ObjectKind::None;  // the entry's, None while the slot is free
        std::uint8_t Generation = 1;
    };
    static constexpr std::uint32_t IndexBits = 20;
    static constexpr std::uint32_t IndexMask = (1u << IndexBits) - 1;
    static constexpr std::uint32_t MaxSlots = IndexMask + 1;

    std::vector<Slot> Slots;
    std::vector<std::uint32_t> FreeSlots;
    std::size_t Live = 0;
};

// The process's one table. It is never destroyed, so objects still alive at exit
// (stock objects, cached faces) need no ordered teardown.
HandleTable& Handles();

}  // namespace platform::gdi
