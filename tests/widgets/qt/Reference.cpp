/*
 * Renders the test toolbar on a headless host in a child process and hands the parent its pictures
 * and events. HeadlessReference turns the widgets' palette into text, runs this same executable
 * with it, and parses the text file the child leaves. In the child, WriteReference plays the input
 * script and writes that file, then draws the toolbar once more at scale 2 into a PNG. Writer and
 * parser share one line format, so a change to either needs the other.
 */
#include "Reference.h"

#include "Toolbar.h"

#include <tessel/qt/TesselWidget.h>
#include <tessel/tessel.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tessel::test {

namespace {

// Takes screen coordinates and appends row by row, the order Pixels::At indexes by. A position for
// which the host has no pixel becomes 0, black.
Pixels Grab(tessel::Host& host, int left, int top, int widthPx, int heightPx) {
    Pixels p;
    p.WidthPx = widthPx;
    p.HeightPx = heightPx;
    for (int y = top; y < top + heightPx; ++y)
        for (int x = left; x < left + widthPx; ++x) {
            // For example 0x00112233 becomes 0x00332211: the low byte 33 moves up, 22 stays, 11
            // moves down.
            const std::uint32_t bgr = host.Pixel(x, y).value_or(0);
            // 0x00BBGGRR to 0x00RRGGBB
            p.Rgb.push_back(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
        }
    return p;
}

// One header line with decimal sizes, then exactly one line of hex values per pixel row; the
// parser counts lines by that height.
void Write(std::ostream& out, const std::string& name, const Pixels& p) {
    out << "picture " << name << ' ' << p.WidthPx << ' ' << p.HeightPx << '\n';
    for (int y = 0; y < p.HeightPx; ++y) {
        // std::hex sticks to the stream, so it is reset, or the next picture's sizes would be
        // written in hex and read back as decimal.
        for (int x = 0; x < p.WidthPx; ++x) out << std::hex << p.At(x, y) << std::dec << ' ';
        out << '\n';
    }
}

// The order here is the field order of the palette argument, for writing and reading alike.
constexpr std::uint32_t tessel::Palette::*Roles[] = {
    &tessel::Palette::Window,     &tessel::Palette::WindowText, &tessel::Palette::Base,
    &tessel::Palette::Text,       &tessel::Palette::ButtonFace, &tessel::Palette::ButtonText,
    &tessel::Palette::Highlight,  &tessel::Palette::HighlightText, &tessel::Palette::Light,
    &tessel::Palette::Mid,        &tessel::Palette::Dark,       &tessel::Palette::Shadow,
};

// A headless host made as the widgets make theirs.
void AsContainer(tessel::Host& host, const tessel::Palette& palette) {
    host.SetPalette(palette);
    host.SetAmbientBackColor(tessel::WindowBackColor);
}

}  // namespace

std::string PaletteArgument(const tessel::Palette& palette) {
    std::string text;
    for (auto role : Roles) {
        // Room for six digits and the terminator; the zero padding makes 0xFF come out as 0000FF.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", unsigned(palette.*role));
        text += (text.empty() ? "" : ",") + std::string(hex);
    }
    return text;
}

// Roles beyond the last field keep Palette's defaults, and a field that does not start with a hex
// number makes std::stoul throw.
tessel::Palette PaletteFromArgument(const std::string& text) {
    tessel::Palette palette;
    std::istringstream in(text);
    std::string field;
    for (auto role : Roles)
        if (std::getline(in, field, ',')) palette.*role = std::uint32_t(std::stoul(field, nullptr, 16));
    return palette;
}

std::string DenseRestPath(const std::string& referencePath) { return referencePath + ".rest-2x.png"; }

int WriteReference(const std::string& artDir, const std::string& outPath, const std::string& paletteText) {
    const tessel::Palette palette = PaletteFromArgument(paletteText);
    try {
        tessel::Host host;
        AsContainer(host, palette);
        tessel::ControlOptions place;
        place.WidthPx = ToolbarWidthPx;
        place.HeightPx = ToolbarHeightPx;
        tessel::Control c = host.CreateControl(place);
        // Attached before the toolbar is built, so the log covers the building as well as the
        // input.
        EventLog log;
        log.Attach(c);
        BuildToolbar(c, artDir);
        std::ofstream out(outPath);
        host.Idle();
        Write(out, "rest", Grab(host, 0, 0, ToolbarWidthPx, ToolbarHeightPx));
        host.Move(ButtonB.CentreX(), ButtonB.CentreY());
        Write(out, "hover-B", Grab(host, 0, 0, ToolbarWidthPx, ToolbarHeightPx));
        // Down and Up take no position: they act where the last Move left the pointer, so the
        // order of these steps matters.
        host.Down();
        Write(out, "pressed-B", Grab(host, 0, 0, ToolbarWidthPx, ToolbarHeightPx));
        host.Up();
        Write(out, "on-hover-B", Grab(host, 0, 0, ToolbarWidthPx, ToolbarHeightPx));
        host.Down(tessel::MouseButton::Right);
        host.Up(tessel::MouseButton::Right);
        host.Down(tessel::MouseButton::Middle);
        host.Up(tessel::MouseButton::Middle);
        host.Move(ButtonA.CentreX(), ButtonA.CentreY());
        host.Wait(1600);
        Write(out, "tip", Grab(host, ButtonA.X + ButtonA.WidthPx / 2, ButtonA.Y + ButtonA.HeightPx + 5, 200, 30));
        host.Move(600, 400);
        host.Wait(300);
        // Written after the final wait, so that the events of the leave are included.
        for (const std::string& line : log.Lines) out << "event " << line << '\n';
        // A file that failed to open leaves the stream in a failed state through every write, so
        // this check covers that too.
        if (!out.good()) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "headless reference: %s\n", e.what());
        return 1;
    }
    // The same toolbar at rest on a dense screen, as its device pixels show it.
    try {
        // The first host ended with its try block, which keeps to one host at a time. The screen
        // is just the toolbar's size, so the snapshot holds nothing else.
        tessel::HostOptions dense;
        dense.ScreenWidthPx = ToolbarWidthPx;
        dense.ScreenHeightPx = ToolbarHeightPx;
        dense.Scale = 2;
        tessel::Host host(dense);
        AsContainer(host, palette);
        tessel::ControlOptions place;
        place.WidthPx = ToolbarWidthPx;
        place.HeightPx = ToolbarHeightPx;
        tessel::Control c = host.CreateControl(place);
        BuildToolbar(c, artDir);
        host.Idle();
        host.Snapshot(DenseRestPath(outPath));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "headless reference: %s\n", e.what());
        return 1;
    }
}

