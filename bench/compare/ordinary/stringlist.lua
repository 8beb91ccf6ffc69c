-- a list of name=value lines searched from the start, as a string list is
local list = {}
for i = 1, 200 do list[#list + 1] = "opt" .. tostring(i) .. "=" .. tostring(i * 3) end
local function value(name)
  local prefix = name .. "="
  for _, line in ipairs(list) do
    if line:sub(1, #prefix) == prefix then return line:sub(#prefix + 1) end
  end
  return ""
end
local function indexOf(text)
  for i, line in ipairs(list) do
    if line == text then return i - 1 end
  end
  return -1
end
local total = 0
for k = 1, 40 do
  for i = 1, 200 do
    local name = "opt" .. tostring((i * 7) % 200 + 1)
    total = total + tonumber(value(name))
    if indexOf(name .. "=" .. tostring(i * 3)) >= 0 then total = total + 1 end
  end
end
print(total .. " " .. #list)
