local a = {}
for i = 0, 999 do a[i] = i % 7 end
for j = 1, 2000 do
  for i = 1, 999 do
    a[i] = (a[i - 1] + a[i] + j) % 1000
  end
end
local l = {}
for i = 0, 99 do l[#l + 1] = tostring(a[i * 10]) end
local s = 0
for i = 1, #l do s = s + tonumber(l[i]) end
print(s)
