-- counts places whose flag is not set and whose value passes a test, only the set flags assigned: the condition
-- `not x[i] and (...)` over elements that were never assigned and true ones
local done, value = {}, {}
local seed = 7
for i = 0, 999 do
  seed = (seed * 75 + 74) % 65537
  value[i] = seed % 1000
  if seed % 3 == 0 then done[i] = true end
end
local count = 0
for k = 1, 5000 do
  for i = 0, 999 do
    if not done[i] and (value[i] > k % 700) then count = count + 1 end
  end
end
print(count)
