-- The Lua twins of the interpreter benchmarks (bench/VM_bench.cpp).
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local common = require("common")

common.time("BM_CountingLoop", function()
  local i, s = 0, 0.0
  while i < 10000000 do
    s = s + i * 0.5
    i = i + 1
  end
  return s
end)

local fib
fib = function(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
common.time("BM_Fib27", function() return fib(27) end)

common.time("BM_StringConcat", function()
  local s = ""
  local i = 0
  while i < 20000 do
    s = s .. "ab"
    i = i + 1
  end
  return s
end)

common.time("BM_ArrayFillSum", function()
  local a = {}
  local i = 0
  while i < 1000000 do
    a[i] = i
    i = i + 1
  end
  local sum = 0.0
  i = 0
  while i < 1000000 do
    sum = sum + a[i]
    i = i + 1
  end
  return sum
end)

local self = {x = 0}
common.time("BM_InstanceVariable", function()
  self.x = 0
  local i = 0
  while i < 1000000 do
    self.x = self.x + 1
    i = i + 1
  end
  return self.x
end)

local instances = {}
for k = 1, 1000 do instances[k] = {x = 0} end
common.time("BM_WithInstances", function()
  local i = 0
  while i < 1000 do
    for k = #instances, 1, -1 do
      local o = instances[k]
      o.x = o.x + 1
    end
    i = i + 1
  end
end)
