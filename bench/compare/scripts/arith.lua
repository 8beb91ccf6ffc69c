local s, i = 0, 0
while i < 3000000 do
  local t = (i * 7 + 3) // 5 - i % 9
  local u = ((t << 3) ~ (i >> 2)) & 65535
  u = u | (~i & 255)
  s = (s + u - t + (-t & 15)) & 16777215
  i = i + 1
end
print(s)
