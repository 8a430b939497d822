// tessel check: the author's script runs against live controls seen through a
// recording proxy (the prelude below); the checks (the epilogue) then read the
// records, the bitmaps and the bundles the controls were given, and measure
// labels with the fonts the control would use.
#include "host/CheckCommand.h"

#include <lua.hpp>

#include <filesystem>
#include <memory>
#include <ostream>

#include "host/ScriptFile.h"
#include "host/ScriptHost.h"
#include "include/tessel/tessel.hpp"
#include "platform/files/File.h"
#include "platform/wingdi.h"

namespace host {

namespace {

// [SECTION] The recorder, run before the script.
const char* const Prelude = R"lua(
local real_control, real_destroy, real_save = host.control, host.destroy, host.save
local check = { controls = {} }
__tessel_check = check
local function lower(s) return (s:gsub("%u", string.lower)) end
local function trim(s) return (s:gsub("^ +", ""):gsub(" +$", "")) end
check.lower, check.trim = lower, trim
-- Reads a property of the real control, nil when it has none.
local function prop(c, name)
  local ok, v = pcall(function() return c[name] end)
  if ok then return v end
end
local recorders = {}
function recorders.startform(rec, c, r, name)
  if not check.find(rec, name) and not rec.forms[lower(name)] then
    rec.forms[lower(name)] = true
    rec.form = name
  end
end
function recorders.addbutton(rec, c, r, name, attrib, before)
  name = trim(tostring(name))
  rec.last = name
  if r ~= 1 then return end
  local b = { name = name, attrib = tostring(attrib), form = rec.form, path = before.BitmapPath or "",
    resource = before.BitmapResource or "", hinst = before.hInstanceBitmapResource or 0, handle = rec.handle }
  rec.handle = false
  rec.buttons[#rec.buttons + 1] = b
  rec.byname[lower(name)] = b
end
function recorders.setcustombitmaphandle(rec, c, r, h) rec.handle = (h or 0) ~= 0 end
function recorders.setbuttonlabel(rec, c, r, name, attrib, before)
  name = trim(tostring(name))
  if name == "" then name = rec.last or "" end
  local b = rec.byname[lower(name)]
  if not b then return end
  local function bit(v) return v and 1 or 0 end
  local function color(v) v = v or 0; return ("%d,%d,%d"):format(v & 255, (v >> 8) & 255, (v >> 16) & 255) end
  b.label = ("%s,%d,%d,%d,%d,%d,%d,%d,%d,%s,%d,%s"):format(tostring(attrib), before.LabelAlignHorz or 1,
    before.LabelAlignVert or 1, before.LabelMarginHorz or 5, before.LabelMarginVert or 5, before.LabelFontName or 1,
    before.LabelFontSize or 12, bit(before.LabelFontBold), bit(before.LabelFontItalic), color(before.LabelForeColor),
    bit(before.LabelShadow), color(before.LabelShadowColor))
end
function recorders.setbuttongroup(rec, c, r, text) rec.groups[#rec.groups + 1] = tostring(text) end
function recorders.setbuttonxy(rec, c, r, name, x, y)
  local b = rec.byname[lower(trim(tostring(name)))]
  if b then b.x, b.y = x, y end
end
function recorders.resetcontrol(rec)
  rec.forms, rec.buttons, rec.byname, rec.groups, rec.form, rec.handle = {}, {}, {}, {}, nil, false
end
function recorders.changebuttonbitmap(rec, c, r, name, file) rec.used[#rec.used + 1] = tostring(file) end
function recorders.setcustomcolorpalette(rec, c, r, file) rec.used[#rec.used + 1] = tostring(file) end
function check.find(rec, name) return rec.byname[lower(trim(tostring(name)))] end
local watched = { "BitmapPath", "BitmapResource", "hInstanceBitmapResource", "LabelAlignHorz", "LabelAlignVert",
  "LabelMarginHorz", "LabelMarginVert", "LabelFontName", "LabelFontSize", "LabelFontBold", "LabelFontItalic",
  "LabelForeColor", "LabelShadow", "LabelShadowColor" }
local proxies = setmetatable({}, { __mode = "k" })
host.control = function(t)
  local c = real_control(t)
  local rec = { real = c, forms = {}, buttons = {}, byname = {}, groups = {}, used = {}, handle = false }
  check.controls[#check.controls + 1] = rec
  local proxy = setmetatable({}, {
    __index = function(_, k)
      local v = c[k]
      local record = type(k) == "string" and recorders[lower(k)]
      if type(v) ~= "function" then return v end
      return function(self, ...)
        if self == _ then self = c end
        local before = {}
        if record then for _, p in ipairs(watched) do before[p] = prop(c, p) end end
        local results = table.pack(v(self, ...))
        if record then
          local args = table.pack(...)
          args[args.n + 1] = before
          record(rec, c, results[1], table.unpack(args, 1, args.n + 1))
        end
        return table.unpack(results, 1, results.n)
      end
    end,
    __newindex = function(_, k, v)
      c[k] = v
      if type(k) == "string" and lower(k) == "wallpaper" then rec.used[#rec.used + 1] = tostring(v) end
    end,
  })
  proxies[proxy] = c
  return proxy
end
host.destroy = function(p, ...) return real_destroy(proxies[p] or p, ...) end
host.save = function(p, ...) return real_save(proxies[p] or p, ...) end
)lua";

// [SECTION] The checks, run after the script.
const char* const Epilogue = R"lua(
local check = __tessel_check
local lower, trim, report = check.lower, check.trim, __tessel_check_report
local function atoi(s)
  local n = tostring(s or ""):match("^%s*([+-]?%d+)")
  return n and math.tointeger(tonumber(n)) or 0
end
local function fields(text)
  local out, rest = {}, text .. ","
  while true do
    local i = rest:find(",", 1, true)
    if not i then break end
    out[#out + 1] = rest:sub(1, i - 1)
    rest = rest:sub(i + 1)
  end
  return setmetatable(out, { __index = function() return "" end })
end
local function readfile(path)
  local linux = __tessel_check_resolve(path)
  if linux == "" then return nil end
  local f = io.open(linux, "rb")
  if not f then return nil end
  local bytes = f:read("a")
  f:close()
  return bytes
end
-- Width and height of a bitmap file's bytes (at offset at), or nil.
local function bmpsize(bytes, at)
  at = at or 1
  if not bytes or #bytes < at + 25 or bytes:sub(at, at + 1) ~= "BM" then return nil end
  local size = string.unpack("<I4", bytes, at + 14)
  if size == 12 then
    local w, h = string.unpack("<I2I2", bytes, at + 18)
    return w, h
  end
  local w, h = string.unpack("<i4i4", bytes, at + 18)
  return w, math.abs(h)
end
local function joined(path, name)
  if name:find(":", 1, true) or name:sub(1, 1) == "/" or path == "" then return name end
  return path .. "\\" .. name
end
local function lastpart(name) return name:match("([^\\]*)$") end
-- The entries of a bundle file: { lowername = { name =, at =, size = } } in order.
local bundles = {}
local function bundle(path)
  if bundles[path] ~= nil then return bundles[path] end
  local bytes = readfile(path)
  local b = false
  if bytes and #bytes >= 12 and bytes:sub(1, 2) == "RG" then
    local n, area = string.unpack("<I2I4", bytes, 3)
    b = { path = path, list = {}, byname = {}, used = {} }
    for i = 0, n - 1 do
      local rec, field = 13 + 8 * i, 13 + 8 * n + 40 * i
      if field + 40 > #bytes + 1 then break end
      local size, offset = string.unpack("<I4I4", bytes, rec)
      local name = bytes:sub(field, field + 39):match("^[^%z]*")
      local key = lower(name)
      if not b.byname[key] then
        local e = { name = name, at = area + offset + 1, size = size, bytes = bytes }
        b.byname[key] = e
        b.list[#b.list + 1] = e
      end
    end
  end
  bundles[path] = b
  return b
end
local FRAMES = { [0] = 0, 1, 3, 6, 2, 4, 7, 1, 2, 4, 7 }

for _, rec in ipairs(check.controls) do
  local c = rec.real
  local okw, cw = pcall(function() return c:GetControlWidth() end)
  local okh, ch = pcall(function() return c:GetControlHeight() end)
  local seen = {}
  for _, b in ipairs(rec.buttons) do
    local f = fields(b.attrib)
    local t = atoi(f[1])
    local base = t >= 100 and t - 100 or t
    b.x = b.x or atoi(f[3])
    b.y = b.y or atoi(f[4])
    local frames = FRAMES[base]
    if not frames then
      report(("%s: unknown type code %d"):format(b.name, t))
    else
      if t >= 100 then frames = frames + 1 end
      local name = trim(f[2])
      if base == 0 or b.handle then
        if base == 0 then b.w, b.h = atoi(f[5]), atoi(f[6]) end
      elseif not lower(name):find(".bmp", 1, true) then
        b.w, b.h = atoi(f[5]), atoi(f[6])
      else
        local full = lower(joined(b.path, name))
        local w, h
        local bund = b.resource ~= "" and bundle(joined(b.path, b.resource))
        local entry = bund and bund.byname[lower(lastpart(full))]
        if entry then
          entry.usedby = b.name
          w, h = bmpsize(entry.bytes, entry.at)
        else
          w, h = bmpsize(readfile(full))
        end
        if w then
          b.w = w
          b.h = frames > 0 and h // frames or 0
          if frames > 0 and h % frames ~= 0 then
            report(("%s: the strip is %d pixels high, not a whole number of the %d frames of type %d"):format(
              b.name, h, frames, t))
          end
        elseif b.hinst == 0 then
          report(("%s: no source serves the bitmap %s"):format(b.name, full))
        end
      end
    end
    if b.label and b.w then
      local l = fields(trim(b.label))
      local size = atoi(l[7]) & 0xFFFF
      if size >= 0x8000 then size = size - 0x10000 end
      if size < 0 or size > 1000 then size = 16 end
      local tw, th = __tessel_check_text(l[1], atoi(l[6]), size, atoi(l[8]) & 255, atoi(l[9]) & 255)
      if l[1] ~= "" and (tw > b.w or th > b.h) then
        report(("%s: the label \"%s\" is %d x %d pixels, the button %d x %d"):format(b.name, l[1], tw, th, b.w, b.h))
      end
    end
  end
  -- Geometry, form by form.
  for i, b in ipairs(rec.buttons) do
    if b.w and b.w > 0 and b.h > 0 then
      if okw and okh and (b.x < 0 or b.y < 0 or b.x + b.w > cw or b.y + b.h > ch) then
        report(("%s: lies outside the control (%d x %d at %d, %d on a %d x %d control)"):format(
          b.name, b.w, b.h, b.x, b.y, cw, ch))
      end
      for j = 1, i - 1 do
        local o = rec.buttons[j]
        if o.form == b.form and o.w and o.w > 0 and o.h > 0 and b.x < o.x + o.w and o.x < b.x + b.w
          and b.y < o.y + o.h and o.y < b.y + b.h then
          report(("%s: overlaps %s"):format(b.name, o.name))
        end
      end
    end
  end
  for _, g in ipairs(rec.groups) do
    local members = {}
    for part in (g .. ";"):gmatch("([^;]*);") do
      local m = check.find(rec, part)
      if m and not members[m] then members[m] = true; members[#members + 1] = m.name end
    end
    if #members == 1 then report(("%s: the radio group \"%s\" has this one member"):format(members[1], g)) end
  end
  for _, name in ipairs(rec.used) do
    for _, bund in pairs(bundles) do
      if bund then
        local e = bund.byname[lower(lastpart(lower(name)))]
        if e then e.usedby = e.usedby or "(wallpaper)" end
      end
    end
  end
end
local paths = {}
for path, b in pairs(bundles) do if b then paths[#paths + 1] = path end end
table.sort(paths)
for _, path in ipairs(paths) do
  for _, e in ipairs(bundles[path].list) do
    if not e.usedby then report(("%s: no button uses this entry of the bundle %s"):format(e.name, path)) end
  end
end
)lua";

int Resolve(lua_State* L) {
    const std::string path = luaL_checkstring(L, 1);
    lua_pushstring(L, platform::TranslatePath(path).c_str());
    return 1;
}

// The face a label's font value draws in, as the control picks it.
const char* LabelFace(lua_Integer value) {
    static const char* const faces[] = {"None",    "Arial",  "Courier New", "Courier New", "Arial",
                                        "Marlett", "Arial",  "Arial",       "Arial",       "Arial",
                                        "Symbol",  "Arial",  "Courier New", "Times New Roman", "Wingdings"};
    const int v = std::int16_t(value & 0xFFFF);
    return v >= 0 && v <= 14 ? faces[v] : "Arial";
}

// text_extent(text, font, size, bold, italic) -> width, height in pixels.
int TextExtent(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT font = CreateFontA(-int(luaL_checkinteger(L, 3)), 0, 0, 0, luaL_checkinteger(L, 4) != 0 ? 700 : 400,
                                   DWORD(luaL_checkinteger(L, 5) != 0), 0, 0, 0, 0, 0, 0, 0,
                                   LabelFace(luaL_checkinteger(L, 2)));
    SIZE size{0, 0};
    if (dc != nullptr && font != nullptr) {
        const HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPointA(dc, text, int(length), &size);
        SelectObject(dc, old);
    }
    if (font != nullptr) DeleteObject(font);
    if (dc != nullptr) DeleteDC(dc);
    lua_pushinteger(L, size.cx);
    lua_pushinteger(L, size.cy);
    return 2;
}

int Report(lua_State* L) {
    auto* findings = static_cast<std::vector<std::string>*>(lua_touserdata(L, lua_upvalueindex(1)));
    findings->push_back(luaL_checkstring(L, 1));
    return 0;
}

}  // namespace

const char* CheckHelpText() {
    return R"(usage: tessel check SCRIPT.lua [ARGS...]

Runs the toolbar script headless and lists, one line each led by the button's
name: bitmaps that no source serves, unknown type codes, strips whose height
is not a whole number of the type's frames, buttons outside the control or
overlapping another, labels wider or taller than their button, radio groups
with a single member, and bundle entries that no button uses.

Exit status: 0 nothing found, 1 findings (or the script failed), 2 a bad
command line.
)";
}

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << CheckHelpText();
        return 0;
    }
    if (args.empty() || (args[0].size() > 1 && args[0][0] == '-')) {
        err << "tessel check: " << (args.empty() ? "no script given" : "unknown option '" + args[0] + "'")
            << " (see tessel check --help)\n";
        return 2;
    }
    if (const std::string problem = ScriptPathProblem(args[0]); !problem.empty()) {
        err << "tessel check: " << problem << "\n";
        return 2;
    }
    std::vector<std::string> findings;
    std::string message;
    RunOutcome outcome = RunOutcome::Finished;
    {
        tessel::HostOptions settings;
        settings.Headless = true;
        tessel::Host api(settings);
        ScriptHost script(api);
        lua_State* L = script.State();
        lua_register(L, "__tessel_check_resolve", Resolve);
        lua_register(L, "__tessel_check_text", TextExtent);
        lua_pushlightuserdata(L, &findings);
        lua_pushcclosure(L, Report, 1);
        lua_setglobal(L, "__tessel_check_report");
        outcome = script.RunString(Prelude, "=tessel check", &message);
        if (outcome == RunOutcome::Finished)
            outcome = script.RunFile(args[0], std::vector<std::string>(args.begin() + 1, args.end()), &message);
        if (outcome == RunOutcome::Finished) outcome = script.RunString(Epilogue, "=tessel check", &message);
    }
    if (outcome == RunOutcome::Failed) {
        err << "tessel check: " << message << "\n";
        return 1;
    }
    for (const std::string& f : findings) out << f << "\n";
    return findings.empty() ? 0 : 1;
}

}  // namespace host
