-- screen: 372x62
-- The six looks of a toggle button (type 3): normal, under the pointer,
-- pressed, on, on under the pointer, on and pressed. Each sits in a control of
-- its own, so that one pointer can hover or press several at once.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")
local dir = art.folder()

local frames = {}
for i, face in ipairs(art.LOOKS) do frames[i] = art.frame(face, i == 3 or i == 6) end
art.save(art.strip(frames), dir, "toggle.bmp")

host.form { width = 372, height = 62 }
local names = { "normal", "hover", "pressed", "on", "on hover", "on press" }
local controls = {}
for i = 1, 6 do
  local c = host.control { x = (i - 1) * 62, y = 0, width = 62, height = 62 }
  c.BackColor = 0xE6E6E6 -- art.BACK, as 0x00BBGGRR
  c:ResetControl() -- a new back colour shows from the next composition of the background
  c.BitmapPath = dir
  c.LabelFontSize = 11
  c.LabelAlignVert = tessel.LabelAlignVertRight
  c.LabelMarginVert = 1
  c:StartForm("F")
  c:AddButton("B", "3,toggle.bmp,3,4")
  c:SetButtonLabel("B", names[i])
  if i >= 4 then c:SetButtonOn("B", 1) end
  c:OpenForm("F")
  if i >= 4 then c:SetButtonState("B", 2, true) end
  controls[i] = c
end
host.move(2 * 62 - 31, 20)       -- hover
host.move(5 * 62 - 31, 20)       -- on, hover
host.move(3 * 62 - 31, 20)
host.down("left")                -- pressed
host.move(6 * 62 - 31, 20)
host.down("left")                -- on, pressed
