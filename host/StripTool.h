// `tessel strip`: stacks frames drawn in PNG or BMP into the bitmap strip a
// button reads, one frame below the other in look order, and can append the
// mask frame made from the frames' alpha channel or from a colour key. The same
// reading turns PNG files into bundle entries for `tessel bundle create`.
//
// PNG files are read with libpng in every colour type and depth (palette,
// grey, grey with alpha, RGB, RGBA, 1 to 16 bits, interlaced or not); a
// transparency chunk becomes alpha and 16-bit samples keep their high byte.
// Output is a bottom-up BMP that every button type can use: 32-bit with a V5
// header and an alpha mask when the art has alpha (the control blends such a
// strip over what lies beneath), else 24-bit, flattened over a matte colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/BundleTool.h"

namespace host {

// Pixels as 8-bit R, G, B, A, rows top-down.
struct RgbaImage {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint8_t> Rgba;
    std::uint32_t At(int x, int y) const;  // 0xAARRGGBB
};

// Decodes a PNG file's bytes. False with a one-line reason for bytes that are
// not PNG, a damaged file (bad CRC, cut short, bad compressed data) or a
// picture larger than 16384 pixels a side.
bool ReadPngImage(const std::vector<std::uint8_t>& bytes, RgbaImage* image, std::string* error);
// Decodes a BMP file's bytes (every form the control reads); opaque unless
// the file has alpha (a 32-bit V4 or V5 header with an alpha mask).
bool ReadBmpImage(const std::vector<std::uint8_t>& bytes, RgbaImage* image, std::string* error);
// Reads a PNG or a BMP file, told apart by their signatures. The error names
// the file.
bool ReadArtFile(const std::string& path, RgbaImage* image, std::string* error);

// A 24-bit BMP file of the image, each pixel laid over matte (0x00RRGGBB) by
// its alpha.
std::vector<std::uint8_t> FlattenToBmp(const RgbaImage& image, std::uint32_t matteRgb);

struct StripOptions {
    bool Mask = false;                  // append the mask frame
    int Threshold = 128;                // alpha at or above it is the image
    std::optional<std::uint32_t> Key;   // 0x00RRGGBB: the mask is where no frame differs from it
    std::uint32_t MatteRgb = 0xFFFFFF;  // what transparent pixels are flattened over
    bool Flat = false;                  // flatten over the matte even when the art has alpha
    int Scale = 1;                      // 2 to 4: the art of NAME@2x.bmp (@3x, @4x)
};

// One frame of a strip as it will be written.
struct StripFrame {
    enum class Kind { Look, Mask, Disabled };
    Kind Type = Kind::Look;
    int Input = -1;         // the look's index among the frames given; -1 for the others
    bool HasAlpha = false;  // some pixel of it is not opaque
};

// What a strip holds: the frames in order (the looks in the order given, then
// the mask, then the disabled frame), all of one size, and its pixel format.
struct StripPlan {
    int FrameWidthPx = 0;
    int FrameHeightPx = 0;
    std::vector<StripFrame> Frames;
    // A 32-bit strip with a V5 header and an alpha mask, whose pixels keep
    // their alpha; otherwise a 24-bit strip flattened over the matte. Alpha is
    // chosen unless options.Flat, when any frame has a pixel that is not opaque.
    bool Alpha = false;
    int WidthPx() const { return FrameWidthPx; }
    int HeightPx() const { return FrameHeightPx * int(Frames.size()); }
    // The bytes of the BMP file.
    std::uint64_t FileBytes() const;
};

// Checks the frames (one size, a strip no larger than the control reads) and
// plans the strip; false with a one-line reason. Frames are counted from 0.
bool PlanStrip(const std::vector<RgbaImage>& frames, const RgbaImage* disabled, const StripOptions& options,
               StripPlan* plan, std::string* error);

// Writes the strip's BMP file to sink, a row at a time, so that nothing but
// the frames read and one row is held in memory. False when sink fails.
bool WriteStrip(const std::vector<RgbaImage>& frames, const RgbaImage* disabled, const StripOptions& options,
                const StripPlan& plan, const std::function<bool(const void* data, std::size_t bytes)>& sink);

// The button type codes whose strip has this many frames in this layout: a
// mask frame last among the looks (masked types), a disabled frame after
// everything (codes of 100 and more). Empty when none fits.
std::vector<int> TypesForStrip(int frames, bool hasMask, bool hasDisabled);

// The data of a bundle entry named input->Name from a file: a BMP as it is; a
// PNG as a BMP flattened over white, the name then ending in ".bmp" in place
// of ".png".
bool ReadBundleInput(const std::string& path, BundleInput* input, std::string* error);

// "#RRGGBB" as 0x00RRGGBB.
bool ParseHexColour(const std::string& text, std::uint32_t* rgb);

// The subcommand (args without "strip"): 0 written, 1 a file could not be read
// or written, 2 a bad command line. Nothing is written on failure.
int RunStripCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
const char* StripHelpText();

}  // namespace host
