-- A form switcher: two button sets in one control, and a handler that opens
-- the other one when its arrow is pressed.
--
--   tessel run examples/switcher.lua [ARTDIR]
--
-- ARTDIR holds next.bmp, back.bmp and dot.bmp (made by examples/make_art.lua;
-- by default build/examples-art). The bitmaps are files here, not a bundle.

local here = (arg and arg[0] or ""):match("^(.*)/[^/]*$") or "."
local art = SWITCHER_ART or (arg and arg[1]) or (here .. "/../build/examples-art")

local switcher = { opened = {} }

host.form { title = "Tessel form switcher" }
local c = host.control { x = 16, y = 16, width = 200, height = 44 }
switcher.control = c
c.BitmapPath = art
c.BackColor = 0xC0C0C0
c.ShowToolTip = true

-- Type 2: normal, hover and pressed looks.
c:StartForm("Main")
c:AddButton("Next", "2,next.bmp,8,8")
c:AddButton("One", "2,dot.bmp,80,8")
c:AddButton("Two", "2,dot.bmp,116,8")
c:SetButtonToolTip("Next", "Show the tools")

c:StartForm("Tools")
c:AddButton("Back", "2,back.bmp,8,8")
c:AddButton("Three", "2,dot.bmp,80,8")
c:SetButtonToolTip("Back", "Back to the main buttons")
c:EndForm()

local function open(form)
  if c:OpenForm(form) == 1 then
    switcher.current = form
    switcher.opened[#switcher.opened + 1] = form
    if not SWITCHER_QUIET then print("opened " .. form) end
  end
end

c.ButtonPress = function(name)
  if not SWITCHER_QUIET then print("ButtonPress " .. name) end
  if name == "Next" then open("Tools") elseif name == "Back" then open("Main") end
end

open("Main")
host.idle()
return switcher
