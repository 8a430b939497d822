// What the headless host shows and fires for the tests' toolbar under one
// scripted run of input, made by this test program itself in a child process
// (a process holds one host at a time, and the widgets hold the surface host).
//
// The headless host is the container the widgets are: the same palette as
// the widgets' host and WindowBackColor as the ambient back colour.
//
// The run, on a headless host with the control at (0, 0) of the screen:
//   "rest"        the control once painted
//   "hover-B"     after a move to B's centre
//   "pressed-B"   after a left press there
//   "on-hover-B"  after the release (B is a toggle: now on)
//   then a right click and a middle click there,
//   then a move to A's centre and 1.6 s of waiting:
//   "tip"         the screen from A's tooltip corner (A's horizontal centre,
//                 5 pixels below A), 200 x 30 pixels
//   then a move far off the control and 0.3 s of waiting (the leave).
// Events holds every event of the run, in order.
#pragma once

#include <tessel/tessel.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessel::test {

struct Pixels {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint32_t> Rgb;  // 0x00RRGGBB, rows top-down
    std::uint32_t At(int x, int y) const { return Rgb[std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)]; }
};

struct Reference {
    std::map<std::string, Pixels> Pictures;
    std::vector<std::string> Events;
};

// The child's side: runs the headless host and writes the reference to out.
// Returns the process's exit status.
// It also writes, as a PNG file beside out, the toolbar at rest on a headless
// host of scale 2: its device image.
int WriteReference(const std::string& artDir, const std::string& out, const std::string& palette);
// Where that PNG file lies for the reference file at referencePath.
std::string DenseRestPath(const std::string& referencePath);

// The parent's side: the reference of this process's art in the palette of
// the widgets' host (a QApplication must exist), made once for each palette.
const Reference& HeadlessReference(const std::string& artDir);

// A palette as one argument, "RRGGBB,RRGGBB,..." in the roles' order, and back.
std::string PaletteArgument(const tessel::Palette& palette);
tessel::Palette PaletteFromArgument(const std::string& text);

}  // namespace tessel::test
