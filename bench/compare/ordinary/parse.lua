local parts = {}
for i = 1, 200 do parts[#parts + 1] = tostring(i * 37 % 1000) .. "," end
local line = table.concat(parts)
local total = 0
for k = 1, 2000 do
  local n = 0
  for i = 1, #line do
    local ch = line:sub(i, i)
    if ch == "," then
      total = total + n
      n = 0
    else
      n = n * 10 + string.byte(ch) - string.byte("0")
    end
  end
end
print(total)
