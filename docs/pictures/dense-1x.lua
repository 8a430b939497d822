-- screen: 160x40
-- The dense-screen toolbar at 1 x: the art as drawn for an ordinary screen.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local toolbar = dofile(PICTURES .. "/dense-toolbar.lua")
local dir = toolbar.art.folder()
toolbar.write(dir, false)
host.form { width = 160, height = 40 }
toolbar.show(dir, 0, 0)
