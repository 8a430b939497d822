-- screen: 248x62
-- The automatic border on a one-frame button (type 1): nothing at rest, raised
-- under the pointer, sunken and shifted one pixel while pressed. (A control
-- wider and higher than a quarter of the screen's width is cut to a square,
-- so each control here is at most 62 pixels high on a 248-pixel screen.)
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")
local dir = art.folder()

art.save(art.frame(art.LOOKS[1], false), dir, "plain.bmp")

host.form { width = 248, height = 62 }
local names = { "rest", "hover", "pressed" }
for i = 1, 3 do
  local c = host.control { x = (i - 1) * 82, y = 0, width = 82, height = 62 }
  c.BackColor = 0xE6E6E6
  c:ResetControl() -- a new back colour shows from the next composition of the background
  c.BitmapPath = dir
  c.AutoButtonBorder = true
  c.BorderHighlightColor = 0xFFFFFF
  c.BorderShadowColor = 0x000000
  c.LabelFontSize = 11
  c.LabelAlignVert = tessel.LabelAlignVertRight
  c.LabelMarginVert = 1
  c:StartForm("F")
  c:AddButton("B", "1,plain.bmp,13,4")
  c:SetButtonLabel("B", names[i])
  c:OpenForm("F")
end
host.move(82 + 41, 20)
host.move(2 * 82 + 41, 20)
host.down("left")
