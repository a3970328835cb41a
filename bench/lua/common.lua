-- Times a case the way the interpreter benchmark does: the best of a few
-- runs, printed as "<name> <milliseconds>".
local M = {}
function M.time(name, work, runs)
  local best = math.huge
  for _ = 1, runs or 5 do
    local start = os.clock()
    work()
    local elapsed = os.clock() - start
    if elapsed < best then best = elapsed end
  end
  print(string.format("%s %.3f", name, best * 1000))
end
return M
