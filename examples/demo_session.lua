-- The scripted session of `make demo`: the media player, headless, driven
-- like a user would: hover over Play, wait for its tooltip, click Play, click
-- Repeat. Every event the toolbar receives is printed as it comes.
--
--   tessel run --headless --png demo.png examples/demo_session.lua [ARTDIR]

PLAYER_ART = arg[1]
local here = arg[0]:match("^(.*)/[^/]*$") or "."
local player = dofile(here .. "/player.lua")

local function step(text) print(("-- %s (t=%d ms)"):format(text, host.now())) end

step("hover over Play")
host.move(player.centre("Play"))
step("wait for the tooltip")
host.wait(1600)
step("click Play")
host.click(player.centre("Play"))
step("click Repeat")
host.click(player.centre("Repeat"))
-- Step off and back on, so that the picture shows Repeat's tooltip.
host.move(2, 2)
host.wait(400)
host.move(player.centre("Repeat"))
host.wait(1600)

print(("playing: %s, repeat: %s"):format(player.playing, tostring(player.repeating)))
for _, text in ipairs(host.messages()) do print("message box seen: " .. text) end
