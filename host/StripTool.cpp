/*
 * Stacks PNG or BMP frames into one tall BMP strip and tells which button types it fits.
 * RunStripCommand parses the arguments, ReadArtFile decodes each frame into a top-down RGBA
 * RgbaImage, PlanStrip checks the sizes and fixes frame order and pixel depth, and WriteStrip
 * streams the header and rows to a sink as planned. WriteStrip repeats none of those checks, so it
 * must get the same frames and options that PlanStrip accepted. ReadBundleInput is a separate
 * entry that turns a PNG into a flattened 24-bit BMP in memory. The helpers report failure as
 * false, most with an error text, and the command turns that into its exit status.
 */
#include "host/StripTool.h"

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>

#include "platform/files/File.h"
#include "platform/framework/Registry.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace host {

namespace {

// Limits each side of a PNG, and so bounds its decoded pixels at 16384 x 16384 x 4 bytes, which is
// 1 GiB. PlanStrip allows a strip four times this height, 65536 rows.
constexpr std::uint32_t MaxSidePx = 16384;
// The two header sizes do not count the 14-byte file header. FileBytes and WriteStrip both choose
// between them by the plan's Alpha, so the pixel bits start at 14 + 40 = 54 in a 24-bit strip and
// at 14 + 124 = 138 in a 32-bit one.
constexpr std::size_t InfoHeaderBytes = 40;
constexpr std::size_t V5HeaderBytes = 124;

// The size test comes first because png_sig_cmp reads eight bytes whatever the buffer holds. It
// returns 0 on a match.
bool IsPng(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}
bool IsBmp(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// ---- PNG reading ----------------------------------------------------------------
//
// libpng reports errors by longjmp. Everything that changes between the
// setjmp and a jump lives behind the pointer to this state, never in a local.
struct PngRead {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    // Read position in Data. It never passes Size, which is what keeps the subtraction in
    // PngReadBytes from wrapping around.
    std::size_t At = 0;
    // A fixed array, so PngFail can fill it without allocating just before it jumps.
    char Message[256] = {};
    // Filled by DecodePng and moved out by ReadPngImage once the whole file has been read.
    std::vector<std::uint8_t> Pixels;
    // One pointer into Pixels for each row, in the form png_read_image wants. Resizing Pixels
    // after these are set would leave them dangling.
    std::vector<png_bytep> Rows;
};

// The error callback given to libpng. It must not return, so it ends in the jump back to the
// setjmp in DecodePng. The text is copied first because the message may sit in a buffer that is
// gone after the jump.
void PngFail(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(state->Message, sizeof state->Message, "%s", message != nullptr ? message : "error");
    png_longjmp(png, 1);
}

// Having a callback, even an empty one, keeps libpng from printing its warnings to stderr.
// Decoding goes on after a warning.
void PngWarn(png_structp, png_const_charp) {}

// Feeds libpng from memory instead of a FILE. Asking for more than is left ends in png_error,
// which does not return, so the copy below runs only when count bytes are there.
void PngReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<PngRead*>(png_get_io_ptr(png));
    if (state->Size - state->At < count) png_error(png, "the file ends early");
    std::memcpy(out, state->Data + state->At, count);
    state->At += count;
}

// Decodes into state->Pixels as RGBA; false with state->Message set.
bool DecodePng(PngRead* const state, png_uint_32* widthPx, png_uint_32* heightPx) {
    // The state goes in as the error pointer here and again as the read pointer further down, so
    // both callbacks reach the same PngRead.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, PngFail, PngWarn);
    if (png == nullptr) {
        std::snprintf(state->Message, sizeof state->Message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(state->Message, sizeof state->Message, "out of memory");
        return false;
    }
    // Every libpng error raised below lands here with a nonzero value, and Message is already
    // filled. png and info got their values before the setjmp and do not change until they are
    // destroyed, so they can still be used for the cleanup after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, state, PngReadBytes);
    // Must come before png_read_info, so an oversized image is refused while its header is read
    // and before any pixel memory is allocated.
    png_set_user_limits(png, MaxSidePx, MaxSidePx);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colour = png_get_color_type(png, info);
    // From here to png_read_update_info the calls only register conversions. Together they bring
    // palette, grey, 16-bit and tRNS images to the same form, four bytes per pixel in the order R,
    // G, B, A.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Turns a transparent colour or palette transparency into real alpha. Without it such an image
    // would get the opaque filler below and lose its transparency.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no effect where alpha is already there
    png_set_interlace_handling(png);
    // Applies the registered conversions to info, so that png_get_rowbytes below gives the size of
    // the converted rows and not that of the rows in the file.
    png_read_update_info(png, info);
    // The buffer below is sized for four bytes per pixel. A row of another length would be written
    // past its place, so it is refused here.
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "unsupported pixel layout");
    // The product is computed in size_t, since w * h * 4 can reach 2^30 and more than that would
    // not fit a 32-bit type for long.
    state->Pixels.resize(std::size_t(w) * h * 4);
    state->Rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) state->Rows[y] = state->Pixels.data() + std::size_t(y) * w * 4;
    png_read_image(png, state->Rows.data());
    // Reads the chunks after the pixels up to the end marker, so a file cut off after its image
    // data fails as well. Only then are the width and height handed to the caller.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *widthPx = w;
    *heightPx = h;
    return true;
}

