// The module's resources, built in code: the texts, the two pictures, the two
// dialog templates, the version block, and the type library, which is derived
// from the control's own dispatch and event tables.
#include "module/ModuleResources.h"

#include <array>

#include "control/ClassIds.h"
#include "module/TypeLibrary.h"
#include "platform/framework/Resources.h"

namespace tessel::module {

namespace {

// ---- Pictures ---------------------------------------------------------------

// The sixteen colours of a 4-bit picture, as RGB.
constexpr std::array<std::uint32_t, 16> Colors16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The toolbox picture, one hex digit a pixel (a colour index), top row first:
// a grey toolbar with three raised buttons (red, green, blue) over a sunken
// label strip.
constexpr std::array<const char*, 15> ToolboxArt = {
    "7777777777777777",
    "7FFF87FFF87FFF87",
    "7F9987FAA87FCC87",
    "7F9987FAA87FCC87",
    "7F9987FAA87FCC87",
    "7F9987FAA87FCC87",
    "7888878888788887",
    "7777777777777777",
    "7888888888888887",
    "78EEEEEEEEEEEEF7",
    "78E00E000E00EEF7",
    "78EEEEEEEEEEEEF7",
    "7FFFFFFFFFFFFFF7",
    "7777777777777777",
    "7777777777777777",
};

void PutU16(std::vector<BYTE>& out, unsigned v) {
    out.push_back(BYTE(v & 0xFF));
    out.push_back(BYTE((v >> 8) & 0xFF));
}

void PutU32(std::vector<BYTE>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

int Nibble(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// A bottom-up 4-bit packed DIB of the picture, whose pixel (x, y) is index(x, y).
template <class IndexAt>
std::vector<BYTE> PackedDib4(int widthPx, int heightPx, IndexAt index) {
    const int rowBytes = ((widthPx * 4 + 31) / 32) * 4;
    std::vector<BYTE> dib;
    PutU32(dib, 40);
    PutU32(dib, std::uint32_t(widthPx));
    PutU32(dib, std::uint32_t(heightPx));
    PutU16(dib, 1);
    PutU16(dib, 4);
    PutU32(dib, 0);  // BI_RGB
    PutU32(dib, std::uint32_t(rowBytes * heightPx));
    PutU32(dib, 0);
    PutU32(dib, 0);
    PutU32(dib, 16);
    PutU32(dib, 0);
    for (std::uint32_t rgb : Colors16) {
        dib.push_back(BYTE(rgb & 0xFF));
        dib.push_back(BYTE((rgb >> 8) & 0xFF));
        dib.push_back(BYTE((rgb >> 16) & 0xFF));
        dib.push_back(0);
    }
    for (int y = heightPx - 1; y >= 0; --y) {
        std::vector<BYTE> row(std::size_t(rowBytes), 0);
        for (int x = 0; x < widthPx; ++x) {
            const int value = index(x, y) & 0xF;
            row[std::size_t(x / 2)] |= BYTE(x % 2 == 0 ? value << 4 : value);
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

// ---- Texts ------------------------------------------------------------------

constexpr const char* UserTypeName = "Strakon Control";
constexpr const char* PropPageClassName = "Strakon Property Page";
constexpr const char* PropPageCaption = "General";

}  // namespace

std::vector<BYTE> ToolboxBitmapDib() {
    return PackedDib4(16, 15, [](int x, int y) { return Nibble(ToolboxArt[std::size_t(y)][x]); });
}

std::vector<BYTE> IconDib() {
    // The toolbox picture at twice its size, on a grey ground one pixel deep.
    return PackedDib4(32, 32, [](int x, int y) {
        if (y == 0 || y == 31) return 7;
        return Nibble(ToolboxArt[std::size_t((y - 1) / 2)][x / 2]);
    });
}

DialogTemplate AboutDialogTemplate() {
    DialogTemplate dialog;
    dialog.Style = 0x80C800C0;  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
    dialog.Caption = "About The Control";
    dialog.X = 34;
    dialog.Y = 22;
    dialog.Cx = 225;
    dialog.Cy = 50;
    dialog.FontName = "MS Sans Serif";
    dialog.FontPoints = 8;

    DialogItem icon;
    icon.Kind = DialogItemKind::StaticIcon;
    icon.Id = IDC_STATIC;
    icon.X = 10, icon.Y = 10, icon.Cx = 18, icon.Cy = 20;
    icon.Style = 0x50000003;  // WS_CHILD | WS_VISIBLE | SS_ICON
    icon.IconId = IDI_ABOUTDLL;

    DialogItem text;
    text.Kind = DialogItemKind::StaticText;
    text.Id = IDC_STATIC;
    text.X = 40, text.Y = 25, text.Cx = 98, text.Cy = 8;
    text.Style = 0x50020000;  // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
    text.Text = "Tessel toolbar, version 1.0";

    DialogItem ok;
    ok.Kind = DialogItemKind::PushButton;
    ok.Id = IDOK;
    ok.X = 185, ok.Y = 15, ok.Cx = 32, ok.Cy = 14;
    ok.Style = 0x50030001;  // WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON
    ok.Text = "OK";

    dialog.Items = {icon, text, ok};
    return dialog;
}

DialogTemplate PropPageDialogTemplate() {
    DialogTemplate dialog;
    dialog.Style = 0x40000040;  // WS_CHILD | DS_SETFONT
    dialog.Cx = 108;
    dialog.Cy = 62;
    dialog.FontName = "MS Sans Serif";
    dialog.FontPoints = 8;

    DialogItem text;
    text.Kind = DialogItemKind::StaticText;
    text.Id = IDC_STATIC;
    text.X = 14, text.Y = 25, text.Cx = 77, text.Cy = 11;
    text.Style = 0x50020000;  // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
    text.Text = UserTypeName;
    dialog.Items = {text};
    return dialog;
}

std::string VersionBlock::Value(const std::string& name) const {
    for (const auto& [key, value] : Strings) {
        if (key == name) return value;
    }
    return {};
}

const VersionBlock& ModuleVersionBlock() {
    static const VersionBlock block = [] {
        VersionBlock b;
        b.Strings = {
            {"CompanyName", ""},
            {"FileDescription", "Tessel OLE Control Module"},
            {"FileVersion", "1, 0, 0, 1"},
            {"InternalName", "TESSEL"},
            {"LegalTrademarks", ""},
            {"OriginalFilename", "TESSEL.OCX"},
            {"ProductName", "Tessel OLE Control Module"},
            {"ProductVersion", "1, 0, 0, 1"},
        };
        return b;
    }();
    return block;
}

void RegisterDataResources() {
    AfxRegisterString(IDS_TESSEL, UserTypeName);
    AfxRegisterString(IDS_TESSEL_PPG, PropPageClassName);
    AfxRegisterString(IDS_TESSEL_PPG_CAPTION, PropPageCaption);
    AfxRegisterBitmapResource(IDB_TESSEL, ToolboxBitmapDib());
    AfxRegisterIconResource(IDI_ABOUTDLL, IconDib());
    AfxRegisterDialogTemplate(IDD_ABOUTBOX_TESSEL, AboutDialogTemplate());
    AfxRegisterDialogTemplate(IDD_PROPPAGE_TESSEL, PropPageDialogTemplate());
}

void EnsureDataResources() {
    // The tables may have been emptied since the last call (tests do), so what
    // is missing is registered again rather than remembered as done.
    if (!AfxFindDialogTemplate(IDD_PROPPAGE_TESSEL)) RegisterDataResources();
}

void EnsureModuleResources() {
    EnsureDataResources();
    if (!AfxFindTypeLibResource(IDR_TYPELIB)) AfxRegisterTypeLibResource(IDR_TYPELIB, TesselTypeLibrary());
}

}  // namespace tessel::module
