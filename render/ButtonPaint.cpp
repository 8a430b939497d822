// Button painting: one slot of the open form drawn in one look, from its strip,
// opaque, through its mask frame or blended by the strip's alpha, with the
// disabled frame, the static state, the automatic border and pressed offset,
// and its label last.
//
// Sections: the look table; CutFrame; DrawSlot and its steps; PaintSlot and
// RepaintSlot.
#include <array>
#include <cstdint>

#include "control/TesselCtrl.h"
#include "render/Blit.h"
#include "render/BlitScope.h"
#include "render/ScopedGdi.h"
#include "render/Wrap32.h"

namespace {

// ---- The look table ---------------------------------------------------------

// How a base type's frame is laid on the window.
enum class Drawing {
    Background,  // no strip: the background under the button
    Opaque,      // the frame as it stands
    Masked,      // the frame through the mask frame
    MaskOnly,    // the background through the mask frame: an invisible hot area
};

// What the automatic border adds on a press, and whether there is a border.
enum class Border {
    None,            // never a border or an offset
    BackgroundShift, // the background shifted one pixel, then the border
    CropShift,       // the frame's top-left part drawn one pixel on, then the border
    MaskedShift,     // the masked frame drawn again one pixel on, then the border
};

// The strip holds one frame per look, stacked; the mask frame is the base type's
// last. The on looks fall back to the off frames where a type has none.
struct LookRow {
    std::array<std::int32_t, 6> FrameOfVisual;  // -1: the frame index is the visual
    Drawing Draw;
    Border Edge;
};

constexpr std::int32_t SameAsVisual = -1;

//                                 frame for visual 0..5      drawing               border
constexpr std::array<LookRow, 11> LookTable = {{
    /* 0 */ {{-1, -1, -1, -1, -1, -1}, Drawing::Background, Border::BackgroundShift},
    /* 1 */ {{0, 0, 0, 0, 0, 0}, Drawing::Opaque, Border::CropShift},
    /* 2 */ {{0, 1, 2, 0, 1, 2}, Drawing::Opaque, Border::None},
    /* 3 */ {{0, 1, 2, 3, 4, 5}, Drawing::Opaque, Border::None},
    /* 4 */ {{0, 0, 0, 0, 0, 0}, Drawing::Masked, Border::MaskedShift},
    /* 5 */ {{0, 1, 2, 0, 1, 2}, Drawing::Masked, Border::MaskedShift},
    /* 6 */ {{0, 1, 2, 3, 4, 5}, Drawing::Masked, Border::MaskedShift},
    /* 7 */ {{-1, -1, -1, -1, -1, -1}, Drawing::MaskOnly, Border::None},
    /* 8 */ {{0, 0, 0, 0, 0, 0}, Drawing::Masked, Border::None},
    /* 9 */ {{0, 1, 2, 0, 1, 2}, Drawing::Masked, Border::None},
    /* 10 */ {{0, 1, 2, 3, 4, 5}, Drawing::Masked, Border::None},
}};

// A code outside the table: every look cuts the frame equal to its visual, drawn
// opaque, never with a border.
constexpr LookRow UnknownTypeRow = {{-1, -1, -1, -1, -1, -1}, Drawing::Opaque, Border::None};

const LookRow& LookOf(std::int32_t baseType) {
    if (baseType < 0 || baseType >= std::int32_t(LookTable.size())) return UnknownTypeRow;
    return LookTable[std::size_t(baseType)];
}

std::int32_t FrameFor(const LookRow& row, std::int32_t visual) {
    if (visual < 0 || visual > 5) return visual;
    const std::int32_t frame = row.FrameOfVisual[std::size_t(visual)];
    return frame == SameAsVisual ? visual : frame;
}

enum class BorderStyle { None, Raised, Sunken };

// The border a look gets from the frame it ended on (f) and the visual asked for (v).
//   ToggleButtonBorder true:  f 1 raised; f 2 to 5 sunken.
//   ToggleButtonBorder false: f 1 or 4 raised; f 2 or 5 sunken; then v 4 raised
//                             and v 3 no border, whatever came before.
BorderStyle ChooseBorder(std::int32_t frame, std::int32_t visual, bool toggleBorder) {
    if (frame == 0) return BorderStyle::None;
    BorderStyle style = BorderStyle::None;
    if (toggleBorder) {
        if (frame == 1) style = BorderStyle::Raised;
        else if (frame >= 2 && frame <= 5) style = BorderStyle::Sunken;
        return style;
    }
    if (frame == 1 || frame == 4) style = BorderStyle::Raised;
    if (frame == 2 || frame == 5) style = BorderStyle::Sunken;
    if (visual == VisualOnHover) style = BorderStyle::Raised;
    if (visual == VisualOn) style = BorderStyle::None;
    return style;
}

// Two lines in the first colour along the top and left edges, two in the second
// along the right and bottom edges, each leaving out its end point: the top-right
// and bottom-left pixels are drawn by neither.
void DrawBorder(HDC dc, int x, int y, int widthPx, int heightPx, COLORREF first, COLORREF second) {
    const int right = render::Wrap32(std::int64_t(x) + widthPx - 1);
    const int bottom = render::Wrap32(std::int64_t(y) + heightPx - 1);
    const render::ScopedPen firstPen(CreatePen(PS_SOLID, 1, first));
    const render::ScopedPen secondPen(CreatePen(PS_SOLID, 1, second));
    {
        const render::ScopedSelect selected(dc, firstPen.Get());
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, right, y);
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x, bottom);
    }
    {
        const render::ScopedSelect selected(dc, secondPen.Get());
        MoveToEx(dc, right, bottom, nullptr);
        LineTo(dc, right, y);
        MoveToEx(dc, right, bottom, nullptr);
        LineTo(dc, x, bottom);
    }
}

