-- Drawing for the guide's pictures: a canvas of 0xRRGGBB pixels, a few shapes,
-- and 24-bit bitmap files. Each picture script loads it with
--   local art = dofile(PICTURES .. "/art.lua")
-- All integer arithmetic, so the files are the same on every run.

local art = {}

local Canvas = {}
Canvas.__index = Canvas

function art.canvas(w, h, color)
  local c = setmetatable({ w = w, h = h, px = {} }, Canvas)
  for i = 1, w * h do c.px[i] = color or 0 end
  return c
end

function art.rgb(r, g, b) return (r << 16) | (g << 8) | b end

function Canvas:set(x, y, color)
  if x >= 0 and y >= 0 and x < self.w and y < self.h then self.px[y * self.w + x + 1] = color end
end

function Canvas:get(x, y) return self.px[y * self.w + x + 1] end

function Canvas:fill(x, y, w, h, color)
  for yy = y, y + h - 1 do
    for xx = x, x + w - 1 do self:set(xx, yy, color) end
  end
end

-- A rounded rectangle of corner radius r.
function Canvas:rounded(x, y, w, h, r, color)
  for py = y, y + h - 1 do
    for px = x, x + w - 1 do
      local cx = math.max(x + r, math.min(px, x + w - 1 - r))
      local cy = math.max(y + r, math.min(py, y + h - 1 - r))
      local dx, dy = px - cx, py - cy
      if dx * dx + dy * dy <= r * r then self:set(px, py, color) end
    end
  end
end

-- A disc centred in the canvas area (x, y, d, d).
function Canvas:disc(x, y, d, color)
  for py = y, y + d - 1 do
    for px = x, x + d - 1 do
      local dx, dy = 2 * (px - x) + 1 - d, 2 * (py - y) + 1 - d
      if dx * dx + dy * dy <= d * d then self:set(px, py, color) end
    end
  end
end

function Canvas:paste(src, x, y)
  for yy = 0, src.h - 1 do
    for xx = 0, src.w - 1 do self:set(x + xx, y + yy, src:get(xx, yy)) end
  end
end

-- Frames stacked top to bottom into one strip.
function art.strip(frames)
  local s = art.canvas(frames[1].w, frames[1].h * #frames, 0xFFFFFF)
  for i, f in ipairs(frames) do s:paste(f, 0, (i - 1) * f.h) end
  return s
end

local function bmp_bytes(c)
  local rowBytes = (c.w * 3 + 3) // 4 * 4
  local pad = string.rep("\0", rowBytes - c.w * 3)
  local rows = {}
  for y = c.h - 1, 0, -1 do
    local row = {}
    for x = 0, c.w - 1 do
      local v = c:get(x, y)
      row[#row + 1] = string.char(v & 255, (v >> 8) & 255, (v >> 16) & 255)
    end
    rows[#rows + 1] = table.concat(row) .. pad
  end
  local bits = table.concat(rows)
  return string.pack("<c2I4I2I2I4", "BM", 14 + 40 + #bits, 0, 0, 14 + 40)
    .. string.pack("<I4i4i4I2I2I4I4i4i4I4I4", 40, c.w, c.h, 1, 24, 0, #bits, 2835, 2835, 0, 0) .. bits
end

-- Writes the canvas as dir/name.
function art.save(c, dir, name)
  local f = assert(io.open(dir .. "/" .. name, "wb"))
  f:write(bmp_bytes(c))
  f:close()
end

-- The face colours of the six looks of a toggle: normal, hover, pressed, on,
-- on under the pointer, on pressed; and a grey for disabled.
art.LOOKS = {
  art.rgb(70, 80, 110), art.rgb(100, 115, 160), art.rgb(40, 45, 65),
  art.rgb(30, 120, 70), art.rgb(50, 160, 100), art.rgb(20, 85, 50),
}
art.DISABLED = art.rgb(150, 150, 150)

-- The back colour of every picture.
art.BACK = art.rgb(230, 230, 230)

-- One 56 x 54 frame: a rounded face with a light dot (shifted when pressed)
-- above a band of the back colour, where the label goes.
function art.frame(face, pressed)
  local c = art.canvas(56, 54, art.BACK)
  c:rounded(4, 1, 48, 36, 6, art.rgb(30, 30, 40))
  c:rounded(5, 2, 46, 34, 5, face)
  local d = pressed and 1 or 0
  c:disc(22 + d, 9 + d, 12, 0xFFFFFF)
  return c
end

-- The folder the art goes to: the script's first argument.
function art.folder()
  local dir = arg and arg[1]
  if not dir then error("usage: tessel run --headless --png OUT.png PICTURE.lua ARTDIR", 0) end
  return dir
end

return art
