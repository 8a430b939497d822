-- The media player with an error a person sees: pressing Eject opens a form
-- that does not exist, and the control reports it in a message box.
--   tessel run errors.lua ARTDIR PLAYER
PLAYER_ART = arg[1]
local player = dofile(arg[2])
-- Placed in the corner, clear of the box in the middle of the screen.
host.form { x = 0, y = 0, width = 352, height = 96 }
local c = player.control
local press = c.ButtonPress
c.ButtonPress = function(name, index)
  press(name, index)
  if name == "Eject" then
    print("opening NoSuchForm")
    c:OpenForm("NoSuchForm")
    print("box closed")
  end
end
print("ready")
