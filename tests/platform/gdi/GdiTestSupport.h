// Helpers for the graphics layer's tests: display depth for one test, bitmaps
// selected into memory contexts, and direct access to stored pixel values.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace tessel::test {

// Sets the display depth for the life of the object, restoring the default.
class ScopedDisplayDepth {
public:
    explicit ScopedDisplayDepth(int bitsPerPixel) : Saved(platform::GetDisplaySettings()) {
        platform::DisplaySettings s = Saved;
        s.BitsPerPixel = bitsPerPixel;
        platform::SetDisplaySettings(s);
    }
    ~ScopedDisplayDepth() { platform::SetDisplaySettings(Saved); }
    ScopedDisplayDepth(const ScopedDisplayDepth&) = delete;
    ScopedDisplayDepth& operator=(const ScopedDisplayDepth&) = delete;

private:
    platform::DisplaySettings Saved;
};

// A display-format bitmap selected into its own memory context.
class MemoryBitmap {
public:
    MemoryBitmap(int widthPx, int heightPx) {
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = CreateCompatibleBitmap(Dc, widthPx, heightPx);
        Previous = SelectObject(Dc, Bitmap);
    }
    explicit MemoryBitmap(HBITMAP adopted) {
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = adopted;
        Previous = SelectObject(Dc, Bitmap);
    }
    ~MemoryBitmap() {
        SelectObject(Dc, Previous);
        DeleteDC(Dc);
        DeleteObject(Bitmap);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    std::uint32_t Stored(int x, int y) const {
        platform::SurfaceView v;
        platform::GetSurface(Bitmap, &v);
        const std::uint8_t* row = v.Pixels + std::size_t(y) * v.PitchBytes;
        if (v.Format == platform::PixelFormat::Indexed8) return row[x];
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        return p;
    }
    void SetStored(int x, int y, std::uint32_t value) {
        platform::SurfaceView v;
        platform::GetSurface(Bitmap, &v);
        std::uint8_t* row = v.Pixels + std::size_t(y) * v.PitchBytes;
        if (v.Format == platform::PixelFormat::Indexed8)
            row[x] = std::uint8_t(value);
        else
            std::memcpy(row + 4 * x, &value, 4);
    }
    void FillStored(std::uint32_t value) {
        platform::SurfaceView v;
        platform::GetSurface(Bitmap, &v);
        for (int y = 0; y < v.HeightPx; ++y)
            for (int x = 0; x < v.WidthPx; ++x) SetStored(x, y, value);
    }

    HDC Dc;
    HBITMAP Bitmap;
    HGDIOBJ Previous;
};

// A packed DIB copied into a locked GlobalAlloc block, as the control holds one.
class GlobalDib {
public:
    explicit GlobalDib(const std::vector<std::uint8_t>& bytes) {
        Handle = GlobalAlloc(GHND, bytes.size());
        Data = static_cast<std::uint8_t*>(GlobalLock(Handle));
        if (Data) std::memcpy(Data, bytes.data(), bytes.size());
    }
    ~GlobalDib() {
        GlobalUnlock(Handle);
        GlobalFree(Handle);
    }
    GlobalDib(const GlobalDib&) = delete;
    GlobalDib& operator=(const GlobalDib&) = delete;
    HGLOBAL Handle;
    std::uint8_t* Data;
};

}  // namespace tessel::test
