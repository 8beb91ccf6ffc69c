local flags = {}
for i = 0, 1000000 do flags[i] = false end
for i = 2, 1000000 do flags[i] = true end
local count = 0
for i = 2, 1000000 do
  if flags[i] then
    count = count + 1
    local j = i + i
    while j <= 1000000 do
      flags[j] = false
      j = j + i
    end
  end
end
print(count)
