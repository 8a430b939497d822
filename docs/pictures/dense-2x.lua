-- screen: 160x40
-- scale: 2
-- The dense-screen toolbar at --scale 2 with @2x art beside the 1 x art: the
-- icons come from NAME@2x.bmp and the labels are rasterised at twice their
-- size, so the picture has twice the detail of dense-1x.png.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local toolbar = dofile(PICTURES .. "/dense-toolbar.lua")
local dir = toolbar.art.folder()
toolbar.write(dir, true)
host.form { width = 160, height = 40 }
toolbar.show(dir, 0, 0)
