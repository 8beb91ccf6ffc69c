local x, y = 0.0, 1.0
for i = 1, 3000000 do
  x = x + 1.0 / i
  y = y * 0.999999 + x * 0.5 - i / 4000000
end
print(math.tointeger(x * 1000 // 1) .. ' ' .. math.tointeger(y >= 0 and y // 1 or -((-y) // 1)))
