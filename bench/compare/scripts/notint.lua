-- counts places whose flag is not set and whose value passes a test, the flags integers 0 and 1: the condition
-- `not x[i] and (...)` over integer elements, bitwise as the script's is (only -1 counts as true)
local done, value = {}, {}
local seed = 7
for i = 0, 999 do
  seed = (seed * 75 + 74) % 65537
  value[i] = seed % 1000
  if seed % 3 == 0 then done[i] = 1 else done[i] = 0 end
end
local count = 0
for k = 1, 5000 do
  for i = 0, 999 do
    if (~done[i]) & (value[i] > k % 700 and -1 or 0) == -1 then count = count + 1 end
  end
end
print(count)
