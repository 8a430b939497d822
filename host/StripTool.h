// `tessel strip`: stacks frames drawn in PNG or BMP into the bitmap strip a
// button reads, one frame below the other in look order, and can append the
// mask frame made from the frames' alpha channel or from a colour key. The same
// reading turns PNG files into bundle entries for `tessel bundle create`.
//
// PNG files are read with libpng in every colour type and depth (palette,
// grey, grey with alpha, RGB, RGBA, 1 to 16 bits, interlaced or not); a
// transparency chunk becomes alpha and 16-bit samples keep their high byte.
// Output is always a 24-bit bottom-up BMP, which every button type can use.
#pragma once

#include <cstdint>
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
// Decodes a BMP file's bytes (every form the control reads); fully opaque.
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
};

// The strip of frames in the order given, then the mask (black where any frame
// shows its image, white where the background shows through), then the
// disabled frame when there is one. All frames must have one size.
bool BuildStrip(const std::vector<RgbaImage>& frames, const RgbaImage* disabled, const StripOptions& options,
                RgbaImage* strip, std::string* error);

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
