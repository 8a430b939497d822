// What a host draws over a window's own pixels (a keyboard focus ring): the
// window keeps painting as it always does, and after each paint of it, and
// each release of a context drawn into it, the window layer runs its
// decoration on a context of the same surface, before the change is shown.
#pragma once

#include <functional>

#include "platform/winuser.h"

namespace platform {

// Draws over the window's client area through dc (client coordinates).
using Decoration = std::function<void(HDC dc)>;

// Sets the window's decoration, replacing the one it had; an empty one removes
// it. The window is not repainted: the caller invalidates what must change.
void SetWindowDecoration(HWND window, Decoration decoration);
// Runs the window's decoration, if it has one, on dc (the window layer does
// this after a paint; exposed for the context functions of Paint.cpp).
void RunWindowDecoration(HWND window, HDC dc);
// Whether the window has a decoration.
bool HasWindowDecoration(HWND window);

}  // namespace platform
