-- counts places whose flag is not set and whose value passes a test: the condition `not x[i] and (...)`
local done, value = {}, {}
local seed = 7
for i = 0, 999 do
  seed = (seed * 75 + 74) % 65537
  value[i] = seed % 1000
  done[i] = seed % 3 == 0
end
local count = 0
for k = 1, 5000 do
  for i = 0, 999 do
    if not done[i] and (value[i] > k % 700) then count = count + 1 end
  end
end
print(count)
