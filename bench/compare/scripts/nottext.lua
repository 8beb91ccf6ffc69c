-- counts places whose flag is not set and whose value passes a test, the flags the texts 'True' and 'False':
-- the condition `not x[i] and (...)` over text elements
local done, value = {}, {}
local seed = 7
for i = 0, 999 do
  seed = (seed * 75 + 74) % 65537
  value[i] = seed % 1000
  if seed % 3 == 0 then done[i] = "True" else done[i] = "False" end
end
local count = 0
for k = 1, 5000 do
  for i = 0, 999 do
    if done[i] ~= "True" and (value[i] > k % 700) then count = count + 1 end
  end
end
print(count)
