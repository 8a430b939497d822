// Button labels: SetButtonLabel stores a label specification in the button's
// record; DrawLabel reads the slot's copy and draws it; MakeLabelFont makes the
// font. What a slot's text says is read again only when the text changes, and
// the font is kept while face, size, weight and slant stay (both switched off
// with the paint's fast paths).
//
// A label specification is sixteen comma-separated fields:
//   1 text   2 horizontal alignment   3 vertical alignment   4 horizontal margin
//   5 vertical margin   6 font value   7 size   8 bold   9 italic
//   10-12 text colour red, green, blue   13 shadow   14-16 shadow colour
// SetButtonLabel appends the defaults of fields 2 to 16 after whatever the host
// gave, so a host text with some but not all fields gets the defaults shifted
// into the fields that follow it; stored specifications depend on that.
#include "render/Label.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "control/TesselCtrl.h"
#include "model/TextFields.h"
#include "render/Blit.h"
#include "render/BlitScope.h"
#include "render/ScopedGdi.h"
#include "render/Wrap32.h"

namespace render {

namespace {

// Font value -> face name.
constexpr std::array<const char*, 15> FaceNames = {
    "None",             // 0  LabelFontNone
    "Arial",            // 1  LabelFontArial
    "Courier New",      // 2  LabelFontCourier
    "Courier New",      // 3  LabelFontCourierNew
    "Arial",            // 4  LabelFontFixedsys
    "Marlett",          // 5  LabelFontMarlett
    "Arial",            // 6  LabelFontModern
    "Arial",            // 7  LabelFontMSSansSerif
    "Arial",            // 8  LabelFontMSSerif
    "Arial",            // 9  LabelFontSmallFonts
    "Symbol",           // 10 LabelFontSymbol
    "Arial",            // 11 LabelFontSystem
    "Courier New",      // 12 LabelFontTerminal
    "Times New Roman",  // 13 LabelFontTimesNewRoman
    "Wingdings",        // 14 LabelFontWingdings
};

std::int32_t Low16Signed(std::int32_t value) { return std::int16_t(std::uint16_t(value & 0xFFFF)); }
BYTE LowByte(std::int32_t value) { return BYTE(value & 0xFF); }

COLORREF ColorOf(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return RGB(LowByte(red), LowByte(green), LowByte(blue));
}

// The three bytes of an OLE_COLOR as they stand, without the framework's
// translation: a system-colour value gives its low three bytes.
std::string ColorFields(LONG oleColor) {
    const auto value = std::uint32_t(oleColor);
    return FromNumber(std::int32_t(value & 0xFF)) + "," + FromNumber(std::int32_t((value >> 8) & 0xFF)) + "," +
           FromNumber(std::int32_t((value >> 16) & 0xFF));
}

LabelSpec ParseLabelSpec(const std::string& stored) {
    std::string rest = TrimSpaces(stored) + ",";
    LabelSpec spec;
    spec.Text = ReadField(rest, ",");
    auto number = [&rest] { return ToNumber(ReadField(rest, ",")); };
    spec.AlignHorz = number();
    spec.AlignVert = number();
    spec.MarginHorz = number();
    spec.MarginVert = number();
    spec.FontValue = number();
    spec.FontSize = number();
    spec.Bold = number();
    spec.Italic = number();
    const std::int32_t red = number();
    const std::int32_t green = number();
    const std::int32_t blue = number();
    spec.TextColor = ColorOf(red, green, blue);
    spec.Shadow = number() != 0;
    if (spec.Shadow) {
        const std::int32_t shadowRed = number();
        const std::int32_t shadowGreen = number();
        const std::int32_t shadowBlue = number();
        spec.ShadowColor = ColorOf(shadowRed, shadowGreen, shadowBlue);
    }
    return spec;
}

// Where the text is anchored and how the platform aligns it on the anchor.
struct LabelAnchor {
    int X = 0;
    int Y = 0;
    UINT Align = TA_LEFT | TA_TOP;
};

// Horizontal: 0 left of x + margin, 1 centred on the middle, 2 ending at the right
// margin, anything else starting at the right margin. Vertical: 0 top + margin,
// 1 centred, anything else bottom - margin. The top of the text is always the
// vertical reference.
// The margins are any 32-bit numbers of the label text, so the sums wrap.
LabelAnchor PlaceLabel(const LabelSpec& spec, int x, int y, int widthPx, int heightPx, int textHeightPx) {
    LabelAnchor anchor;
    switch (spec.AlignHorz) {
    case 0:
        anchor.X = Wrap32(std::int64_t(x) + spec.MarginHorz);
        anchor.Align = TA_LEFT;
        break;
    case 1:
        anchor.X = Wrap32(std::int64_t(x) + widthPx / 2);
        anchor.Align = TA_CENTER;
        break;
    case 2:
        anchor.X = Wrap32(std::int64_t(x) + widthPx - spec.MarginHorz);
        anchor.Align = TA_RIGHT;
        break;
    default:
        anchor.X = Wrap32(std::int64_t(x) + widthPx - spec.MarginHorz);
        anchor.Align = TA_LEFT;
        break;
    }
    switch (spec.AlignVert) {
    case 0:
        anchor.Y = Wrap32(std::int64_t(y) + spec.MarginVert);
        break;
    case 1:
        anchor.Y = Wrap32(std::int64_t(y) + Wrap32(std::int64_t(heightPx) - textHeightPx) / 2);
        break;
    default:
        anchor.Y = Wrap32(std::int64_t(y) + heightPx - textHeightPx - spec.MarginVert);
        break;
    }
    anchor.Align |= TA_TOP;
    return anchor;
}

}  // namespace

std::string FontFaceName(int fontValue) {
    if (fontValue < 0 || fontValue >= int(FaceNames.size())) return "Arial";
    return FaceNames[std::size_t(fontValue)];
}

}  // namespace render

