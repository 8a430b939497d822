-- screen: 306x156
-- Where a label goes: the nine pairs of horizontal alignment (0 left, 1 centre,
-- 2 right) and vertical alignment (0 top, 1 centre, 2 bottom), with the
-- default margins of 5 pixels. One control a row.
local PICTURES = arg[0]:match("^(.*)/[^/]*$") or "."
local art = dofile(PICTURES .. "/art.lua")
local dir = art.folder()

local face = art.canvas(96, 46, art.BACK)
face:rounded(0, 0, 96, 46, 6, art.rgb(30, 30, 40))
face:rounded(1, 1, 94, 44, 5, art.rgb(200, 210, 235))
art.save(face, dir, "face.bmp")

host.form { width = 306, height = 156 }
for v = 0, 2 do
  local c = host.control { x = 0, y = v * 52, width = 306, height = 52 }
  c.BackColor = 0xE6E6E6
  c:ResetControl() -- a new back colour shows from the next composition of the background
  c.BitmapPath = dir
  c.LabelFontSize = 11
  c:StartForm("F")
  for h = 0, 2 do
    local name = ("L%d"):format(h)
    c:AddButton(name, ("1,face.bmp,%d,3"):format(4 + h * 100))
    -- The label properties are the defaults SetButtonLabel appends to the text.
    c.LabelAlignHorz = h
    c.LabelAlignVert = v
    c:SetButtonLabel(name, ("h%d v%d"):format(h, v))
  end
  c:OpenForm("F")
end
