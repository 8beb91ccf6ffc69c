local buckets = {}
for i = 0, 255 do buckets[i] = 0 end
for i = 1, 100000 do
  local w = "key" .. tostring(i * 7919 % 100003) .. "_item"
  local h = 0
  for j = 1, #w do
    h = (h * 31 + string.byte(w:sub(j, j))) % 1000003
  end
  buckets[h % 256] = buckets[h % 256] + 1
end
local largest, used = 0, 0
for i = 0, 255 do
  if buckets[i] > largest then largest = buckets[i] end
  if buckets[i] > 0 then used = used + 1 end
end
print(largest .. " " .. used)
