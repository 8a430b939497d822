-- The resident memory of a long-running host that makes and destroys
-- toolbars while one of their art files is missing: each toolbar's AddButton
-- shows a message box, whose text the host keeps for host.messages(). The
-- memory stays flat once the kept texts reach their bound.
--
--   build/bin/tessel run --headless bench/message_memory.lua [TOOLBARS]
--
-- Prints the resident set at the start and at each sixth of the run, in kB,
-- then the growth from the first sixth to the end.
local toolbars = math.tointeger(tonumber(arg[1] or "300000")) or 300000
local function resident_kb()
  local f = assert(io.open("/proc/self/status"))
  local status = f:read("a")
  f:close()
  return math.tointeger(tonumber(status:match("VmRSS:%s*(%d+)")))
end

local step = math.max(toolbars // 6, 1)
local first, last
print(("toolbars %7d  resident %7d kB"):format(0, resident_kb()))
for i = 1, toolbars do
  local c = host.control { x = 0, y = 0, width = 100, height = 30 }
  c:StartForm("Main")
  c:AddButton("Play", "2,missing.bmp,0,0")
  host.destroy(c)
  if i % step == 0 then
    local kb = resident_kb()
    first, last = first or kb, kb
    print(("toolbars %7d  resident %7d kB"):format(i, kb))
  end
end
print(("growth after the first sixth %d kB; boxes kept %d"):format(last - first, #host.messages()))
