local function mix(a, b, c)
  local t = a * 3 + b
  return t - c
end
local s = 0
for i = 1, 1000000 do
  s = s + mix(i & 7, i % 5, 3)
end
print(s)
