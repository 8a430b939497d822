-- The media player driven headless through the steps that the desktop test
-- takes with the real pointer, writing the screen after each one: what the
-- desktop must show.
--   tessel run --headless reference.lua ARTDIR PLAYER OUTDIR
PLAYER_ART = arg[1]
PLAYER_QUIET = true
dofile(arg[2])
local out = arg[3]
host.snapshot(out .. "/initial.png")
host.move(48, 48)
host.snapshot(out .. "/hover.png")
host.wait(1600)
host.snapshot(out .. "/tooltip.png")
host.down("left")
host.up("left")
host.snapshot(out .. "/clicked.png")
host.move(600, 400)
host.wait(400)
host.snapshot(out .. "/away.png")
