-- Draws every bitmap of the examples and packs the media player's bundle;
-- OUTDIR/guide holds the art of the guide's first example.
--
--   tessel run --headless examples/make_art.lua OUTDIR
--
-- Everything is integer arithmetic on a pixel grid, so the files are the same
-- byte for byte on every run and every machine. OUTDIR must exist.

local outdir = arg[1]
if not outdir then error("usage: tessel run --headless examples/make_art.lua OUTDIR", 0) end

-- ---------------------------------------------------------------------------
-- A canvas of 0xRRGGBB pixels, (0, 0) at the top left.

local Canvas = {}
Canvas.__index = Canvas

local function canvas(w, h, color)
  local c = setmetatable({ w = w, h = h, px = {} }, Canvas)
  for i = 1, w * h do c.px[i] = color or 0 end
  return c
end

local function rgb(r, g, b) return (r << 16) | (g << 8) | b end
local function channels(c) return (c >> 16) & 255, (c >> 8) & 255, c & 255 end

-- Mixes two colours, t of 255 parts the second.
local function mix(a, b, t)
  local ar, ag, ab = channels(a)
  local br, bg, bb = channels(b)
  return rgb(ar + (br - ar) * t // 255, ag + (bg - ag) * t // 255, ab + (bb - ab) * t // 255)
end

function Canvas:set(x, y, color)
  if x >= 0 and y >= 0 and x < self.w and y < self.h then self.px[y * self.w + x + 1] = color end
end

function Canvas:get(x, y) return self.px[y * self.w + x + 1] end

function Canvas:fill(x, y, w, h, color)
  for yy = y, y + h - 1 do
    for xx = x, x + w - 1 do self:set(xx, yy, color) end
  end
end

-- Fills where inside(x, y) holds, for the pixel centres of the rectangle.
function Canvas:shape(x, y, w, h, inside, color)
  for yy = y, y + h - 1 do
    for xx = x, x + w - 1 do
      if inside(xx, yy) then self:set(xx, yy, color) end
    end
  end
end

-- A rounded rectangle with corner radius r, in whole pixels.
local function rounded(x, y, w, h, r)
  return function(px, py)
    local cx = math.max(x + r, math.min(px, x + w - 1 - r))
    local cy = math.max(y + r, math.min(py, y + h - 1 - r))
    local dx, dy = px - cx, py - cy
    return px >= x and px < x + w and py >= y and py < y + h and dx * dx + dy * dy <= r * r
  end
end

-- A disc of radius r (in half pixels, so that even sizes centre) around (cx2/2, cy2/2).
local function disc(cx2, cy2, r2)
  return function(px, py)
    local dx, dy = 2 * px + 1 - cx2, 2 * py + 1 - cy2
    return dx * dx + dy * dy <= r2 * r2
  end
end

-- A convex polygon given clockwise in pixel coordinates (doubled for centres).
local function polygon(points)
  return function(px, py)
    local x2, y2 = 2 * px + 1, 2 * py + 1
    local n = #points
    for i = 1, n do
      local ax, ay = points[i][1] * 2, points[i][2] * 2
      local b = points[i % n + 1]
      local bx, by = b[1] * 2, b[2] * 2
      if (bx - ax) * (y2 - ay) - (by - ay) * (x2 - ax) < 0 then return false end
    end
    return true
  end
end

-- Copies src onto self at (x, y).
function Canvas:paste(src, x, y)
  for yy = 0, src.h - 1 do
    for xx = 0, src.w - 1 do self:set(x + xx, y + yy, src:get(xx, yy)) end
  end
end

-- ---------------------------------------------------------------------------
-- Bitmap files: 24 bits per pixel, bottom-up rows padded to 4 bytes.

local function bmp_bytes(c)
  local rowBytes = (c.w * 3 + 3) // 4 * 4
  local pad = string.rep("\0", rowBytes - c.w * 3)
  local rows = {}
  for y = c.h - 1, 0, -1 do
    local row = {}
    for x = 0, c.w - 1 do
      local r, g, b = channels(c:get(x, y))
      row[#row + 1] = string.char(b, g, r)
    end
    rows[#rows + 1] = table.concat(row) .. pad
  end
  local bits = table.concat(rows)
  local header = string.pack("<c2I4I2I2I4", "BM", 14 + 40 + #bits, 0, 0, 14 + 40)
  local info = string.pack("<I4i4i4I2I2I4I4i4i4I4I4", 40, c.w, c.h, 1, 24, 0, #bits, 2835, 2835, 0, 0)
  return header .. info .. bits
end

local function write_file(name, bytes)
  local path = outdir .. "/" .. name
  local f, why = io.open(path, "wb")
  if not f then error("cannot write " .. path .. ": " .. tostring(why), 0) end
  f:write(bytes)
  f:close()
end

-- A bundle: "RG", the count, the data area's offset and size, the entry
-- records (size, offset in the data area), the 40-byte names, the data.
local function bundle_bytes(entries)
  local n = #entries
  local areaOffset = 12 + 48 * n
  local records, names, data = {}, {}, {}
  local offset = 0
  for i, e in ipairs(entries) do
    assert(#e.name <= 39, "bundle entry name too long: " .. e.name)
    records[i] = string.pack("<I4I4", #e.bytes, offset)
    names[i] = e.name .. string.rep("\0", 40 - #e.name)
    data[i] = e.bytes
    offset = offset + #e.bytes
  end
  return string.pack("<c2I2I4I4", "RG", n, areaOffset, offset) .. table.concat(records) .. table.concat(names)
    .. table.concat(data)
end

-- ---------------------------------------------------------------------------
-- The media player's buttons: 48 x 48 frames, one strip per button.

local SIZE = 48
local WHITE, BLACK = rgb(255, 255, 255), rgb(0, 0, 0)

-- Face colours of the six looks of a toggle strip: normal, hover, pressed,
-- on, on-hover, on-pressed.
local LOOKS = {
  { face = rgb(58, 64, 84), edge = rgb(120, 130, 160), glyph = rgb(220, 224, 235), dy = 0 },
  { face = rgb(78, 88, 118), edge = rgb(170, 180, 215), glyph = rgb(255, 255, 255), dy = 0 },
  { face = rgb(34, 38, 52), edge = rgb(90, 96, 120), glyph = rgb(200, 204, 215), dy = 1 },
  { face = rgb(30, 110, 70), edge = rgb(90, 200, 130), glyph = rgb(235, 255, 240), dy = 1 },
  { face = rgb(40, 140, 90), edge = rgb(130, 230, 160), glyph = rgb(255, 255, 255), dy = 1 },
  { face = rgb(20, 80, 50), edge = rgb(70, 160, 100), glyph = rgb(210, 240, 220), dy = 2 },
}

-- Glyphs, drawn in a 48 x 34 area above the label line, shifted by dy.
local GLYPHS = {
  play = function(c, oy, color)
    c:shape(0, oy, SIZE, SIZE, polygon({ { 18, oy + 7 }, { 33, oy + 16 }, { 18, oy + 25 } }), color)
  end,
  pause = function(c, oy, color)
    c:fill(16, oy + 8, 6, 18, color)
    c:fill(26, oy + 8, 6, 18, color)
  end,
  stop = function(c, oy, color)
    c:fill(16, oy + 8, 16, 16, color)
  end,
  ["repeat"] = function(c, oy, color)
    -- a ring with a gap and an arrow head
    local outer, inner = disc(48, 2 * (oy + 16), 24), disc(48, 2 * (oy + 16), 14)
    c:shape(0, oy, SIZE, SIZE, function(x, y)
      return outer(x, y) and not inner(x, y) and not (x >= 24 and y < oy + 16 and y > oy + 4 and x < 30)
    end, color)
    c:shape(0, oy, SIZE, SIZE, polygon({ { 28, oy + 1 }, { 36, oy + 6 }, { 28, oy + 11 } }), color)
  end,
}

local function toggle_strip(glyph)
  local strip = canvas(SIZE, SIZE * 6, WHITE)
  for i, look in ipairs(LOOKS) do
    local frame = canvas(SIZE, SIZE, rgb(24, 26, 36))
    frame:shape(0, 0, SIZE, SIZE, rounded(1, 1, SIZE - 2, SIZE - 2, 7), look.edge)
    frame:shape(0, 0, SIZE, SIZE, rounded(3, 3, SIZE - 6, SIZE - 6, 6), look.face)
    -- a soft highlight along the top
    local inside = rounded(3, 3, SIZE - 6, SIZE - 6, 6)
    for y = 4, 10 do
      for x = 4, SIZE - 5 do
        if inside(x, y) then frame:set(x, y, mix(frame:get(x, y), WHITE, 40 - 4 * (y - 4))) end
      end
    end
    GLYPHS[glyph](frame, look.dy, look.glyph)
    strip:paste(frame, 0, (i - 1) * SIZE)
  end
  return strip
end

-- The shaped eject button: a disc, three looks and its mask (type 9).
local function eject_strip()
  local strip = canvas(SIZE, SIZE * 4, WHITE)
  local faces = { rgb(150, 40, 40), rgb(200, 60, 60), rgb(110, 25, 25) }
  local round = disc(48, 48, 44)
  for i, face in ipairs(faces) do
    local frame = canvas(SIZE, SIZE, WHITE)
    frame:shape(0, 0, SIZE, SIZE, round, face)
    frame:shape(0, 0, SIZE, SIZE, disc(48, 48, 38), mix(face, WHITE, 30))
    local d = (i == 3) and 1 or 0
    frame:shape(0, 0, SIZE, SIZE, polygon({ { 24, 12 + d }, { 34, 24 + d }, { 14, 24 + d } }), WHITE)
    frame:fill(14, 28 + d, 21, 5, WHITE)
    strip:paste(frame, 0, (i - 1) * SIZE)
  end
  -- The mask: black where the button is, white where the background shows.
  local mask = canvas(SIZE, SIZE, WHITE)
  mask:shape(0, 0, SIZE, SIZE, round, BLACK)
  strip:paste(mask, 0, 3 * SIZE)
  return strip
end

-- The wallpaper behind the player's buttons: a dark vertical gradient with
-- thin horizontal lines.
local function wallpaper(w, h)
  local c = canvas(w, h, 0)
  local top, bottom = rgb(16, 18, 30), rgb(44, 50, 76)
  for y = 0, h - 1 do
    local color = mix(top, bottom, y * 255 // (h - 1))
    if y % 4 == 0 then color = mix(color, BLACK, 60) end
    for x = 0, w - 1 do c:set(x, y, color) end
  end
  return c
end

-- ---------------------------------------------------------------------------
-- The switcher's buttons: plain three-look buttons (type 2), 64 x 28.

local function plain_strip(w, h, base, glyph)
  local strip = canvas(w, h * 3, WHITE)
  local faces = { base, mix(base, WHITE, 70), mix(base, BLACK, 70) }
  for i, face in ipairs(faces) do
    local frame = canvas(w, h, rgb(192, 192, 192))
    frame:shape(0, 0, w, h, rounded(0, 0, w, h, 5), mix(face, BLACK, 90))
    frame:shape(0, 0, w, h, rounded(1, 1, w - 2, h - 2, 4), face)
    glyph(frame, i == 3 and 1 or 0)
    strip:paste(frame, 0, (i - 1) * h)
  end
  return strip
end

local function arrow(direction)
  return function(c, d)
    local cx, cy = c.w // 2 + d, c.h // 2 + d
    if direction > 0 then
      c:shape(0, 0, c.w, c.h, polygon({ { cx - 6, cy - 8 }, { cx + 7, cy }, { cx - 6, cy + 8 } }), WHITE)
    else
      c:shape(0, 0, c.w, c.h, polygon({ { cx + 6, cy - 8 }, { cx + 6, cy + 8 }, { cx - 7, cy } }), WHITE)
    end
  end
end

local function dot(c, d)
  c:shape(0, 0, c.w, c.h, disc(c.w + 2 * d, c.h + 2 * d, 12), WHITE)
end

-- ---------------------------------------------------------------------------

local player = {
  { name = "play.bmp", bytes = bmp_bytes(toggle_strip("play")) },
  { name = "pause.bmp", bytes = bmp_bytes(toggle_strip("pause")) },
  { name = "stop.bmp", bytes = bmp_bytes(toggle_strip("stop")) },
  { name = "repeat.bmp", bytes = bmp_bytes(toggle_strip("repeat")) },
  { name = "eject.bmp", bytes = bmp_bytes(eject_strip()) },
  { name = "wallpaper.bmp", bytes = bmp_bytes(wallpaper(320, 64)) },
}
for _, e in ipairs(player) do write_file(e.name, e.bytes) end
write_file("player.rg", bundle_bytes(player))

local switcher = {
  { name = "next.bmp", bytes = bmp_bytes(plain_strip(64, 28, rgb(40, 90, 160), arrow(1))) },
  { name = "back.bmp", bytes = bmp_bytes(plain_strip(64, 28, rgb(160, 90, 40), arrow(-1))) },
  { name = "dot.bmp", bytes = bmp_bytes(plain_strip(28, 28, rgb(90, 90, 100), dot)) },
}
for _, e in ipairs(switcher) do write_file(e.name, e.bytes) end

-- The guide's first toolbar: a 40 x 40 play button of three looks (type 2),
-- in a folder of its own so that it keeps the player's name play.bmp.
local function guide_play()
  local strip = canvas(40, 120, WHITE)
  for i = 1, 3 do
    local look = LOOKS[i]
    local frame = canvas(40, 40, rgb(24, 26, 36))
    frame:shape(0, 0, 40, 40, rounded(1, 1, 38, 38, 6), look.edge)
    frame:shape(0, 0, 40, 40, rounded(3, 3, 34, 34, 5), look.face)
    local d = look.dy
    frame:shape(0, 0, 40, 40, polygon({ { 15, 11 + d }, { 28, 20 + d }, { 15, 29 + d } }), look.glyph)
    strip:paste(frame, 0, (i - 1) * 40)
  end
  return strip
end
os.execute("mkdir -p '" .. outdir:gsub("'", "'\\''") .. "/guide'")
write_file("guide/play.bmp", bmp_bytes(guide_play()))

print(("wrote %d bitmaps and player.rg to %s"):format(#player + #switcher + 1, outdir))
