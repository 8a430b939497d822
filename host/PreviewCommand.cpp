// tessel preview: a checked run (CheckSession) leaves the records of every
// control; the layout (Lua, below) places each form, button, frame and text
// line on the sheet, and the sheet's primitives (C++, on our own graphics
// layer) draw them. --watch runs the sheet in a child process, as the one
// headless host a process may hold, and shows its PNG in a desktop window.
//
// Sections: the sheet; the layout; the command line; --watch.
#include "host/PreviewCommand.h"

#include <lua.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

#include "host/CheckCommand.h"
#include "host/FileWatcher.h"
#include "include/tessel/tessel.hpp"
#include "platform/framework/OleControl.h"
#include "platform/framework/Text.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace host {

namespace {

// [SECTION] The sheet: a 32-bit bitmap in a memory context, two fonts, and
// the strips decoded from their bytes.
class Sheet {
public:
    // A negative height asks GDI for the character height, so both fonts have 12-pixel characters.
    // The bitmap is not made here because its size is known only after the layout has measured its
    // texts; measuring needs just the context and the fonts.
    Sheet() {
        Dc = CreateCompatibleDC(nullptr);
        Regular = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        Bold = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        if (Dc != nullptr) SetBkMode(Dc, TRANSPARENT);
    }
    // GDI does not delete an object that is still selected into a context. So the first font and
    // bitmap go back in, the context goes next, and only then are the sheet's own objects deleted.
    // The strips need no such step, since Blit takes each one out of its temporary context again.
    ~Sheet() {
        if (Dc != nullptr) {
            SelectObject(Dc, OldFont);
            if (OldBitmap != nullptr) SelectObject(Dc, OldBitmap);
            DeleteDC(Dc);
        }
        for (HBITMAP b : Strips)
            if (b != nullptr) DeleteObject(b);
        if (Bitmap != nullptr) DeleteObject(Bitmap);
        for (HFONT f : {Regular, Bold})
            if (f != nullptr) DeleteObject(f);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // A sheet is begun once: a second call finds Bitmap set and returns false, as does a missing
    // context or a bitmap that cannot be made. The bitmap must be selected before Fill, which
    // paints whatever the context holds. The bitmap's previous occupant is kept for Save and the
    // destructor.
    bool Begin(int widthPx, int heightPx, COLORREF color) {
        if (Dc == nullptr || Bitmap != nullptr) return false;
        Bitmap = CreateCompatibleBitmap(Dc, widthPx, heightPx);
        if (Bitmap == nullptr) return false;
        OldBitmap = HBITMAP(SelectObject(Dc, Bitmap));
        Fill(0, 0, widthPx, heightPx, color);
        return true;
    }
    void Fill(int x, int y, int w, int h, COLORREF color) {
        const HBRUSH brush = CreateSolidBrush(color);
        // FillRect leaves out the right and bottom edges, so x = 8 and w = 10 paint columns 8 to
        // 17, and boxes placed at x and x + w touch without overlapping.
        const RECT r{x, y, x + w, y + h};
        if (brush != nullptr) {
            FillRect(Dc, &r, brush);
            DeleteObject(brush);
        }
    }
    // Measures the text and, if draw is set, also draws it with its top left corner at x, y. The
    // layout calls it with draw false while it builds its blocks, before Begin, so the measuring
    // part must not depend on Bitmap.
    SIZE Text(int x, int y, const std::string& utf8, bool bold, COLORREF color, bool draw) {
        // The A functions take text in the ANSI code page, so the UTF-8 from Lua is converted
        // first, and both the length measured and the length drawn are those of the converted
        // text.
        const std::string text = Utf8ToAnsi(utf8);
        const HGDIOBJ old = SelectObject(Dc, bold ? Bold : Regular);
        // Only the first selection returns the font the context came with; later ones return
        // Regular or Bold. Overwriting OldFont would leave the destructor putting back one of the
        // fonts it is about to delete.
        if (OldFont == nullptr) OldFont = old;
        SIZE size{0, 0};
        GetTextExtentPointA(Dc, text.data(), int(text.size()), &size);
        if (draw) {
            SetTextColor(Dc, color);
            TextOutA(Dc, x, y, text.data(), int(text.size()));
        }
        return size;
    }
    // A bitmap file's bytes from offset at (0-based): its index, or -1.
    int Load(const std::string& bytes, std::size_t at) {
        // 14 bytes is the size of a bitmap file's header. Testing the length first also keeps
        // compare within the string, as it throws for a start beyond the end.
        if (at + 14 > bytes.size() || bytes.compare(at, 2, "BM") != 0) return -1;
        std::uint32_t offBits = 0;
        // Bytes 10 to 13 of the file header say where the pixels start, counted from the start of
        // the file. A packed bitmap has no such field and its pixels follow the header and colours
        // directly, so the offset is handed on before the file header is dropped. The copy runs to
        // the end of the input, which may go past this bitmap, and the length used is the one
        // CloseDibBitsGap returns.
        std::memcpy(&offBits, bytes.data() + at + 10, 4);
        std::vector<std::uint8_t> dib(bytes.begin() + long(at + 14), bytes.end());
        const std::size_t length = platform::gdi::CloseDibBitsGap(dib.data(), dib.size(), offBits);
        const HBITMAP b = CreateDIBitmapFromPacked(Dc, dib.data(), length);
        if (b == nullptr) return -1;
        // The sheet owns the bitmap from here on. The index is its place in Strips, so entries
        // must not be removed or reordered while the layout's drawing functions still hold
        // indexes. The same bytes loaded twice give two entries.
        Strips.push_back(b);
        return int(Strips.size() - 1);
    }
    void Blit(int strip, int sx, int sy, int w, int h, int dx, int dy) {
        // An index that is not in Strips, such as the -1 of a failed Load, draws nothing.
        if (strip < 0 || std::size_t(strip) >= Strips.size()) return;
        const HDC src = CreateCompatibleDC(Dc);
        if (src == nullptr) return;
        const HBITMAP bitmap = Strips[std::size_t(strip)];
        const HGDIOBJ old = SelectObject(src, bitmap);
        // Art with an alpha channel lies over the control's back colour, as the
        // toolbar shows it; opaque art is copied.
        if (BitmapHasAlpha(bitmap)) {
            BlendBlt(Dc, dx, dy, w, h, src, sx, sy);
        } else {
            BitBlt(Dc, dx, dy, w, h, src, sx, sy, SRCCOPY);
        }
        // The strip must leave the temporary context before that context is deleted, so that it
        // can be selected again for the next frame and deleted at the end.
        SelectObject(src, old);
        DeleteDC(src);
    }
    // Gives 0 before Begin, which makes the loop over the watch tiles in DrawSheet end at once.
    int WidthPx() const {
        platform::SurfaceView view;
        return Bitmap != nullptr && platform::GetSurface(Bitmap, &view) ? view.WidthPx : 0;
    }
    // Columns left to left + widthPx of the sheet as a 24-bit bitmap file, for
    // a control to show as its wallpaper.
    bool SaveBmp(const std::string& path, int left, int widthPx) {
        platform::SurfaceView view;
        if (Bitmap == nullptr || !platform::GetSurface(Bitmap, &view)) return false;
        // The last column may be narrower than asked: for a sheet 500 pixels wide, left = 384 and
        // widthPx = 192 give 116. A left at or past the right edge gives 0 or less and is refused.
        widthPx = std::min(widthPx, view.WidthPx - left);
        if (left < 0 || widthPx <= 0) return false;
        // Rows of a bitmap file are padded to a multiple of 4 bytes: 5 pixels are 15 bytes, stored
        // as 16, while 192 pixels are 576 bytes and need no padding.
        const int rowBytes = (widthPx * 3 + 3) & ~3;
        const std::uint32_t bits = std::uint32_t(rowBytes) * std::uint32_t(view.HeightPx);
        // 54 is the 14-byte file header plus the 40-byte info header, with the pixels right
        // behind. The buffer starts as zeros, so the header fields not set below, the compression
        // among them, are 0, which means plain uncompressed pixels, and the row padding is 0 too.
        std::vector<std::uint8_t> file(54 + bits, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, 54 + bits);
        put32(10, 54);
        put32(14, 40);
        put32(18, std::uint32_t(widthPx));
        // A positive height means that the rows are stored from the bottom up, which is why the
        // loop below writes sheet row y to file row HeightPx - 1 - y. For a height of 100, row 0
        // goes to file row 99.
        put32(22, std::uint32_t(view.HeightPx));
        file[26] = 1;
        file[28] = 24;
        for (int y = 0; y < view.HeightPx; ++y) {
            std::uint8_t* row = file.data() + 54 + std::size_t(view.HeightPx - 1 - y) * std::size_t(rowBytes);
            for (int x = 0; x < widthPx; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(view.PitchBytes);
                std::uint32_t stored = 0;
                // A pixel is four bytes in Xrgb8888 and is read as one byte in any other format;
                // StoredToColor turns either into a COLORREF.
                if (view.Format == platform::PixelFormat::Xrgb8888)
                    std::memcpy(&stored, view.Pixels + at + std::size_t(left + x) * 4, 4);
                else
                    stored = view.Pixels[at + std::size_t(left + x)];
                const COLORREF c = platform::StoredToColor(view.Format, stored);
                // A COLORREF is 0x00BBGGRR and a 24-bit file wants blue first. The layout's error
                // colour 0x1010B0 is written as the bytes 10 10 B0, a red.
                row[x * 3 + 0] = std::uint8_t(c >> 16);
                row[x * 3 + 1] = std::uint8_t(c >> 8);
                row[x * 3 + 2] = std::uint8_t(c);
            }
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // The stream keeps its failed state, so a file that could not be opened gives false here
        // without a test of its own.
        return bool(out);
    }
    bool Save(const std::string& path, std::string* error) {
        if (Bitmap == nullptr) {
            *error = "the sheet was not drawn";
            return false;
        }
        // The bitmap is out of the context while WritePng works on it and goes back in whatever
        // the result, so further drawing and the destructor find the context as Begin left it.
        SelectObject(Dc, OldBitmap);
        const bool ok = platform::WritePng(Bitmap, path, error);
        SelectObject(Dc, Bitmap);
        return ok;
    }

private:
    // Dc has Bitmap selected from Begin on, except while Save writes. Bitmap and OldBitmap are
    // null until Begin succeeds, and OldFont is null until the first Text.
    HDC Dc = nullptr;
    HBITMAP Bitmap = nullptr;
    HBITMAP OldBitmap = nullptr;
    HGDIOBJ OldFont = nullptr;
    HFONT Regular = nullptr;
    HFONT Bold = nullptr;
    std::vector<HBITMAP> Strips;
};

// The sheet is a local of DrawSheet, reached through the upvalue its functions share. They may
// therefore be called only while DrawSheet is running, although the global table that holds them
// stays in the Lua state.
Sheet& SheetOf(lua_State* L) { return *static_cast<Sheet*>(lua_touserdata(L, lua_upvalueindex(1))); }
// The mask drops the high byte, so a system colour such as 0x80000005 would turn into the plain
// colour 5. The layout passes BackColor through syscolor first for that reason.
COLORREF ColorArg(lua_State* L, int index) { return COLORREF(luaL_checkinteger(L, index) & 0xFFFFFF); }

int SheetBegin(lua_State* L) {
    // Passes Begin's result on as a boolean; the layout turns false into an error that names the
    // size.
    lua_pushboolean(L, SheetOf(L).Begin(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2)), ColorArg(L, 3)));
    return 1;
}
int SheetFill(lua_State* L) {
    SheetOf(L).Fill(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2)), int(luaL_checkinteger(L, 3)),
                    int(luaL_checkinteger(L, 4)), ColorArg(L, 5));
    return 0;
}
// text(x, y, text, bold, color, draw) -> width, height
int SheetText(lua_State* L) {
    // The text is taken as a C string and so ends at its first zero byte. Bold and draw are tested
    // for truth, so nil counts as false. The layout often puts the call in parentheses to keep the
    // width and drop the height.
    const SIZE size = SheetOf(L).Text(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2)),
                                      luaL_checkstring(L, 3), lua_toboolean(L, 4) != 0, ColorArg(L, 5),
                                      lua_toboolean(L, 6) != 0);
    lua_pushinteger(L, size.cx);
    lua_pushinteger(L, size.cy);
    return 2;
}
// load(bytes, at) -> index or -1; at counts from 1, as Lua's strings do.
int SheetLoad(lua_State* L) {
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    const lua_Integer at = luaL_checkinteger(L, 2);
    // Lua position 1 is byte 0 here. A position below 1 is answered with -1 before the
    // subtraction, which would otherwise wrap to a huge unsigned offset.
    lua_pushinteger(L, at >= 1 ? SheetOf(L).Load(std::string(bytes, length), std::size_t(at - 1)) : -1);
    return 1;
}
int SheetBlit(lua_State* L) {
    int v[7];
    // The order is strip, source x and y, width and height, then the place on the sheet. Frames
    // are stacked downwards in a strip, so the layout asks for frame k at source y (k - 1) *
    // height: the third frame of a button 16 pixels high starts at row 32.
    for (int i = 0; i < 7; ++i) v[i] = int(luaL_checkinteger(L, i + 1));
    SheetOf(L).Blit(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    return 0;
}
// limits() -> the most pixels a side and in all that a sheet may have.
int SheetLimits(lua_State* L) {
    // The layout compares its finished size with both limits before it calls begin, so a design
    // that is too large ends with a message giving its size and no bitmap is attempted.
    lua_pushinteger(L, platform::gdi::MaxSidePx);
    lua_pushinteger(L, lua_Integer(platform::gdi::MaxPixels));
    return 2;
}
// syscolor(value) -> 0x00BBGGRR: a system colour (high bit set) as the
// control shows it, any other value as it stands.
int SheetSysColor(lua_State* L) {
    // The cast keeps the low 32 bits, so a colour that arrives as a negative number works as well:
    // -2147483643 becomes 0x80000005, which is system colour 5. The layout uses that same value
    // when a control's BackColor cannot be read.
    const auto value = std::uint32_t(luaL_checkinteger(L, 1));
    lua_pushinteger(L, (value & 0x80000000u) != 0 ? lua_Integer(GetSysColor(int(value & 0xFF)))
                                                  : lua_Integer(value & 0xFFFFFF));
    return 1;
}

// [SECTION] The layout. Every place is a sum of fixed steps and measured text
// widths, so the sheet is the same for the same script and art. Text lines are
// LINE pixels apart whatever the font, so frames never move with the font.
// The sheet is built of blocks (the title, each button with its texts, each
// finding), each laid out from its own top-left corner; the blocks then flow
// down columns, so that a large design makes a wide sheet rather than one too
// tall to be a bitmap. A column is as tall as the square the blocks would
// fill, 2048 pixels at least; a small design keeps to one column.
const char* const Layout = R"lua(
local check, sheet, findings = __tessel_check, __tessel_sheet, __tessel_findings
local M, LINE, GAP = 8, 16, 12
local PAPER, INK, FAINT, EDGE, ERR = 0xF4F4F4, 0x202020, 0x707070, 0xB0B0B0, 0x1010B0
local LOOKS = {
  [1] = { "picture" }, [2] = { "rest", "hover", "pressed" },
  [3] = { "rest", "hover", "pressed", "on", "on hover", "on pressed" },
  [4] = { "picture", "mask" }, [5] = { "rest", "hover", "pressed", "mask" },
  [6] = { "rest", "hover", "pressed", "on", "on hover", "on pressed", "mask" },
  [7] = { "mask" }, [8] = { "picture", "mask" }, [9] = { "rest", "hover", "pressed", "mask" },
  [10] = { "rest", "hover", "pressed", "on", "on hover", "on pressed", "mask" },
}

-- Blocks: ops drawn at (left + x, top + y) once the block is placed.
local blocks, cur = {}, nil
local function block(form, first)
  cur = { ops = {}, w = 0, h = 0, form = form, first = first }
  blocks[#blocks + 1] = cur
end
local function grow(x, y) cur.w = math.max(cur.w, x); cur.h = math.max(cur.h, y) end
local function text(x, y, s, bold, color)
  local w = sheet.text(0, 0, s, bold, 0, false)
  cur.ops[#cur.ops + 1] = function(l, t) sheet.text(l + x, t + y, s, bold, color or INK, true) end
  grow(x + w, y + LINE)
  return w
end
local function box(x, y, w, h, color)
  cur.ops[#cur.ops + 1] = function(l, t) sheet.fill(l + x, t + y, w, h, color) end
  grow(x + w, y + h)
end
local function outline(x, y, w, h)
  box(x - 1, y - 1, w + 2, 1, EDGE); box(x - 1, y + h, w + 2, 1, EDGE)
  box(x - 1, y, 1, h, EDGE); box(x + w, y, 1, h, EDGE)
end

block()
text(0, 0, "tessel preview: " .. check.script, true)
cur.h = LINE + 6
for ci, rec in ipairs(check.controls) do
  local ok, back = pcall(function() return rec.real.BackColor end)
  back = sheet.syscolor(ok and back or 0x80000005)
  local heading = #check.controls > 1 and ("control %d (%s)"):format(ci, rec.where)
  for _, form in ipairs(rec.formorder) do
    -- The first block of a form carries its heading (and the control's).
    local function head(y)
      if heading then text(0, y, heading, true); y = y + LINE + 4; heading = nil end
      text(0, y, "form " .. form.name, true)
      return y + LINE + 4
    end
    local any = false
    for _, b in ipairs(rec.buttons) do
      if b.form == form then
        block(form.name, not any)
        local y = any and 0 or head(0)
        any = true
        text(8, y, b.name, true)
        y = y + LINE + 2
        local x, tallest = 8, 0
        local looks = b.base and LOOKS[b.base]
        local strip = b.bytes and sheet.load(b.bytes, b.at) or -1
        if strip >= 0 and looks and b.w > 0 and b.h > 0 then
          local names = {}
          for k, n in ipairs(looks) do names[k] = n end
          if b.type >= 100 then names[#names + 1] = "disabled" end
          for k, n in ipairs(names) do
            local cw = math.max(b.w, (sheet.text(0, 0, n, false, 0, false)))
            local fx, fy = x, y
            outline(fx, fy, b.w, b.h)
            box(fx, fy, b.w, b.h, back)
            cur.ops[#cur.ops + 1] = function(l, t) sheet.blit(strip, 0, (k - 1) * b.h, b.w, b.h, l + fx, t + fy) end
            text(fx, fy + b.h + 2, n, false, FAINT)
            x = x + cw + GAP
          end
          tallest = b.h + 2 + LINE
        else
          local why = (not b.base and "the attribute text cannot be read: see tessel check below")
            or (b.base == 0 and "no strip: an area of the background")
            or (not b.frames and "no frames: an unknown type code")
            or (b.picture and "the CustomBitmap picture")
            or (b.handle and "the host's bitmap (SetCustomBitmapHandle)")
            or (b.hinst ~= 0 and "a bitmap resource of the module")
            or "no strip: the bitmap was not found"
          local w, h = math.max(b.w or 0, 8), math.max(b.h or 0, 8)
          outline(x, y, w, h)
          box(x, y, w, h, back)
          text(x, y + h + 2, why, false, FAINT)
          tallest = h + 2 + LINE
        end
        y = y + tallest + 2
        local lines = { "attributes: " .. b.attrib }
        if b.labeltext then lines[#lines + 1] = "label: " .. b.labeltext end
        if b.tip and b.tip ~= "" then lines[#lines + 1] = "tooltip: " .. b.tip end
        for _, g in ipairs(b.groups or {}) do lines[#lines + 1] = "group: " .. g end
        for _, l in ipairs(lines) do
          text(8, y, l, false)
          y = y + LINE
        end
        cur.h = y + 8
      end
    end
    if not any then
      block(form.name, true)
      local y = head(0)
      text(8, y, "(no buttons)", false, FAINT)
      cur.h = y + LINE + 8
    end
  end
end
block()
text(0, 0, "tessel check", true)
cur.h = LINE + 2
if #findings == 0 then
  block()
  text(8, 0, "nothing found", false, FAINT)
  cur.h = LINE
end
for _, f in ipairs(findings) do
  block()
  text(8, 0, f[2], false, f[1] and ERR or INK)
  cur.h = LINE
end

-- The columns. A block that goes on in a new column in the middle of a form
-- gets the form's name again above it.
local area, widest = 0, 0
for _, b in ipairs(blocks) do area = area + b.h * (b.w + 2 * GAP); widest = math.max(widest, b.w) end
local column = math.max(2048, math.ceil(math.sqrt(area)))
local places, left, top, colw, width, height = {}, M, M, 0, 0, 0
for _, b in ipairs(blocks) do
  local again = 0
  if top > M and top + b.h > M + column then
    left, top, colw = left + colw + 3 * GAP, M, 0
    if b.form and not b.first then again = LINE + 4 end
  end
  if again > 0 then
    local name = "form " .. b.form .. " (continued)"
    local l, t = left, top
    places[#places + 1] = function() sheet.text(l, t, name, true, INK, true) end
    colw = math.max(colw, (sheet.text(0, 0, name, true, 0, false)))
  end
  local l, t = left, top + again
  places[#places + 1] = function() for _, op in ipairs(b.ops) do op(l, t) end end
  top = t + b.h
  colw = math.max(colw, b.w)
  width, height = math.max(width, left + colw), math.max(height, top)
end
local w, h = width + M, height + M
local side, pixels = sheet.limits()
if w > side or h > side or w * h > pixels then
  error(("the sheet would be %d x %d pixels, more than a sheet can be (%d pixels a side, %d in all)")
    :format(w, h, side, pixels), 0)
end
if not sheet.begin(w, h, PAPER) then error(("the sheet of %d x %d pixels cannot be made"):format(w, h), 0) end
for _, place in ipairs(places) do place() end
)lua";

// Draws the sheet of a checked run into path.
// The widest part of the sheet one control of the --watch window shows: a
// control wider and higher than a quarter of the screen's width is cut down.
constexpr int WatchTileWidthPx = 192;

// With watchFolder not empty, also as bitmap files there: sheet-0.bmp,
// sheet-1.bmp ..., columns of WatchTileWidthPx side by side.
bool DrawSheet(const CheckSession& session, const std::string& path, const std::string& watchFolder,
               std::string* error) {
    // The layout runs in the Lua state of the checked run, because the records it reads through
    // __tessel_check, with their controls and forms, live there. The session must stay alive until
    // this function returns.
    lua_State* L = session.State();
    Sheet sheet;
    lua_newtable(L);
    const luaL_Reg functions[] = {{"begin", SheetBegin}, {"fill", SheetFill},   {"text", SheetText},
                                  {"load", SheetLoad},   {"blit", SheetBlit},   {"syscolor", SheetSysColor},
                                  {"limits", SheetLimits},
                                  {nullptr, nullptr}};
    // One light userdata becomes the single upvalue shared by all the functions. luaL_setfuncs
    // pops it and leaves the table on top for lua_setglobal.
    lua_pushlightuserdata(L, &sheet);
    luaL_setfuncs(L, functions, 1);
    lua_setglobal(L, "__tessel_sheet");
    lua_createtable(L, int(session.Findings().size()), 0);
    // Each row is a pair: whether it is an error, which picks the colour, and the text to show.
    // The index runs on past the loop so that a failure of the script can follow as one more row.
    int i = 1;
    for (const CheckFinding& f : session.Findings()) {
        lua_createtable(L, 2, 0);
        lua_pushboolean(L, f.Kind == FindingKind::Error);
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, CheckSession::Format(f).c_str());
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, i++);
    }
    // A script that stopped does not stop the sheet: what it defined before is still drawn, and
    // the reason stands last among the findings, in the error colour.
    if (!session.Failure().empty()) {
        lua_createtable(L, 2, 0);
        lua_pushboolean(L, 1);
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, ("the script stopped: " + session.Failure()).c_str());
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, i++);
    }
    lua_setglobal(L, "__tessel_findings");
    // The "=" makes Lua use the rest of the chunk name as it stands in its messages.
    const int status = luaL_loadbuffer(L, Layout, std::strlen(Layout), "=tessel preview");
    // A failed load and a failed run both leave one error value on the stack, so one branch serves
    // both. The layout raises its own errors with level 0, so they reach the user without a
    // position in front. The value may be something other than text, in which case lua_tostring
    // gives null and the fixed message is used.
    if (status != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        *error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "the layout failed";
        lua_pop(L, 1);
        return false;
    }
    // A tile is written as long as its left edge lies on the sheet: a width of 500 gives tiles at
    // 0, 192 and 384, and a width of 384 gives exactly two. The numbers have no gaps, which
    // PreviewWatched relies on when it looks for them.
    for (int tile = 0; !watchFolder.empty() && tile * WatchTileWidthPx < sheet.WidthPx(); ++tile) {
        const std::string bmp = watchFolder + "/sheet-" + std::to_string(tile) + ".bmp";
        if (!sheet.SaveBmp(bmp, tile * WatchTileWidthPx, WatchTileWidthPx)) {
            *error = "cannot write " + bmp;
            return false;
        }
    }
    // An empty path is a success: the child of a --watch without --png has only the tiles to
    // write.
    return path.empty() || sheet.Save(path, error);
}

// [SECTION] The command line.
struct PreviewOptions {
    // An empty PngPath means that no PNG was asked for, and a Scale of 0 stands for auto.
    std::string ScriptPath;
    std::vector<std::string> ScriptArgs;
    std::string PngPath;
    int Scale = 0;
    bool Watch = false;
};

// Options may stand anywhere (the usual place of --png is at the end); "--"
// ends them. The first other word is the script, the rest its arguments.
bool ParsePreview(const std::vector<std::string>& args, PreviewOptions* options, std::string* error, bool* help) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help ends the parsing at once, so the caller must look at the help flag before it uses
        // ScriptPath, which may still be empty. After "--" the same words belong to the script.
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            *help = true;
            return true;
        }
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--watch") {
            options->Watch = true;
        } else if (!optionsEnded && (a == "--png" || a == "--scale")) {
            // The word after --png or --scale is taken as its value whatever it looks like, and
            // the index moves past it so that it is not read again as a script or an argument.
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--png") {
                options->PngPath = v;
            } else if (v == "auto") {
                options->Scale = 0;
            } else if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
                // One digit from 1 to 4 is accepted, so "3" gives 3, while "0", "5" and "12" are
                // refused.
                options->Scale = v[0] - '0';
            } else {
                *error = "--scale takes 1 to 4 or auto, not '" + v + "'";
                return false;
            }
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-' && options->ScriptPath.empty()) {
            *error = "unknown option '" + a + "'";
            // Unknown dashed words are refused only before the script is known; later ones are
            // left for the script.
            return false;
        } else if (options->ScriptPath.empty()) {
            // A lone "-" also lands here, as the option test wants more than one character.
            options->ScriptPath = a;
        } else {
            // Our own options are still picked out after the script: "a.lua -v --scale 2 7" gives
            // the script -v and 7, and sets Scale to 2. Words that the script must get unread have
            // to stand after "--".
            options->ScriptArgs.push_back(a);
        }
    }
    if (options->ScriptPath.empty()) {
        *error = "no script given";
        return false;
    }
    return true;
}

// One sheet, in this process. With watchFolder (the --watch window's), the
// sheet also goes there in columns (sheet-N.bmp) and the files the run opened as
// opened.txt, one a line.
int PreviewOnce(const PreviewOptions& options, const std::string& watchFolder, std::ostream& err) {
    std::string error;
    int status = 0;
    {
        CheckLimits limits;
        // This process draws one sheet and then ends, whether it was started by hand or as the
        // child of --watch, so ending it early loses nothing else; the watch window lives in the
        // parent.
        limits.EndProcessWhenStuck = true;
        const CheckSession session(options.ScriptPath, options.ScriptArgs, options.Scale, limits);
        // A failure sets the exit status but does not return, so the sheet of what the script
        // managed to define is still drawn.
        if (!session.Failure().empty()) {
            err << session.Failure() << "\n";
            status = 1;
        }
        if (!DrawSheet(session, options.PngPath, watchFolder, &error)) {
            err << "tessel preview: " << error << "\n";
            status = 1;
        }
        // The list is written even when the script or the drawing failed. The parent can then
        // watch the files that were opened and try again once one of them changes.
        if (!watchFolder.empty()) {
            std::ofstream list(watchFolder + "/opened.txt");
            for (const std::string& path : session.OpenedFiles()) list << path << "\n";
        }
    }
    return status;
}

// [SECTION] --watch: the sheet is drawn by a child process (this program,
// `tessel preview` without --watch) and shown as the wallpapers of a row of
// controls, one column of the sheet each; the window fits them.
int PreviewWatched(const PreviewOptions& options, std::ostream& err) {
    tessel::HostOptions settings;
    // This process holds the host with the window, so the headless run of the script has to happen
    // in another process.
    settings.Headless = false;
    settings.Scale = options.Scale;
    const std::string title = "preview: " + std::filesystem::path(options.ScriptPath).filename().string();
    settings.Title = title;
    std::unique_ptr<tessel::Host> api;
    try {
        api = std::make_unique<tessel::Host>(settings);
    } catch (const tessel::Error& e) {
        err << "tessel preview: --watch needs the desktop: " << e.what() << "\n";
        return 1;
    }
    FileWatcher watcher(*api);
    if (!watcher.Working()) {
        err << "tessel preview: --watch: cannot watch files: " << std::strerror(errno) << "\n";
        return 1;
    }
    // mkdtemp writes the folder's final name over the X characters, so the pattern must be a
    // writable array and not a pointer to a literal.
    char folderPattern[] = "/tmp/tessel-preview-XXXXXX";
    const char* made = ::mkdtemp(folderPattern);
    if (made == nullptr) {
        err << "tessel preview: cannot make a folder for the sheet\n";
        return 1;
    }
    const std::string folder = made;
    std::vector<tessel::Control> shown;
    // Each pass clears the old tiles, runs the child, renews the list of watched files, rebuilds
    // the controls and then waits for a change. The loop is left when the window is closed.
    for (;;) {
        std::error_code ec;
        // Old tiles go before the child runs. Otherwise a sheet that shrank from five tiles to
        // three would still show the last two, and a child that drew nothing would seem to have
        // succeeded. The error code form of remove returns false for a missing file, which ends
        // the loop.
        for (int tile = 0; std::filesystem::remove(folder + "/sheet-" + std::to_string(tile) + ".bmp", ec); ++tile) {
        }
        // The child draws the sheet; its standard error is ours.
        std::vector<std::string> words = {"/proc/self/exe", "preview"};
        // --watch is left out, or the child would open a window of its own. A Scale of 0 is left
        // out as well, since auto is the child's default. The "--" keeps the script's arguments
        // from being read as options of preview.
        if (!options.PngPath.empty()) words.insert(words.end(), {"--png", options.PngPath});
        if (options.Scale != 0) words.insert(words.end(), {"--scale", std::to_string(options.Scale)});
        words.push_back("--");
        words.push_back(options.ScriptPath);
        words.insert(words.end(), options.ScriptArgs.begin(), options.ScriptArgs.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must not change from here until
        // execv. The closing null is how execv finds the end of the list.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // The child sets TESSEL_PREVIEW_WATCH, by which RunPreviewCommand learns the folder for
        // the tiles and does without --png. If execv fails, _exit ends the child without running
        // the exit handlers or flushing the buffers it inherited from this process.
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("TESSEL_PREVIEW_WATCH", folder.c_str(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int raw = 0;
        // Waiting for the child's end means that its tiles and opened.txt are no longer being
        // written when they are read below.
        if (child > 0) ::waitpid(child, &raw, 0);
        // The script is put in first by itself, so it is watched even if there is no list to read.
        std::vector<std::string> watched{options.ScriptPath};
        {
            // opened.txt is not removed between passes, so a child that ends before writing it
            // leaves the list of the run before in use.
            std::ifstream list(folder + "/opened.txt");
            for (std::string line; std::getline(list, line);)
                if (!line.empty()) watched.push_back(line);
        }
        watcher.Watch(watched);
        try {
            // The old controls go first because the new ones take the same places.
            for (tessel::Control& c : shown) api->Destroy(c);
            shown.clear();
            for (int tile = 0;; ++tile) {
                const std::string name = "sheet-" + std::to_string(tile) + ".bmp";
                // The first missing number ends the row, so tiles must be numbered from 0 without
                // gaps.
                if (!std::filesystem::exists(folder + "/" + name)) break;
                // The picture is loaded here for its size, as the last tile may be narrower than
                // the others and the control has to match it.
                const tessel::Picture part = api->LoadPicture(folder + "/" + name);
                tessel::ControlOptions place;
                place.X = tile * WatchTileWidthPx;
                place.WidthPx = part.WidthPx();
                place.HeightPx = part.HeightPx();
                tessel::Control c = api->CreateControl(place);
                // Wallpaper gets the bare file name, so the folder has to be given through
                // BitmapPath.
                c.Set("BitmapPath", folder);
                c.Set("Wallpaper", name);
                shown.push_back(c);
            }
            // A child killed by a signal counts as failed, like one with a status other than 0. A
            // failed script usually still leaves tiles, so they are shown and the title tells of
            // the failure; without tiles the title says so whatever the status.
            const bool clean = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
            api->SetFormTitle(shown.empty() ? title + " (no sheet)" : clean ? title : title + " (the script failed)");
        } catch (const tessel::Error& e) {
            err << "tessel preview: " << e.what() << "\n";
            // An error while showing the sheet does not end the watch: it goes into the title, and
            // the next change to a file gives another try.
            api->SetFormTitle(title + " (no sheet: " + e.what() + ")");
        }
        // Both conditions are tested again each time Run returns: a change leads to a new pass,
        // and a closed form removes the folder with its tiles and ends the command with 0. An
        // error out of Run is reported and the waiting goes on.
        while (!watcher.TakeChange()) {
            if (!api->FormAlive()) {
                std::filesystem::remove_all(folder, ec);
                return 0;
            }
            try {
                api->Run();
            } catch (const tessel::Error& e) {
                err << "tessel preview: " << e.what() << "\n";
            }
        }
    }
}

}  // namespace

// The largest sheet size is written out by hand in this text, while the layout takes it from
// sheet.limits(), so a change of MaxSidePx or MaxPixels has to be made here too.
const char* PreviewHelpText() {
    return R"(usage: tessel preview [--scale N|auto] [--watch] SCRIPT.lua [ARGS...] --png SHEET.png

Draws a contact sheet of the toolbar's whole design: each form in turn and,
for each button, every frame its strip holds (rest, hover, pressed, the on
looks, the mask, the disabled frame) under the button's name, with its
attribute text, label, tooltip and radio groups; tessel check's findings
stand at the end. A large design flows down columns side by side; a sheet
that would be larger than a bitmap can be (32768 pixels a side, 2^26 in all)
is refused with its size. The script runs as under tessel check: headless,
confined, no event handler runs. The same script and art always give the
same sheet.

  --png FILE   write the sheet as PNG
  --watch      show the sheet in a desktop window and draw it again whenever
               the script or a file it loaded changes (with --png, the file
               is written each time too)
  --scale N    the host's scale, as for tessel run
  --           ends the options: the words after it are the script and its
               arguments

Exit status: 0 the sheet was written, 1 the script failed (the sheet still
shows what it defined) or the sheet could not be written, 2 a bad command
line or a script that cannot be read.
)";
}

// The checks run from the cheapest on: the words, help, then whether the script can be read, so
// that a wrong path gives status 2 before a window is opened or a script is run.
int RunPreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PreviewOptions options;
    std::string error;
    bool help = false;
    if (!ParsePreview(args, &options, &error, &help)) {
        err << "tessel preview: " << error << " (see tessel preview --help)\n";
        return 2;
    }
    if (help) {
        out << PreviewHelpText();
        return 0;
    }
    if (!ScriptReadable(options.ScriptPath, &error)) {
        err << "tessel preview: " << error << "\n";
        return 2;
    }
    // This comes before the test for --png because the window alone is enough output.
    if (options.Watch) return PreviewWatched(options, err);
    const char* watchFolder = std::getenv("TESSEL_PREVIEW_WATCH");
    // The variable is set in the child that PreviewWatched starts. With it the tiles are the
    // output, so a missing --png is no error there.
    if (options.PngPath.empty() && watchFolder == nullptr) {
        err << "tessel preview: --png SHEET.png is needed (or --watch) (see tessel preview --help)\n";
        return 2;
    }
    return PreviewOnce(options, watchFolder != nullptr ? watchFolder : "", err);
}

}  // namespace host
