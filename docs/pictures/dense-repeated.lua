-- screen: 320x80
-- The dense-screen toolbar at twice its size with every pixel repeated, as a
-- dense screen showed it before --scale drew at the device resolution: the
-- 1 x toolbar is drawn, read back pixel by pixel and shown enlarged as a
-- wallpaper.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local toolbar = dofile(PICTURES .. "/dense-toolbar.lua")
local art = toolbar.art
local dir = art.folder()
toolbar.write(dir, false)
host.form { width = 320, height = 80 }
local small = toolbar.show(dir, 0, 0)
local w, h = 160, 40
local big = art.canvas(2 * w, 2 * h, art.BACK)
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local bgr = host.pixel(x, y)
    big:fill(2 * x, 2 * y, 2, 2, ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | (bgr >> 16))
  end
end
host.destroy(small)
host.move(319, 79)
art.save(big, dir, "enlarged.bmp")
local c = host.control { x = 0, y = 0, width = 2 * w, height = 2 * h }
c.BitmapPath = dir
c.Wallpaper = "enlarged.bmp"