// ---- BMP writing ----------------------------------------------------------------

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // BMP fields are little-endian: the low byte goes first, on any host.
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first, so 54 becomes the bytes 36 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Lays one colour channel over the matte, with 127 added so the division rounds to nearest. Value
// 10 at alpha 200 over matte 255 gives (2000 + 14025 + 127) / 255 = 63, where plain truncation
// would give 62. Alpha 255 returns the value and alpha 0 the matte, both exactly.
std::uint8_t Over(std::uint8_t value, std::uint8_t matte, std::uint8_t alpha) {
    return std::uint8_t((value * alpha + matte * (255 - alpha) + 127) / 255);
}

// Changes only A to Z and leaves other bytes alone, so the length stays the same. Callers rely on
// that when they test an ending on the lowered copy and then cut the original string.
std::string ToLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string JoinTypes(const std::vector<int>& types) {
    std::string text;
    for (std::size_t i = 0; i < types.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(types[i]);
    return text;
}

}  // namespace

// Packs the stored R, G, B, A bytes as 0xAARRGGBB: an opaque pixel 11 22 33 gives 0xFF112233. The
// caller must keep x and y inside the image, as no bounds are checked.
std::uint32_t RgbaImage::At(int x, int y) const {
    const std::uint8_t* p = Rgba.data() + (std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)) * 4;
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

bool ReadPngImage(const std::vector<std::uint8_t>& bytes, RgbaImage* image, std::string* error) {
    if (!IsPng(bytes)) {
        *error = "not a PNG file";
        return false;
    }
    // The state lives on the heap and not in DecodePng's frame, so what it holds stays valid
    // across a jump. Its destructor frees the pixels of a failed read.
    auto state = std::make_unique<PngRead>();
    state->Data = bytes.data();
    state->Size = bytes.size();
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    if (!DecodePng(state.get(), &w, &h)) {
        *error = std::string("damaged or unsupported PNG: ") + state->Message;
        return false;
    }
    // The image is touched only from here on, so a failed read leaves the caller's image as it
    // was.
    image->WidthPx = int(w);
    image->HeightPx = int(h);
    image->Rgba = std::move(state->Pixels);
    return true;
}

// Reads a BMP through the platform's own bitmap decoder and copies the result into RGBA. Pixels
// with stored alpha keep it, and those of any other bitmap come out opaque.
bool ReadBmpImage(const std::vector<std::uint8_t>& bytes, RgbaImage* image, std::string* error) {
    // 14 bytes of file header plus 12 for the smallest bitmap header. This also keeps the pointer
    // and the length passed to ParseDibHeader in range.
    if (!IsBmp(bytes) || bytes.size() < 14 + 12) {
        *error = "not a BMP file";
        return false;
    }
    platform::gdi::DibLayout layout;
    if (!platform::gdi::ParseDibHeader(bytes.data() + 14, bytes.size() - 14, &layout)) {
        *error = "a bitmap header that cannot be read";
        return false;
    }
    // The pixel bits are taken to start right after the header and colour table as ParseDibHeader
    // measured them.
    const std::size_t bitsAt = 14 + layout.HeaderAndTableBytes;
    const HDC dc = CreateCompatibleDC(nullptr);
    // The comparison must come before the call: with bitsAt beyond the end, bytes.size() - bitsAt
    // would wrap to a huge length.
    const HBITMAP bitmap = dc != nullptr && bitsAt <= bytes.size()
                               ? platform::gdi::DecodeDib(dc, layout, bytes.data() + bitsAt, bytes.size() - bitsAt)
                               : nullptr;
    bool ok = false;
    platform::SurfaceView view;
    const platform::gdi::BitmapObject* object = bitmap != nullptr ? platform::gdi::FindBitmap(bitmap) : nullptr;
    if (object != nullptr && object->Argb) {
        // Art with alpha: each pixel as it was read.
        image->WidthPx = object->WidthPx;
        image->HeightPx = object->HeightPx;
        image->Rgba.resize(std::size_t(object->WidthPx) * std::size_t(object->HeightPx) * 4);
        for (std::size_t px = 0; px < std::size_t(object->WidthPx) * std::size_t(object->HeightPx); ++px) {
            const std::uint32_t argb = object->Argb[px];
            std::uint8_t* p = image->Rgba.data() + px * 4;
            // Each value holds alpha, red, green and blue from the top byte down. The shifts put
            // them into RGBA byte order.
            p[0] = std::uint8_t(argb >> 16);
            p[1] = std::uint8_t(argb >> 8);
            p[2] = std::uint8_t(argb);
            p[3] = std::uint8_t(argb >> 24);
        }
        ok = true;
    } else if (bitmap != nullptr && platform::GetSurface(bitmap, &view)) {
        image->WidthPx = view.WidthPx;
        image->HeightPx = view.HeightPx;
        // Filling with 255 sets the alpha of every pixel to opaque, so the loop below writes only
        // the three colour bytes.
        image->Rgba.assign(std::size_t(view.WidthPx) * std::size_t(view.HeightPx) * 4, 255);
        for (int y = 0; y < view.HeightPx; ++y) {
            // Rows are stepped by the pitch, which may be larger than the visible width.
            const std::uint8_t* row = view.Pixels + std::size_t(y) * std::size_t(view.PitchBytes);
            for (int x = 0; x < view.WidthPx; ++x) {
                std::uint32_t stored = 0;
                // This format stores four bytes per pixel, copied with memcpy so that alignment
                // does not matter. Any other format is read as one byte per pixel, and
                // StoredToColor turns the stored value into a colour.
                if (view.Format == platform::PixelFormat::Xrgb8888) std::memcpy(&stored, row + 4 * x, 4);
                else stored = row[x];
                const COLORREF c = platform::StoredToColor(view.Format, stored);
                std::uint8_t* p = image->Rgba.data() + (std::size_t(y) * std::size_t(view.WidthPx) + std::size_t(x)) * 4;
                p[0] = GetRValue(c);
                p[1] = GetGValue(c);
                p[2] = GetBValue(c);
            }
        }
        ok = true;
    } else {
        *error = "bitmap bits that cannot be read";
    }
    // Reached on success and failure alike. The deletes come after the copying because object and
    // view refer to data of the bitmap.
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    return ok;
}

