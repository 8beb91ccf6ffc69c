local m = {}
for i = 0, 99 do
  m[i] = {}
  for j = 0, 99 do m[i][j] = i + j end
end
for k = 1, 100 do
  for i = 1, 99 do
    local row, up = m[i], m[i - 1]
    for j = 1, 99 do
      row[j] = (up[j] + row[j - 1] + k) & 4095
    end
  end
end
local s = 0
for i = 0, 99 do
  for j = 0, 99 do s = s + m[i][j] end
end
print(s)