short CTesselCtrl::SetButtonLabel(const std::string& buttonName, const std::string& attrib) {
    std::string name = TrimSpaces(buttonName);
    if (name.empty()) name = LastButtonName;
    SymbolRecord* record = RecordByName(name);
    if (record == nullptr) {
        ReportError("Button not defined: " + name + " for SetButtonLabel");
        return 0;
    }
    // The defaults of fields 2 to 16, in field order; the 16-bit properties are
    // widened with their sign.
    const std::string spec = attrib + "," + FromNumber(LabelAlignHorz) + "," + FromNumber(LabelAlignVert) + "," +
                             FromNumber(LabelMarginHorz) + "," + FromNumber(LabelMarginVert) + "," +
                             FromNumber(LabelFontName) + "," + FromNumber(LabelFontSize) + "," +
                             FromNumber(LabelFontBold) + "," + FromNumber(LabelFontItalic) + "," +
                             render::ColorFields(LabelForeColor) + "," + FromNumber(LabelShadow) + "," +
                             render::ColorFields(LabelShadowColor);
    // The slot of an open form keeps its own copy until the form is opened again.
    record->LabelSpec = spec;
    return 0;
}

void CTesselCtrl::MakeLabelFont(int fontValue, int size, int bold, int italic) {
    std::int32_t sizePx = render::Low16Signed(size);
    if (sizePx < 0 || sizePx > 1000) sizePx = 16;
    render::LabelFontKey key{render::FontFaceName(render::Low16Signed(fontValue)), sizePx,
                             render::LowByte(bold) != 0 ? FW_BOLD : FW_NORMAL, render::LowByte(italic)};
    // The font of the last label stays while face, size, weight and slant do.
    const bool keep = render::GetPaintFastPaths() == render::PaintFastPaths::Enabled;
    if (keep && LabelFont != nullptr && LabelFont->GetSafeHandle() && key == LabelFontMadeFor) return;
    if (LabelFont != nullptr) {
        delete LabelFont;
        LabelFont = nullptr;
    }
    LabelFont = new CFont;
    LabelFont->Attach(CreateFontA(-key.SizePx, 0, 0, 0, key.Weight, BYTE(key.Italic), 0, 0, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, key.Face.c_str()));
    LabelFontMadeFor = std::move(key);
}

