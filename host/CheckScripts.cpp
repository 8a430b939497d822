// The recorder and the rules of tessel check, in Lua.
//
// Sections: the recorder (run before the script): the call site, the
// recorders of each method, the proxy; the rules (run after it): text fields,
// files and bundles, one button, radio groups, the whole control.
#include "host/CheckScripts.h"

namespace host {

// [SECTION] The recorder.
const char* const CheckRecorder = R"lua(
local real_control, real_destroy, real_save = host.control, host.destroy, host.save
local pcall, error, type, tostring, setmetatable, rawset = pcall, error, type, tostring, setmetatable, rawset
local check = { controls = {} }
__tessel_check = check
local function lower(s) return (s:gsub("%u", string.lower)) end
local function trim(s) return (s:gsub("^ +", ""):gsub(" +$", "")) end
check.lower, check.trim = lower, trim

-- The script line that made the current call: the innermost frame of a file
-- (the script, or a file it loaded with dofile), as "file:line".
local function site()
  for level = 2, 60 do
    local info = debug.getinfo(level, "Sl")
    if not info then break end
    if info.source:sub(1, 1) == "@" and info.currentline > 0 then
      return info.source:sub(2) .. ":" .. info.currentline
    end
  end
  return check.script .. ":0"
end
check.site = site

-- The binding names the line of its caller, which is the proxy here: the
-- message is raised again at the script's line.
local function unwhere(e)
  if type(e) ~= "string" then return e end  -- the end of a run, as it is
  return (e:gsub("^tessel check:%d+: ", ""))
end

-- Reads a property of the real control, nil when it has none.
local function prop(c, name)
  local ok, v = pcall(function() return c[name] end)
  if ok then return v end
end

local function find(rec, name) return rec.byname[lower(trim(tostring(name or "")))] end
check.find = find

local recorders = {}
function recorders.startform(rec, c, call, name)
  name = tostring(name)
  if find(rec, name) or rec.forms[lower(name)] then
    rec.taken[#rec.taken + 1] = { name = name, where = call.where, what = "StartForm" }
    return
  end
  local form = { name = name, where = call.where }
  rec.forms[lower(name)] = form
  rec.formorder[#rec.formorder + 1] = form
  rec.form = form
end
function recorders.addbutton(rec, c, call, name, attrib)
  name = trim(tostring(name))
  rec.last = name
  if call.result ~= 1 then
    if not rec.form then
      rec.early[#rec.early + 1] = { name = name, where = call.where }
    elseif find(rec, name) or rec.forms[lower(name)] then
      rec.taken[#rec.taken + 1] = { name = name, where = call.where, what = "AddButton" }
    end
    return
  end
  local b = { name = name, attrib = tostring(attrib), form = rec.form, where = call.where,
    path = call.before.BitmapPath or "", resource = call.after.BitmapResource or "",
    hinst = call.before.hInstanceBitmapResource or 0, handle = rec.handle, custom = rec.custom }
  rec.handle = false
  rec.buttons[#rec.buttons + 1] = b
  rec.byname[lower(name)] = b
end
function recorders.setcustombitmaphandle(rec, c, call, h) rec.handle = (h or 0) ~= 0 end
local function target(rec, name)
  name = trim(tostring(name or ""))
  if name == "" then name = rec.last or "" end
  return rec.byname[lower(name)]
end
-- A change that the open form shows only once it is opened again.
local function late(rec, b, kind, call)
  if rec.open and b.form == rec.open then
    rec.late[#rec.late + 1] = { button = b, form = b.form, kind = kind, where = call.where }
  end
end
function recorders.setbuttonlabel(rec, c, call, name, attrib)
  local b = target(rec, name)
  if not b then return end
  local before = call.before
  local function bit(v) return v and 1 or 0 end
  local function color(v) v = v or 0; return ("%d,%d,%d"):format(v & 255, (v >> 8) & 255, (v >> 16) & 255) end
  b.labeltext, b.labelwhere = tostring(attrib), call.where
  b.label = ("%s,%d,%d,%d,%d,%d,%d,%d,%d,%s,%d,%s"):format(tostring(attrib), before.LabelAlignHorz or 1,
    before.LabelAlignVert or 1, before.LabelMarginHorz or 5, before.LabelMarginVert or 5, before.LabelFontName or 1,
    before.LabelFontSize or 12, bit(before.LabelFontBold), bit(before.LabelFontItalic), color(before.LabelForeColor),
    bit(before.LabelShadow), color(before.LabelShadowColor))
  late(rec, b, "label", call)
end
function recorders.setbuttontooltip(rec, c, call, name, text)
  local b = rec.byname[lower(trim(tostring(name or "")))]
  if b then b.tip = tostring(text or "") end
end
function recorders.setbuttongroup(rec, c, call, text)
  text = tostring(text)
  local g = { text = text, where = call.where, members = {}, unknown = {} }
  for part in (text .. ";"):gmatch("([^;]*);") do
    local m = find(rec, part)
    if m then
      local seen = false
      for _, o in ipairs(g.members) do seen = seen or o == m end
      if not seen then
        g.members[#g.members + 1] = m
        m.groups = m.groups or {}
        m.groups[#m.groups + 1] = text
        if rec.open and m.form == rec.open and not g.late then
          g.late = { button = m, form = m.form, kind = "group", text = text, where = call.where }
          rec.late[#rec.late + 1] = g.late
        end
      end
    elseif trim(part) ~= "" then
      g.unknown[#g.unknown + 1] = trim(part)
    end
  end
  rec.groups[#rec.groups + 1] = g
end
-- SetButtonOn of a button whose form is not open stores the flag alone: the
-- button keeps its look. Kept until the rules, which know its groups and type,
-- unless a later call gives the button its on look after all.
local function unset(rec, b)
  local still = {}
  for _, p in ipairs(rec.preset) do if p.button ~= b then still[#still + 1] = p end end
  rec.preset = still
end
function recorders.setbuttonon(rec, c, call, name, given)
  name = tostring(name or "")
  if name == "" then name = rec.last or "" end
  local b = rec.byname[lower(name)]
  if not b then return end
  local okf, flag = pcall(function() return c:GetButtonOn(name) end)
  local oks, state = pcall(function() return c:GetButtonState(name) end)
  if not okf or flag == 0 or b.form == rec.open then
    unset(rec, b)
  elseif not (oks and state == 2) then
    rec.preset[#rec.preset + 1] = { button = b, where = call.where, given = tostring(given), form = b.form }
  end
end
function recorders.setbuttonstate(rec, c, call, name, state)
  name = tostring(name or "")
  if name == "" then name = rec.last or "" end
  local b = rec.byname[lower(name)]
  if b and state == 2 then unset(rec, b) end
end
function recorders.setbuttonxy(rec, c, call, name, x, y)
  local b = find(rec, name)
  if b then b.x, b.y = x, y end
end
function recorders.openform(rec, c, call, name)
  if call.result ~= 1 then
    local n = trim(tostring(name))
    if not find(rec, n) and not rec.forms[lower(n)] then
      rec.unknownforms[#rec.unknownforms + 1] = { name = n, where = call.where }
    end
    return
  end
  local f = lower(trim((tostring(name):match("^[^;]*"))))
  local form = rec.forms[f]
  rec.open = form
  -- The form's slots were filled again: its changes show now.
  local still = {}
  for _, l in ipairs(rec.late) do if l.form ~= form then still[#still + 1] = l end end
  rec.late = still
end
local function fresh(rec)
  rec.forms, rec.buttons, rec.byname, rec.groups, rec.form, rec.handle = {}, {}, {}, {}, nil, false
  rec.open, rec.late, rec.early, rec.custom, rec.formorder = nil, {}, {}, false, {}
  rec.taken, rec.unknownforms, rec.preset = {}, {}, {}
end
function recorders.resetcontrol(rec) fresh(rec) end
function recorders.changebuttonbitmap(rec, c, call, name, file) rec.used[#rec.used + 1] = tostring(file) end
function recorders.setcustomcolorpalette(rec, c, call, file) rec.used[#rec.used + 1] = tostring(file) end

local watched = { "BitmapPath", "BitmapResource", "hInstanceBitmapResource", "LabelAlignHorz", "LabelAlignVert",
  "LabelMarginHorz", "LabelMarginVert", "LabelFontName", "LabelFontSize", "LabelFontBold", "LabelFontItalic",
  "LabelForeColor", "LabelShadow", "LabelShadowColor" }
local function stub() end
local proxies = setmetatable({}, { __mode = "k" })
host.control = function(t)
  local ok, c = pcall(real_control, t)
  if not ok then error(unwhere(c), type(c) == "string" and 2 or 0) end
  local rec = { real = c, used = {}, where = site() }
  fresh(rec)
  check.controls[#check.controls + 1] = rec
  local proxy
  proxy = setmetatable({}, {
    __index = function(_, k)
      local ok, v = pcall(function() return c[k] end)
      if not ok then error(unwhere(v), type(v) == "string" and 2 or 0) end
      if v == stub then return rec.handlers[k] end
      local record = type(k) == "string" and recorders[lower(k)]
      if type(v) ~= "function" then return v end
      return function(self, ...)
        if self == proxy then self = c end
        local call = { where = site(), before = {}, after = {} }
        if record then for _, p in ipairs(watched) do call.before[p] = prop(c, p) end end
        local results = table.pack(pcall(v, self, ...))
        if not results[1] then error(unwhere(results[2]), type(results[2]) == "string" and 2 or 0) end
        if record then
          call.result = results[2]
          call.after.BitmapResource = prop(c, "BitmapResource")
          record(rec, c, call, ...)
        end
        return table.unpack(results, 2, results.n)
      end
    end,
    __newindex = function(_, k, v)
      local value = v
      -- The script's handlers never run under check: a stub stands in, so
      -- that the control still refuses a name that is not an event.
      if type(v) == "function" then value = stub end
      local ok, e = pcall(function() c[k] = value end)
      if not ok then error(unwhere(e), type(e) == "string" and 2 or 0) end
      if type(k) ~= "string" then return end
      rec.handlers = rec.handlers or {}
      if type(v) == "function" then rec.handlers[k] = v end
      local name = lower(k)
      if name == "wallpaper" then rec.used[#rec.used + 1] = tostring(v) end
      if name == "custombitmap" then rec.custom = v ~= nil end
      if name == "bitmapresource" then rec.resourcewhere = site() end
    end,
  })
  rec.handlers = {}
  proxies[proxy] = c
  return proxy
end
-- host.on_message_box is a handler too: it is kept from the host, so boxes
-- close at once as they do without one.
setmetatable(host, { __newindex = function(t, k, v)
  if k ~= "on_message_box" then rawset(t, k, v) end
end })
host.destroy = function(p, ...) return real_destroy(proxies[p] or p, ...) end
host.save = function(p, ...) return real_save(proxies[p] or p, ...) end
)lua";

// [SECTION] The rules.
const char* const CheckRules = R"lua(
local check = __tessel_check
local lower, trim, report = check.lower, check.trim, __tessel_check_report
local function err(where, text) report("error", where, text) end
local function note(where, text) report("note", where, text) end
local function warn(where, text) report("warning", where, text) end

-- Text fields.
local function atoi(s)
  local n = tostring(s or ""):match("^%s*([+-]?%d+)")
  return n and math.tointeger(tonumber(n)) or 0
end
local function isnumber(s) return trim(s):match("^[+-]?%d+$") ~= nil end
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
local function plural(n, word) return ("%d %s%s"):format(n, word, n == 1 and "" or "s") end

-- Files and bundles.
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
    b = { path = path, list = {}, byname = {} }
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
-- Where a resolved .bmp name is served from: the bundle's entry or the file.
local function source(b, full)
  -- The control opened the bundle at its first look-up and keeps the path it
  -- resolved then in BitmapResource: it is not joined to BitmapPath again.
  local bund = b.resource ~= "" and bundle(b.resource)
  local entry = bund and bund.byname[lower(lastpart(full))]
  if entry then return entry.bytes, entry.at, entry end
  local bytes = readfile(full)
  if bytes then return bytes, 1 end
end
local FRAMES = { [0] = 0, 1, 3, 6, 2, 4, 7, 1, 2, 4, 7 }
local TOGGLE = { [3] = true, [6] = true, [10] = true }
check.FRAMES, check.TOGGLE = FRAMES, TOGGLE

-- One button: its attribute text, its strip, its label.
local function attribute(b)
  local text = b.attrib
  local f = fields(text)
  if text:find(";", 1, true) then
    err(b.where, ("the attribute text \"%s\" of %s has %s: fields are separated by commas, not semicolons (\"%s\")")
      :format(text, b.name, plural(#f, "field"), (text:gsub(";", ","))))
    return nil
  end
  if not isnumber(f[1]) then
    if trim(f[1]) ~= "" and isnumber(f[2]) then
      err(b.where, ("the attribute text \"%s\" of %s has the type and the bitmap swapped: the type code comes first (\"%s,%s\")")
        :format(text, b.name, trim(f[2]), trim(f[1])))
    elseif trim(f[1]) ~= "" then
      err(b.where, ("the type field \"%s\" of %s is not a number: the attribute text begins with the type code (2 for a button of three looks)")
        :format(f[1], b.name))
    end
    if trim(f[1]) ~= "" then return nil end
  end
  for _, i in ipairs({ 3, 4, 5, 6 }) do
    local what = ({ [3] = "x", [4] = "y", [5] = "width", [6] = "height" })[i]
    if trim(f[i]) ~= "" and not isnumber(f[i]) then
      local digits = f[i]:match("[+-]?%d+")
      err(b.where, ("the %s field \"%s\" of %s is not a number: write the number alone%s, in field %d")
        :format(what, f[i], b.name, digits and (" (" .. digits .. ")") or "", i))
    end
  end
  return f
end

local function strip(b, f)
  local t = atoi(f[1])
  local base = t >= 100 and t - 100 or t
  b.type, b.base = t, base
  b.x = b.x or atoi(f[3])
  b.y = b.y or atoi(f[4])
  local frames = FRAMES[base]
  if not frames then
    err(b.where, ("%s has the unknown type code %d: codes are 0 to 10, or 100 more for a disabled frame"):format(b.name, t))
    return
  end
  if t >= 100 then frames = frames + 1 end
  b.frames = frames
  local name = trim(f[2])
  if base == 0 or b.handle then
    if base == 0 then b.w, b.h = atoi(f[5]), atoi(f[6]) end
    return
  end
  if not lower(name):find(".bmp", 1, true) then
    b.w, b.h = atoi(f[5]), atoi(f[6])
    b.picture = true
    local stem = name:match("^(.*)%.[%w]+$")
    if stem then
      err(b.where, ("the bitmap \"%s\" of %s is not a .bmp name, so the button draws the CustomBitmap picture instead: make a strip with tessel strip and name it (\"%s.bmp\")")
        :format(name, b.name, stem))
    elseif name ~= "" and source(b, lower(joined(b.path, name .. ".bmp"))) then
      err(b.where, ("the bitmap \"%s\" of %s lacks \".bmp\", so the button draws the CustomBitmap picture instead of %s.bmp")
        :format(name, b.name, name))
    elseif not b.custom then
      err(b.where, ("the bitmap field \"%s\" of %s names no .bmp strip and no CustomBitmap picture is set: the button shows only the back colour; name a .bmp strip")
        :format(name, b.name))
    elseif b.w <= 0 or b.h <= 0 then
      err(b.where, ("%s draws the CustomBitmap picture at %d x %d pixels: give its width and height in fields 5 and 6")
        :format(b.name, b.w, b.h))
    end
    return
  end
  local full = lower(joined(b.path, name))
  local bytes, at, entry = source(b, full)
  local w, h = bmpsize(bytes, at)
  if entry then entry.usedby = b.name end
  if w then
    b.bytes, b.at = bytes, at
    b.w = w
    b.h = frames > 0 and h // frames or 0
    if frames > 0 and h % frames ~= 0 then
      err(b.where, ("the strip of %s is %d pixels high, not a whole number of the %d frames of type %d"):format(
        b.name, h, frames, t))
    end
  elseif b.hinst == 0 then
    err(b.where, ("no source serves the bitmap %s of %s"):format(full, b.name))
  end
end

local function label(b)
  if b.labeltext and b.labeltext:find(",", 1, true) then
    local n = #fields(b.labeltext)
    if n < 16 then
      err(b.labelwhere, ("the label text \"%s\" of %s has %s: give the text alone (set the Label properties first for its look) or all sixteen fields")
        :format(b.labeltext, b.name, plural(n, "field")))
      return
    end
  end
  if b.label and b.w then
    local l = fields(trim(b.label))
    local size = atoi(l[7]) & 0xFFFF
    if size >= 0x8000 then size = size - 0x10000 end
    if size < 0 or size > 1000 then size = 16 end
    local tw, th = __tessel_check_text(l[1], atoi(l[6]), size, atoi(l[8]) & 255, atoi(l[9]) & 255)
    if l[1] ~= "" and (tw > b.w or th > b.h) then
      note(b.labelwhere, ("the label \"%s\" of %s is %d x %d pixels, the button %d x %d: it spills over the button")
        :format(l[1], b.name, tw, th, b.w, b.h))
    end
  end
  if (b.labeltext or "") == "" and (b.tip or "") == "" then
    note(b.where, ("%s has neither a label nor a tooltip: only its picture tells what it does"):format(b.name))
  end
end

-- Radio groups. A name may be defined after the group is set: the group
-- takes it then, as the control does at the click.
local function group(g, rec)
  if #g.members <= 1 and g.text:find(",", 1, true) then
    err(g.where, ("the radio group \"%s\" is one name: members are separated by semicolons (\"%s\")")
      :format(g.text, (g.text:gsub("%s*,%s*", ";"))))
    return
  end
  if #g.members == 0 and #g.unknown == 0 then
    err(g.where, ("the radio group \"%s\" names no button, so it groups nothing: give its members' names, separated by semicolons")
      :format(g.text))
    return
  end
  local missing = {}
  for _, name in ipairs(g.unknown) do
    local m = rec.byname[lower(name)]
    if m then g.members[#g.members + 1] = m else missing[#missing + 1] = name end
  end
  if #missing > 0 then
    err(g.where, ("the radio group \"%s\" names %s, which no AddButton defines: the control skips a name it does not know, so check the spelling")
      :format(g.text, table.concat(missing, ", ")))
    return
  end
  if #g.members == 1 then
    err(g.where, ("the radio group \"%s\" has the one member %s: a group needs two"):format(g.text, g.members[1].name))
    return
  end
  local toggles, plain = {}, {}
  for _, m in ipairs(g.members) do
    if m.base and TOGGLE[m.base] then toggles[#toggles + 1] = m.name else plain[#plain + 1] = m.name end
  end
  if #g.members >= 2 and #toggles == 0 then
    err(g.where, ("the radio group \"%s\" has no toggle member, so the selected member looks like the others: give its members a toggle type (3, 6 or 10) whose on looks show the selection")
      :format(g.text))
  elseif #toggles > 0 and #plain > 0 then
    err(g.where, ("the radio group \"%s\" holds the toggle %s with the plain %s: once on, a toggle in a group cannot be clicked off, and a plain member's selection cannot be seen; keep a toggle that stands alone out of the group")
      :format(g.text, table.concat(toggles, ", "), table.concat(plain, ", ")))
  end
end

-- The whole control.
for _, rec in ipairs(check.controls) do
  local c = rec.real
  local okw, cw = pcall(function() return c:GetControlWidth() end)
  local okh, ch = pcall(function() return c:GetControlHeight() end)
  for _, e in ipairs(rec.early) do
    err(e.where, ("AddButton(\"%s\") comes before any StartForm, so the button is not made: call StartForm first")
      :format(e.name))
  end
  for _, t in ipairs(rec.taken) do
    err(t.where, ("%s(\"%s\") names a form or button that exists already, so nothing is made: forms and buttons share one name space, without regard to case")
      :format(t.what, t.name))
  end
  for _, u in ipairs(rec.unknownforms) do
    err(u.where, ("OpenForm(\"%s\") names no form, so the control keeps what it showed: start it with StartForm first")
      :format(u.name))
  end
  for _, b in ipairs(rec.buttons) do
    local f = attribute(b)
    if f then strip(b, f) end
    label(b)
  end
  for _, l in ipairs(rec.late) do
    if l.kind == "label" then
      err(l.where, ("the label of %s is set while its form %s is open, so it does not show: set it before OpenForm")
        :format(l.button.name, l.form.name))
    else
      err(l.where, ("the radio group \"%s\" is set while its form %s is open, so it does not work there until the form is opened again: call SetButtonGroup before OpenForm")
        :format(l.text, l.form.name))
    end
  end
  -- Geometry, form by form.
  for i, b in ipairs(rec.buttons) do
    if b.w and b.w > 0 and b.h > 0 then
      if okw and okh and (b.x < 0 or b.y < 0 or b.x + b.w > cw or b.y + b.h > ch) then
        err(b.where, ("%s lies outside the control (%d x %d at %d, %d on a %d x %d control)"):format(
          b.name, b.w, b.h, b.x, b.y, cw, ch))
      end
      for j = 1, i - 1 do
        local o = rec.buttons[j]
        if o.form == b.form and o.w and o.w > 0 and o.h > 0 and b.x < o.x + o.w and o.x < b.x + b.w
          and b.y < o.y + o.h and o.y < b.y + b.h then
          err(b.where, ("%s overlaps %s"):format(b.name, o.name))
        end
      end
    end
  end
  for _, g in ipairs(rec.groups) do group(g, rec) end
  for _, p in ipairs(rec.preset) do
    local b = p.button
    local call = ("SetButtonOn(\"%s\", %s) switches %s on while its form %s is not open"):format(b.name,
      p.given, b.name, p.form and p.form.name or "(none)")
    local fix = ("call it after OpenForm(\"%s\"), or give %s its on look with SetButtonState(\"%s\", 2) as well")
      :format(p.form and p.form.name or "", b.name, b.name)
    if b.groups and #b.groups > 0 then
      warn(p.where, ("%s, so the member is drawn off yet ignores clicks until another member of its group is clicked: %s")
        :format(call, fix))
    elseif b.base and TOGGLE[b.base] then
      warn(p.where, ("%s, so the toggle is drawn off though it counts as on, and its first click leaves it off: %s")
        :format(call, fix))
    end
  end
  for _, name in ipairs(rec.used) do
    for _, bund in pairs(bundles) do
      if bund then
        local e = bund.byname[lower(lastpart(lower(name)))]
        if e then e.usedby = e.usedby or "(wallpaper)" end
      end
    end
  end
  rec.bundlewhere = rec.resourcewhere or rec.where
end
local paths = {}
for path, b in pairs(bundles) do if b then paths[#paths + 1] = path end end
table.sort(paths)
local where = check.controls[1] and (check.controls[1].resourcewhere or check.controls[1].where) or (check.script .. ":0")
for _, path in ipairs(paths) do
  for _, e in ipairs(bundles[path].list) do
    if not e.usedby then
      note(where, ("the entry %s of the bundle %s is used by no button"):format(e.name, path))
    end
  end
end
)lua";

}  // namespace host
