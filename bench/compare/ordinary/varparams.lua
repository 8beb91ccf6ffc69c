local function divMod(a, b)
  return a // b, a % b
end
local function swap(x, y)
  return y, x
end
local function accumulate(sum, value)
  return sum + value
end
local s, a, b = 0, 1, 2
for i = 1, 900000 do
  local q, r = divMod(i * 7, 13)
  s = accumulate(s, math.fmod(q - r, 100))
  if r > 6 then a, b = swap(a, b) end
  s = accumulate(s, a)
end
print(s .. " " .. a .. " " .. b)
