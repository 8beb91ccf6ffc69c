-- counts places whose flag is not set and whose value passes a test, the flags the reals 0.5 and 1.5: the
-- condition `not x[i] and (...)` over real elements, as the script's: the nearest integer (a half to the even
-- one), complemented, and with the test's -1 or 0; only -1 counts as true
local function round(x)
  local f = math.floor(x)
  local d = x - f
  if d > 0.5 or (d == 0.5 and f % 2 == 1) then return f + 1 end
  return f
end
local done, value = {}, {}
local seed = 7
for i = 0, 999 do
  seed = (seed * 75 + 74) % 65537
  value[i] = seed % 1000
  if seed % 3 == 0 then done[i] = 1.5 else done[i] = 0.5 end
end
local count = 0
for k = 1, 5000 do
  for i = 0, 999 do
    if (~round(done[i])) & (value[i] > k % 700 and -1 or 0) == -1 then count = count + 1 end
  end
end
print(count)
