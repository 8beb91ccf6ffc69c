local function ack(m, n)
  if m == 0 then return n + 1
  elseif n == 0 then return ack(m - 1, 1)
  else return ack(m - 1, ack(m, n - 1)) end
end
local function ways(n, largest)
  if n == 0 then return 1
  elseif n < 0 or largest == 0 then return 0
  else return ways(n - largest, largest) + ways(n, largest - 1) end
end
print(ack(2, 500) .. " " .. ack(3, 7) .. " " .. ways(53, 22))
