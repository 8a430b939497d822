-- The toolbar of the dense-screen pictures, shared by dense-1x.lua,
-- dense-repeated.lua and dense-2x.lua: three buttons (type 2: normal, under
-- the pointer, pressed) with a label under each icon. Its art is drawn with
-- the same shapes at k times their size, so NAME@2x.bmp has twice the detail
-- of NAME.bmp instead of its pixels repeated.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")

local W, H = 50, 40 -- a button, in pixels

-- A shape given by inside(u, v), u and v from 0 to 1 across a box, sampled at
-- each pixel's centre; all integer arithmetic (u = num / den).
local function shape(c, x, y, w, h, color, inside)
  for py = y, y + h - 1 do
    for px = x, x + w - 1 do
      if inside(2 * (px - x) + 1, 2 * (py - y) + 1, 2 * w, 2 * h) then c:set(px, py, color) end
    end
  end
end

local icons = {
  play = function(u, v, du, dv) -- a triangle pointing right
    return u * dv * 2 <= du * (dv - math.abs(2 * v - dv))
  end,
  stop = function(u, v, du, dv) -- a square with rounded-off corners
    local a, b = math.abs(2 * u - du) * dv, math.abs(2 * v - dv) * du
    return a + b <= du * dv * 3 // 2
  end,
  eject = function(u, v, du, dv) -- a triangle pointing up over a bar
    if v * 10 >= dv * 8 then return true end
    return v * 10 < dv * 6 and math.abs(2 * u - du) * dv * 6 <= du * v * 10
  end,
}

local faces = { art.rgb(70, 80, 110), art.rgb(100, 115, 160), art.rgb(40, 45, 65) }

-- One frame at scale k: a rounded plate with the icon, the band below it left
-- for the label.
local function frame(k, icon, look)
  local c = art.canvas(W * k, H * k, art.BACK)
  c:rounded(7 * k, 1 * k, 36 * k, 26 * k, 6 * k, art.rgb(30, 30, 40))
  c:rounded(8 * k, 2 * k, 34 * k, 24 * k, 5 * k, faces[look])
  local d = look == 3 and k or 0
  shape(c, 18 * k + d, 7 * k + d, 14 * k, 14 * k, 0xFFFFFF, icons[icon])
  return c
end

-- Writes NAME.bmp for every icon, and NAME@2x.bmp too when dense is true.
local function write(dir, dense)
  for name in pairs(icons) do
    for k = 1, dense and 2 or 1 do
      local frames = { frame(k, name, 1), frame(k, name, 2), frame(k, name, 3) }
      art.save(art.strip(frames), dir, name .. (k == 2 and "@2x" or "") .. ".bmp")
    end
  end
end

-- The toolbar as a control at (x, y), the pointer over its middle button.
local function show(dir, x, y)
  local c = host.control { x = x, y = y, width = 3 * W + 10, height = H }
  c.BackColor = 0xE6E6E6
  c.BitmapPath = dir
  c.LabelFontSize = 11
  c.LabelAlignVert = tessel.LabelAlignVertRight
  c.LabelMarginVert = 1
  c:StartForm("F")
  for i, name in ipairs({ "play", "stop", "eject" }) do
    c:AddButton(name, ("2,%s.bmp,%d,0"):format(name, 4 + (i - 1) * W))
    c:SetButtonLabel(name, name:sub(1, 1):upper() .. name:sub(2))
  end
  c:OpenForm("F")
  host.move(x + 4 + W + W // 2, y + 14)
  return c
end

return { write = write, show = show, width = 3 * W + 10, height = H, art = art }
