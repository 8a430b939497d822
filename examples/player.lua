-- A media-player toolbar: play, pause and stop as a radio group, a repeat
-- toggle, a round eject button that is hit only inside its circle, labels with
-- a shadow, tooltips and a wallpaper, every bitmap taken from one bundle.
--
--   tessel run examples/player.lua [ARTDIR]
--
-- ARTDIR holds player.rg (made by examples/make_art.lua; the build puts it in
-- build/examples-art, the default). Other scripts load this one with dofile
-- after setting PLAYER_ART, and get the toolbar back.

local here = (arg and arg[0] or ""):match("^(.*)/[^/]*$") or "."
local art = PLAYER_ART or (arg and arg[1]) or (here .. "/../build/examples-art")

local player = { events = {} }

-- Where things are, in screen coordinates: the form fills the screen, so the
-- control's corner is the place to add.
player.origin = { x = 16, y = 16 }
player.buttons = {
  Play = { x = 8, y = 8 },
  Pause = { x = 60, y = 8 },
  Stop = { x = 112, y = 8 },
  ["Repeat"] = { x = 176, y = 8 },
  Eject = { x = 264, y = 8 },
}
-- The screen point at the middle of a button.
function player.centre(name)
  local b = player.buttons[name]
  return player.origin.x + b.x + 24, player.origin.y + b.y + 24
end

host.form { title = "Tessel media player" }
local c = host.control { x = player.origin.x, y = player.origin.y, width = 320, height = 64 }
player.control = c

c.BitmapPath = art
c.BitmapResource = "player.rg"
c.Wallpaper = "wallpaper.bmp"
c.ShowToolTip = true
c.LabelShadow = true
c.LabelForeColor = 0xFFFFFF
c.LabelShadowColor = 0x000000
c.LabelFontSize = 11
c.LabelFontBold = true
c.LabelAlignVert = tessel.LabelAlignVertRight -- the bottom: "Right" means bottom here
c.LabelMarginVert = 3

c:StartForm("Player")
for _, name in ipairs { "Play", "Pause", "Stop", "Repeat" } do
  local b = player.buttons[name]
  -- Type 3: six looks, a toggle.
  c:AddButton(name, ("3,%s.bmp,%d,%d"):format(name:lower(), b.x, b.y))
  c:SetButtonLabel(name, name)
end
-- Type 9: three looks and a mask; the pointer hits it only inside the circle.
c:AddButton("Eject", ("9,eject.bmp,%d,%d"):format(player.buttons.Eject.x, player.buttons.Eject.y))
c:EndForm()

c:SetButtonToolTip("Play", "Play")
c:SetButtonToolTip("Pause", "Pause")
c:SetButtonToolTip("Stop", "Stop")
c:SetButtonToolTip("Repeat", "Repeat the playlist")
c:SetButtonToolTip("Eject", "Eject")
c:SetButtonGroup("Play;Pause;Stop")
-- Stop starts on: its flag keeps clicks on it from doing anything, and the
-- on state gives it the on look (a radio member without the toggle mark
-- shows its on look only through its state).
c:SetButtonOn("Stop", 1)
c:SetButtonState("Stop", 2, false)
c:OpenForm("Player")

-- Every event is printed and kept, in order.
local function log(event)
  return function(name, index, flags)
    local line = flags and ("%s %s flags=%d"):format(event, name, flags) or ("%s %s"):format(event, name)
    player.events[#player.events + 1] = line
    if not PLAYER_QUIET then print(line) end
  end
end
for _, event in ipairs { "ButtonDown", "ButtonUp", "ButtonMouseMove", "ButtonPress", "ButtonGotFocus",
  "ButtonLostFocus", "ButtonPress2" } do
  c[event] = log(event)
end

-- What a player does with the presses.
player.playing = "Stop"
player.repeating = false
c.ButtonPress = function(name, index)
  log("ButtonPress")(name, index)
  if name == "Play" or name == "Pause" or name == "Stop" then
    player.playing = name
  elseif name == "Repeat" then
    player.repeating = c:GetButtonOn("Repeat") == 1
  end
end

host.idle()
return player