// Picks the decoder by the first bytes of the file and not by its name. Decoder errors get the
// path put in front here, while an error from ReadWholeFile is passed on as it is.
bool ReadArtFile(const std::string& path, RgbaImage* image, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    std::string why;
    bool ok = false;
    if (IsPng(bytes)) ok = ReadPngImage(bytes, image, &why);
    else if (IsBmp(bytes)) ok = ReadBmpImage(bytes, image, &why);
    else why = "neither a PNG nor a BMP file";
    if (!ok) *error = path + ": " + why;
    return ok;
}

// Builds a complete 24-bit BMP in memory: a 54-byte header, then the rows from the bottom up in B,
// G, R order, each pixel laid over matteRgb (0xRRGGBB). Alpha does not survive.
std::vector<std::uint8_t> FlattenToBmp(const RgbaImage& image, std::uint32_t matteRgb) {
    const std::uint8_t matte[3] = {std::uint8_t(matteRgb >> 16), std::uint8_t(matteRgb >> 8), std::uint8_t(matteRgb)};
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives (15 + 3) / 4 * 4 = 16.
    const std::size_t rowBytes = (std::size_t(image.WidthPx) * 3 + 3) / 4 * 4;
    const std::size_t bitsBytes = rowBytes * std::size_t(image.HeightPx);
    std::vector<std::uint8_t> out;
    out.reserve(14 + 40 + bitsBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(14 + 40 + bitsBytes));
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, std::uint32_t(image.WidthPx));
    Put32(out, std::uint32_t(image.HeightPx));  // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, std::uint32_t(bitsBytes));
    // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.HeightPx - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < image.WidthPx; ++x) {
            const std::uint8_t* p = image.Rgba.data() + (std::size_t(y) * std::size_t(image.WidthPx) + std::size_t(x)) * 4;
            out.push_back(Over(p[2], matte[2], p[3]));
            out.push_back(Over(p[1], matte[1], p[3]));
            out.push_back(Over(p[0], matte[0], p[3]));
        }
        // Adds the zero bytes that pad the row to rowBytes.
        out.resize(start + rowBytes, 0);
    }
    return out;
}

