-- screen: 232x112
-- Soft edges: the same round icons over a gradient wallpaper, in the top row
-- from a strip flattened over white with a 1-bit mask (jagged edges with a
-- light fringe, no shadow), in the bottom row from the strip with alpha (soft
-- edges and a translucent shadow). The second button of the top row is under
-- the pointer, the third of the bottom row pressed. Both strips are type 5:
-- normal, hover, pressed, mask.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")
local dir = art.folder()

local SIDE = 40
local SAMPLES = 4 -- a pixel's coverage from 4 x 4 samples

-- Pixels are 0xAARRGGBB, straight alpha.
local function argb(a, r, g, b) return (a << 24) | (r << 16) | (g << 8) | b end

-- The part of pixel (px, py), out of 255, inside the disc of centre (cx, cy)
-- and radius r, all in 1/SAMPLES pixel units.
local function coverage(px, py, cx, cy, r)
  local inside = 0
  for sy = 0, SAMPLES - 1 do
    for sx = 0, SAMPLES - 1 do
      local dx = (px * SAMPLES + sx) * 2 + 1 - cx * 2
      local dy = (py * SAMPLES + sy) * 2 + 1 - cy * 2
      if dx * dx + dy * dy <= 4 * r * r then inside = inside + 1 end
    end
  end
  return inside * 255 // (SAMPLES * SAMPLES)
end

-- The icon in one look: a disc of colour face with a white triangle, over a
-- shadow whose alpha fades with the distance from the disc's edge.
local function frame(face, pressed)
  local d = pressed and 1 or 0
  local cx, cy, r = (19 + d) * SAMPLES, (18 + d) * SAMPLES, 15 * SAMPLES
  local f = {}
  for y = 0, SIDE - 1 do
    for x = 0, SIDE - 1 do
      -- The shadow: 3 pixels down and right, 4 pixels of fall-off.
      local dx, dy = x * SAMPLES + SAMPLES // 2 - (cx + 3 * SAMPLES), y * SAMPLES + SAMPLES // 2 - (cy + 3 * SAMPLES)
      local dist = math.sqrt(dx * dx + dy * dy) / SAMPLES - r / SAMPLES
      local shadow = 0
      if dist < 0 then shadow = 110 elseif dist < 4 then shadow = math.floor(110 * (4 - dist) / 4) end
      local a = coverage(x, y, cx, cy, r)
      local fr, fg, fb = (face >> 16) & 255, (face >> 8) & 255, face & 255
      -- The white triangle: points right, in the disc's middle.
      local tx, ty = x - (14 + d), y - (10 + d)
      if tx >= 0 and tx < 13 and ty >= 0 and ty < 17 and 2 * tx <= 17 - math.abs(2 * ty - 16) then
        fr, fg, fb = 255, 255, 255
      end
      -- The disc over the shadow (black), straight alpha.
      local outA = a + shadow * (255 - a) // 255
      local k = function(c) return outA == 0 and 0 or (c * a) // outA end
      f[#f + 1] = argb(outA, k(fr), k(fg), k(fb))
    end
  end
  return f
end

local looks = { frame(art.rgb(40, 110, 200), false), frame(art.rgb(70, 150, 240), false),
                frame(art.rgb(25, 70, 140), true) }

-- The mask frame: black where alpha reaches 128.
local mask = {}
for i = 1, SIDE * SIDE do
  local a = 0
  for _, f in ipairs(looks) do a = math.max(a, f[i] >> 24) end
  mask[i] = a >= 128 and 0xFF000000 or 0xFFFFFFFF
end

-- A 32-bit bitmap with a V5 header and an alpha mask, rows bottom-up.
local function save_alpha(frames, name)
  local rows = {}
  local h = SIDE * #frames
  for y = h - 1, 0, -1 do
    local f = frames[y // SIDE + 1]
    local row = {}
    for x = 0, SIDE - 1 do
      local v = f[(y % SIDE) * SIDE + x + 1]
      row[#row + 1] = string.pack("<I4", v)
    end
    rows[#rows + 1] = table.concat(row)
  end
  local bits = table.concat(rows)
  local header = string.pack("<I4i4i4I2I2I4I4i4i4I4I4", 124, SIDE, h, 1, 32, 3, #bits, 2835, 2835, 0, 0)
    .. string.pack("<I4I4I4I4I4", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x73524742)
  header = header .. string.rep("\0", 108 - #header) .. string.pack("<I4", 4) .. string.rep("\0", 12)
  local file = assert(io.open(dir .. "/" .. name, "wb"))
  file:write(string.pack("<c2I4I2I2I4", "BM", 14 + 124 + #bits, 0, 0, 14 + 124) .. header .. bits)
  file:close()
end

-- The same art flattened over white, as a 24-bit strip.
local function save_flat(frames, name)
  local c = art.canvas(SIDE, SIDE * #frames, 0xFFFFFF)
  for k, f in ipairs(frames) do
    for i = 1, SIDE * SIDE do
      local v = f[i]
      local a = v >> 24
      local over = function(s) return (s * a + 255 * (255 - a) + 127) // 255 end
      c:set((i - 1) % SIDE, (k - 1) * SIDE + (i - 1) // SIDE,
            art.rgb(over((v >> 16) & 255), over((v >> 8) & 255), over(v & 255)))
    end
  end
  art.save(c, dir, name)
end

save_alpha({ looks[1], looks[2], looks[3], mask }, "soft.bmp")
save_flat({ looks[1], looks[2], looks[3], mask }, "hard.bmp")

-- The wallpaper: a gradient from teal to sand, left to right.
local paper = art.canvas(232, 56, 0)
for x = 0, 231 do
  local t = x * 255 // 231
  local color = art.rgb(30 + t * 190 // 255, 110 + t * 90 // 255, 120 - t * 40 // 255)
  for y = 0, 55 do paper:set(x, y, color) end
end
art.save(paper, dir, "paper.bmp")

host.form { width = 232, height = 112 }
local rows = {}
for row, file in ipairs { "hard.bmp", "soft.bmp" } do
  local c = host.control { x = 0, y = (row - 1) * 56, width = 232, height = 56 }
  c.BitmapPath = dir
  c.Wallpaper = "paper.bmp"
  c:StartForm("F")
  for i = 1, 4 do c:AddButton("B" .. i, "5," .. file .. "," .. (12 + (i - 1) * 54) .. ",6") end
  c:OpenForm("F")
  rows[row] = c
end
host.move(12 + 54 + 20, 26)       -- top row: the second under the pointer
host.move(12 + 108 + 20, 56 + 26)
host.down("left")                 -- bottom row: the third pressed
