// The look rules of the tracking: which VisualState a slot in a given
// ButtonState shows when resting, under the pointer and pressed.
//
//   state            resting     hover          pressed
//   ButtonStateOn    VisualOn    VisualOnHover  VisualOnPressed
//   any other        VisualNormal VisualHover   VisualPressed
#pragma once

#include <cstdint>

#include "model/ButtonType.h"

inline int RestingLook(std::int32_t state) { return state == ButtonStateOn ? VisualOn : VisualNormal; }
inline int HoverLook(std::int32_t state) { return state == ButtonStateOn ? VisualOnHover : VisualHover; }
inline int PressedLook(std::int32_t state) { return state == ButtonStateOn ? VisualOnPressed : VisualPressed; }