// Checks that the frames can be stacked and fixes their order: the looks as given, then the mask,
// then the disabled frame. TypesForStrip and WriteStrip both depend on that layout. The plan is
// written only on success.
bool PlanStrip(const std::vector<RgbaImage>& frames, const RgbaImage* disabled, const StripOptions& options,
               StripPlan* plan, std::string* error) {
    if (frames.empty()) {
        *error = "no frames";
        return false;
    }
    const int w = frames[0].WidthPx;
    const int h = frames[0].HeightPx;
    // The disabled frame goes last, so in the size check the index frames.size() can mean only
    // that one, and the message can name it.
    std::vector<const RgbaImage*> all;
    for (const RgbaImage& f : frames) all.push_back(&f);
    if (disabled != nullptr) all.push_back(disabled);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->WidthPx != w || all[i]->HeightPx != h) {
            *error = (i == frames.size() ? std::string("the disabled frame") : "frame " + std::to_string(i)) +
                     " is " + std::to_string(all[i]->WidthPx) + " x " + std::to_string(all[i]->HeightPx) +
                     ", frame 0 is " + std::to_string(w) + " x " + std::to_string(h) +
                     ": every frame needs the same size";
            return false;
        }
    }
    const int count = int(frames.size()) + (options.Mask ? 1 : 0) + (disabled != nullptr ? 1 : 0);
    // The height is multiplied in 64 bits, so a tall frame times many frames cannot overflow
    // before it is compared. Frames 16384 high fit four times, since 65536 is still allowed, but
    // not five times.
    if (w < 1 || h < 1 || std::int64_t(h) * count > std::int64_t(MaxSidePx) * 4) {
        *error = "the strip would be " + std::to_string(w) + " x " + std::to_string(std::int64_t(h) * count) +
                 " pixels, too large";
        return false;
    }
    auto hasAlpha = [](const RgbaImage& image) {
        // Starts at 3 and steps by 4, so it looks at the alpha bytes alone and stops at the first
        // one that is not 255.
        for (std::size_t i = 3; i < image.Rgba.size(); i += 4)
            if (image.Rgba[i] != 255) return true;
        return false;
    };
    StripPlan p;
    p.FrameWidthPx = w;
    p.FrameHeightPx = h;
    for (std::size_t i = 0; i < frames.size(); ++i)
        p.Frames.push_back({StripFrame::Kind::Look, int(i), hasAlpha(frames[i])});
    // The mask has no input image, hence -1. WriteStrip computes its pixels from the looks.
    if (options.Mask) p.Frames.push_back({StripFrame::Kind::Mask, -1, false});
    if (disabled != nullptr) p.Frames.push_back({StripFrame::Kind::Disabled, -1, hasAlpha(*disabled)});
    // A single frame with alpha, the disabled one included, makes the whole strip 32-bit unless
    // Flat is set. HasAlpha itself is kept even then, so that --check can report "alpha,
    // flattened".
    for (const StripFrame& f : p.Frames) p.Alpha = p.Alpha || (f.HasAlpha && !options.Flat);
    *plan = std::move(p);
    return true;
}

// Must use the same row and header sizes as WriteStrip, because the result goes into the file
// header. A strip of 100 x 60 takes 14 + 40 + 300 * 60 = 18054 bytes flat and 14 + 124 + 400 * 60
// = 24138 with alpha.
std::uint64_t StripPlan::FileBytes() const {
    const std::uint64_t rowBytes = Alpha ? std::uint64_t(WidthPx()) * 4 : (std::uint64_t(WidthPx()) * 3 + 3) / 4 * 4;
    return 14 + (Alpha ? V5HeaderBytes : InfoHeaderBytes) + rowBytes * std::uint64_t(HeightPx());
}

