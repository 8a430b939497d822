-- Draws every bitmap of the examples and packs the media player's bundle;
-- OUTDIR/guide holds the art of the guide's examples.
--
--   tessel run --headless examples/make_art.lua OUTDIR
--
-- Every button strip has alpha: the space around a button's face or glyph is
-- transparent, so it lies on whatever is behind the toolbar (a wallpaper, a
-- toolkit's light or dark window) with soft edges and no plate. Each strip
-- NAME.bmp comes with NAME@2x.bmp, drawn again at twice the resolution (not
-- enlarged), which dense screens use. The files are the same byte for byte on
-- every run and every machine: shapes are measured with the four exactly
-- rounded operations of IEEE arithmetic only. OUTDIR must exist.

local outdir = arg[1]
if not outdir then error("usage: tessel run --headless examples/make_art.lua OUTDIR", 0) end

-- ---------------------------------------------------------------------------
-- Shapes: signed distance functions in logical pixels (negative inside), so
-- that one shape draws at any scale with its edges covered in part.

local sqrt, floor, max, min = math.sqrt, math.floor, math.max, math.min

-- A shape is { d = distance function, b = { x0, y0, x1, y1 } bounds }.
local function shape(d, b) return { d = d, b = b } end

-- The axis-aligned rectangle [x0, x1] x [y0, y1], corners rounded by r.
local function rrect(x0, y0, x1, y1, r)
  r = r or 0
  return shape(function(x, y)
    local dx = max(x0 + r - x, x - (x1 - r))
    local dy = max(y0 + r - y, y - (y1 - r))
    local outside = sqrt(max(dx, 0) ^ 2 + max(dy, 0) ^ 2)
    return outside + min(max(dx, dy), 0) - r
  end, { x0, y0, x1, y1 })
end

local function box(x, y, w, h) return rrect(x, y, x + w, y + h, 0) end

local function circle(cx, cy, r)
  return shape(function(x, y) return sqrt((x - cx) ^ 2 + (y - cy) ^ 2) - r end, { cx - r, cy - r, cx + r, cy + r })
end

-- A convex polygon, its points given clockwise as the screen shows them.
local function polygon(points)
  local x0, y0, x1, y1 = math.huge, math.huge, -math.huge, -math.huge
  local edges = {}
  for i, a in ipairs(points) do
    local b = points[i % #points + 1]
    local len = sqrt((b[1] - a[1]) ^ 2 + (b[2] - a[2]) ^ 2)
    edges[i] = { a[1], a[2], (b[1] - a[1]) / len, (b[2] - a[2]) / len }
    x0, y0, x1, y1 = min(x0, a[1]), min(y0, a[2]), max(x1, a[1]), max(y1, a[2])
  end
  return shape(function(x, y)
    -- The distance to the nearest edge's line, negative on its inner side.
    local d = -math.huge
    for _, e in ipairs(edges) do d = max(d, e[4] * (x - e[1]) - e[3] * (y - e[2])) end
    return d
  end, { x0, y0, x1, y1 })
end

-- a without b; the bounds stay a's.
local function minus(a, b)
  return shape(function(x, y) return max(a.d(x, y), -b.d(x, y)) end, a.b)
end

-- ---------------------------------------------------------------------------
-- A canvas of straight-alpha pixels 0xAARRGGBB at a device scale: w x h
-- logical pixels, scale times as many device pixels across and down,
-- transparent to start with.

local Canvas = {}
Canvas.__index = Canvas

local function canvas(w, h, scale)
  local c = setmetatable({ w = w, h = h, s = scale, dw = w * scale, dh = h * scale, px = {} }, Canvas)
  for i = 1, c.dw * c.dh do c.px[i] = 0 end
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

-- Lays colour at alpha a (0 to 255) over device pixel (x, y).
function Canvas:over(x, y, color, a)
  if a <= 0 or x < 0 or y < 0 or x >= self.dw or y >= self.dh then return end
  local i = y * self.dw + x + 1
  local under = self.px[i]
  local ua = under >> 24
  local oa = a + ua * (255 - a) // 255
  if oa == 0 then return end
  local sr, sg, sb = channels(color)
  local ur, ug, ub = channels(under)
  local keep = ua * (255 - a) // 255
  local function blend(s, u) return (s * a + u * keep + oa // 2) // oa end
  self.px[i] = (oa << 24) | rgb(blend(sr, ur), blend(sg, ug), blend(sb, ub))
end

-- Draws a shape in colour, alpha times its cover of each device pixel; alpha
-- may be a function of the logical row (y) for gradients.
function Canvas:draw(shape, color, alpha)
  alpha = alpha or 255
  local s, bounds, distance = self.s, shape.b, shape.d
  local x0, y0 = max(floor(bounds[1] * s) - 1, 0), max(floor(bounds[2] * s) - 1, 0)
  local x1, y1 = min(floor(bounds[3] * s) + 1, self.dw - 1), min(floor(bounds[4] * s) + 1, self.dh - 1)
  for y = y0, y1 do
    local ly = (y + 0.5) / s
    local a = type(alpha) == "function" and alpha(ly) or alpha
    if a > 0 then
      for x = x0, x1 do
        -- The cover: the part of the device pixel on the inside of the edge.
        local cover = 0.5 - distance((x + 0.5) / s, ly) * s
        if cover > 0 then self:over(x, y, color, cover >= 1 and a or floor(a * cover + 0.5)) end
      end
    end
  end
end

-- A logical pixel-art image: one character a logical pixel, '#' in colour.
function Canvas:pixels(rows, x, y, color)
  for j, row in ipairs(rows) do
    for i = 1, #row do
      if row:sub(i, i) == "#" then self:draw(box(x + i - 1, y + j - 1, 1, 1), color) end
    end
  end
end

-- Frames stacked top to bottom into one strip (all of one size and scale).
local function strip(frames)
  local f = frames[1]
  local c = canvas(f.w, f.h * #frames, f.s)
  for n, frame in ipairs(frames) do
    table.move(frame.px, 1, #frame.px, (n - 1) * #frame.px + 1, c.px)
  end
  return c
end

-- ---------------------------------------------------------------------------
-- Bitmap files. A strip with alpha is a 32-bit file with a V5 header, its
-- alpha in the top byte of each pixel (straight, not premultiplied); an
-- opaque picture is a plain 24-bit file. Rows bottom-up.

local function bmp_bytes(c, opaque)
  local rows = {}
  for y = c.dh - 1, 0, -1 do
    local row = {}
    for x = 0, c.dw - 1 do
      local v = c.px[y * c.dw + x + 1]
      local r, g, b = channels(v)
      row[#row + 1] = opaque and string.char(b, g, r) or string.char(b, g, r, v >> 24)
    end
    local bytes = table.concat(row)
    rows[#rows + 1] = bytes .. string.rep("\0", (4 - #bytes % 4) % 4)
  end
  local bits = table.concat(rows)
  if opaque then
    local header = string.pack("<c2I4I2I2I4", "BM", 14 + 40 + #bits, 0, 0, 14 + 40)
    return header .. string.pack("<I4i4i4I2I2I4I4i4i4I4I4", 40, c.dw, c.dh, 1, 24, 0, #bits, 2835, 2835, 0, 0) .. bits
  end
  local v5 = string.pack("<I4i4i4I2I2I4I4i4i4I4I4", 124, c.dw, c.dh, 1, 32, 3, #bits, 2835, 2835, 0, 0)
    .. string.pack("<I4I4I4I4c4", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, "BGRs")
    .. string.rep("\0", 48) .. string.pack("<I4", 4) .. string.rep("\0", 12)
  return string.pack("<c2I4I2I2I4", "BM", 14 + #v5 + #bits, 0, 0, 14 + #v5) .. v5 .. bits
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

-- Each strip at scale 1 as NAME.bmp and at scale 2 as NAME@2x.bmp: make(scale)
-- draws it. The entries go to the files and are returned for a bundle.
local function art(name, make, opaque)
  local entries = {}
  for _, scale in ipairs({ 1, 2 }) do
    local file = scale == 1 and name or name:gsub("%.bmp$", "@" .. scale .. "x.bmp")
    entries[#entries + 1] = { name = file, bytes = bmp_bytes(make(scale), opaque) }
  end
  for _, e in ipairs(entries) do write_file(e.name, e.bytes) end
  return entries
end

local written = 0
local function count(entries)
  written = written + #entries
  return entries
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
  play = function(c, dy, color)
    c:draw(polygon({ { 18, dy + 7 }, { 33.5, dy + 16.5 }, { 18, dy + 26 } }), color)
  end,
  pause = function(c, dy, color)
    c:draw(rrect(16, dy + 8, 22, dy + 26, 1), color)
    c:draw(rrect(26, dy + 8, 32, dy + 26, 1), color)
  end,
  stop = function(c, dy, color)
    c:draw(rrect(16, dy + 8, 32, dy + 24, 1.5), color)
  end,
  ["repeat"] = function(c, dy, color)
    -- a ring with a gap and an arrow head
    local ring = minus(circle(24, dy + 16.5, 12), circle(24, dy + 16.5, 7))
    c:draw(minus(ring, box(24, dy + 4, 6, 12)), color)
    c:draw(polygon({ { 28, dy + 1 }, { 36, dy + 6 }, { 28, dy + 11 } }), color)
  end,
}

-- The face of a frame, the soft highlight along its top and the glyph.
local function toggle_frame(glyph, look, scale)
  local frame = canvas(SIZE, SIZE, scale)
  frame:draw(rrect(1, 1, SIZE - 1, SIZE - 1, 7), look.edge)
  frame:draw(rrect(3, 3, SIZE - 3, SIZE - 3, 6), look.face)
  -- The highlight fades over the rows 4 to 10 of the face.
  frame:draw(rrect(3, 3, SIZE - 3, SIZE - 3, 6), WHITE, function(y)
    local row = floor(y)
    return (row >= 4 and row <= 10) and 40 - 4 * (row - 4) or 0
  end)
  GLYPHS[glyph](frame, look.dy, look.glyph)
  return frame
end

local function toggle_strip(glyph)
  return function(scale)
    local frames = {}
    for i, look in ipairs(LOOKS) do frames[i] = toggle_frame(glyph, look, scale) end
    return strip(frames)
  end
end

-- The shaped eject button: a disc, three looks and its mask (type 9). The
-- mask decides where the pointer hits it; the alpha only softens its edge.
local function eject_strip(scale)
  local faces = { rgb(150, 40, 40), rgb(200, 60, 60), rgb(110, 25, 25) }
  local frames = {}
  for i, face in ipairs(faces) do
    local frame = canvas(SIZE, SIZE, scale)
    frame:draw(circle(24, 24, 22), face)
    frame:draw(circle(24, 24, 19), mix(face, WHITE, 30))
    local d = (i == 3) and 1 or 0
    frame:draw(polygon({ { 24, 12 + d }, { 34, 24 + d }, { 14, 24 + d } }), WHITE)
    frame:draw(box(14, 28 + d, 21, 5), WHITE)
    frames[i] = frame
  end
  -- The mask, opaque: black where the button is, white where the
  -- background shows.
  local mask = canvas(SIZE, SIZE, scale)
  mask:draw(box(0, 0, SIZE, SIZE), WHITE)
  for y = 0, mask.dh - 1 do
    for x = 0, mask.dw - 1 do
      if circle(24, 24, 22).d((x + 0.5) / scale, (y + 0.5) / scale) <= 0 then mask.px[y * mask.dw + x + 1] = 0xFF000000 end
    end
  end
  frames[4] = mask
  return strip(frames)
end

-- The wallpaper behind the player's buttons: a dark vertical gradient with
-- thin horizontal lines, opaque.
local function wallpaper(scale)
  local w, h = 320, 64
  local c = canvas(w, h, scale)
  local top, bottom = rgb(16, 18, 30), rgb(44, 50, 76)
  for y = 0, c.dh - 1 do
    local ly = y // scale
    local color = mix(top, bottom, ly * 255 // (h - 1))
    if ly % 4 == 0 then color = mix(color, BLACK, 60) end
    for x = 0, c.dw - 1 do c.px[y * c.dw + x + 1] = 0xFF000000 | color end
  end
  return c
end

-- ---------------------------------------------------------------------------
-- The switcher's buttons: plain three-look buttons (type 2), rounded faces
-- of their own colour with white glyphs.

local function plain_strip(w, h, base, glyph)
  return function(scale)
    local faces = { base, mix(base, WHITE, 70), mix(base, BLACK, 70) }
    local frames = {}
    for i, face in ipairs(faces) do
      local frame = canvas(w, h, scale)
      frame:draw(rrect(0, 0, w, h, 5), mix(face, BLACK, 90))
      frame:draw(rrect(1, 1, w - 1, h - 1, 4), face)
      glyph(frame, i == 3 and 1 or 0, WHITE)
      frames[i] = frame
    end
    return strip(frames)
  end
end

local function arrow(direction)
  return function(c, d, color)
    local cx, cy = c.w / 2 + d, c.h / 2 + d
    if direction > 0 then
      c:draw(polygon({ { cx - 6, cy - 8 }, { cx + 7, cy }, { cx - 6, cy + 8 } }), color)
    else
      c:draw(polygon({ { cx + 6, cy - 8 }, { cx + 6, cy + 8 }, { cx - 7, cy } }), color)
    end
  end
end

local function dot(c, d, color)
  c:draw(circle(c.w / 2 + d, c.h / 2 + d, 6), color)
end

-- ---------------------------------------------------------------------------

local player = {}
for _, name in ipairs({ "play", "pause", "stop", "repeat" }) do
  table.move(art(name .. ".bmp", toggle_strip(name)), 1, 2, #player + 1, player)
end
table.move(art("eject.bmp", eject_strip), 1, 2, #player + 1, player)
table.move(art("wallpaper.bmp", wallpaper, true), 1, 2, #player + 1, player)
write_file("player.rg", bundle_bytes(player))
count(player)

count(art("next.bmp", plain_strip(64, 28, rgb(40, 90, 160), arrow(1))))
count(art("back.bmp", plain_strip(64, 28, rgb(160, 90, 40), arrow(-1))))
count(art("dot.bmp", plain_strip(28, 28, rgb(90, 90, 100), dot)))

-- The guide's first toolbar: a 40 x 40 play button of three looks (type 2),
-- in a folder of its own so that it keeps the player's name play.bmp.
local function guide_play(scale)
  local frames = {}
  for i = 1, 3 do
    local look = LOOKS[i]
    local frame = canvas(40, 40, scale)
    frame:draw(rrect(1, 1, 39, 39, 6), look.edge)
    frame:draw(rrect(3, 3, 37, 37, 5), look.face)
    local d = look.dy
    frame:draw(polygon({ { 15, 11 + d }, { 28.5, 20.5 + d }, { 15, 30 + d } }), look.glyph)
    frames[i] = frame
  end
  return strip(frames)
end
os.execute("mkdir -p '" .. outdir:gsub("'", "'\\''") .. "/guide'")
count(art("guide/play.bmp", guide_play))
-- The guide's radio group: the player's toggles (type 3, six looks).
count(art("guide/pause.bmp", toggle_strip("pause")))
count(art("guide/stop.bmp", toggle_strip("stop")))

-- ---------------------------------------------------------------------------
-- Toolbar buttons for an application's window, light or dark: the glyph
-- alone at rest, a translucent neutral plate under the pointer and a deeper
-- one when pressed; a toggle that is on has a translucent blue plate. The
-- glyphs' colours read on a light window and on a dark one alike.

-- The plates of the six looks (plain buttons use the first three):
-- {colour, alpha of the face, alpha of the edge, the glyph's offset}.
local PLATES = {
  { rgb(128, 128, 128), 0, 0, 0 },
  { rgb(128, 140, 160), 56, 110, 0 },
  { rgb(90, 100, 120), 96, 150, 1 },
  { rgb(70, 130, 230), 64, 150, 0 },
  { rgb(70, 130, 230), 96, 190, 0 },
  { rgb(50, 100, 200), 128, 210, 1 },
}

local function plate(c, look)
  local color, face, edge = look[1], look[2], look[3]
  local inner = rrect(1, 1, c.w - 1, c.h - 1, 3)
  if edge > 0 then c:draw(minus(rrect(0, 0, c.w, c.h, 4), inner), color, edge) end
  if face > 0 then c:draw(inner, color, face) end
end

-- Buttons of w x h with looks frames, glyph(canvas, dy) drawing the glyph.
local function tool_strip(w, h, looks, glyph)
  return function(scale)
    local frames = {}
    for i = 1, looks do
      local frame = canvas(w, h, scale)
      plate(frame, PLATES[i])
      glyph(frame, PLATES[i][4])
      frames[i] = frame
    end
    return strip(frames)
  end
end

-- The Qt text editor's tool bar: 28 x 28 frames; plain buttons (type 2:
-- normal, hover, pressed) and toggles (type 3: the same three, then on,
-- on-hover, on-pressed).

local ED = 28
local INK = rgb(66, 118, 204)      -- text, the B, the alignment lines
local OUTLINE = rgb(112, 120, 140) -- the edges of pages and tools

local function page(c, x, y, w, h, d)
  c:draw(rrect(x + d, y + d, x + d + w, y + d + h, 1), OUTLINE)
  c:draw(box(x + d + 1, y + d + 1, w - 2, h - 2), WHITE)
end

local EDITOR_GLYPHS = {
  new = function(c, d)
    page(c, 8, 5, 12, 17, d)
    c:draw(polygon({ { 15 + d, 5 + d }, { 20 + d, 10 + d }, { 15 + d, 10 + d } }), OUTLINE)
    c:draw(box(10 + d, 13 + d, 8, 1), INK)
    c:draw(box(10 + d, 16 + d, 6, 1), INK)
  end,
  open = function(c, d)
    c:draw(rrect(5 + d, 8 + d, 12 + d, 11 + d, 1), rgb(200, 150, 40))
    c:draw(rrect(5 + d, 10 + d, 23 + d, 21 + d, 1), rgb(200, 150, 40))
    c:draw(box(6 + d, 12 + d, 16, 8), rgb(245, 200, 90))
  end,
  save = function(c, d)
    c:draw(rrect(6 + d, 6 + d, 22 + d, 22 + d, 1.5), rgb(50, 90, 170))
    c:draw(box(9 + d, 6 + d, 10, 6), WHITE)
    c:draw(box(16 + d, 7 + d, 2, 4), rgb(50, 90, 170))
    c:draw(box(9 + d, 15 + d, 10, 7), rgb(220, 225, 235))
  end,
  cut = function(c, d)
    c:draw(polygon({ { 9 + d, 4 + d }, { 11 + d, 4 + d }, { 16 + d, 16 + d }, { 14 + d, 16 + d } }), OUTLINE)
    c:draw(polygon({ { 17 + d, 4 + d }, { 19 + d, 4 + d }, { 14 + d, 16 + d }, { 12 + d, 16 + d } }), OUTLINE)
    for _, cx in ipairs({ 10.5, 18.5 }) do
      c:draw(minus(circle(cx + d, 19.5 + d, 4), circle(cx + d, 19.5 + d, 2)), rgb(200, 50, 50))
    end
  end,
  copy = function(c, d)
    page(c, 6, 5, 11, 14, d)
    page(c, 11, 9, 11, 14, d)
  end,
  paste = function(c, d)
    c:draw(rrect(7 + d, 6 + d, 21 + d, 23 + d, 1.5), rgb(160, 115, 65))
    c:draw(rrect(11 + d, 4 + d, 17 + d, 8 + d, 1), OUTLINE)
    page(c, 10, 10, 10, 11, d)
  end,
  bold = function(c, d)
    -- a heavy capital B, drawn pixel by pixel
    c:pixels({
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
    }, 9 + d, 8 + d, INK)
  end,
}

-- Four lines of text, aligned left, centred or right.
local function aligned(where)
  return function(c, d)
    local widths = { 16, 10, 14, 8 }
    for i, w in ipairs(widths) do
      local x = 6
      if where == "center" then x = 6 + (16 - w) // 2 elseif where == "right" then x = 22 - w end
      c:draw(rrect(x + d, 6 + 4 * i - 2 + d, x + d + w, 6 + 4 * i + d, 1), INK)
    end
  end
end
EDITOR_GLYPHS.left, EDITOR_GLYPHS.center, EDITOR_GLYPHS.right = aligned("left"), aligned("center"), aligned("right")

for _, name in ipairs({ "new", "open", "save", "cut", "copy", "paste" }) do
  count(art("edit_" .. name .. ".bmp", tool_strip(ED, ED, 3, EDITOR_GLYPHS[name])))
end
for _, name in ipairs({ "bold", "left", "center", "right" }) do
  count(art("edit_" .. name .. ".bmp", tool_strip(ED, ED, 6, EDITOR_GLYPHS[name])))
end

-- ---------------------------------------------------------------------------
-- The GTK image viewer's buttons: plain three-look buttons, 36 x 30, with
-- blue glyphs; and a picture for it to show.

local TOOL = rgb(62, 120, 204)

local function ring(c, cx, cy, r1, r2, cut)
  local band = minus(circle(cx, cy, r2), circle(cx, cy, r1))
  c:draw(cut and minus(band, cut) or band, TOOL)
end

local function magnifier(plus)
  return function(c, d)
    local cx, cy = 15 + d, 13 + d
    ring(c, cx, cy, 5, 7.5)
    c:draw(polygon({ { cx + 5, cy + 3.5 }, { cx + 11, cy + 9.5 }, { cx + 9, cy + 11.5 }, { cx + 3, cy + 5.5 } }), TOOL)
    c:draw(box(cx - 3.5, cy - 1, 7, 2), TOOL)
    if plus then c:draw(box(cx - 1, cy - 3.5, 2, 7), TOOL) end
  end
end

local viewer_glyphs = {
  open = function(c, d)
    local x, y = 8 + d, 8 + d
    c:draw(rrect(x, y, x + 8, y + 3, 1), TOOL)
    c:draw(rrect(x, y + 2, x + 20, y + 15, 1), TOOL)
    c:draw(box(x + 2, y + 5, 16, 8), rgb(170, 200, 240))
  end,
  zoomin = magnifier(true),
  zoomout = magnifier(false),
  fit = function(c, d)
    local x, y = 8 + d, 6 + d
    for _, corner in ipairs({ { 0, 0 }, { 14, 0 }, { 0, 12 }, { 14, 12 } }) do
      local cx, cy = x + corner[1], y + corner[2]
      c:draw(box(cx, cy + (corner[2] == 0 and 0 or 5), 6, 1.5), TOOL)
      c:draw(box(cx + (corner[1] == 0 and 0 or 4.5), cy, 1.5, 6), TOOL)
    end
    c:draw(rrect(x + 6, y + 5, x + 14, y + 13, 1), TOOL)
  end,
  rotate = function(c, d)
    local cx, cy = 18 + d, 15 + d
    ring(c, cx, cy, 6, 8.5, box(cx, cy - 9, 9, 9))
    c:draw(polygon({ { cx + 1, cy - 11 }, { cx + 7, cy - 7 }, { cx + 1, cy - 3 } }), TOOL)
  end,
  previous = function(c, d) arrow(-1)(c, d, TOOL) end,
  following = function(c, d) arrow(1)(c, d, TOOL) end,
}

for _, name in ipairs({ "open", "zoomin", "zoomout", "fit", "rotate", "previous", "following" }) do
  count(art("viewer_" .. name .. ".bmp", tool_strip(36, 30, 3, viewer_glyphs[name])))
end

-- A landscape for the viewer to show: sky, sun, two hills and a lake, 320 x
-- 200, opaque, one scale only (it is a picture, not toolbar art).
local function landscape()
  local w, h = 320, 200
  local c = canvas(w, h, 1)
  for y = 0, h - 1 do
    c:draw(box(0, y, w, 1), mix(rgb(70, 130, 200), rgb(250, 210, 160), min(y * 255 // 160, 255)))
  end
  c:draw(circle(240, 60, 22), rgb(255, 236, 150))
  c:draw(circle(90, 230, 110), rgb(60, 120, 70))
  c:draw(circle(250, 250, 110), rgb(40, 95, 55))
  for y = 160, h - 1 do c:draw(box(0, y, w, 1), mix(rgb(40, 90, 150), rgb(20, 40, 90), (y - 160) * 255 // 40)) end
  for y = 170, h - 1, 9 do c:draw(box((y * 37) % 200 + 20, y, 60, 1), rgb(120, 170, 220)) end
  return c
end
write_file("landscape.bmp", bmp_bytes(landscape(), true))
written = written + 1

print(("wrote %d bitmaps and player.rg to %s"):format(written, outdir))