// Selects the palette of the palette rule for painting and selects the previous
// one back (as a foreground palette) at scope end.
class PaintPaletteScope {
public:
    PaintPaletteScope(CTesselCtrl& control, HDC dc) : Dc(dc), Previous(control.SelectPaintPalette(dc)) {}
    ~PaintPaletteScope() {
        if (Previous) SelectPalette(Dc, Previous, FALSE);
    }
    PaintPaletteScope(const PaintPaletteScope&) = delete;
    PaintPaletteScope& operator=(const PaintPaletteScope&) = delete;

private:
    HDC Dc;
    HPALETTE Previous;
};

// Where frame k of slot i lies in its strip: frames stacked down (or across)
// when the strip has two or more that way, else all at the strip's top-left.
RECT FrameRect(const OpenFormSlotArrays& slots, std::size_t i, std::int32_t k) {
    const std::int32_t widthPx = slots.Width[i];
    const std::int32_t heightPx = slots.Height[i];
    const std::int32_t left = slots.FramesAcross[i] >= 2 ? render::Wrap32(std::int64_t(k) * widthPx) : 0;
    const std::int32_t top = slots.FramesDown[i] >= 2 ? render::Wrap32(std::int64_t(k) * heightPx) : 0;
    return RECT{left, top, render::Wrap32(std::int64_t(left) + widthPx), render::Wrap32(std::int64_t(top) + heightPx)};
}

POINT TopLeft(RECT rect) { return POINT{rect.left, rect.top}; }

}  // namespace

// ---- CutFrame -----------------------------------------------------------------

HBITMAP CTesselCtrl::CutFrame(HDC dc, int slot, int frame) {
    if (slot < 1 || slot > MaxSlots) return nullptr;
    const auto i = std::size_t(slot);
    SymbolRecord* record = FindRecord(OpenFormSlots.Key[i]);
    if (record == nullptr) return nullptr;
    return render::CropBitmap(dc, record->Bitmap, FrameRect(OpenFormSlots, i, frame));
}

// ---- DrawSlot -----------------------------------------------------------------