// Sends the header and then one row at a time to the sink, so the finished strip is never held in
// memory as a whole. It stops with false as soon as the sink refuses a piece.
bool WriteStrip(const std::vector<RgbaImage>& frames, const RgbaImage* disabled, const StripOptions& options,
                const StripPlan& plan, const std::function<bool(const void* data, std::size_t bytes)>& sink) {
    const int w = plan.FrameWidthPx;
    const int h = plan.FrameHeightPx;
    const std::size_t headerBytes = plan.Alpha ? V5HeaderBytes : InfoHeaderBytes;
    const std::size_t rowBytes = plan.Alpha ? std::size_t(w) * 4 : (std::size_t(w) * 3 + 3) / 4 * 4;
    const std::uint64_t bitsBytes = std::uint64_t(rowBytes) * std::uint64_t(plan.HeightPx());

    std::vector<std::uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    // The field has 32 bits, so a larger size is written as its maximum instead of wrapping to a
    // small number. The bits size below is handled the same way.
    Put32(header, std::uint32_t(std::min<std::uint64_t>(plan.FileBytes(), 0xFFFFFFFFu)));
    Put32(header, 0);
    Put32(header, std::uint32_t(14 + headerBytes));
    Put32(header, std::uint32_t(headerBytes));
    Put32(header, std::uint32_t(w));
    Put32(header, std::uint32_t(plan.HeightPx()));  // positive: bottom-up rows
    Put16(header, 1);
    Put16(header, plan.Alpha ? 32 : 24);
    Put32(header, plan.Alpha ? 3 : 0);  // BI_BITFIELDS, BI_RGB
    Put32(header, std::uint32_t(std::min<std::uint64_t>(bitsBytes, 0xFFFFFFFFu)));
    Put32(header, 2835);
    Put32(header, 2835);
    Put32(header, 0);
    Put32(header, 0);
    if (plan.Alpha) {
        // The V5 header's masks (red, green, blue, alpha), colour space sRGB,
        // no end points, gamma or profile; rendering intent "images".
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(header, mask);
        Put32(header, 0x73524742);  // 'sRGB'
        // The 40 common bytes, four masks and the colour space end at offset 74. Filling with
        // zeros to 14 + 108 = 122 puts the rendering intent at its place in the V5 header.
        header.resize(14 + 108, 0);
        Put32(header, 4);  // LCS_GM_IMAGES
        header.resize(14 + headerBytes, 0);
    }
    // A short header or a wrong field order would shift every row, so header.size() must equal the
    // offset written above: 54 or 138.
    if (!sink(header.data(), header.size())) return false;

    const std::uint8_t matte[3] = {std::uint8_t(options.MatteRgb >> 16), std::uint8_t(options.MatteRgb >> 8),
                                   std::uint8_t(options.MatteRgb)};
    // Whether the looks show their image at pixel px of a frame: alpha at or
    // above the threshold, or a flattened colour other than the key.
    auto isImage = [&](std::size_t px) {
        // One look is enough to make a pixel image. The disabled frame is not asked, so it has no
        // influence on the mask.
        for (const RgbaImage& f : frames) {
            const std::uint8_t* p = f.Rgba.data() + px * 4;
            if (options.Key) {
                // The key is compared after flattening, even when the strip keeps its alpha. A
                // fully transparent pixel therefore counts as the matte colour: over white it
                // becomes 0xFFFFFF, which is background if the key is #FFFFFF.
                const std::uint32_t flat = (std::uint32_t(Over(p[0], matte[0], p[3])) << 16) |
                                           (std::uint32_t(Over(p[1], matte[1], p[3])) << 8) |
                                           Over(p[2], matte[2], p[3]);
                if (flat != *options.Key) return true;
            } else if (p[3] >= options.Threshold) {
                return true;
            }
        }
        return false;
    };
    // Reused for every row. The pixel loop never writes the padding bytes at the end, so they stay
    // zero.
    std::vector<std::uint8_t> row(rowBytes, 0);
    // Walks the strip from its bottom row up, as the positive height in the header demands.
    for (int y = plan.HeightPx() - 1; y >= 0; --y) {
        // The strip row gives the frame and the row within it: with h = 20 and three frames, y =
        // 59 is row 19 of frame 2 and y = 20 is row 0 of frame 1.
        const StripFrame& frame = plan.Frames[std::size_t(y / h)];
        const std::size_t first = std::size_t(y % h) * std::size_t(w);
        const RgbaImage* image = frame.Type == StripFrame::Kind::Look ? &frames[std::size_t(frame.Input)]
                                 : frame.Type == StripFrame::Kind::Disabled ? disabled
                                                                            : nullptr;
        for (int x = 0; x < w; ++x) {
            std::uint8_t r, g, b, a = 255;
            if (image == nullptr) {
                // Only a mask frame has no image. It is drawn black where some look shows its
                // image and white elsewhere, and in a 32-bit strip it stays opaque because a keeps
                // its 255.
                r = g = b = isImage(first + std::size_t(x)) ? 0 : 255;
            } else {
                const std::uint8_t* p = image->Rgba.data() + (first + std::size_t(x)) * 4;
                if (plan.Alpha) {
                    // In a 32-bit strip the colours are stored as read, not multiplied by alpha
                    // and not laid over the matte.
                    r = p[0], g = p[1], b = p[2], a = p[3];
                } else {
                    r = Over(p[0], matte[0], p[3]);
                    g = Over(p[1], matte[1], p[3]);
                    b = Over(p[2], matte[2], p[3]);
                }
            }
            std::uint8_t* out = row.data() + std::size_t(x) * (plan.Alpha ? 4 : 3);
            out[0] = b;
            out[1] = g;
            out[2] = r;
            if (plan.Alpha) out[3] = a;
        }
        if (!sink(row.data(), row.size())) return false;
    }
    return true;
}

// Finds the types whose layout matches. frames is the count of the whole strip, with the mask and
// the disabled frame included. Five frames with both leave four for the base type, so types 5 and
// 9 match and come back as 105 and 109. The result is empty when nothing matches.
std::vector<int> TypesForStrip(int frames, bool hasMask, bool hasDisabled) {
    // Frames of each base type and whether its last frame is a mask.
    struct Base {
        int Type;
        int Frames;
        bool Masked;
    };
    // The frame counts include the mask: type 5 stands for three looks and one mask.
    static const Base bases[] = {{1, 1, false}, {2, 3, false}, {3, 6, false}, {4, 2, true},  {5, 4, true},
                                 {6, 7, true},  {7, 1, true},  {8, 2, true},  {9, 4, true},  {10, 7, true}};
    std::vector<int> types;
    for (const Base& b : bases) {
        if (b.Masked != hasMask) continue;
        if (b.Frames + (hasDisabled ? 1 : 0) != frames) continue;
        types.push_back(b.Type + (hasDisabled ? 100 : 0));
    }
    return types;
}

