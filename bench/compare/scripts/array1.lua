local a = {}
for i = 0, 999 do a[i] = i end
for j = 1, 2000 do
  for i = 1, 999 do
    a[i] = (a[i] + a[i - 1]) & 1023
  end
end
local s = 0
for i = 0, 999 do s = s + a[i] end
print(s)
