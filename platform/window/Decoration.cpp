// The decorations hosts draw over windows' pixels, kept by window handle.
#include "platform/window/Decoration.h"

#include <map>
#include <utility>

#include "platform/window/WindowState.h"

namespace platform {

namespace {

std::map<std::uint32_t, Decoration>& Decorations() {
    static std::map<std::uint32_t, Decoration> decorations;
    return decorations;
}

}  // namespace

void SetWindowDecoration(HWND window, Decoration decoration) {
    auto& decorations = Decorations();
    // Handles are never reused: entries of destroyed windows can go whenever
    // the table changes.
    std::erase_if(decorations, [](const auto& entry) { return detail::Find(HWND(entry.first)) == nullptr; });
    if (!decoration || detail::Find(window) == nullptr) {
        decorations.erase(window.Value);
        return;
    }
    decorations[window.Value] = std::move(decoration);
}

bool HasWindowDecoration(HWND window) { return Decorations().count(window.Value) != 0; }

void RunWindowDecoration(HWND window, HDC dc) {
    auto& decorations = Decorations();
    if (decorations.empty()) return;
    const auto found = decorations.find(window.Value);
    if (found == decorations.end() || !dc) return;
    // A copy: the decoration may replace itself.
    const Decoration decoration = found->second;
    decoration(dc);
}

}  // namespace platform