void CTesselCtrl::DrawLabel(HDC dc, int slot) {
    if (slot < 1 || slot > MaxSlots) return;
    const auto i = std::size_t(slot);
    const std::string& stored = OpenFormSlots.LabelText[i];
    if (stored.empty()) return;
    // The label's fields are read again only when the slot's text has changed.
    const bool keep = render::GetPaintFastPaths() == render::PaintFastPaths::Enabled;
    render::ParsedLabel& parsed = ParsedLabels[i];
    if (!keep || !parsed.Parsed || parsed.Source != stored) {
        parsed.Spec = render::ParseLabelSpec(stored);
        parsed.Source = stored;
        parsed.Parsed = keep;
        parsed.Measured = false;
    }
    const render::LabelSpec& spec = parsed.Spec;

    MakeLabelFont(spec.FontValue, spec.FontSize, spec.Bold, spec.Italic);
    // The previous font is selected back at the end; the background mode, the
    // text alignment and the text colour stay set on dc.
    const render::ScopedSelect fontSelected(dc, LabelFont->GetSafeHandle());
    SetBkMode(dc, TRANSPARENT);

    // Measured with a space appended, which leaves the height as it is.
    if (!keep || !parsed.Measured || !(parsed.MeasuredWith == LabelFontMadeFor)) {
        const std::string measured = spec.Text + " ";
        SIZE extent{};
        GetTextExtentPointA(dc, measured.c_str(), int(measured.size()), &extent);
        parsed.TextHeightPx = extent.cy;
        parsed.TextWidthPx = extent.cx;
        parsed.MeasuredWith = LabelFontMadeFor;
        parsed.Measured = keep;
    }

    const render::LabelAnchor anchor = render::PlaceLabel(spec, OpenFormSlots.X[i], OpenFormSlots.Y[i],
                                                          OpenFormSlots.Width[i], OpenFormSlots.Height[i],
                                                          parsed.TextHeightPx);
    SetTextAlign(dc, anchor.Align);
    const int length = int(spec.Text.size());
    {
        const std::int64_t w = parsed.TextWidthPx;
        const std::int64_t h = parsed.TextHeightPx;
        const std::int64_t slant = h / 4 + 1;
        const std::int64_t left = std::int64_t(anchor.X) - ((anchor.Align & TA_CENTER) == TA_CENTER ? w / 2
                                                             : (anchor.Align & TA_RIGHT) != 0   ? w
                                                                                                : 0) - slant;
        const auto clamp = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -0x40000000, 0x40000000)); };
        parsed.Box = RECT{clamp(left), clamp(std::int64_t(anchor.Y) - 1), clamp(left + w + 2 * slant + 2),
                          clamp(std::int64_t(anchor.Y) + h + 2)};
        parsed.HasBox = true;
    }
    if (spec.Shadow) {
        SetTextColor(dc, spec.ShadowColor);
        TextOutA(dc, render::Wrap32(std::int64_t(anchor.X) + 2), render::Wrap32(std::int64_t(anchor.Y) + 1),
                 spec.Text.c_str(), length);
    }
    SetTextColor(dc, spec.TextColor);
    TextOutA(dc, anchor.X, anchor.Y, spec.Text.c_str(), length);
}

void CTesselCtrl::RestoreUnderLabel(HDC dc, int slot) {
    if (slot < 1 || slot > MaxSlots || !ComposedBackground) return;
    const auto i = std::size_t(slot);
    const render::ParsedLabel& parsed = ParsedLabels[i];
    if (!parsed.HasBox || OpenFormSlots.LabelText[i].empty()) return;
    const RECT box = parsed.Box;
    // Slot geometry may lie anywhere in 32 bits: the sums are taken in 64.
    const auto clamp = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -0x40000000, 0x40000000)); };
    const auto right = [](std::int32_t at, std::int32_t size) { return std::int64_t(at) + size; };
    const RECT button{clamp(OpenFormSlots.X[i]), clamp(OpenFormSlots.Y[i]),
                      clamp(right(OpenFormSlots.X[i], OpenFormSlots.Width[i])),
                      clamp(right(OpenFormSlots.Y[i], OpenFormSlots.Height[i]))};
    // The box less the button: the bands above and below it, then those on
    // its left and right at the button's height.
    const int midTop = std::max(box.top, button.top);
    const int midBottom = std::min(box.bottom, button.bottom);
    const RECT bands[] = {
        {box.left, box.top, box.right, std::min(box.bottom, button.top)},
        {box.left, std::max(box.top, button.bottom), box.right, box.bottom},
        {box.left, midTop, std::min(box.right, button.left), midBottom},
        {std::max(box.left, button.right), midTop, box.right, midBottom},
    };
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    for (const RECT& band : bands) {
        if (band.right <= band.left || band.bottom <= band.top) continue;
        bool overOther = false;
        for (int other = 1; other <= count && !overOther; ++other) {
            const auto o = std::size_t(other);
            if (other == slot || OpenFormSlots.State[o] == ButtonStateHidden) continue;
            overOther = band.left < right(OpenFormSlots.X[o], OpenFormSlots.Width[o]) && OpenFormSlots.X[o] < band.right &&
                        band.top < right(OpenFormSlots.Y[o], OpenFormSlots.Height[o]) && OpenFormSlots.Y[o] < band.bottom;
        }
        if (!overOther) render::RestoreRect(dc, ComposedBackground, band.left, band.top, band.right - band.left,
                                            band.bottom - band.top);
    }
}