// Loads one file for a bundle. A PNG is converted to a BMP flattened over white and its entry
// renamed, and anything else passes through byte for byte under its own name. On failure the input
// is left unchanged.
bool ReadBundleInput(const std::string& path, BundleInput* input, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    if (!IsPng(bytes)) {
        input->Data = std::move(bytes);
        return true;
    }
    RgbaImage image;
    std::string why;
    if (!ReadPngImage(bytes, &image, &why)) {
        *error = path + ": " + why;
        return false;
    }
    // The control asks for names holding ".bmp": the entry takes that name.
    const std::string lower = ToLowerAscii(input->Name);
    // Longer than 4 means that something must stand before the ending: "logo.PNG" becomes
    // "logo.bmp", while a name that is just ".png" becomes ".png.bmp".
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".png") == 0)
        input->Name = input->Name.substr(0, input->Name.size() - 4) + ".bmp";
    else
        input->Name += ".bmp";
    input->Data = FlattenToBmp(image, 0xFFFFFF);
    return true;
}

// Accepts exactly # and six hex digits, in either case: "#FF8000" gives 0xFF8000. *rgb stays
// untouched when the text is refused.
bool ParseHexColour(const std::string& text, std::uint32_t* rgb) {
    if (text.size() != 7 || text[0] != '#') return false;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    // from_chars stops at the first character that is no hex digit and still reports success, so
    // "#12345g" is caught only by comparing end.
    if (ec != std::errc() || end != text.data() + 7) return false;
    *rgb = value;
    return true;
}

// The ranges, exclusions and exit codes named in this text are enforced in RunStripCommand, so a
// change to one needs the other.
const char* StripHelpText() {
    return R"(usage: tessel strip [--mask] [--threshold N | --key #RRGGBB] [--flat] [--matte #RRGGBB]
                    [--disabled FRAME] [--scale N] [--check] OUT.bmp FRAME...

Stacks the frames (PNG or BMP files of one size) into the strip OUT.bmp, the
first frame at the top, in the order the button type shows its looks. Frames
are counted from 0.

When any pixel of the art is not fully opaque (soft edges, shadows, a
translucent plate), the strip keeps its alpha: a 32-bit BMP with a V5 header,
which the control lays over what lies beneath pixel by pixel. Otherwise, or
with --flat, it is a 24-bit BMP, each pixel laid over the matte colour.

options:
  --mask            append the mask frame: black where any frame shows its image,
                    white where the background shows through. It decides where
                    a shaped button (types 7 to 10) is hit, with or without alpha
  --threshold N     alpha from N up (0 to 255, default 128) counts as image in the
                    mask
  --key #RRGGBB     instead of alpha: the background is where every frame has
                    this colour
  --flat            write a 24-bit strip without alpha, flattened over the matte
  --matte #RRGGBB   the colour transparent pixels are flattened over (default
                    #FFFFFF); implies --flat
  --disabled FRAME  append the frame shown while the button is disabled, after
                    the mask (for type codes of 100 and more)
  --scale N         the art is drawn N times as large (2, 3 or 4): write
                    OUT@Nx.bmp beside OUT.bmp, which must exist and be exactly
                    1/N of its width and height
  --check           write nothing: print the frames the strip would hold, their
                    sizes and which have alpha
  --help, -h        show this text

It then says which button types the strip fits. Exit status: 0 written (or
checked), 1 a frame could not be read, did not fit or the strip not written
(nothing is written then), 2 a bad command line.
)";
}

namespace {

std::string Frames(std::size_t n) { return std::to_string(n) + (n == 1 ? " frame" : " frames"); }

// OUT.bmp as OUT@Nx.bmp.
std::string ScaledName(const std::string& path, int scale) {
    const std::string tag = "@" + std::to_string(scale) + "x";
    const std::string lower = ToLowerAscii(path);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0)
        return path.substr(0, path.size() - 4) + tag + path.substr(path.size() - 4);
    return path + tag;
}

