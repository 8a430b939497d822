#include "platform/framework/MessageBoxDialog.h"

#include <algorithm>
#include <vector>

#include "platform/framework/Text.h"
#include "platform/wingdi.h"

namespace {

// In dialog units: the margin around everything, a text line's height, the
// OK button's size and the narrowest box.
constexpr int MarginDlu = 7;
constexpr int LineDlu = 8;
constexpr int ButtonWidthDlu = 50;
constexpr int ButtonHeightDlu = 14;
constexpr int MinimumWidthDlu = 120;
// Lines wrap at this width, in pixels.
constexpr int WrapWidthPx = 480;

constexpr const char* BoxFontName = "MS Sans Serif";
constexpr int BoxFontPoints = 8;

// Measures text in the dialog's font, in pixels; a context for the display
// measures as any window's would.
class TextMeter {
public:
    TextMeter() {
        Dc = CreateCompatibleDC(HDC());
        const int heightPx = -(BoxFontPoints * 96 + 36) / 72;
        Font = CreateFontA(heightPx, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, BoxFontName);
        if (Dc && Font) Previous = SelectObject(Dc, Font);
    }
    ~TextMeter() {
        if (Dc && Previous) SelectObject(Dc, Previous);
        if (Dc) DeleteDC(Dc);
        if (Font) DeleteObject(Font);
    }
    TextMeter(const TextMeter&) = delete;
    TextMeter& operator=(const TextMeter&) = delete;

    SIZE Extent(const std::string& ansi) const {
        SIZE extent{};
        if (Dc) GetTextExtentPointA(Dc, ansi.c_str(), int(ansi.size()), &extent);
        return extent;
    }
    // The dialog's base units, worked out as the dialog itself does.
    SIZE BaseUnits() const {
        const SIZE alphabet = Extent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        if (alphabet.cx <= 0 || alphabet.cy <= 0) return SIZE{8, 16};
        return SIZE{(alphabet.cx / 26 + 1) / 2, alphabet.cy};
    }

private:
    HDC Dc;
    HFONT Font;
    HGDIOBJ Previous;
};

// Splits the text at its line breaks, and each line at spaces where it would
// be wider than the wrap width; a single word wider than that stays whole.
std::vector<std::string> WrapLines(const std::string& ansi, const TextMeter& meter) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = ansi.find('\n', start);
        std::string paragraph = ansi.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::string line;
        std::size_t position = 0;
        while (position <= paragraph.size()) {
            std::size_t space = paragraph.find(' ', position);
            if (space == std::string::npos) space = paragraph.size();
            const std::string word = paragraph.substr(position, space - position);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && meter.Extent(candidate).cx > WrapWidthPx) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            position = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

DialogTemplate MessageBoxTemplate(const std::string& textUtf8) {
    const TextMeter meter;
    const SIZE units = meter.BaseUnits();
    const std::vector<std::string> lines = WrapLines(Utf8ToAnsi(textUtf8), meter);

    int textWidthDlu = 0;
    for (const std::string& line : lines) {
        // Rounded up, so that the line is never cut at its last pixel.
        const int dlu = (meter.Extent(line).cx * 4 + units.cx - 1) / std::max<int>(units.cx, 1);
        textWidthDlu = std::max(textWidthDlu, dlu + 1);
    }

    DialogTemplate box;
    box.Style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    box.Caption = MessageBoxCaption;
    box.FontName = BoxFontName;
    box.FontPoints = BoxFontPoints;
    box.Cx = std::max({textWidthDlu + 2 * MarginDlu, ButtonWidthDlu + 2 * MarginDlu, MinimumWidthDlu});
    const int textHeightDlu = int(lines.size()) * LineDlu;
    box.Cy = MarginDlu + textHeightDlu + MarginDlu + ButtonHeightDlu + MarginDlu;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        DialogItem text;
        text.Kind = DialogItemKind::StaticText;
        text.Id = IDC_STATIC;
        text.X = MarginDlu;
        text.Y = MarginDlu + int(i) * LineDlu;
        text.Cx = box.Cx - 2 * MarginDlu;
        text.Cy = LineDlu;
        text.Style = SS_LEFT | WS_VISIBLE;
        text.Text = lines[i];
        box.Items.push_back(text);
    }
    DialogItem ok;
    ok.Kind = DialogItemKind::PushButton;
    ok.Id = IDOK;
    ok.X = (box.Cx - ButtonWidthDlu) / 2;
    ok.Y = MarginDlu + textHeightDlu + MarginDlu;
    ok.Cx = ButtonWidthDlu;
    ok.Cy = ButtonHeightDlu;
    ok.Style = BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP;
    ok.Text = "OK";
    box.Items.push_back(ok);
    return box;
}

void ShowMessageBoxDialog(MessageBoxRequest& box) {
    CDialog window(MessageBoxTemplate(box.Text));
    // The dialog's own modal loop keeps every other window alive meanwhile; a
    // box that could not be shown, or a run that ends, closes it as OK would.
    window.DoModal();
    box.Close(IDOK);
}
