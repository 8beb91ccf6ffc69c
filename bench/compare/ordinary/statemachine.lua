local parts = {}
for i = 1, 200 do parts[#parts + 1] = "alpha beta 42 gamma, 7 delta; 1999 omega. " end
local s = table.concat(parts)
local words, numbers, marks = 0, 0, 0
for k = 1, 150 do
  local state = 0
  for i = 1, #s do
    local ch = s:sub(i, i)
    if state == 0 then
      if ch >= "a" and ch <= "z" then
        state = 1
        words = words + 1
      elseif ch >= "0" and ch <= "9" then
        state = 2
        numbers = numbers + 1
      elseif ch ~= " " then
        marks = marks + 1
      end
    elseif state == 1 then
      if not (ch >= "a" and ch <= "z") then
        state = 0
        if ch ~= " " then marks = marks + 1 end
      end
    elseif state == 2 then
      if not (ch >= "0" and ch <= "9") then
        state = 0
        if ch ~= " " then marks = marks + 1 end
      end
    end
  end
end
print(words .. " " .. numbers .. " " .. marks)
