-- splits lines of comma-separated fields, quoted fields among them, and adds up the numeric ones
local lines = {}
for i = 0, 49 do
  lines[i] = tostring(i * 17) .. ',"name ' .. tostring(i) .. ', the ' .. tostring(i % 7) .. 'th",' ..
             tostring(i * i) .. ',x' .. tostring(i) .. ',' .. tostring(1000 - i) .. ',"",42'
end
local sum, fields, texts = 0, 0, 0
local function isDigit(c) return c >= "0" and c <= "9" end
local function numberOf(f)
  local n = 0
  local ok = #f > 0
  for i = 1, #f do
    local c = f:sub(i, i)
    if isDigit(c) then n = n * 10 + c:byte() - ("0"):byte() else ok = false end
  end
  if ok then return n else return -1 end
end
local function splitLine(s)
  local f = ""
  local quoted = false
  for i = 1, #s + 1 do
    local c
    if i > #s then c = "," else c = s:sub(i, i) end
    if c == '"' then
      quoted = not quoted
    elseif c == "," and not quoted then
      fields = fields + 1
      local n = numberOf(f)
      if n >= 0 then sum = sum + n else texts = texts + 1 end
      f = ""
    else
      f = f .. c
    end
  end
end
for k = 1, 300 do
  for i = 0, 49 do splitLine(lines[i]) end
end
print(sum .. " " .. fields .. " " .. texts)
