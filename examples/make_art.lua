-- Draws every bitmap of the examples and packs the media player's bundle;
-- OUTDIR/guide holds the art of the guide's examples.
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

-- back is the colour around the rounded corners (light grey unless given).
local function plain_strip(w, h, base, glyph, back)
  local strip = canvas(w, h * 3, WHITE)
  local faces = { base, mix(base, WHITE, 70), mix(base, BLACK, 70) }
  for i, face in ipairs(faces) do
    local frame = canvas(w, h, back or rgb(192, 192, 192))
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
-- The guide's radio group: the player's toggles (type 3, six looks).
write_file("guide/pause.bmp", bmp_bytes(toggle_strip("pause")))
write_file("guide/stop.bmp", bmp_bytes(toggle_strip("stop")))


-- ---------------------------------------------------------------------------
-- The Qt text editor's tool bar: 28 x 28 frames on a light face; plain
-- buttons (type 2: normal, hover, pressed) and toggles (type 3: the same
-- three, then on, on-hover, on-pressed).

local ED = 28
local INK = rgb(48, 52, 64)

local EDITOR_LOOKS = {
  { face = rgb(240, 240, 240), edge = rgb(240, 240, 240), dy = 0 },
  { face = rgb(252, 252, 255), edge = rgb(120, 150, 200), dy = 0 },
  { face = rgb(208, 214, 226), edge = rgb(100, 120, 160), dy = 1 },
  { face = rgb(200, 220, 250), edge = rgb(90, 130, 200), dy = 0 },
  { face = rgb(215, 232, 255), edge = rgb(70, 120, 210), dy = 0 },
  { face = rgb(170, 196, 240), edge = rgb(60, 100, 180), dy = 1 },
}

local function page(c, x, y, w, h, d)
  c:fill(x + d, y + d, w, h, INK)
  c:fill(x + d + 1, y + d + 1, w - 2, h - 2, WHITE)
end

local EDITOR_GLYPHS = {
  new = function(c, d)
    page(c, 8, 5, 12, 17, d)
    c:shape(0, 0, ED, ED, polygon({ { 15 + d, 5 + d }, { 20 + d, 10 + d }, { 15 + d, 10 + d } }), INK)
  end,
  open = function(c, d)
    c:fill(5 + d, 8 + d, 7, 3, rgb(200, 150, 40))
    c:fill(5 + d, 10 + d, 18, 11, rgb(200, 150, 40))
    c:fill(6 + d, 12 + d, 16, 8, rgb(245, 200, 90))
  end,
  save = function(c, d)
    c:fill(6 + d, 6 + d, 16, 16, rgb(50, 80, 150))
    c:fill(9 + d, 6 + d, 10, 6, WHITE)
    c:fill(16 + d, 7 + d, 2, 4, rgb(50, 80, 150))
    c:fill(9 + d, 15 + d, 10, 7, rgb(220, 225, 235))
  end,
  cut = function(c, d)
    c:shape(0, 0, ED, ED, polygon({ { 9 + d, 4 + d }, { 11 + d, 4 + d }, { 16 + d, 16 + d }, { 14 + d, 16 + d } }), INK)
    c:shape(0, 0, ED, ED, polygon({ { 17 + d, 4 + d }, { 19 + d, 4 + d }, { 14 + d, 16 + d }, { 12 + d, 16 + d } }), INK)
    local ringL, holeL = disc(2 * (10 + d), 2 * (19 + d), 8), disc(2 * (10 + d), 2 * (19 + d), 4)
    local ringR, holeR = disc(2 * (18 + d), 2 * (19 + d), 8), disc(2 * (18 + d), 2 * (19 + d), 4)
    c:shape(0, 0, ED, ED, function(x, y)
      return (ringL(x, y) and not holeL(x, y)) or (ringR(x, y) and not holeR(x, y))
    end, rgb(190, 40, 40))
  end,
  copy = function(c, d)
    page(c, 6, 5, 11, 14, d)
    page(c, 11, 9, 11, 14, d)
  end,
  paste = function(c, d)
    c:fill(7 + d, 6 + d, 14, 17, rgb(150, 105, 60))
    c:fill(11 + d, 4 + d, 6, 4, INK)
    page(c, 10, 10, 10, 11, d)
  end,
  bold = function(c, d)
    -- a heavy capital B, drawn pixel by pixel
    local rows = {
      "#######   ",
      "########  ",
      "###   ### ",
      "###   ### ",
      "###   ### ",
      "########  ",
      "######### ",
      "###    ###",
      "###    ###",
      "###    ###",
      "##########",
      "######### ",
    }
    for y, row in ipairs(rows) do
      for x = 1, #row do
        if row:sub(x, x) == "#" then c:set(8 + x + d, 7 + y + d, INK) end
      end
    end
  end,
}

-- Four lines of text, aligned left, centred or right.
local function aligned(where)
  return function(c, d)
    local widths = { 16, 10, 14, 8 }
    for i, w in ipairs(widths) do
      local x = 6
      if where == "center" then x = 6 + (16 - w) // 2 elseif where == "right" then x = 22 - w end
      c:fill(x + d, 6 + 4 * i - 2 + d, w, 2, INK)
    end
  end
end
EDITOR_GLYPHS.left, EDITOR_GLYPHS.center, EDITOR_GLYPHS.right = aligned("left"), aligned("center"), aligned("right")