// The cache is keyed by palette alone. A new palette replaces the stored Reference, so a result
// must not be kept across a palette change.
const Reference& HeadlessReference(const std::string& artDir) {
    static std::unique_ptr<Reference> made;
    static std::string madeFor;
    const std::string palette = PaletteArgument(tessel::TesselWidget::host().GetPalette());
    if (made && madeFor == palette) return *made;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string out = artDir + "/reference.txt";
    const std::string command =
        "'" + self + "' --headless-reference '" + artDir + "' '" + out + "' " + palette;
    // A nonzero status from the child ends here, before its file is read.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the headless reference failed: " + command);
    auto ref = std::make_unique<Reference>();
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "event") {
            // Drops the six characters of the "event " prefix and keeps the rest, spaces included.
            ref->Events.push_back(line.substr(6));
        } else if (kind == "picture") {
            std::string name;
            Pixels p;
            words >> name >> p.WidthPx >> p.HeightPx;
            // The height is tested before getline, so no line after the last row is swallowed; the
            // outer loop goes on at the next header or event.
            for (int y = 0; y < p.HeightPx && std::getline(in, line); ++y) {
                std::istringstream row(line);
                std::uint32_t v = 0;
                while (row >> std::hex >> v) p.Rgb.push_back(v);
            }
            ref->Pictures[name] = std::move(p);
        }
    }
    // Stored only once parsing is done, so an exception above leaves the earlier result in place.
    made = std::move(ref);
    madeFor = palette;
    return *made;
}

}  // namespace tessel::test
