local a, b, c = {}, {}, {}
for i = 0, 59 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 0, 59 do
    a[i][j] = (i + j) % 10
    b[i][j] = (i * j) % 7
  end
end
for r = 1, 25 do
  for i = 0, 59 do
    for j = 0, 59 do
      local s = 0
      for k = 0, 59 do s = s + a[i][k] * b[k][j] end
      c[i][j] = s + r
    end
  end
end
local check = 0
for i = 0, 59 do
  for j = 0, 59 do check = (check * 7 + c[i][j]) % 1000003 end
end
print(check)