void CTesselCtrl::DrawSlot(HDC dc, int slot, int visual) {
    if (slot < 1 || slot > MaxSlots) return;
    const auto i = std::size_t(slot);
    // The primitives below share their memory contexts for the whole drawing.
    const render::BlitScope blitScope;
    const PaintPaletteScope palette(*this, dc);

    const int x = OpenFormSlots.X[i];
    const int y = OpenFormSlots.Y[i];
    const int w = OpenFormSlots.Width[i];
    const int h = OpenFormSlots.Height[i];
    const std::int32_t state = OpenFormSlots.State[i];
    const std::int32_t code = OpenFormSlots.Type[i];
    const std::int32_t baseType = BaseType(code);
    const std::int32_t frameCount = BaseFrameCount(code);
    const HBITMAP background = ComposedBackground;
    // One pixel right and down, and one less wide and high: the pressed offset.
    const int x1 = render::Wrap32(std::int64_t(x) + 1);
    const int y1 = render::Wrap32(std::int64_t(y) + 1);
    const int w1 = render::Wrap32(std::int64_t(w) - 1);
    const int h1 = render::Wrap32(std::int64_t(h) - 1);

    // A hidden button shows the background in its place, and nothing else.
    if (state == ButtonStateHidden) {
        render::RestoreRect(dc, background, x, y, w, h);
        return;
    }

    const LookRow& row = LookOf(baseType);
    std::int32_t frame = FrameFor(row, visual);
    SymbolRecord* record = FindRecord(OpenFormSlots.Key[i]);

    if (state == ButtonStateDisabled) {
        if (baseType == 0) {
            frame = 0;
        } else if (code < 100) {
            // Nothing is drawn and the drawn visual stays: the window keeps what it showed.
            ReportError("There is no frame for disabled state for button: " +
                        (record != nullptr && record->Name ? *record->Name : OpenFormSlots.Key[i]));
            return;
        } else {
            frame = frameCount;
        }
    }

    // A button whose record has no strip draws nothing of its own: the composed
    // background shows in its rectangle, and its border and label follow as for
    // any other button.
    const bool hasStrip = record != nullptr && bool(record->Bitmap);
    const bool isStatic = state == ButtonStateStatic;
    const RECT buttonRect{x, y, render::Wrap32(std::int64_t(x) + w), render::Wrap32(std::int64_t(y) + h)};

    // The fast path blits the frames straight from the strip instead of cutting
    // them out first. It draws the same pixels as long as the frames lie inside
    // the strip and the button inside the background, so it is taken only then.
    const HBITMAP strip = hasStrip ? record->Bitmap : HBITMAP();
    const bool fastPaths = render::GetPaintFastPaths() == render::PaintFastPaths::Enabled;
    const RECT imageRect = FrameRect(OpenFormSlots, i, frame);
    const RECT maskRect = FrameRect(OpenFormSlots, i, frameCount - 1);
    auto framesInside = [&](bool masked) {
        return fastPaths && render::RectInside(strip, imageRect) && (!masked || render::RectInside(strip, maskRect));
    };
    const bool direct = !isStatic && framesInside(row.Draw == Drawing::Masked) &&
                        render::RectInside(background, buttonRect);

    // Art with alpha is laid over the background pixel by pixel in place of
    // the mask's cut-out; the mask frame, where the type has one, still decides
    // the hit test.
    const bool blended = hasStrip && (row.Draw == Drawing::Opaque || row.Draw == Drawing::Masked) &&
                         BitmapHasAlpha(strip) != FALSE;

    if (row.Draw == Drawing::Background) {
        // Base type 0 shows the background at rest; its other looks draw only
        // what the border adds, over whatever the window showed.
        if (frame == 0) render::RestoreRect(dc, background, x, y, w, h);
    } else if (!hasStrip) {
        render::RestoreRect(dc, background, x, y, w, h);
    } else if (blended) {
        render::DrawBlended(dc, strip, TopLeft(imageRect), w, h, background, x, y);
        if (isStatic) {
            // The button becomes part of the background.
            const render::ScopedBitmap under(render::CropBitmap(dc, background, buttonRect));
            const render::ScopedBitmap composed(render::ComposeBlended(dc, strip, TopLeft(imageRect), w, h, under));
            render::PasteBitmap(dc, composed, background, x, y, w, h);
        }
    } else if (row.Draw == Drawing::Opaque) {
        if (direct) {
            render::DrawBitmapPart(dc, strip, x, y, w, h, imageRect.left, imageRect.top);
        } else {
            const render::ScopedBitmap image(CutFrame(dc, slot, frame));
            render::DrawBitmap(dc, image.Get(), x, y);
            if (isStatic) render::PasteBitmap(dc, image, background, x, y, w, h);
        }
    } else if (direct && row.Draw == Drawing::MaskOnly) {
        // The background through any mask is the background.
        render::RestoreRect(dc, background, x, y, w, h);
    } else if (direct) {
        render::DrawMaskedFrames(dc, strip, TopLeft(imageRect), TopLeft(maskRect), w, h, background, x, y);
    } else {
        const render::ScopedBitmap mask(CutFrame(dc, slot, frameCount - 1));
        const render::ScopedBitmap image(row.Draw == Drawing::MaskOnly ? render::CropBitmap(dc, background, buttonRect)
                                                                       : CutFrame(dc, slot, frame));
        render::DrawMasked(dc, image, mask, background, x, y);
        if (isStatic) {
            // The button becomes part of the background.
            const render::ScopedBitmap under(render::CropBitmap(dc, background, buttonRect));
            const render::ScopedBitmap composed(render::ComposeMasked(dc, image, mask, under));
            render::PasteBitmap(dc, composed, background, x, y, w, h);
        }
    }
    OpenFormSlots.DrawnVisual[i] = visual;

    if (AutoButtonBorder && (state == ButtonStateNormal || state == ButtonStateOn) && row.Edge != Border::None) {
        // The pressed offset: the look drawn again one pixel right and down.
        switch (row.Edge) {
        case Border::BackgroundShift:
            if (frame == 2) render::DrawBitmapPart(dc, background, x1, y1, w1, h1, x, y);
            break;
        case Border::MaskedShift:
            if ((visual >= VisualPressed && visual <= VisualOnPressed) || frame == 2) {
                if (blended) {
                    render::DrawBlended(dc, strip, TopLeft(imageRect), w, h, background, x1, y1);
                } else if (hasStrip) {
                    const RECT shifted{x1, y1, render::Wrap32(std::int64_t(x1) + w),
                                       render::Wrap32(std::int64_t(y1) + h)};
                    if (framesInside(true) && render::RectInside(background, shifted)) {
                        render::DrawMaskedFrames(dc, strip, TopLeft(imageRect), TopLeft(maskRect), w, h, background,
                                                 x1, y1);
                    } else {
                        const render::ScopedBitmap image(CutFrame(dc, slot, frame));
                        const render::ScopedBitmap mask(CutFrame(dc, slot, frameCount - 1));
                        render::DrawMasked(dc, image, mask, background, x1, y1);
                    }
                }
                frame = 2;
            } else if (visual == VisualHover || frame == 1) {
                frame = 1;
            }
            break;
        case Border::CropShift:
            if (visual == VisualPressed) {
                if (blended) {
                    render::DrawBlended(dc, strip, TopLeft(imageRect), w1, h1, background, x1, y1);
                } else if (hasStrip && framesInside(false)) {
                    render::DrawBitmapPart(dc, strip, x1, y1, w1, h1, imageRect.left, imageRect.top);
                } else if (hasStrip) {
                    const render::ScopedBitmap image(CutFrame(dc, slot, frame));
                    const render::ScopedBitmap part(render::CropBitmap(dc, image, RECT{0, 0, w1, h1}));
                    render::DrawBitmap(dc, part.Get(), x1, y1);
                }
                frame = 2;
            } else if (visual == VisualHover) {
                frame = 1;
            }
            break;
        case Border::None:
            break;
        }

        const COLORREF highlight = TranslateColor(BorderHighlightColor, nullptr);
        const COLORREF shadow = TranslateColor(BorderShadowColor, nullptr);
        switch (ChooseBorder(frame, visual, ToggleButtonBorder != FALSE)) {
        case BorderStyle::Raised:
            DrawBorder(dc, x, y, w, h, highlight, shadow);
            break;
        case BorderStyle::Sunken:
            DrawBorder(dc, x, y, w, h, shadow, highlight);
            break;
        case BorderStyle::None:
            break;
        }
    }

    DrawLabel(dc, slot);
}

// ---- PaintSlot and RepaintSlot ----------------------------------------------------

void CTesselCtrl::PaintSlot(int slot, int visual) {
    // What lies under the label and the button share one set of memory contexts.
    const render::BlitScope blitScope;
    const HDC dc = ::GetDC(m_hWnd);
    RestoreUnderLabel(dc, slot);
    DrawSlot(dc, slot, visual);
    ::ReleaseDC(m_hWnd, dc);
}

void CTesselCtrl::RepaintSlot(int slot) {
    if (slot < 1 || slot > MaxSlots) return;
    const auto i = std::size_t(slot);
    std::int32_t visual = VisualNormal;
    if (OpenFormSlots.State[i] == ButtonStateOn) {
        visual = VisualOn;
    } else if (OpenFormSlots.State[i] == ButtonStateStatic) {
        const SymbolRecord* record = FindRecord(OpenFormSlots.Key[i]);
        if (record != nullptr && record->On != 0) visual = VisualOn;
    }
    const render::BlitScope blitScope;
    const HDC dc = ::GetDC(m_hWnd);
    RestoreUnderLabel(dc, slot);
    DrawSlot(dc, slot, visual);
    ::ReleaseDC(m_hWnd, dc);
}
