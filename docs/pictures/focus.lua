-- screen: 248x62
-- The keyboard focus ring on the second of three buttons, after Tab and
-- Right: dotted, one pixel inside the button, black over light pixels and
-- white over dark ones.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")
local dir = art.folder()

local frames = {}
for i = 1, 3 do frames[i] = art.frame(art.LOOKS[i], i == 3) end
art.save(art.strip(frames), dir, "push.bmp")

host.form { width = 248, height = 62 }
local c = host.control { x = 0, y = 0, width = 248, height = 62 }
c:ResetControl()  -- a new BackColor shows from the composition a reset brings
c.BackColor = 0xE6E6E6
c.BitmapPath = dir
c.LabelFontSize = 11
c.LabelAlignVert = tessel.LabelAlignVertRight
c.LabelMarginVert = 1
c:StartForm("F")
for i, name in ipairs { "Open", "Save", "Print" } do
  c:AddButton(name, ("2,push.bmp,%d,4"):format(18 + (i - 1) * 74))
  c:SetButtonLabel(name, name)
end
c:OpenForm("F")
host.key("Tab")
host.key("Right")
