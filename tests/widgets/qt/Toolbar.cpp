/*
 * Draws the bitmap strips for three buttons, builds the test toolbar from them and writes a
 * control's events down as text. The strips must be in the directory before BuildToolbar names
 * them. An EventLog hears only what happens after Attach, so runs compared line by line must
 * attach at the same point.
 */
#include "Toolbar.h"

#include "support/DibWriter.h"

#include <stdexcept>

namespace tessel::test {

namespace {

// A strip of frames, frame i a gradient of its own base colour.
void WriteStrip(const std::string& path, int frames, std::uint32_t seed) {
    DibSpec spec;
    spec.WidthPx = 32;
    // The frames are stacked downwards, so three of them make a bitmap of 32 by 96.
    spec.HeightPx = 32 * frames;
    spec.BitCount = 24;
    for (int y = 0; y < spec.HeightPx; ++y) {
        const int frame = y / 32;
        for (int x = 0; x < spec.WidthPx; ++x) {
            // The mask wraps sums past 255. For seed 1, frame 1 and x 2, red is 37 + 70 + 10 =
            // 117.
            const std::uint32_t r = (seed * 37 + std::uint32_t(frame) * 70 + std::uint32_t(x) * 5) & 0xFF;
            const std::uint32_t g = (seed * 91 + std::uint32_t(y % 32) * 7) & 0xFF;
            const std::uint32_t b = (std::uint32_t(frame) * 40 + std::uint32_t(x ^ y) * 3) & 0xFF;
            spec.Pixels.push_back((r << 16) | (g << 8) | b);
        }
    }
    if (!WriteBmpFile(path, spec)) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteToolbarArt(const std::string& dir) {
    WriteStrip(dir + "/a.bmp", 3, 1);
    // B is the toggle and gets six frames, the others three.
    WriteStrip(dir + "/b.bmp", 6, 2);
    WriteStrip(dir + "/c.bmp", 3, 3);
}

void BuildToolbar(tessel::Control& c, const std::string& dir) {
    c.Set("BitmapPath", dir);
    c.Set("BackColor", 0x403020);
    c.Set("ForeColor", 0x80C0FF);
    c.Set("ShowToolTip", true);
    c.Set("LabelForeColor", 0xFFFFFF);
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"A", "2,a.bmp,4,4"});
    c.Call("AddButton", {"B", "3,b.bmp,44,4"});
    c.Call("AddButton", {"C", "2,c.bmp,84,4"});
    c.Call("SetButtonLabel", {"C", "Go"});
    c.Call("SetButtonToolTip", {"A", TooltipOfA});
    c.Call("SetButtonToolTip", {"C", TooltipOfC});
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
    c.Call("DrawLine", {124, 6, 124, 34});
    c.Call("DrawLine", {130, 20, 156, 20});
}

void EventLog::Attach(tessel::Control& control) {
    for (const char* name : {"ButtonDown", "ButtonUp", "ButtonMouseMove", "ButtonPress", "ButtonGotFocus",
                             "ButtonLostFocus", "ButtonPress2"}) {
        // The handler keeps a pointer to this log, so the log must not move or end while the
        // control can still raise events.
        control.On(name, [this, name](const tessel::Args& args) {
            std::string line = std::string(name) + "(";
            for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + args[i].Describe();
            Lines.push_back(line + ")");
        });
    }
}

}  // namespace tessel::test
