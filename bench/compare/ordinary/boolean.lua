local function daysIn(m, y)
  local leap = (y % 4 == 0 and y % 100 ~= 0) or y % 400 == 0
  if m == 2 then
    if leap then return 29 else return 28 end
  elseif m == 4 or m == 6 or m == 9 or m == 11 then
    return 30
  else
    return 31
  end
end
local total = 0
for y = 1, 50000 do
  for m = 1, 12 do total = total + daysIn(m, y) end
end
local count = 0
local a, b, c = false, true, false
for i = 1, 1000000 do
  if (a or b) and not (a and b) then count = count + 1 end
  if a ~= b then count = count + 2 end
  if not a then count = count + 3 end
  if a ~= c then count = count + 4 end
  a = i % 3 == 0
  b = i % 5 == 0
  c = not c
end
print(total .. " " .. count)
