-- screen: 248x62
-- A radio group of three toggles (type 3) after a click on the second: it is
-- on, and the member that was on before has gone off.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")
local dir = art.folder()

local frames = {}
for i, face in ipairs(art.LOOKS) do frames[i] = art.frame(face, i == 3 or i == 6) end
art.save(art.strip(frames), dir, "toggle.bmp")

host.form { width = 248, height = 62 }
local c = host.control { x = 0, y = 0, width = 248, height = 62 }
c.BackColor = 0xE6E6E6
c:ResetControl() -- a new back colour shows from the next composition of the background
c.BitmapPath = dir
c.LabelFontSize = 11
c.LabelAlignVert = tessel.LabelAlignVertRight
c.LabelMarginVert = 1
c:StartForm("F")
for i, name in ipairs { "Play", "Pause", "Stop" } do
  c:AddButton(name, ("3,toggle.bmp,%d,4"):format(18 + (i - 1) * 74))
  c:SetButtonLabel(name, name)
end
c:SetButtonGroup("Play;Pause;Stop")
c:OpenForm("F")
c:SetButtonOn("Stop", 1)
c:PressButton("Pause")
