#include "platform/gdi/HandleTable.h"

#include <new>

namespace platform::gdi {

std::uint32_t HandleTable::Add(std::unique_ptr<Object> object) noexcept {
    if (!object || object->Kind == ObjectKind::None) return 0;
    try {
        std::uint32_t index;
        if (!FreeSlots.empty()) {
            index = FreeSlots.back();
            FreeSlots.pop_back();
        } else {
            if (Slots.size() >= MaxSlots) return 0;
            // Reserve the free list's room now so that freeing never allocates.
            if (FreeSlots.capacity() < Slots.size() + 1) FreeSlots.reserve(2 * (Slots.size() + 1));
            Slots.emplace_back();
            index = std::uint32_t(Slots.size() - 1);
        }
        Slot& slot = Slots[index];
        const auto kind = std::uint32_t(object->Kind);
        slot.Kind = object->Kind;
        slot.Entry = std::move(object);
        ++Live;
        return (kind << 28) | (std::uint32_t(slot.Generation) << IndexBits) | index;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::unique_ptr<Object> HandleTable::Remove(std::uint32_t value, ObjectKind kind) noexcept {
    if (!Find(value, kind)) return nullptr;
    Slot& slot = Slots[value & IndexMask];
    std::unique_ptr<Object> object = std::move(slot.Entry);
    slot.Kind = ObjectKind::None;
    // The generation wraps after 255 reuses of one slot; a handle that old is
    // the only one that could alias a new object.
    slot.Generation = std::uint8_t(slot.Generation == 255 ? 1 : slot.Generation + 1);
    FreeSlots.push_back(value & IndexMask);  // capacity was reserved in Add
    --Live;
    return object;
}

HandleTable& Handles() {
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace platform::gdi