local function editor_strip(glyph, looks)
  local strip = canvas(ED, ED * looks, WHITE)
  for i = 1, looks do
    local look = EDITOR_LOOKS[i]
    local frame = canvas(ED, ED, rgb(240, 240, 240))
    frame:shape(0, 0, ED, ED, rounded(0, 0, ED, ED, 4), look.edge)
    frame:shape(0, 0, ED, ED, rounded(1, 1, ED - 2, ED - 2, 3), look.face)
    EDITOR_GLYPHS[glyph](frame, look.dy)
    strip:paste(frame, 0, (i - 1) * ED)
  end
  return strip
end

local editor = {}
for _, name in ipairs({ "new", "open", "save", "cut", "copy", "paste" }) do
  editor[#editor + 1] = { name = "edit_" .. name .. ".bmp", bytes = bmp_bytes(editor_strip(name, 3)) }
end
for _, name in ipairs({ "bold", "left", "center", "right" }) do
  editor[#editor + 1] = { name = "edit_" .. name .. ".bmp", bytes = bmp_bytes(editor_strip(name, 6)) }
end
for _, e in ipairs(editor) do write_file(e.name, e.bytes) end


-- ---------------------------------------------------------------------------
-- The GTK image viewer's buttons: plain three-look buttons, 36 x 30, with
-- white glyphs, on the viewer's toolbar colour; and a picture for it to show.

-- A ring between radii r1 and r2 (half pixels) around the frame's centre,
-- without the part where keep(dx, dy) is false.
local function ring(c, d, r1, r2, keep)
  local cx2, cy2 = c.w + 2 * d, c.h + 2 * d
  c:shape(0, 0, c.w, c.h, function(px, py)
    local dx, dy = 2 * px + 1 - cx2, 2 * py + 1 - cy2
    local q = dx * dx + dy * dy
    return q <= r2 * r2 and q >= r1 * r1 and (keep == nil or keep(dx, dy))
  end, WHITE)
end

local function magnifier(plus)
  return function(c, d)
    local cx, cy = c.w // 2 - 3 + d, c.h // 2 - 2 + d
    ring(c, d - 3, 11, 15)
    c:shape(0, 0, c.w, c.h, polygon({ { cx + 5, cy + 3 }, { cx + 11, cy + 9 }, { cx + 9, cy + 11 }, { cx + 3, cy + 5 } }), WHITE)
    c:fill(cx - 4, cy - 1, 8, 2, WHITE)
    if plus then c:fill(cx - 1, cy - 4, 2, 8, WHITE) end
  end
end

local viewer_glyphs = {
  open = function(c, d)
    local x, y = 8 + d, 8 + d
    c:fill(x, y, 8, 3, WHITE)
    c:fill(x, y + 2, 20, 13, WHITE)
    c:fill(x + 2, y + 5, 16, 8, mix(WHITE, BLACK, 60))
  end,
  zoomin = magnifier(true),
  zoomout = magnifier(false),
  fit = function(c, d)
    local x, y = 8 + d, 6 + d
    for _, corner in ipairs({ { 0, 0 }, { 14, 0 }, { 0, 12 }, { 14, 12 } }) do
      local cx, cy = x + corner[1], y + corner[2]
      c:fill(cx, cy + (corner[2] == 0 and 0 or 5), 6, 1, WHITE)
      c:fill(cx + (corner[1] == 0 and 0 or 5), cy, 1, 6, WHITE)
    end
    c:fill(x + 6, y + 5, 8, 8, WHITE)
  end,
  rotate = function(c, d)
    ring(c, d, 12, 17, function(dx, dy) return not (dx > 0 and dy < 0) end)
    local cx, cy = c.w // 2 + d, c.h // 2 + d
    c:shape(0, 0, c.w, c.h, polygon({ { cx + 1, cy - 11 }, { cx + 7, cy - 7 }, { cx + 1, cy - 3 } }), WHITE)
  end,
  previous = arrow(-1),
  following = arrow(1),
}

-- A landscape: sky, sun, two hills and a lake, 320 x 200.
local function landscape()
  local w, h = 320, 200
  local c = canvas(w, h, 0)
  for y = 0, h - 1 do c:fill(0, y, w, 1, mix(rgb(70, 130, 200), rgb(250, 210, 160), math.min(y * 255 // 160, 255))) end
  c:shape(0, 0, w, h, disc(2 * 240, 2 * 60, 44), rgb(255, 236, 150))
  c:shape(0, 0, w, h, disc(2 * 90, 2 * 230, 220), rgb(60, 120, 70))
  c:shape(0, 0, w, h, disc(2 * 250, 2 * 250, 220), rgb(40, 95, 55))
  for y = 160, h - 1 do c:fill(0, y, w, 1, mix(rgb(40, 90, 150), rgb(20, 40, 90), (y - 160) * 255 // 40)) end
  for y = 170, h - 1, 9 do c:fill((y * 37) % 200 + 20, y, 60, 1, rgb(120, 170, 220)) end
  return c
end

local viewer = {}
for _, name in ipairs({ "open", "zoomin", "zoomout", "fit", "rotate", "previous", "following" }) do
  table.insert(viewer, { name = "viewer_" .. name .. ".bmp", bytes = bmp_bytes(plain_strip(36, 30, rgb(60, 70, 90), viewer_glyphs[name], rgb(60, 74, 90))) })
end
table.insert(viewer, { name = "landscape.bmp", bytes = bmp_bytes(landscape()) })
for _, e in ipairs(viewer) do write_file(e.name, e.bytes) end

print(("wrote %d bitmaps and player.rg to %s"):format(#player + #switcher + #editor + #viewer + 1, outdir))
