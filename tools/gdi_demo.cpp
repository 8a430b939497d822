// Draws the graphics layer's sample picture into the PNG file named by the
// first argument: a DIB strip, an image drawn through its mask over a
// wallpaper, lines, and text in several fonts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace {

// A 24-bit packed DIB of a colour gradient, built in memory.
std::vector<std::uint8_t> GradientDib(int w, int h) {
    std::vector<std::uint8_t> dib(40 + std::size_t((w * 3 + 3) & ~3) * h);
    BITMAPINFOHEADER header{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    const int pitch = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = dib.data() + 40 + std::size_t(y) * pitch + 3 * x;
            p[0] = std::uint8_t(255 * x / w);          // blue
            p[1] = std::uint8_t(255 * y / h);          // green
            p[2] = std::uint8_t(255 - 255 * x / w);    // red
        }
    return dib;
}

void Fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void Text(HDC dc, int x, int y, const char* face, int height, int weight, bool italic, COLORREF color,
          const char* text) {
    HFONT f = CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    HGDIOBJ old = SelectObject(dc, f);
    SetTextColor(dc, color);
    TextOutA(dc, x, y, text, int(std::strlen(text)));
    SelectObject(dc, old);
    DeleteObject(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gdi_demo OUTPUT.png\n");
        return 2;
    }
    constexpr int W = 480, H = 320;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, W, H);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);
    Fill(dc, {0, 0, W, H}, RGB(236, 233, 216));

    // A gradient picture from a DIB, stretched into a panel.
    const std::vector<std::uint8_t> dib = GradientDib(64, 64);
    HBITMAP picture = CreateDIBitmapFromPacked(dc, dib.data(), dib.size());
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldMem = SelectObject(mem, picture);
    StretchBlt(dc, 16, 16, 128, 128, mem, 0, 0, 64, 64, SRCCOPY);

    // An image through a mask: a red disc whose mask is black inside the disc
    // and white outside, so the gradient shows around it.
    HBITMAP image = CreateCompatibleBitmap(dc, 64, 64), mask = CreateCompatibleBitmap(dc, 64, 64);
    HDC imageDc = CreateCompatibleDC(dc), maskDc = CreateCompatibleDC(dc);
    HGDIOBJ oldImage = SelectObject(imageDc, image), oldMask = SelectObject(maskDc, mask);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28;
            SetPixel(imageDc, x, y, inside ? RGB(200, 30, 40) : RGB(0, 0, 0));
            SetPixel(maskDc, x, y, inside ? RGB(0, 0, 0) : RGB(255, 255, 255));
        }
    BitBlt(dc, 176, 16, 64, 64, mem, 0, 0, SRCCOPY);
    BitBlt(dc, 176, 16, 64, 64, imageDc, 0, 0, SRCINVERT);
    BitBlt(dc, 176, 16, 64, 64, maskDc, 0, 0, SRCAND);
    BitBlt(dc, 176, 16, 64, 64, imageDc, 0, 0, SRCINVERT);

    // Lines: a fan and a frame.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 60, 140));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int i = 0; i <= 12; ++i) {
        MoveToEx(dc, 272, 144, nullptr);
        LineTo(dc, 272 + 190 * i / 12, 16);
    }
    MoveToEx(dc, 8, 8, nullptr);
    LineTo(dc, W - 8, 8);
    LineTo(dc, W - 8, H - 8);
    LineTo(dc, 8, H - 8);
    LineTo(dc, 8, 8);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    // Text in several fonts and alignments.
    SetBkMode(dc, TRANSPARENT);
    Text(dc, 16, 160, "Arial", -24, FW_BOLD, false, RGB(0, 0, 0), "Tessel toolbar");
    Text(dc, 16, 192, "Times New Roman", -20, FW_NORMAL, true, RGB(120, 20, 20), "Play \x96 Pause \x96 Stop");
    Text(dc, 16, 220, "Courier New", -16, FW_NORMAL, false, RGB(20, 90, 20), "Courier: 0123456789");
    Text(dc, 16, 244, "MS Sans Serif", -12, FW_NORMAL, false, RGB(40, 40, 40), "MS Sans Serif 12 px \x80 caf\xe9");
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    Text(dc, 240, 280, "Arial", -14, FW_NORMAL, false, RGB(0, 0, 160), "centred on x = 240");
    SetTextAlign(dc, TA_LEFT | TA_TOP);

    const bool ok = platform::WritePng(canvas, argv[1]);
    SelectObject(imageDc, oldImage);
    SelectObject(maskDc, oldMask);
    SelectObject(mem, oldMem);
    SelectObject(dc, oldCanvas);
    DeleteDC(imageDc);
    DeleteDC(maskDc);
    DeleteDC(mem);
    DeleteDC(dc);
    DeleteObject(image);
    DeleteObject(mask);
    DeleteObject(picture);
    DeleteObject(canvas);
    if (!ok) {
        std::fprintf(stderr, "gdi_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
