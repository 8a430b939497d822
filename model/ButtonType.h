// Button type codes and the state codes that forms, painting and tracking share.
#pragma once

#include <cstdint>

// The logical state of a button.
enum ButtonStateCode : std::int32_t {
    ButtonStateNormal = 0,
    ButtonStateDisabled = 1,
    ButtonStateOn = 2,
    ButtonStateHidden = 3,
    ButtonStateStatic = 4,
    ButtonStateInactive = 5,
};

// The drawn look of a slot.
enum VisualStateCode : std::int32_t {
    VisualNormal = 0,
    VisualHover = 1,
    VisualPressed = 2,
    VisualOn = 3,
    VisualOnHover = 4,
    VisualOnPressed = 5,
};

// What the pointer did, as handed to the tracking.
enum PointerAction : std::int32_t {
    PointerLeave = -1,
    PointerMove = 0,
    PointerDown = 1,
    PointerUp = 2,
};

// The code less 100 when it is 100 or more, else the code.
std::int32_t BaseType(std::int32_t code);
// Frames of the base type, without the extra disabled frame; 0 for unknown types.
std::int32_t BaseFrameCount(std::int32_t code);
// Frames of the whole strip: the base type's, plus the disabled frame of a code of 100 or more.
std::int32_t FrameCount(std::int32_t code);
// Base types 3, 6 and 10.
bool IsToggleType(std::int32_t code);
// Base types 7 to 10: hit only where the mask frame is not white.
bool IsShapedType(std::int32_t code);
