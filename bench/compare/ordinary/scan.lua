local parts = {}
for i = 1, 100 do parts[#parts + 1] = "The 7 quick brown foxes jumped over 12 lazy dogs; " end
local text = table.concat(parts)
local letters, digits, blanks, codes = 0, 0, 0, 0
for k = 1, 80 do
  for i = 1, #text do
    local c = text:sub(i, i)
    if (c >= "a" and c <= "z") or (c >= "A" and c <= "Z") then
      letters = letters + 1
    elseif c >= "0" and c <= "9" then
      digits = digits + 1
    elseif c == " " then
      blanks = blanks + 1
    end
  end
  for i = 1, #text do
    codes = codes + string.byte(string.sub(text, i, i))
  end
end
print(letters .. " " .. digits .. " " .. blanks .. " " .. codes)