// The width and height a BMP file's header gives, reading only the header.
// The file is opened as every input is: what is not a regular file (a FIFO
// without a writer, a directory, a device) is refused at once.
bool BmpSize(const std::string& path, int* widthPx, int* heightPx, std::string* error) {
    const platform::OpenedForReading opened = platform::OpenRegularFileForReading(path);
    if (!opened.Ok()) {
        *error = opened.Error;
        return false;
    }
    // 26 bytes cover the file header (14) and the part of either bitmap header that holds the
    // size: 16-bit fields at 18 and 20, or 32-bit ones at 18 and 22.
    std::uint8_t h[26] = {};
    std::size_t got = 0;
    // read may return fewer bytes than asked for or be interrupted, so it is repeated until the
    // buffer is full. End of file or a real error leaves got short, which is refused below.
    while (got < sizeof h) {
        const ssize_t n = ::read(opened.Descriptor, h + got, sizeof h - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(opened.Descriptor);
    if (got < sizeof h || h[0] != 'B' || h[1] != 'M') {
        *error = path + ": no BMP file there";
        return false;
    }
    const std::uint32_t size = std::uint32_t(h[14]) | std::uint32_t(h[15]) << 8 | std::uint32_t(h[16]) << 16 |
                               std::uint32_t(h[17]) << 24;
    auto i32 = [&](int at) {
        return std::int32_t(std::uint32_t(h[at]) | std::uint32_t(h[at + 1]) << 8 | std::uint32_t(h[at + 2]) << 16 |
                            std::uint32_t(h[at + 3]) << 24);
    };
    // A header of 12 bytes is the old core form with unsigned 16-bit sizes. The larger forms have
    // signed 32-bit sizes.
    if (size == 12) {
        *widthPx = h[18] | h[19] << 8;
        *heightPx = h[20] | h[21] << 8;
    } else {
        *widthPx = i32(18);
        // A negative height marks rows stored from the top down, and only its magnitude matters
        // here. INT32_MIN has no positive counterpart, so it becomes 0, which no planned strip can
        // match.
        const std::int32_t height = i32(22);
        *heightPx = height == INT32_MIN ? 0 : height < 0 ? -height : height;
    }
    return true;
}

// Names the source of a frame for the --check listing. Only a mask leaves the switch and reaches
// the return after it.
std::string Describe(const StripFrame& f, const std::vector<std::string>& inputs, const std::string& disabledPath,
                     const StripOptions& options) {
    switch (f.Type) {
    case StripFrame::Kind::Look: return inputs[std::size_t(f.Input)];
    case StripFrame::Kind::Disabled: return "disabled: " + disabledPath;
    case StripFrame::Kind::Mask: break;
    }
    return options.Key ? "mask (where the frames differ from the key)"
                       : "mask (from alpha at " + std::to_string(options.Threshold) + ")";
}

}  // namespace

// Returns 2 for a bad command line, 1 when a frame, the plan or the writing fails, and 0
// otherwise. All frames are read and planned before the output file is touched. Reports go to out,
// errors and warnings to err.
int RunStripCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    StripOptions options;
    std::string disabledPath;
    bool thresholdGiven = false;
    bool check = false;
    std::size_t i = 0;
    auto bad = [&err](const std::string& message) {
        err << "tessel strip: " << message << "\n";
        return 2;
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // Options end at the first argument that does not start with a dash, and a lone "-" counts
        // as a file name. Anything after that point is taken as a file, even if it looks like an
        // option.
        if (arg.size() < 2 || arg[0] != '-') break;
        // Takes the next argument as the option's value and moves i past it. arg is a reference to
        // the option's own element, so it still names the option in later messages.
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            out << StripHelpText();
            return 0;
        } else if (arg == "--mask") {
            options.Mask = true;
        } else if (arg == "--flat") {
            options.Flat = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--threshold" || arg == "--scale") {
            const bool scale = arg == "--scale";
            int n = -1;
            if (!value(&v)) return bad(scale ? "--scale needs 2, 3 or 4" : "--threshold needs a number from 0 to 255");
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // from_chars accepts a leading number followed by other text, so "2x" is refused only
            // because end must reach the end of v.
            const bool number = ec == std::errc() && end == v.data() + v.size();
            if (scale) {
                if (!number || n < 2 || n > 4) return bad("bad scale '" + v + "' (expected 2, 3 or 4)");
                options.Scale = n;
            } else {
                if (!number || n < 0 || n > 255) return bad("bad threshold '" + v + "' (expected 0 to 255)");
                options.Threshold = n;
                thresholdGiven = true;
            }
        } else if (arg == "--key" || arg == "--matte") {
            std::uint32_t rgb = 0;
            if (!value(&v) || !ParseHexColour(v, &rgb))
                return bad(arg + " needs a colour #RRGGBB" + (v.empty() ? "" : ", not '" + v + "'"));
            if (arg == "--key") {
                options.Key = rgb;
            } else {
                options.MatteRgb = rgb;
                // A matte means nothing to a strip that keeps its alpha, so naming one also asks
                // for flattening.
                options.Flat = true;
            }
        } else if (arg == "--disabled") {
            if (!value(&v) || v.empty()) return bad("--disabled needs a frame file");
            disabledPath = v;
        } else {
            return bad("unknown option '" + arg + "' (see tessel strip --help)");
        }
    }
    // These checks wait until all options are read, so the order in which they were given does not
    // matter.
    if (thresholdGiven && options.Key) return bad("--threshold and --key exclude each other");
    if ((thresholdGiven || options.Key) && !options.Mask) return bad("--threshold and --key shape the mask: add --mask");
    // i is at most args.size() here, so the subtraction cannot wrap.
    if (args.size() - i < 2) return bad("needs OUT.bmp and at least one FRAME (see tessel strip --help)");
    const std::string basePath = args[i++];
    const std::string outPath = options.Scale > 1 ? ScaledName(basePath, options.Scale) : basePath;
    std::vector<std::string> inputs(args.begin() + std::ptrdiff_t(i), args.end());
    auto fail = [&err](const std::string& message) {
        err << "tessel strip: " << message << "\n";
        return 1;
    };
    std::vector<RgbaImage> frames;
    std::string error;
    for (const std::string& input : inputs) {
        RgbaImage frame;
        if (!ReadArtFile(input, &frame, &error)) return fail(error);
        frames.push_back(std::move(frame));
    }
    RgbaImage disabled;
    if (!disabledPath.empty() && !ReadArtFile(disabledPath, &disabled, &error)) return fail(error);
    // A null pointer stands for "no disabled frame" in PlanStrip, WriteStrip and TypesForStrip's
    // flag alike.
    const RgbaImage* disabledFrame = disabledPath.empty() ? nullptr : &disabled;
    StripPlan plan;
    if (!PlanStrip(frames, disabledFrame, options, &plan, &error)) return fail(error);
    if (options.Scale > 1) {
        // Art for a dense screen is used only when it is exactly N times the 1 x strip.
        int baseWidthPx = 0, baseHeightPx = 0;
        if (!BmpSize(basePath, &baseWidthPx, &baseHeightPx, &error))
            return fail(error + ": write the 1 x strip first, then the " + std::to_string(options.Scale) +
                        " x one beside it");
        // Widened before multiplying, since the sizes come from a file and could overflow an int.
        // A 1 x strip of 80 x 60 demands exactly 160 x 120 at scale 2.
        const std::int64_t wantWidthPx = std::int64_t(baseWidthPx) * options.Scale;
        const std::int64_t wantHeightPx = std::int64_t(baseHeightPx) * options.Scale;
        if (plan.WidthPx() != wantWidthPx || plan.HeightPx() != wantHeightPx)
            return fail("the 1 x strip " + basePath + " is " + std::to_string(baseWidthPx) + " x " +
                        std::to_string(baseHeightPx) + ": at scale " + std::to_string(options.Scale) +
                        " the strip must be " + std::to_string(wantWidthPx) + " x " + std::to_string(wantHeightPx) +
                        ", these frames make " + std::to_string(plan.WidthPx()) + " x " +
                        std::to_string(plan.HeightPx()));
    }

    const std::vector<int> types = TypesForStrip(int(plan.Frames.size()), options.Mask, disabledFrame != nullptr);
    auto fits = [&] {
        if (types.empty())
            out << "no button type has " << Frames(plan.Frames.size()) << " in this layout\n";
        else
            out << "fits button types " << JoinTypes(types) << "\n";
    };
    const std::string size = std::to_string(plan.FrameWidthPx) + " x " + std::to_string(plan.FrameHeightPx);
    // A check goes through the same reading, planning and scale tests as a real run, so it fails
    // in the same cases up to this point.
    if (check) {
        out << outPath << " would be " << plan.WidthPx() << " x " << plan.HeightPx() << ", "
            << Frames(plan.Frames.size()) << " of " << size << ", "
            << (plan.Alpha ? "32-bit with alpha" : "24-bit without alpha") << ", " << plan.FileBytes() << " bytes:\n";
        for (std::size_t k = 0; k < plan.Frames.size(); ++k) {
            const StripFrame& f = plan.Frames[k];
            out << "  frame " << k << ": " << Describe(f, inputs, disabledPath, options) << ", " << size << ", "
                << (f.HasAlpha ? (plan.Alpha ? "alpha" : "alpha, flattened") : "opaque") << "\n";
        }
        fits();
        return 0;
    }
    // Written row by row to a temporary file of its own beside the target and
    // renamed over it, so a failure leaves no half file.
    if (!WriteFileAtomically(
            outPath,
            [&](const AtomicWriteSink& sink) { return WriteStrip(frames, disabledFrame, options, plan, sink); },
            &error))
        return fail(error);
    // Only a warning: the strip has been written by now and the exit status stays 0. The product
    // is taken in 64 bits so that it cannot overflow.
    if (std::int64_t(plan.WidthPx()) * plan.HeightPx() > platform::gdi::MaxDibPixels)
        err << "tessel strip: warning: " << outPath << " has more pixels than the control reads ("
            << platform::gdi::MaxDibPixels << ")\n";
    std::string mask;
    for (std::size_t k = 0; k < plan.Frames.size(); ++k)
        if (plan.Frames[k].Type == StripFrame::Kind::Mask) mask = ", frame " + std::to_string(k) + " the mask";
    out << "wrote " << outPath << ": " << Frames(plan.Frames.size()) << " of " << size
        << (plan.Alpha ? " with alpha" : "") << mask << "\n";
    fits();
    return 0;
}

}  // namespace host
