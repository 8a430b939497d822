#include "model/ButtonType.h"

#include <array>

namespace {

// One row a base type: its frames, whether it toggles, whether its hit test
// follows the image's shape. Types outside the table have no frames.
struct BaseTypeRow {
    std::int32_t Frames;
    bool Toggle;
    bool Shaped;
};

constexpr std::array<BaseTypeRow, 11> BaseTypes{{
    //  frames toggle shaped
    {0, false, false},  // 0: no bitmap, size from the attributes
    {1, false, false},  // 1
    {3, false, false},  // 2
    {6, true, false},   // 3
    {2, false, false},  // 4
    {4, false, false},  // 5
    {7, true, false},   // 6
    {1, false, true},   // 7
    {2, false, true},   // 8
    {4, false, true},   // 9
    {7, true, true},    // 10
}};

const BaseTypeRow* RowOf(std::int32_t code) {
    const std::int32_t base = BaseType(code);
    if (base < 0 || base >= static_cast<std::int32_t>(BaseTypes.size())) return nullptr;
    return &BaseTypes[static_cast<std::size_t>(base)];
}

}  // namespace

std::int32_t BaseType(std::int32_t code) { return code >= 100 ? code - 100 : code; }

std::int32_t BaseFrameCount(std::int32_t code) {
    const BaseTypeRow* row = RowOf(code);
    return row ? row->Frames : 0;
}

std::int32_t FrameCount(std::int32_t code) { return BaseFrameCount(code) + (code >= 100 ? 1 : 0); }

bool IsToggleType(std::int32_t code) {
    const BaseTypeRow* row = RowOf(code);
    return row && row->Toggle;
}

bool IsShapedType(std::int32_t code) {
    const BaseTypeRow* row = RowOf(code);
    return row && row->Shaped;
}
